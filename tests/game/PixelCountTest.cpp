// CountPixelsRGBA against the count it has always been defined by: every pixel read
// through al_get_pixel and split with al_unmap_rgba. On the game's own cities, after
// random erasures, and on bitmaps of every format Allegro can make.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "City.hpp"
#include "GameGlobals.hpp"
#include "GameTestWorld.hpp"
#include "KavelGraphicsContext.hpp"

namespace {

struct Rgba {
  unsigned char r, g, b, a;
};

uint32_t Key(const Rgba& c) { return uint32_t{c.r} << 24 | uint32_t{c.g} << 16 | uint32_t{c.b} << 8 | c.a; }
Rgba FromKey(uint32_t k) {
  return {static_cast<unsigned char>(k >> 24), static_cast<unsigned char>(k >> 16), static_cast<unsigned char>(k >> 8),
          static_cast<unsigned char>(k)};
}
std::string Describe(const Rgba& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

Rgba Read(ALLEGRO_BITMAP* bitmap, int x, int y) {
  Rgba c;
  al_unmap_rgba(al_get_pixel(bitmap, x, y), &c.r, &c.g, &c.b, &c.a);
  return c;
}

// How many pixels read as each colour, every pixel read one by one from a lock in
// the bitmap's own format.
std::map<uint32_t, int> ColoursOneByOne(ALLEGRO_BITMAP* bitmap) {
  std::map<uint32_t, int> colours;
  const bool locked = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY) != nullptr;
  for (int y = 0; y < al_get_bitmap_height(bitmap); ++y) {
    for (int x = 0; x < al_get_bitmap_width(bitmap); ++x) ++colours[Key(Read(bitmap, x, y))];
  }
  if (locked) al_unlock_bitmap(bitmap);
  return colours;
}

int Count(Allegro5Image* image, const Rgba& c) { return CountPixelsRGBA(image, c.r, c.g, c.b, c.a); }

// Every colour the image holds, and colours a channel away from them, counted both
// ways.
void ExpectCountsAsOneByOne(Allegro5Image* image) {
  const std::map<uint32_t, int> colours = ColoursOneByOne(image->bitmap);
  std::map<uint32_t, int> asked = colours;
  const Rgba near_misses[] = {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0},
                              {0, 0, 0, 255}, {255, 255, 255, 255}, {255, 0, 255, 255}};
  for (const Rgba& c : near_misses) asked.emplace(Key(c), 0);
  for (const auto& entry : colours) {
    Rgba c = FromKey(entry.first);
    c.a ^= 1;
    asked.emplace(Key(c), 0);
  }
  for (const auto& entry : asked) {
    const Rgba c = FromKey(entry.first);
    const auto held = colours.find(entry.first);
    ASSERT_EQ(Count(image, c), held == colours.end() ? 0 : held->second) << "colour " << Describe(c);
  }
}

// The game's window and images, with a bitmap format and flags of a test's own,
// given back when the test ends.
class PixelCountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGameWorld()) << "the Allegro system or the game window did not start";
    format = al_get_new_bitmap_format();
    flags = al_get_new_bitmap_flags();
  }
  void TearDown() override {
    al_set_new_bitmap_format(format);
    al_set_new_bitmap_flags(flags);
    if (game_window) game_window->DrawToBackBuffer();
  }
  static std::string SourcePath(const std::string& relative) {
    const char* source = std::getenv("KAVEL_SOURCE_DIR");
    return std::string(source ? source : ".") + "/" + relative;
  }
  // A disc erased the way a step's explosions erase it.
  static void Erase(City& city, int x, int y, int r) {
    game_window->PushDrawingTarget(&city.workingcopy);
    game_window->SetCopyBlender();
    city.EraseCircle(game_window, x, y, r);
    game_window->RestoreLastBlendingState();
    game_window->PopDrawingTarget();
  }

  int format = 0;
  int flags = 0;
};

TEST_F(PixelCountTest, TheGamesCitiesCountAsTheyDidPixelByPixel) {
  ASSERT_NE(std::getenv("KAVEL_SOURCE_DIR"), nullptr) << "run through ctest, which names the source folder";
  const struct {
    const char* file;
    int total;
  } cities[] = {{"Data/Cities/Chicago.bmp", 113971}, {"Data/Cities/NewYork.bmp", 123017},
                {"Data/Cities/Houston.bmp", 95289}};
  std::mt19937 random(20240611);
  for (const auto& c : cities) {
    SCOPED_TRACE(c.file);
    City city("City", SourcePath(c.file), screen_width, screen_height);
    const int size = city.original.Width() * city.original.Height();
    EXPECT_EQ(city.Total(), c.total);
    const std::map<uint32_t, int> colours = ColoursOneByOne(city.original.bitmap);
    EXPECT_EQ(city.Total(), size - colours.at(0));
    ExpectCountsAsOneByOne(&city.original);

    // Explosions anywhere over the city, some reaching past its edges, and a few
    // single pixels that are almost transparent black.
    city.Reset();
    for (int round = 0; round < 12; ++round) {
      for (int i = 0; i < 8; ++i) {
        const int x = std::uniform_int_distribution<int>(-60, screen_width + 60)(random);
        const int y = city.Y() + std::uniform_int_distribution<int>(-60, city.workingcopy.Height() + 60)(random);
        Erase(city, x, y, std::uniform_int_distribution<int>(0, 70)(random));
      }
      game_window->SetDrawingTarget(&city.workingcopy);
      const ALLEGRO_COLOR near_black[] = {al_map_rgba(0, 0, 0, 1), al_map_rgba(0, 0, 1, 0), al_map_rgba(1, 0, 0, 0),
                                          al_map_rgba(0, 0, 0, 0)};
      for (const ALLEGRO_COLOR& colour : near_black) {
        al_put_pixel(std::uniform_int_distribution<int>(0, city.workingcopy.Width() - 1)(random),
                     std::uniform_int_distribution<int>(0, city.workingcopy.Height() - 1)(random), colour);
      }
      game_window->DrawToBackBuffer();
      city.RecountPixels();
      const std::map<uint32_t, int> now = ColoursOneByOne(city.workingcopy.bitmap);
      ASSERT_EQ(city.Left(), size - now.at(0)) << "round " << round;
    }
    EXPECT_LT(city.Left(), city.Total()) << "the explosions took nothing away";
    ExpectCountsAsOneByOne(&city.workingcopy);
  }
}

// What each pixel is written as: every value of every channel, alpha included, in
// a bitmap whose width is no multiple of the blocks the count reads.
ALLEGRO_COLOR Pattern(int x, int y) {
  const int v = x + 37 * y;
  return al_map_rgba(v & 255, (v * 7 + 3) & 255, (v * 13 + y) & 255, y % 3 == 0 ? 255 : (v * 5) & 255);
}

const int kPatternWidth = 83;
const int kPatternHeight = 7;

TEST_F(PixelCountTest, BitmapsOfEveryFormatCountAsTheyDidPixelByPixel) {
  for (const int memory : {0, 1}) {
    for (int fmt = ALLEGRO_PIXEL_FORMAT_ARGB_8888; fmt <= ALLEGRO_PIXEL_FORMAT_SINGLE_CHANNEL_8; ++fmt) {
      SCOPED_TRACE(std::string(memory ? "memory" : "video") + " bitmap of format " + std::to_string(fmt));
      al_set_new_bitmap_format(fmt);
      al_set_new_bitmap_flags(memory ? ALLEGRO_MEMORY_BITMAP : ALLEGRO_VIDEO_BITMAP);
      Allegro5Image image(kPatternWidth, kPatternHeight, -1);
      ASSERT_TRUE(image.Valid());
      ASSERT_EQ(al_get_bitmap_format(image.bitmap), fmt);
      FillBitmap(image.bitmap, Pattern);
      EXPECT_GT(ColoursOneByOne(image.bitmap).size(), 4u) << "the pattern did not reach the bitmap";
      ExpectCountsAsOneByOne(&image);

      // Of a sub-bitmap, only its own pixels count.
      Allegro5Image part(&image, 5, 2, 41, 4);
      ASSERT_TRUE(part.Valid());
      ExpectCountsAsOneByOne(&part);
    }
  }
}

}  // namespace
