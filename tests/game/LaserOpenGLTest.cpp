#include <gtest/gtest.h>

#include <GL/gl.h>
#include <allegro5/allegro.h>

#include <ostream>
#include <string>

#include "AllegroDisplayFixture.hpp"
#include "GameGlobals.hpp"
#include "GameSettings.hpp"
#include "KavelColor.hpp"
#include "Laser.hpp"
#include "LaserCannon.hpp"
#include "LaserShot.hpp"

namespace {

struct Pixel {
  int r, g, b;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

constexpr int kSize = 64;

// The beams and aim lines go straight into the current OpenGL context; a plain
// Allegro OpenGL display gives one whose projection is window pixels, y downward.
class LaserOpenGLTest : public AllegroDisplayFixture<ALLEGRO_WINDOWED | ALLEGRO_OPENGL, kSize, kSize> {
 protected:
  void SetUp() override {
    AllegroDisplayFixture::SetUp();
    al_clear_to_color(al_map_rgb(0, 0, 0));
    SetAdditiveBlending();
    saved_width = screen_width;
    saved_height = screen_height;
  }
  void TearDown() override {
    screen_width = saved_width;
    screen_height = saved_height;
  }

  static Pixel At(int x, int y) {
    unsigned char r = 0, g = 0, b = 0;
    al_unmap_rgb(al_get_pixel(al_get_backbuffer(display), x, y), &r, &g, &b);
    return {r, g, b};
  }

  int saved_width = 0;
  int saved_height = 0;
};

}  // namespace

TEST_F(LaserOpenGLTest, BeamShadesFromTheDimCoreLineToItsEdges) {
  const KavelColor white(1.0f, 1.0f, 1.0f, 1.0f);
  const KavelColor fading(1.0f, 1.0f, 1.0f, 0.0f);
  LaserShot shot(0.0f, 32.0f, 64.0f, 32.0f, 20.0f, 1.0f);
  shot.Update(0.5);
  ASSERT_FLOAT_EQ(shot.width, 20.0f);

  shot.Draw(white, white);
  // Pixel rows 27 and 40 have their centres 4.5 and 8.5 pixels from the line.
  EXPECT_NEAR(At(32, 31).r, 255 * (1 / 12.0 + 0.05 * 11 / 12.0), 6) << "the core carries 5 / frame_rate";
  EXPECT_NEAR(At(32, 27).g, 255 * (1 / 12.0 + 0.45 * 11 / 12.0), 6);
  EXPECT_NEAR(At(32, 40).b, 255 * (1 / 12.0 + 0.85 * 11 / 12.0), 6);
  EXPECT_EQ(At(32, 45).r, 0) << "outside the beam";

  al_clear_to_color(al_map_rgb(0, 0, 0));
  SetAdditiveBlending();
  shot.Draw(white, fading);
  EXPECT_NEAR(At(32, 31).r, 255 * (1 / 12.0) * 0.95, 4);
  EXPECT_LE(At(32, 40).r, 6) << "a blended beam fades to nothing at its sides";
}

TEST_F(LaserOpenGLTest, BeamsAddUp) {
  const KavelColor red(1.0f, 0.0f, 0.0f, 1.0f);
  LaserShot shot(0.0f, 32.0f, 64.0f, 32.0f, 20.0f, 1.0f);
  shot.Update(0.5);
  shot.Draw(red, red);
  const int once = At(20, 27).r;
  shot.Draw(red, red);
  EXPECT_NEAR(At(20, 27).r, 2 * once, 2);
  EXPECT_EQ(At(20, 27).g, 0);
}

TEST_F(LaserOpenGLTest, TheAimLinesAloneAddUpToWhiteOnTheAimedPixel) {
  screen_width = kSize;
  screen_height = kSize;
  const struct {
    const char* colors;
    int x, y;
  } cases[] = {{"RGB", 32, 16}, {"RGB", 10, 5}, {"RGB", 50, 30}, {"CMY", 32, 16}, {"CMY", 21, 40}, {"WWW", 45, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colors << " at (" << c.x << ", " << c.y << ")");
    GameSettings s;
    s.player_laser_color_string = c.colors;
    s.player_laser_blend_mode_string = "BLEND";
    Laser laser;
    laser.Setup(s);
    laser.Aim(c.x, c.y);
    al_clear_to_color(al_map_rgb(0, 0, 0));
    SetAdditiveBlending();
    laser.Draw();
    const Pixel p = At(c.x, c.y);
    EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << p;
  }
}

TEST_F(LaserOpenGLTest, RGBBeamsAddUpToWhiteWhereTheyCross) {
  screen_width = kSize;
  screen_height = kSize;
  GameSettings s;
  s.player_laser_color_string = "RGB";
  s.player_laser_blend_mode_string = "SOLID";
  s.player_laser_width = 10.0f;
  s.player_laser_duration = 1.0f;
  Laser laser;
  laser.Setup(s);
  laser.Aim(32, 16);

  laser.Draw();
  EXPECT_EQ(At(32, 48).g, 255) << "the middle line runs straight up, green only";
  EXPECT_EQ(At(32, 48).r, 0);
  EXPECT_EQ(At(32, 48).b, 0);

  // Twelve beams of each cannon carry at least 12 times 1/12 of its colour anywhere
  // inside them.
  al_clear_to_color(al_map_rgb(0, 0, 0));
  SetAdditiveBlending();
  for (int i = 0; i < 12; ++i) laser.Fire();
  laser.Update(0.5);
  laser.Draw();
  for (int y = 15; y <= 17; ++y) {
    for (int x = 31; x <= 33; ++x) {
      const Pixel p = At(x, y);
      EXPECT_TRUE(p.r == 255 && p.g == 255 && p.b == 255) << x << "," << y << " " << p;
    }
  }
  const Pixel red_only = At(8, 50);
  EXPECT_EQ(red_only.r, 255) << "the left beam near its cannon: " << red_only;
  EXPECT_EQ(red_only.g, 0);
  EXPECT_EQ(red_only.b, 0);
}

// What the setup's blend mode makes of the beams the cannons draw: solid beams carry
// the cannon's colour out to their sides, blended ones fade to nothing there. Probed
// beside the middle cannon's beam, straight up at x = 32 and 20 pixels wide, 8.5 pixels
// from its centre line, where no other beam or aim line falls.
TEST_F(LaserOpenGLTest, ABlendedBeamFadesToItsSidesWhereASolidOneKeepsItsColour) {
  screen_width = kSize;
  screen_height = kSize;
  const struct {
    const char* colors;
    Pixel middle;  // the middle cannon's colour
  } sets[] = {{"RGB", {0, 255, 0}}, {"CMY", {255, 0, 255}}, {"WWW", {255, 255, 255}}};
  for (const auto& set : sets) {
    for (const char* mode : {"SOLID", "BLEND"}) {
      SCOPED_TRACE(testing::Message() << set.colors << " " << mode);
      const bool solid = std::string(mode) == "SOLID";
      GameSettings s;
      s.player_laser_color_string = set.colors;
      s.player_laser_blend_mode_string = mode;
      s.player_laser_width = 20.0f;
      s.player_laser_duration = 1.0f;
      Laser laser;
      laser.Setup(s);
      laser.Aim(32, 0);
      laser.Fire();
      laser.Update(0.5);  // at full width
      al_clear_to_color(al_map_rgb(0, 0, 0));
      SetAdditiveBlending();
      laser.Draw();
      for (int x : {23, 40}) {
        const Pixel p = At(x, 50);
        SCOPED_TRACE(testing::Message() << "at (" << x << ", 50): " << p);
        const int seen[] = {p.r, p.g, p.b};
        const int colour[] = {set.middle.r, set.middle.g, set.middle.b};
        for (int c = 0; c < 3; ++c) {
          if (solid && colour[c] == 255) {
            EXPECT_GT(seen[c], 180) << "a solid beam is bright at its side";
          } else {
            EXPECT_LE(seen[c], 8);
          }
        }
      }
    }
  }
}
