/*
 * Tests Missile as a state machine: it flies at constant velocity until its distance left falls
 * below zero, then lands on its target with radius 0. From there it grows at a fixed rate up to
 * its truncated maximum, stays full for one step, shrinks to zero and is dead. Further tests cover
 * Explode and Kill, degenerate targets, sizes and durations, TruncateToInt's conversion of doubles
 * to pixels, and the colours of the enemy Missile against the player AAMissile. Drawing sends a
 * flying missile to game_window as a filled circle and an exploding one through
 * immediate_mode_calls as a triangle fan; MissileDrawTest swaps both globals for recorders and
 * restores them afterwards.
 */
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AAMissile.hpp"
#include "GameGlobals.hpp"
#include "Missile.hpp"
#include "RecordingGraphicsContext.hpp"

namespace {

const double kStep = 1.0 / 60.0;

// Updates until the state changes or the limit is reached; returns the steps taken.
int StepsWhile(Missile& m, int state, int limit = 100000) {
  int steps = 0;
  // The limit stops a missile whose state never changes from looping forever.
  while (m.state == state && steps < limit) {
    m.Update(kStep);
    ++steps;
  }
  return steps;
}

// Compares the float channels of a colour rather than its byte channels.
void ExpectColor(const KavelColor& c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c.fr, r);
  EXPECT_FLOAT_EQ(c.fg, g);
  EXPECT_FLOAT_EQ(c.fb, b);
  EXPECT_FLOAT_EQ(c.fa, a);
}

}  // namespace

TEST(MissileTest, StartsFlyingFromItsStartTowardItsTarget) {
  // From (100, 0) to (400, 400) is a 3-4-5 triangle: distance 500, and speed 50 splits into 30
  // along x and 40 along y. The radius 40.9 truncates to 40, and 40 over 2 s gives a growth rate
  // of 20.
  Missile m(100.0, 0.0, 400.0, 400.0, 50.0, 2.0, 40.9);
  EXPECT_EQ(m.state, MISSILE_FLYING);
  EXPECT_EQ(m.x, 100.0);
  EXPECT_EQ(m.y, 0.0);
  EXPECT_DOUBLE_EQ(m.distance_left, 500.0);
  EXPECT_DOUBLE_EQ(m.velocity_x, 30.0);
  EXPECT_DOUBLE_EQ(m.velocity_y, 40.0);
  EXPECT_EQ(m.radius, 0.0);
  EXPECT_EQ(m.max_radius, 40) << "the radius is truncated";
  EXPECT_DOUBLE_EQ(m.growth_rate, 20.0) << "the truncated radius over the duration";
  EXPECT_FALSE(m.Exploding());
}

// One pixel a step: the distance left must fall below 0 for the missile to land. At
// a whole number of pixels it runs out to exactly 0 a step before, and flies on.
TEST(MissileTest, LandsExactlyOnItsTargetWithRadiusZeroAndGrowsFromTheNextStep) {
  const struct {
    double target_x;
    double speed, dt;
  } cases[] = {{10.3, 60.0, kStep}, {10.0, 4.0, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target_x);
    Missile m(0.0, 0.0, c.target_x, 0.0, c.speed, 1.0, 30.0);
    for (int i = 0; i < 10; ++i) m.Update(c.dt);
    EXPECT_EQ(m.state, MISSILE_FLYING);
    if (c.target_x == 10.0) {
      EXPECT_EQ(m.distance_left, 0.0) << "run out to exactly 0";
    }
    m.Update(c.dt);
    EXPECT_EQ(m.state, MISSILE_GROWING) << "landed in the 11th step";
    // Landing puts the missile on its target rather than where the overshoot took it.
    EXPECT_EQ(m.x, c.target_x);
    EXPECT_EQ(m.y, 0.0);
    EXPECT_EQ(m.radius, 0.0);
    m.Update(c.dt);
    // The first growing step adds 30 px/s times dt: 0.5 at 1/60 s and 7.5 at 0.25 s.
    EXPECT_DOUBLE_EQ(m.radius, 30.0 * c.dt);
  }
}

TEST(MissileTest, ExplosionGrowsStaysFullOneStepShrinksAndDies) {
  // Radius 40 over 2 s: a third of a pixel a step.
  Missile m(0.0, 0.0, 0.0, 0.0, 100.0, 2.0, 40.0);
  // Start equals target, so this first Update lands it.
  m.Update(kStep);
  ASSERT_EQ(m.state, MISSILE_GROWING);
  double last = m.radius;
  int growing = 0;
  while (m.state == MISSILE_GROWING && growing < 1000) {
    m.Update(kStep);
    ++growing;
    EXPECT_LE(m.radius, 40.0);
    // The step that would pass 40 is the one that turns FULL, so the per-step growth check skips
    // it.
    if (m.state == MISSILE_GROWING) {
      EXPECT_NEAR(m.radius - last, 1.0 / 3.0, 1e-9);
    }
    last = m.radius;
  }
  EXPECT_GE(growing, 120);
  EXPECT_LE(growing, 121) << "clamped in the step that would pass 40, about 2 s in";
  EXPECT_EQ(m.state, MISSILE_FULL);
  EXPECT_EQ(m.radius, 40.0);

  m.Update(kStep);
  EXPECT_EQ(m.state, MISSILE_SHRINKING) << "full for exactly one step";
  EXPECT_EQ(m.radius, 40.0) << "the radius is unchanged by that step";

  // Shrinking runs at the same rate as growing, so it also takes about 120 steps.
  int shrinking = StepsWhile(m, MISSILE_SHRINKING);
  EXPECT_GE(shrinking, 120);
  EXPECT_LE(shrinking, 121);
  EXPECT_EQ(m.state, MISSILE_DEAD);
  EXPECT_EQ(m.radius, 0.0);

  // A dead missile ignores further updates.
  m.Update(kStep);
  EXPECT_EQ(m.state, MISSILE_DEAD);
}

TEST(MissileTest, ExplodingStatesAreOneToThree) {
  Missile m(0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 1.0);
  const struct {
    int state;
    bool exploding;
  } cases[] = {{MISSILE_FLYING, false},
               {MISSILE_GROWING, true},
               {MISSILE_FULL, true},
               {MISSILE_SHRINKING, true},
               {MISSILE_DEAD, false}};
  for (const auto& c : cases) {
    // Exploding reads only the state, so setting it directly is enough here.
    m.state = c.state;
    EXPECT_EQ(m.Exploding(), c.exploding) << c.state;
  }
}

TEST(MissileTest, ExplodeSetsOffOnlyAFlyingMissileWhereItIs) {
  // Flying toward y = 600 at one pixel a step, after 30 steps it is about 30 pixels down, far from
  // its target.
  Missile m(0.0, 0.0, 0.0, 600.0, 60.0, 1.0, 20.0);
  for (int i = 0; i < 30; ++i) m.Update(kStep);
  const double y = m.y;
  m.Explode();
  EXPECT_EQ(m.state, MISSILE_GROWING);
  m.Update(kStep);
  EXPECT_EQ(m.y, y) << "it explodes where it was caught, not at its target";
  EXPECT_GT(m.radius, 0.0);

  // Each later state is tried with a marker radius of 7 to show Explode changes neither field.
  const int later_states[] = {MISSILE_GROWING, MISSILE_FULL, MISSILE_SHRINKING, MISSILE_DEAD};
  for (int state : later_states) {
    m.state = state;
    m.radius = 7.0;
    m.Explode();
    EXPECT_EQ(m.state, state) << "an explosion is never restarted, a dead missile stays dead";
    EXPECT_EQ(m.radius, 7.0);
  }
  m.state = MISSILE_FLYING;
  // Kill ends a flying missile at once, with no explosion.
  m.Kill();
  EXPECT_EQ(m.state, MISSILE_DEAD);
}

TEST(MissileTest, AimedAtItsOwnStartLandsInItsFirstStep) {
  Missile m(50.0, 50.0, 50.0, 50.0, 100.0, 1.0, 10.0);
  // A zero distance gives zero velocity, not NaN, and the missile still lands in its first Update.
  EXPECT_EQ(m.velocity_x, 0.0);
  EXPECT_EQ(m.velocity_y, 0.0);
  m.Update(kStep);
  EXPECT_EQ(m.state, MISSILE_GROWING);
  EXPECT_EQ(m.x, 50.0);
  EXPECT_EQ(m.y, 50.0);
}

TEST(MissileTest, ExplosionWithoutSizeOrDurationStillEnds) {
  // Radius 0 or a duration of 0 or below leaves a growth rate with which the radius
  // never passes its maximum or never falls below 0.
  const struct {
    double duration;
    double radius;
  } cases[] = {{2.0, 0.0}, {0.0, 0.0}, {0.0, 40.0}, {-1.0, 40.0}, {2.0, 0.7}};
  for (const auto& c : cases) {
    Missile m(0.0, 0.0, 0.0, 0.0, 100.0, c.duration, c.radius);
    m.Update(kStep);
    ASSERT_EQ(m.state, MISSILE_GROWING);
    m.Update(kStep);
    // Whatever the growth rate, each phase takes one step here: growing reaches the maximum, full
    // turns to shrinking, shrinking reaches 0 and dies.
    EXPECT_EQ(m.state, MISSILE_FULL) << c.duration << " " << c.radius;
    EXPECT_EQ(m.radius, m.max_radius);
    m.Update(kStep);
    EXPECT_EQ(m.state, MISSILE_SHRINKING);
    m.Update(kStep);
    EXPECT_EQ(m.state, MISSILE_DEAD) << c.duration << " " << c.radius;
    EXPECT_EQ(m.radius, 0.0);
  }
}

// Positions and radii reach pixels truncated toward zero; beyond int's range they
// are held at its ends, and a position that is not a number lies on no pixel.
TEST(MissileTest, PositionsAndRadiiBecomePixelsWithoutOverflow) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  const struct {
    double value;
    int expected;
  } cases[] = {{2.9, 2},
               {-2.9, -2},
               {-0.5, 0},
               {2147483646.9, 2147483646},
               {2147483647.5, INT_MAX},
               {3e9, INT_MAX},
               {inf, INT_MAX},
               {-2147483648.9, INT_MIN},
               {-1e300, INT_MIN},
               {-inf, INT_MIN},
               {nan, 7}};
  // The second argument is what a NaN becomes; 7 keeps it apart from every truncated result in
  // these cases.
  for (const auto& c : cases) EXPECT_EQ(TruncateToInt(c.value, 7), c.expected) << c.value;

  // A start at x = -1e12 and y = 5e9 gives pixels held at INT_MIN and INT_MAX, and the radius 1e12
  // is held at INT_MAX as well.
  Missile far_out(-1e12, 5e9, 0.0, 0.0, 100.0, 1.0, 1e12);
  EXPECT_EQ(far_out.max_radius, INT_MAX);
  int px = 0, py = 0;
  ASSERT_TRUE(far_out.Pixel(&px, &py));
  EXPECT_EQ(px, INT_MIN);
  EXPECT_EQ(py, INT_MAX);
  far_out.radius = 12.7;
  EXPECT_EQ(far_out.PixelRadius(), 12);

  // A NaN radius gives a maximum of 0, and after one Update with a NaN speed neither coordinate is
  // a number.
  Missile lost(0.0, 0.0, 10.0, 10.0, nan, 1.0, nan);
  EXPECT_EQ(lost.max_radius, 0);
  lost.Update(kStep);
  EXPECT_FALSE(lost.Pixel(&px, &py));
  lost.x = 5.0;
  EXPECT_FALSE(lost.Pixel(&px, &py)) << "its height alone is lost";
  lost.x = nan;
  lost.y = 5.0;
  EXPECT_FALSE(lost.Pixel(&px, &py));
  lost.radius = nan;
  // A NaN radius draws as 0.
  EXPECT_EQ(lost.PixelRadius(), 0);
}

TEST(MissileTest, EnemyAndPlayerMissilesDifferInTheirColours) {
  // The byte values expected below assume colours are premultiplied by default.
  ASSERT_TRUE(KavelColor::DefaultPremultipliedAlpha());
  Missile enemy(0, 0, 1, 1, 1, 1, 1);
  AAMissile player(0, 0, 1, 1, 1, 1, 1);
  ExpectColor(enemy.HeadColor(), 1.0f, 0.0f, 0.0f, 1.0f);
  EXPECT_EQ(enemy.CenterColor().r, 127) << "made from ints and premultiplied by its alpha";
  EXPECT_EQ(enemy.CenterColor().a, 127);
  KavelColor rim = enemy.RimColor();
  EXPECT_EQ(rim.r, 255);
  // The enemy rim is orange in bytes: full red, half green, no blue.
  EXPECT_EQ(rim.g, 127);
  EXPECT_EQ(rim.b, 0);
  ExpectColor(player.HeadColor(), 1.0f, 1.0f, 1.0f, 1.0f);
  ExpectColor(player.CenterColor(), 0.0f, 0.125f, 0.5f, 0.5f);
  ExpectColor(player.RimColor(), 1.0f, 1.0f, 1.0f, 1.0f);
}

TEST(MissileTest, FactoriesMakeTheirOwnKind) {
  Missile* m = CreateMissile(1, 2, 3, 4, 5, 6, 7);
  Missile* aa = CreateAAMissile(1, 2, 3, 4, 5, 6, 7);
  // The plain factory makes a Missile that is not an AAMissile, while the AA factory keeps every
  // argument in order.
  EXPECT_EQ(dynamic_cast<AAMissile*>(m), nullptr);
  ASSERT_NE(dynamic_cast<AAMissile*>(aa), nullptr);
  EXPECT_EQ(aa->start_x, 1.0);
  EXPECT_EQ(aa->target_y, 4.0);
  EXPECT_EQ(aa->speed, 5.0);
  EXPECT_EQ(aa->duration, 6.0);
  EXPECT_EQ(aa->max_radius, 7);
  delete m;
  delete aa;
}

namespace {

// One recorded immediate-mode call: its name and its arguments as doubles.
struct DiscCall {
  std::string kind;
  std::vector<double> v;
};
// Shared by the recording functions below; SetUp clears it before each test.
std::vector<DiscCall> gl_calls;

void RecordBegin(unsigned int mode) { gl_calls.push_back({"begin", {static_cast<double>(mode)}}); }
void RecordColor(double r, double g, double b, double a) { gl_calls.push_back({"color", {r, g, b, a}}); }
void RecordVertex(double x, double y) { gl_calls.push_back({"vertex", {x, y}}); }
void RecordEnd() { gl_calls.push_back({"end", {}}); }

class MissileDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saves the real function table and window so TearDown can put them back.
    saved_calls = immediate_mode_calls;
    immediate_mode_calls = {&RecordBegin, &RecordColor, &RecordVertex, &RecordEnd};
    gl_calls.clear();
    saved_window = game_window;
    game_window = &window;
  }
  void TearDown() override {
    immediate_mode_calls = saved_calls;
    game_window = saved_window;
  }

  RecordingGraphicsContext window;
  ImmediateModeCalls saved_calls{};
  KavelGraphicsContext* saved_window = nullptr;
};

}  // namespace

TEST_F(MissileDrawTest, FlyingMissileIsAFilledCircleOfRadiusThreeInItsHeadColour) {
  // Fractional positions pass to DrawFilledCircle unchanged, with a fixed radius of 3.
  Missile enemy(100.25, 50.5, 100.25, 700.0, 10.0, 1.0, 10.0);
  AAMissile player(200.75, 700.0, 200.75, 10.0, 10.0, 1.0, 10.0);
  enemy.Draw();
  player.Draw();
  std::vector<std::string> expected = {"DrawFilledCircle(100.25, 50.5, 3, {255,0,0,255})",
                                       "DrawFilledCircle(200.75, 700, 3, {255,255,255,255})"};
  EXPECT_EQ(window.Calls(), expected);
  // A flying missile draws through the window only, never through immediate mode.
  EXPECT_TRUE(gl_calls.empty());
}

TEST_F(MissileDrawTest, ExplodingMissileIsAShadedDiscOnThePixelCentre) {
  Missile m(10.0, 20.0, 10.0, 20.0, 10.0, 1.0, 10.0);
  const int states[] = {MISSILE_GROWING, MISSILE_FULL, MISSILE_SHRINKING};
  for (int state : states) {
    gl_calls.clear();
    m.state = state;
    m.radius = 4.0;
    m.Draw();
    ASSERT_EQ(gl_calls.size(), 366u) << state;
    // The fan opens with its mode, the centre colour and vertex, then the rim colour and the first
    // rim vertex.
    EXPECT_EQ(gl_calls[0].v[0], GL_TRIANGLE_FAN);
    KavelColor centre = m.CenterColor();
    KavelColor rim = m.RimColor();
    EXPECT_FLOAT_EQ(gl_calls[1].v[0], centre.fr);
    EXPECT_FLOAT_EQ(gl_calls[1].v[3], centre.fa);
    // The centre is the pixel centre: 10 + 0.5 and 20 + 0.5.
    EXPECT_EQ(gl_calls[2].v, std::vector<double>({10.5, 20.5}));
    EXPECT_FLOAT_EQ(gl_calls[3].v[1], rim.fg);
    // Radius 4 along x from the centre: 10.5 + 4 = 14.5.
    EXPECT_EQ(gl_calls[4].v, std::vector<double>({14.5, 20.5})) << "the rim at the current radius";
  }
  // Exploding missiles draw only through immediate mode, never through the window.
  EXPECT_TRUE(window.Calls().empty());
}

TEST_F(MissileDrawTest, DeadMissileDrawsNothing) {
  Missile m(10.0, 20.0, 10.0, 20.0, 10.0, 1.0, 10.0);
  m.Kill();
  m.Draw();
  EXPECT_TRUE(window.Calls().empty());
  EXPECT_TRUE(gl_calls.empty());
}

TEST_F(MissileDrawTest, WithoutAWindowAFlyingMissileDrawsNothing) {
  // With no window a flying missile has nowhere to draw, and it makes no immediate-mode calls
  // either.
  game_window = nullptr;
  Missile m(10.0, 20.0, 10.0, 90.0, 10.0, 1.0, 10.0);
  m.Draw();
  EXPECT_TRUE(gl_calls.empty());
}
