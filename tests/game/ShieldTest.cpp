#include "Shield.hpp"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>

#include "AllegroDrawingWindow.hpp"
#include "KavelColor.hpp"

namespace {

const double kPi = 3.14159265358979323846;

double Degrees(double radians) { return radians * 180.0 / kPi; }

// The shield a city 1024 pixels wide, in a 768-pixel-high window, puts over its top
// row at y.
Shield CityShield(int top_row) {
  Shield shield;
  shield.Setup(0.5, top_row + 0.5, 1023.5, top_row + 0.5, 768.0, 100.0);
  return shield;
}

// The point at a distance straight up from the centre (angle 270 degrees).
void Above(const Shield& s, double d, double* x, double* y) {
  *x = s.CentreX();
  *y = s.CentreY() - d;
}

bool ContainsAbove(const Shield& s, double d) {
  double x = 0.0;
  double y = 0.0;
  Above(s, d, &x, &y);
  return s.Contains(x, y);
}

TEST(ShieldTest, BandOverA1024By768WindowWhateverCityIsShown) {
  for (int top_row : {668, 300, 0, -256}) {
    SCOPED_TRACE(top_row);
    const Shield s = CityShield(top_row);
    EXPECT_DOUBLE_EQ(s.CentreX(), 512.0);
    EXPECT_DOUBLE_EQ(s.CentreY(), top_row + 0.5 + 768.0);
    EXPECT_NEAR(s.InnerRadius(), 922.74, 0.005);
    EXPECT_NEAR(s.FullOuterRadius(), 1022.74, 0.005);
    EXPECT_DOUBLE_EQ(s.OuterRadius(), s.FullOuterRadius());
    EXPECT_NEAR(Degrees(s.StartAngle()), 236.34, 0.005);
    EXPECT_NEAR(Degrees(s.EndAngle()), 303.66, 0.005);
    EXPECT_NEAR(Degrees(s.EndAngle() - s.StartAngle()), 67.33, 0.005);
    EXPECT_NEAR(s.FullStrength(), 114307.5, 0.5);
    EXPECT_DOUBLE_EQ(s.Strength(), s.FullStrength());
  }
}

TEST(ShieldTest, StrengthIsTheAreaOfTheSectorOfTheRing) {
  // The area counts the sector of the ring that the chord spans on its short side.
  struct Case {
    double x1, y1, x2, y2, sag;
    double sweep_fraction;
  } cases[] = {
      {-10, 0, 10, 0, 10, 0.25},  // 90 degrees above a centre 10 below
      {-10, 0, 10, 0, 0, 0.5},    // the chord through the centre
      {10, 0, -10, 0, 10, 0.25},  // drawn right to left: the sweep wraps
      // Angles 0.540 and 3.816 around (0, 0): a sweep over pi counts the other side.
      {10, 6, -10, -8, 1, (2 * kPi - (std::atan2(-8.0, -10.0) + 2 * kPi - std::atan2(6.0, 10.0))) / (2 * kPi)},
  };
  for (const Case& c : cases) {
    Shield s;
    s.Setup(c.x1, c.y1, c.x2, c.y2, c.sag, 5.0);
    const double r = s.InnerRadius();
    const double ring = kPi * (r + 5.0) * (r + 5.0) - kPi * r * r;
    EXPECT_NEAR(s.FullStrength(), ring * c.sweep_fraction, 1e-9)
        << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ") sag " << c.sag;
  }
}

TEST(ShieldTest, ColourAndThicknessFollowTheStrength) {
  Shield s = CityShield(668);
  const double full = s.FullStrength();

  struct Expect {
    double damage_fraction;
    double thickness;
    float r, g, b;
  } expectations[] = {
      {0.0, 100.0, 1.0f, 1.0f, 1.0f},      // lightness 1: white
      {0.5, 50.0, 0.5f, 1.0f, 1.0f},       // hue 180, lightness 0.75: light cyan
      {0.75, 25.0, 0.625f, 1.0f, 0.25f},   // hue 90, lightness 0.625: light yellow-green
      {0.999, 0.1, 1.0f, 0.007f, 0.001f},  // hue 0.36, lightness 0.5005: red
  };
  for (const Expect& e : expectations) {
    SCOPED_TRACE(e.damage_fraction);
    s.Reset();
    s.Damage(full * e.damage_fraction);
    EXPECT_NEAR(s.Strength(), full * (1.0 - e.damage_fraction), 1e-6);
    EXPECT_NEAR(s.OuterRadius() - s.InnerRadius(), e.thickness, 1e-6);
    EXPECT_NEAR(s.FullOuterRadius() - s.InnerRadius(), 100.0, 1e-9);
    const KavelColor& in = s.InnerColor();
    EXPECT_NEAR(in.fr, e.r, 0.002f);
    EXPECT_NEAR(in.fg, e.g, 0.002f);
    EXPECT_NEAR(in.fb, e.b, 0.002f);
    EXPECT_FLOAT_EQ(in.fa, 1.0f);
    // Premultiplied by the outer edge's alpha, as every float colour is by default.
    const KavelColor& out = s.OuterColor();
    EXPECT_NEAR(out.fr, e.r * 0.5f, 0.002f);
    EXPECT_NEAR(out.fg, e.g * 0.5f, 0.002f);
    EXPECT_NEAR(out.fb, e.b * 0.5f, 0.002f);
    EXPECT_FLOAT_EQ(out.fa, 0.5f);
  }
}

TEST(ShieldTest, ContainsPointsBetweenTheEdgesWithinTheAngles) {
  Shield s = CityShield(668);
  const double r = s.InnerRadius();
  struct Case {
    const char* what;
    double d;
    bool inside;
  } radial[] = {
      {"under the inner edge", r - 1.0, false}, {"at the inner edge", r, true},  {"in the band", r + 50.0, true},
      {"at the outer edge", r + 100.0, true},   {"beyond it", r + 100.5, false},
  };
  for (const Case& c : radial) EXPECT_EQ(ContainsAbove(s, c.d), c.inside) << c.what;

  // Both chord ends lie on the inner edge at the limiting angles.
  EXPECT_TRUE(s.Contains(0.5, 668.5));
  EXPECT_TRUE(s.Contains(1023.5, 668.5));
  // Just outside the angles at the middle of the band.
  for (double angle : {s.StartAngle() - 0.001, s.EndAngle() + 0.001}) {
    EXPECT_FALSE(s.Contains(s.CentreX() + (r + 50.0) * std::cos(angle), s.CentreY() + (r + 50.0) * std::sin(angle)));
  }
  // Below the centre the angles are under pi: never in the band.
  EXPECT_FALSE(s.Contains(s.CentreX(), s.CentreY() + r + 50.0));

  s.Damage(s.FullStrength() / 2.0);
  EXPECT_TRUE(ContainsAbove(s, r + 25.0));
  EXPECT_TRUE(ContainsAbove(s, r + 50.0));
  EXPECT_FALSE(ContainsAbove(s, r + 75.0));
}

TEST(ShieldTest, AtZeroOnlyTheInnerEdgeIsLeftAndBelowZeroNothing) {
  Shield s = CityShield(668);
  s.Damage(s.FullStrength());
  EXPECT_EQ(s.Strength(), 0.0);
  EXPECT_EQ(s.OuterRadius(), s.InnerRadius());
  EXPECT_TRUE(s.Contains(0.5, 668.5));
  EXPECT_FALSE(ContainsAbove(s, s.InnerRadius() + 1.0));

  s.Damage(1.0);
  EXPECT_LT(s.Strength(), 0.0);
  EXPECT_FALSE(s.Contains(0.5, 668.5));
  EXPECT_FALSE(ContainsAbove(s, s.InnerRadius()));

  s.Reset();
  EXPECT_EQ(s.Strength(), s.FullStrength());
  EXPECT_EQ(s.OuterRadius(), s.FullOuterRadius());
  EXPECT_NEAR(s.InnerColor().fg, 1.0f, 1e-6f);
  EXPECT_TRUE(ContainsAbove(s, s.InnerRadius() + 99.0));
}

TEST(ShieldTest, AShieldNeverSetUpHasNumbersNotNaN) {
  Shield s;
  s.Reset();
  s.Damage(10.0);
  EXPECT_FALSE(std::isnan(s.OuterRadius()));
  EXPECT_FALSE(std::isnan(s.InnerColor().fr));
  EXPECT_FALSE(s.Contains(5.0, 5.0));
}

// Draws into a video bitmap over an OpenGL display, as the game draws into the back
// buffer, and reads the band back.
class ShieldDrawingTest : public AllegroDisplayTest {
 protected:
  void SetUp() override {
    AllegroDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    target = al_create_bitmap(1024, 400);
    ASSERT_NE(target, nullptr);
    al_set_target_bitmap(target);
    al_clear_to_color(al_map_rgba(0, 0, 0, 255));
    // Top row at 300: the band's middle runs from y 45.76 (outer) to 145.76 (inner).
    shield = CityShield(300);
  }
  void TearDown() override {
    if (display) al_set_target_backbuffer(display);
    if (target) al_destroy_bitmap(target);
  }

  // The pixel straight up from the centre at a distance.
  Pixel At(double d) {
    double x = 0.0;
    double y = 0.0;
    Above(shield, d, &x, &y);
    return PixelAt(target, static_cast<int>(x), static_cast<int>(y));
  }

  ALLEGRO_BITMAP* target = nullptr;
  Shield shield;
};

TEST_F(ShieldDrawingTest, FullBandIsOpaqueWhiteInsideFadingOutward) {
  shield.Draw();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  const double r = shield.InnerRadius();
  const Pixel black{0, 0, 0, 255};
  EXPECT_EQ(At(r - 3.0), black);
  EXPECT_EQ(At(r + 103.0), black);
  const Pixel inner = At(r + 2.0);
  EXPECT_GE(inner.r, 245);
  EXPECT_EQ(inner.r, inner.g);
  EXPECT_EQ(inner.g, inner.b);
  // Halfway the colour is halfway between (1, 1, 1, 1) and (0.5, 0.5, 0.5, 0.5): 0.75
  // over black.
  const Pixel middle = At(r + 50.0);
  EXPECT_NEAR(middle.r, 191, 6);
  EXPECT_LT(At(r + 97.0).r, 140);
  // Off the angles, beside the band's ends, nothing.
  EXPECT_EQ(PixelAt(target, 2, 5), black);
}

TEST_F(ShieldDrawingTest, HalfStrengthDrawsTheInnerHalfInLightCyan) {
  shield.Damage(shield.FullStrength() / 2.0);
  shield.Draw();
  const double r = shield.InnerRadius();
  const Pixel inner = At(r + 2.0);
  EXPECT_NEAR(inner.r, 128, 8);
  EXPECT_GE(inner.g, 245);
  EXPECT_GE(inner.b, 245);
  EXPECT_NE(At(r + 45.0), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(At(r + 55.0), (Pixel{0, 0, 0, 255}));
}

TEST_F(ShieldDrawingTest, NothingIsDrawnAtZeroOrBelow) {
  for (double damage : {1.0, 1.5}) {
    SCOPED_TRACE(damage);
    Shield s = shield;
    s.Damage(s.FullStrength() * damage);
    s.Draw();
    for (double d : {0.0, 1.0, 50.0}) EXPECT_EQ(At(shield.InnerRadius() + d), (Pixel{0, 0, 0, 255})) << d;
  }
}

}  // namespace
