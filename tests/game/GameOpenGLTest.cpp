/*
 * Draws with the game's OpenGL helpers into a 64 by 64 Allegro OpenGL display and reads single
 * pixels back. Each test starts from a black back buffer with blending off, so a colour that is
 * read comes only from that test's drawing.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <allegro5/allegro.h>

#include <ostream>

#include "AllegroDisplayFixture.hpp"
#include "GameGlobals.hpp"
#include "KavelColor.hpp"

namespace {

struct Pixel {
  int r, g, b;
};

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

constexpr int kSize = 64;

// The game's helpers draw straight into the current OpenGL context; a plain Allegro
// OpenGL display gives them one whose projection is window pixels, y downward.
class GameOpenGLTest : public AllegroDisplayFixture<ALLEGRO_OPENGL, kSize, kSize> {
 protected:
  void SetUp() override {
    AllegroDisplayFixture::SetUp();
    al_clear_to_color(al_map_rgb(0, 0, 0));
    glDisable(GL_BLEND);
  }

  // A pixel of the back buffer, y downward as drawn.
  static Pixel At(int x, int y) {
    glFinish();
    unsigned char rgba[4] = {0, 0, 0, 0};
    // glReadPixels counts rows from the bottom, so the row is flipped. For example, y = 0 reads
    // row 63.
    glReadPixels(x, kSize - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2]};
  }

  static void ExpectNear(const Pixel& actual, const Pixel& expected, const char* what) {
    // Three per channel allows for rounding in rasterisation and colour conversion.
    const int slack = 3;
    EXPECT_NEAR(actual.r, expected.r, slack) << what << ": " << actual;
    EXPECT_NEAR(actual.g, expected.g, slack) << what << ": " << actual;
    EXPECT_NEAR(actual.b, expected.b, slack) << what << ": " << actual;
  }

};

}  // namespace

TEST_F(GameOpenGLTest, ShadedDiscRunsFromTheCentreColourToTheRimColourInsideItsRadius) {
  // Centred on a pixel centre, as the game centres its explosions.
  DrawShadedDisc(32.5f, 32.5f, 20.0f, KavelColor(1.0f, 0.0f, 0.0f, 1.0f), KavelColor(0.0f, 0.0f, 1.0f, 1.0f));
  ExpectNear(At(32, 32), {255, 0, 0}, "centre");
  const Pixel below = At(32, 42);
  // Pixel 42 is 10 of the 20 radius below the centre, so red and blue are each about halfway at
  // 128. The wider margin of 16 covers how the fan interpolates across its triangles.
  EXPECT_NEAR(below.r, 128, 16) << "halfway down, y downward: " << below;
  EXPECT_NEAR(below.b, 128, 16) << "halfway down, y downward: " << below;
  const Pixel near_rim = At(51, 32);
  EXPECT_GT(near_rim.b, 220) << near_rim;
  EXPECT_LT(near_rim.r, 35) << near_rim;
  // The pixel centre at y = 54.5 is 22 from the disc centre, which is beyond the radius of 20.
  ExpectNear(At(32, 54), {0, 0, 0}, "outside the radius");
  ExpectNear(At(2, 2), {0, 0, 0}, "corner");
}

TEST_F(GameOpenGLTest, ZeroRadiusDiscDrawsNothing) {
  DrawShadedDisc(32.5f, 32.5f, 0.0f, KavelColor(1.0f, 1.0f, 1.0f, 1.0f), KavelColor(1.0f, 1.0f, 1.0f, 1.0f));
  for (int y = 28; y <= 36; ++y) {
    for (int x = 28; x <= 36; ++x) ExpectNear(At(x, y), {0, 0, 0}, "near the centre");
  }
}

TEST_F(GameOpenGLTest, AdditiveBlendingAddsEachDrawingUpToFullIntensity) {
  SetAdditiveBlending();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  GLint source = 0;
  GLint destination = 0;
  glGetIntegerv(GL_BLEND_SRC, &source);
  glGetIntegerv(GL_BLEND_DST, &destination);
  EXPECT_EQ(source, GL_ONE);
  EXPECT_EQ(destination, GL_ONE);

  // Premultiplied on construction: the channels reach OpenGL as 0.25, 0.125, 0.5.
  const KavelColor colour(0.5f, 0.25f, 1.0f, 0.5f);
  DrawShadedDisc(32.0f, 32.0f, 10.0f, colour, colour);
  // Adding once over black gives 0.25, 0.125 and 0.5 of 255, which is about 64, 32 and 128.
  ExpectNear(At(32, 32), {64, 32, 128}, "once");
  DrawShadedDisc(32.0f, 32.0f, 10.0f, colour, colour);
  ExpectNear(At(32, 32), {128, 64, 255}, "twice doubles");
  DrawShadedDisc(32.0f, 32.0f, 10.0f, colour, colour);
  // The sums are now 0.75 and 0.375 of 255, about 191 and 96, while blue at 1.5 clamps to 255.
  ExpectNear(At(32, 32), {191, 96, 255}, "three times, blue held at full intensity");
  // Blending is turned off again, so the additive state set here does not carry into later
  // drawing.
  glDisable(GL_BLEND);
}
