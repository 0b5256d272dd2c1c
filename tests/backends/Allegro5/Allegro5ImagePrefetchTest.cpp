// Reading an image file ahead: the image that Load then makes, and everything it
// reports, are those of a Load without it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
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

// Bits into bytes as DEFLATE packs them: from the lowest bit of each byte up.
class BitWriter {
 public:
  void Put(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used == 0) bytes.push_back(0);
      bytes.back() = static_cast<char>(bytes.back() | (((value >> i) & 1) << used));
      used = (used + 1) % 8;
    }
  }
  // A Huffman code goes out from its highest bit down.
  void PutCode(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Put((code >> i) & 1, 1);
  }
  std::string bytes;

 private:
  int used = 0;
};

uint32_t Crc32(const std::string& bytes) {
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(256);
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (const char b : bytes) crc = table[(crc ^ static_cast<unsigned char>(b)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string BigEndian32(uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian32(static_cast<uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

// A whole black RGB PNG of the size, a few megabytes however large it is: its
// rows, all zero bytes, compressed as one zero and then runs of 258 copies of it.
std::string BlackPng(uint32_t w, uint32_t h) {
  const uint64_t raw = static_cast<uint64_t>(h) * (1 + 3 * static_cast<uint64_t>(w));
  BitWriter deflate;
  deflate.Put(1, 1);  // the last block
  deflate.Put(1, 2);  // of the fixed codes
  deflate.PutCode(0x30, 8);  // the byte 0
  uint64_t left = raw - 1;
  for (; left >= 258; left -= 258) {
    deflate.PutCode(0xC5, 8);  // 258 bytes
    deflate.PutCode(0, 5);     // from 1 back
  }
  for (; left > 0; --left) deflate.PutCode(0x30, 8);
  deflate.PutCode(0, 7);  // the end of the block
  // Zeros keep Adler-32's sum of the bytes at 1; the sum of sums grows by one a byte.
  const uint32_t adler = static_cast<uint32_t>((raw % 65521) << 16) | 1;
  const std::string zlib = std::string("\x78\x01", 2) + deflate.bytes + BigEndian32(adler);
  const std::string header = BigEndian32(w) + BigEndian32(h) + std::string("\x08\x02\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", zlib) + Chunk("IEND", "");
}

// The most memory the process has held since the last ResetPeakMemory, in KiB; -1
// where the system does not tell.
long PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

bool ResetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

// An image too large for the display, read ahead, is refused as without the read:
// no pixel of it is decoded, by the read ahead or by the load, which would take
// seconds and a gigabyte before the display could refuse it.
TEST_F(ImagePrefetchTest, AnImageTooLargeForTheDisplayIsNotDecoded) {
  const int largest = al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE);
  ASSERT_GT(largest, 0);
  const uint32_t side = static_cast<uint32_t>(largest) + 1;
  {
    std::ofstream file("huge.png", std::ios::binary | std::ios::trunc);
    file << BlackPng(side, side);
  }
  // What it is: a PNG image that Allegro reads in main memory, had it the memory.
  {
    std::ofstream file("small.png", std::ios::binary | std::ios::trunc);
    file << BlackPng(3, 2);
  }
  Allegro5Image small("small.png", 0);
  ASSERT_TRUE(small.Valid()) << "the writer of the test image is wrong";
  EXPECT_EQ(small.GetPixel(2, 1).a, 255);

  if (!ResetPeakMemory() || PeakMemoryKiB() < 0) GTEST_SKIP() << "the system does not tell a process's peak memory";
  const long before = PeakMemoryKiB();
  PrefetchImageFile("huge.png");
  LogCapture log;
  Allegro5Image huge("huge.png", 2);
  EXPECT_FALSE(huge.Valid());
  const std::string size = std::to_string(side) + " x " + std::to_string(side);
  EXPECT_EQ(log.Count("KAVEL ERROR    : Failed to load huge.png from disk: it is " + size + " pixels, more than the " +
                      std::to_string(largest) + " x " + std::to_string(largest) + " pixels the display takes.\n"),
            1)
      << log.Text();
  // Its pixels alone would take four bytes each.
  const long grown = PeakMemoryKiB() - before;
  EXPECT_LT(grown, 256L * 1024) << "KiB more at the peak: the image was decoded";
  std::remove("huge.png");
  std::remove("small.png");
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
