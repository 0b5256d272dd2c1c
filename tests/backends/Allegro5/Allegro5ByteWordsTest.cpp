// Reading and changing bitmaps as words of bytes R, G, B, A, and the mask conversion
// built on it, against what Allegro gives pixel by pixel, for bitmaps of every format
// in memory and on the graphics device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "A5DisplayFixture.hpp"
#include "Allegro5Image.hpp"

namespace {

// Formats whose four channels (or three, for the 888 and X kinds) are each one byte.
// LockAsByteWords must hand these out as words that agree with what Allegro unmaps at every pixel.
const int kByteFormats[] = {ALLEGRO_PIXEL_FORMAT_ARGB_8888,    ALLEGRO_PIXEL_FORMAT_RGBA_8888,
                            ALLEGRO_PIXEL_FORMAT_ABGR_8888,    ALLEGRO_PIXEL_FORMAT_XBGR_8888,
                            ALLEGRO_PIXEL_FORMAT_RGBX_8888,    ALLEGRO_PIXEL_FORMAT_XRGB_8888,
                            ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_PIXEL_FORMAT_RGB_888,
                            ALLEGRO_PIXEL_FORMAT_BGR_888};

// OpenGL widens five and six bits to eight with a rounding of its own, so these are
// never handed out as words.
const int kOtherFormats[] = {ALLEGRO_PIXEL_FORMAT_ARGB_4444, ALLEGRO_PIXEL_FORMAT_RGB_565,
                             ALLEGRO_PIXEL_FORMAT_RGB_555,   ALLEGRO_PIXEL_FORMAT_RGBA_5551,
                             ALLEGRO_PIXEL_FORMAT_ARGB_1555, ALLEGRO_PIXEL_FORMAT_BGR_565,
                             ALLEGRO_PIXEL_FORMAT_BGR_555,   ALLEGRO_PIXEL_FORMAT_ABGR_F32,
                             ALLEGRO_PIXEL_FORMAT_RGBA_4444, ALLEGRO_PIXEL_FORMAT_SINGLE_CHANNEL_8};

// The reference value. It reads one pixel through Allegro's own get-and-unmap path, so any format
// conversion Allegro does is part of what the words are compared against.
Rgba Unmapped(ALLEGRO_BITMAP* bitmap, int x, int y) {
  unsigned char r = 0, g = 0, b = 0, a = 0;
  al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
  return {r, g, b, a};
}

// Row-major order, so pixel (x, y) sits at index y * width + x. The checks below rely on this when
// they turn an index back into coordinates.
std::vector<Rgba> EveryPixel(ALLEGRO_BITMAP* bitmap) {
  std::vector<Rgba> pixels;
  for (int y = 0; y < al_get_bitmap_height(bitmap); ++y) {
    for (int x = 0; x < al_get_bitmap_width(bitmap); ++x) pixels.push_back(Unmapped(bitmap, x, y));
  }
  return pixels;
}

// A label for SCOPED_TRACE, so a failure names the bitmap kind and the format number it came from.
std::string Where(bool memory, int format) {
  return std::string(memory ? "memory" : "video") + " bitmap of format " + std::to_string(format);
}

// The bitmap formats and kinds a test walks through, with the new-bitmap settings
// given back afterwards.
class ByteWordsTest : public A5DisplayTest {
 protected:
  // Make changes Allegro's global new-bitmap format and flags. They are saved here and put back in
  // TearDown, so later tests create bitmaps as before.
  void SetUp() override {
    A5DisplayTest::SetUp();
    format = al_get_new_bitmap_format();
    flags = al_get_new_bitmap_flags();
  }
  void TearDown() override {
    al_set_new_bitmap_format(format);
    al_set_new_bitmap_flags(flags);
  }
  // Every bitmap made after this call inherits the format and flags set here, until TearDown. A
  // bitmap whose format differs from the one asked for is reported but still returned.
  static ALLEGRO_BITMAP* Make(bool memory, int fmt, int w, int h) {
    al_set_new_bitmap_format(fmt);
    al_set_new_bitmap_flags(memory ? ALLEGRO_MEMORY_BITMAP : ALLEGRO_VIDEO_BITMAP);
    ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
    EXPECT_NE(bitmap, nullptr);
    if (bitmap) {
      EXPECT_EQ(al_get_bitmap_format(bitmap), fmt);
    }
    return bitmap;
  }

  int format = 0;
  int flags = 0;
};

TEST_F(ByteWordsTest, ByteChannelFormatsLockAsTheWordsEachPixelUnmapsTo) {
  for (const bool memory : {false, true}) {
    for (const int fmt : kByteFormats) {
      SCOPED_TRACE(Where(memory, fmt));
      ALLEGRO_BITMAP* bitmap = Make(memory, fmt, 256, 4);
      ASSERT_NE(bitmap, nullptr);
      // Each channel takes many values across the 256 columns. For example, at (10, 1) the colour
      // is r 10, g (10 + 85) & 255 = 95, b 245, a (30 + 1) & 255 = 31.
      FillBitmap(bitmap, [](int x, int y) { return al_map_rgba(x, (x + 85 * y) & 255, 255 - x, (x * 3 + y) & 255); });
      // The reference is read before the lock is taken.
      const std::vector<Rgba> pixels = EveryPixel(bitmap);
      const ALLEGRO_LOCKED_REGION* region = LockAsByteWords(bitmap, ALLEGRO_LOCK_READONLY);
      ASSERT_NE(region, nullptr);
      int differing = 0;
      for (int y = 0; y < 4; ++y) {
        const uint32_t* row = ByteWordRow(*region, y);
        for (int x = 0; x < 256; ++x) {
          const Rgba& p = pixels[y * 256 + x];
          const uint32_t want = ByteWord(static_cast<unsigned char>(p.r), static_cast<unsigned char>(p.g),
                                         static_cast<unsigned char>(p.b), static_cast<unsigned char>(p.a));
          // Only the first mismatch is described, so one bad format does not flood the output. The
          // count still covers all of them.
          if (row[x] != want && differing++ == 0) {
            ADD_FAILURE() << "pixel (" << x << ", " << y << ") unmaps to " << p << " but its word is " << std::hex
                          << row[x] << ", not " << want;
          }
        }
      }
      EXPECT_EQ(differing, 0);
      // The bitmap is unlocked before it is destroyed.
      al_unlock_bitmap(bitmap);
      al_destroy_bitmap(bitmap);
    }
  }
}

TEST_F(ByteWordsTest, OtherFormatsAreNotLockedAsWords) {
  for (const bool memory : {false, true}) {
    for (const int fmt : kOtherFormats) {
      SCOPED_TRACE(Where(memory, fmt));
      ALLEGRO_BITMAP* bitmap = Make(memory, fmt, 8, 2);
      ASSERT_NE(bitmap, nullptr);
      // A refused format must come back null and must not be left locked.
      EXPECT_EQ(LockAsByteWords(bitmap, ALLEGRO_LOCK_READONLY), nullptr);
      EXPECT_FALSE(al_is_bitmap_locked(bitmap));
      al_destroy_bitmap(bitmap);
    }
  }
  // A null bitmap is refused the same way.
  EXPECT_EQ(LockAsByteWords(nullptr, ALLEGRO_LOCK_READONLY), nullptr);
}

// Pixels of the masks and of colours a channel away from them, among others.
ALLEGRO_COLOR MaskPattern(int x, int y) {
  // v % 7 picks the case. Cases 0 and 2 differ only by one in blue, and cases 1 and 3 only by one
  // in alpha, so near misses of the masks sit next to exact matches. For example, (0, 0) has v 0
  // and gets the magenta mask, while (2, 0) has v 2 and gets blue 254.
  const int v = x + 29 * y;
  switch (v % 7) {
    case 0: return al_map_rgba(255, 0, 255, 255);
    case 1: return al_map_rgba(100, 50, 25, 128);
    case 2: return al_map_rgba(255, 0, 254, 255);
    case 3: return al_map_rgba(100, 50, 25, 129);
    case 4: return al_map_rgba(0, 0, 0, 255);
    default: return al_map_rgba(v & 255, (v * 7) & 255, (v * 13) & 255, (v * 5) & 255);
  }
}

TEST_F(ByteWordsTest, MaskToAlphaGivesWhatAllegrosOwnConversionGives) {
  // The first three masks occur exactly in the pattern, so some pixels match them and some nearly
  // match.
  const Rgba masks[] = {{255, 0, 255, 255}, {100, 50, 25, 128}, {0, 0, 0, 255}, {7, 7, 7, 7}};
  for (const bool memory : {false, true}) {
    // Walks every format from ARGB_8888 to SINGLE_CHANNEL_8, including those LockAsByteWords
    // refuses. The result must match Allegro's for both kinds.
    for (int fmt = ALLEGRO_PIXEL_FORMAT_ARGB_8888; fmt <= ALLEGRO_PIXEL_FORMAT_SINGLE_CHANNEL_8; ++fmt) {
      for (const Rgba& mask : masks) {
        SCOPED_TRACE(Where(memory, fmt) + ", mask " + testing::PrintToString(mask));
        ALLEGRO_BITMAP* theirs = Make(memory, fmt, 45, 6);
        ASSERT_NE(theirs, nullptr);
        FillBitmap(theirs, MaskPattern);
        Allegro5Image ours(Make(memory, fmt, 45, 6), true);
        ASSERT_TRUE(ours.Valid());
        FillBitmap(ours.bitmap, MaskPattern);

        // The same mask goes to both sides: mapped to a colour for Allegro, and as raw bytes for
        // ours.
        al_convert_mask_to_alpha(theirs, al_map_rgba(mask.r, mask.g, mask.b, mask.a));
        ConvertMaskToAlpha(&ours, mask.r, mask.g, mask.b, mask.a);
        // The conversion must leave the bitmap unlocked.
        EXPECT_FALSE(al_is_bitmap_locked(ours.bitmap));
        const std::vector<Rgba> want = EveryPixel(theirs);
        const std::vector<Rgba> got = EveryPixel(ours.bitmap);
        for (size_t i = 0; i < want.size(); ++i) {
          // Stops at the first differing pixel. The index is turned back into coordinates through
          // the 45-pixel rows.
          ASSERT_EQ(got[i], want[i]) << "pixel (" << i % 45 << ", " << i / 45 << ")";
        }
        al_destroy_bitmap(theirs);
      }
    }
  }
}

}  // namespace
