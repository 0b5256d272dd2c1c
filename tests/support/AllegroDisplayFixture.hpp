#ifndef KAVEL_TEST_ALLEGRO_DISPLAY_FIXTURE_HPP
#define KAVEL_TEST_ALLEGRO_DISPLAY_FIXTURE_HPP

#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "LogCapture.hpp"
#include "OpenGLDriverPin.hpp"

// The Allegro addons a test process may need, or'ed together.
enum AllegroAddons : unsigned {
  kNoAddons = 0,
  kImageAddon = 1u << 0,
  kFontAddon = 1u << 1,
  kTtfAddon = 1u << 2,
  kPrimitivesAddon = 1u << 3,
};

// Allegro and the given addons, each started at most once per process (a later call
// may ask for more); true when all of them run. Checks for a display server first.
inline bool StartAllegro(unsigned addons) {
  RequireDisplay();
  if (!al_is_system_installed() && !al_init()) return false;
  if ((addons & kImageAddon) && !al_is_image_addon_initialized() && !al_init_image_addon()) return false;
  if ((addons & kFontAddon) && !al_is_font_addon_initialized() && !al_init_font_addon()) return false;
  if ((addons & kTtfAddon) && !al_is_ttf_addon_initialized() && !al_init_ttf_addon()) return false;
  if ((addons & kPrimitivesAddon) && !al_is_primitives_addon_initialized() && !al_init_primitives_addon()) {
    return false;
  }
  return true;
}

// A plain Allegro display shared by the tests of one suite (no framework window
// exists for them), created with the given display flags, size and addons and
// destroyed when the suite ends: a display left to the exit leaves the driver's
// state behind. Each test starts with the display's back buffer as the target. The
// software driver is kept from the process's start; a display on another driver
// has that one kept once it is made.
template <int Flags, int Width, int Height, unsigned Addons = kNoAddons>
class AllegroDisplayFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(StartAllegro(Addons)) << "Allegro or one of its addons did not start";
    al_set_new_display_flags(Flags);
    display = al_create_display(Width, Height);
    ASSERT_NE(display, nullptr) << "al_create_display failed under DISPLAY=" << std::getenv("DISPLAY");
    PinOpenGLDrivers();
  }
  static void TearDownTestSuite() {
    if (display) al_destroy_display(display);
    display = nullptr;
  }
  void SetUp() override {
    ASSERT_NE(display, nullptr);
    al_set_target_backbuffer(display);
  }

  static inline ALLEGRO_DISPLAY* display = nullptr;
};

// Paints every pixel of a bitmap of any format with a colour from a function of the
// pixel. al_put_pixel leaves a single-channel bitmap as it is: its bytes are written
// with the colour's red.
inline void FillBitmap(ALLEGRO_BITMAP* bitmap, const std::function<ALLEGRO_COLOR(int, int)>& colour) {
  const ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
  ASSERT_NE(region, nullptr);
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(bitmap);
  for (int y = 0; y < al_get_bitmap_height(bitmap); ++y) {
    for (int x = 0; x < al_get_bitmap_width(bitmap); ++x) {
      if (region->format == ALLEGRO_PIXEL_FORMAT_SINGLE_CHANNEL_8) {
        unsigned char r = 0, g = 0, b = 0, a = 0;
        al_unmap_rgba(colour(x, y), &r, &g, &b, &a);
        static_cast<unsigned char*>(region->data)[y * region->pitch + x] = r;
      } else {
        al_put_pixel(x, y, colour(x, y));
      }
    }
  }
  al_restore_state(&state);
  al_unlock_bitmap(bitmap);
}

// Writes a bitmap whose pixel colours come from a function of the pixel; the file
// type follows the path's extension.
inline void WriteBitmap(const std::string& path, int w, int h, const std::function<ALLEGRO_COLOR(int, int)>& colour) {
  const int flags = al_get_new_bitmap_flags();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
  al_set_new_bitmap_flags(flags);
  ASSERT_NE(bitmap, nullptr);
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(bitmap);
  al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_WRITEONLY);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) al_put_pixel(x, y, colour(x, y));
  }
  al_unlock_bitmap(bitmap);
  al_restore_state(&state);
  EXPECT_TRUE(al_save_bitmap(path.c_str(), bitmap)) << path;
  al_destroy_bitmap(bitmap);
}

#endif
