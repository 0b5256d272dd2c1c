// Reading an image file ahead: the image that Load then makes, and everything it
// reports, are those of a Load without it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "A5DisplayFixture.hpp"
#include "Allegro5Image.hpp"
#include "Allegro5Workers.hpp"
#include "LogCapture.hpp"
#include "Watchdog.hpp"

namespace {

std::vector<Rgba> EveryPixel(ALLEGRO_BITMAP* bitmap) {
  std::vector<Rgba> pixels;
  for (int y = 0; y < al_get_bitmap_height(bitmap); ++y) {
    for (int x = 0; x < al_get_bitmap_width(bitmap); ++x) {
      unsigned char r = 0, g = 0, b = 0, a = 0;
      al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
      pixels.push_back({r, g, b, a});
    }
  }
  return pixels;
}

// Colours that change along both axes, alpha included: the loader premultiplies
// what it decodes.
void WriteFile(const std::string& path, bool with_alpha) {
  WriteBitmap(path, 67, 21, [with_alpha](int x, int y) {
    return al_map_rgba((x * 7) & 255, (y * 11) & 255, (x * y) & 255, with_alpha ? (x * 3 + y * 5) & 255 : 255);
  });
}

// A log without its first line, which names the object's eid and address.
std::string AfterCreation(const std::string& log) {
  const size_t end = log.find('\n');
  return end == std::string::npos ? "" : log.substr(end + 1);
}

class ImagePrefetchTest : public A5DisplayTest {
 protected:
  void SetUp() override {
    A5DisplayTest::SetUp();
    format = al_get_new_bitmap_format();
  }
  void TearDown() override {
    al_set_new_bitmap_format(format);
    A5DisplayTest::TearDown();
  }
  int format = 0;
};

TEST_F(ImagePrefetchTest, ALoadAfterReadingAheadMakesTheSameImageAndReportsTheSame) {
  WriteFile("ahead.png", true);
  WriteFile("ahead_opaque.png", false);
  WriteFile("ahead.bmp", false);
  struct Case {
    const char* file;
    int memory_type;
    int new_format;
  } cases[] = {
      {"ahead.png", 2, ALLEGRO_PIXEL_FORMAT_ANY_WITH_ALPHA}, {"ahead.png", 0, ALLEGRO_PIXEL_FORMAT_ANY_WITH_ALPHA},
      {"ahead.png", 2, ALLEGRO_PIXEL_FORMAT_RGB_565},       {"ahead.png", 0, ALLEGRO_PIXEL_FORMAT_RGBA_4444},
      {"ahead_opaque.png", 2, ALLEGRO_PIXEL_FORMAT_ANY},    {"ahead.bmp", 2, ALLEGRO_PIXEL_FORMAT_ANY_WITH_ALPHA},
      {"ahead.bmp", 0, ALLEGRO_PIXEL_FORMAT_XRGB_8888},     {"ahead.bmp", -1, ALLEGRO_PIXEL_FORMAT_ANY_WITH_ALPHA},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", memory type " + std::to_string(c.memory_type) + ", format " +
                 std::to_string(c.new_format));
    al_set_new_bitmap_format(c.new_format);
    al_set_new_bitmap_flags(ALLEGRO_CONVERT_BITMAP);
    LogCapture plain_log;
    Allegro5Image plain(c.file, c.memory_type);
    const std::string plain_text = plain_log.Text();
    ASSERT_TRUE(plain.Valid());

    al_set_new_bitmap_flags(ALLEGRO_CONVERT_BITMAP);
    PrefetchImageFile(c.file);
    LogCapture ahead_log;
    Allegro5Image ahead(c.file, c.memory_type);
    ASSERT_TRUE(ahead.Valid());
    EXPECT_EQ(AfterCreation(ahead_log.Text()), AfterCreation(plain_text));
    EXPECT_EQ(al_get_bitmap_format(ahead.bitmap), al_get_bitmap_format(plain.bitmap));
    EXPECT_EQ(al_get_bitmap_flags(ahead.bitmap), al_get_bitmap_flags(plain.bitmap));
    EXPECT_EQ(ahead.Width(), plain.Width());
    EXPECT_EQ(ahead.Height(), plain.Height());
    EXPECT_EQ(ahead.MemoryType(), plain.MemoryType());
    const std::vector<Rgba> want = EveryPixel(plain.bitmap);
    const std::vector<Rgba> got = EveryPixel(ahead.bitmap);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(got[i], want[i]) << "pixel " << i;
  }
}

TEST_F(ImagePrefetchTest, WhatWasReadAheadServesOneLoadAndAMissingFileFailsAsAlways) {
  WriteFile("twice.png", true);
  PrefetchImageFile("twice.png");
  Allegro5Image first("twice.png", 2);
  EXPECT_TRUE(first.Valid());
  std::remove("twice.png");
  // The file is gone: a second load reads the disk again and fails.
  LogCapture log;
  Allegro5Image second("twice.png", 2);
  EXPECT_FALSE(second.Valid());
  EXPECT_TRUE(log.Contains("Failed to load twice.png from disk: No such file or directory.")) << log.Text();

  PrefetchImageFile("never there.png");
  LogCapture missing_log;
  Allegro5Image missing("never there.png", 2);
  EXPECT_FALSE(missing.Valid());
  EXPECT_EQ(missing_log.Count("Failed to load never there.png from disk: No such file or directory."), 1)
      << missing_log.Text();

  // A file read ahead and never loaded is dropped with the workers; a load after
  // that reads the disk.
  WriteFile("unused.png", false);
  const size_t workers = Allegro5Workers::Count();
  PrefetchImageFile("unused.png");
  EXPECT_EQ(Allegro5Workers::Count(), workers + 1);
  Allegro5Workers::EndAll();
  EXPECT_EQ(Allegro5Workers::Count(), 0u);
  Allegro5Image unused("unused.png", 2);
  EXPECT_TRUE(unused.Valid());
  std::remove("unused.png");
}

// The thread that reads ahead would wait for ever on a FIFO, and the load that
// takes its result with it.
TEST_F(ImagePrefetchTest, AFifoIsNotReadAheadAndItsLoadFailsAtOnce) {
  // What a run stopped half way left behind.
  std::remove("piped.png");
  ASSERT_EQ(mkfifo("piped.png", 0644), 0);
  Watchdog watchdog(60, "reading a FIFO ahead");
  PrefetchImageFile("piped.png");
  LogCapture log;
  Allegro5Image image("piped.png", 2);
  EXPECT_FALSE(image.Valid());
  EXPECT_EQ(log.Count("Failed to load piped.png from disk: it is a FIFO, not a regular file."), 1) << log.Text();
  std::remove("piped.png");
}

}  // namespace
