#ifndef KAVEL_TEST_A5_DISPLAY_FIXTURE_HPP
#define KAVEL_TEST_A5_DISPLAY_FIXTURE_HPP

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <ostream>

#include "AllegroDisplayFixture.hpp"
#include "KavelColor.hpp"

inline constexpr unsigned kA5DisplayAddons = kImageAddon | kFontAddon | kTtfAddon;

// Allegro with its image, font and TrueType addons, started once per test process.
inline void StartAllegroWithAddons() {
  ASSERT_TRUE(StartAllegro(kA5DisplayAddons)) << "Allegro or one of its addons did not start";
}

// A plain OpenGL display for the tests of one suite (no framework window exists yet
// for them). Each test starts with its back buffer as the target, the default
// new-bitmap flags and the premultiply default on.
class A5DisplayTest : public AllegroDisplayFixture<ALLEGRO_OPENGL, 320, 240, kA5DisplayAddons> {
 protected:
  void SetUp() override {
    AllegroDisplayFixture::SetUp();
    al_set_new_bitmap_flags(ALLEGRO_CONVERT_BITMAP);
    KavelColor::SetDefaultPremultipliedAlpha(true);
  }
  void TearDown() override { KavelColor::SetDefaultPremultipliedAlpha(true); }
};

// A memory bitmap of the given size filled with one colour.
inline ALLEGRO_BITMAP* FilledMemoryBitmap(int w, int h, ALLEGRO_COLOR c) {
  const int flags = al_get_new_bitmap_flags();
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  ALLEGRO_BITMAP* bitmap = al_create_bitmap(w, h);
  al_set_new_bitmap_flags(flags);
  if (!bitmap) return nullptr;
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(bitmap);
  al_clear_to_color(c);
  al_restore_state(&state);
  return bitmap;
}

// Writes one pixel, unblended, without changing the target.
inline void PutPixel(ALLEGRO_BITMAP* bitmap, int x, int y, ALLEGRO_COLOR c) {
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(bitmap);
  al_put_pixel(x, y, c);
  al_restore_state(&state);
}

struct Rgba {
  int r, g, b, a;
};

inline Rgba ChannelsOf(const KavelColor& c) { return {c.r, c.g, c.b, c.a}; }

inline bool operator==(const Rgba& x, const Rgba& y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

#endif
