/*
 * Tests MissileLauncher and its spread variants. Firing places missiles from the launcher's
 * position toward a target and sets the cooldown to the reload time, and each Update lowers the
 * cooldown. Update also deletes dead missiles and missiles that leave past the bottom of the
 * window, while the spread factories fan their missiles evenly around the aim. Every launcher is
 * built with CreateCounted, so the shared counter alive rises with each missile made and falls in
 * each CountedMissile destructor. The fixture zeroes it in SetUp, and TearDown expects it back at
 * zero, which shows each launcher deleted every missile it held.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "GameGlobals.hpp"
#include "Missile.hpp"
#include "MissileLauncher.hpp"
#include "SpreadMissileLauncher.hpp"

namespace {

// One frame at 60 frames a second; every step count below is in these frames.
const double kStep = 1.0 / 60.0;
const double kPi = 3.14159265358979323846;

// Counts the missiles alive, so that the tests see every deletion.
int alive = 0;

// The override compiles only if Missile's destructor is virtual, so deleting through a Missile
// pointer reaches this decrement.
class CountedMissile : public Missile {
 public:
  using Missile::Missile;
  ~CountedMissile() override { --alive; }
};

// Matches the factory signature the launchers take; the increment here pairs with the destructor's
// decrement, so alive is the number of missiles not yet deleted.
Missile* CreateCounted(double sx, double sy, double tx, double ty, double speed, double duration, double radius) {
  ++alive;
  return new CountedMissile(sx, sy, tx, ty, speed, duration, radius);
}

// Screen y grows downward, so straight up from (x, y) reads as -90 degrees and 30 degrees left of
// up as -120.
double DegreesOf(const Missile* m, double x, double y) {
  return std::atan2(m->target_y - y, m->target_x - x) * 180.0 / kPi;
}

class MissileLauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { alive = 0; }
  void TearDown() override { EXPECT_EQ(alive, 0) << "every missile is deleted with its launcher"; }
};

}  // namespace

TEST_F(MissileLauncherTest, FiresFromItsPositionAndReloads) {
  MissileLauncher launcher(CreateCounted, 512.0, 768.0, 0.5);
  EXPECT_EQ(launcher.cooldown, 0.0);
  EXPECT_EQ(launcher.MissilesPerShot(), 1);
  launcher.Fire(512.0, 100.0, 200.0, 3.0, 80.0);
  ASSERT_EQ(launcher.NumMissiles(), 1);
  const Missile* m = launcher.missiles[0];
  EXPECT_EQ(m->start_x, 512.0);
  EXPECT_EQ(m->start_y, 768.0);
  EXPECT_EQ(m->target_y, 100.0);
  EXPECT_EQ(m->speed, 200.0);
  EXPECT_EQ(m->duration, 3.0);
  EXPECT_EQ(m->max_radius, 80);
  // Firing sets the cooldown to the reload time given at construction.
  EXPECT_EQ(launcher.cooldown, 0.5);

  int steps = 0;
  // 0.5 s at 1/60 s a step is 30 steps, but repeated subtraction can leave a tiny positive
  // remainder and need a 31st; the 1000 limit keeps a broken Update from hanging the test.
  while (launcher.cooldown > 0.0 && steps < 1000) {
    launcher.Update(kStep);
    ++steps;
  }
  EXPECT_GE(steps, 30);
  EXPECT_LE(steps, 31);
  launcher.Update(kStep);
  EXPECT_LT(launcher.cooldown, 0.0) << "the cooldown keeps falling while the launcher is not fired";
}

TEST_F(MissileLauncherTest, DeletesDeadMissilesAndKeepsTheOthersInOrder) {
  MissileLauncher launcher(CreateCounted, 0.0, 0.0, 0.0);
  // Targets at x = 10, 20, 30 and 40; a reload time of 0 leaves the cooldown at 0 between the four
  // shots.
  for (int i = 0; i < 4; ++i) launcher.Fire(10.0 * (i + 1), 300.0, 50.0, 1.0, 10.0);
  // The copied pointers are only compared after Update deletes the killed ones, never
  // dereferenced.
  std::vector<Missile*> before = launcher.missiles;
  before[1]->Kill();
  before[3]->Kill();
  launcher.Update(kStep);
  // The two live missiles keep their firing order, and alive shows the killed ones were deleted,
  // not just dropped.
  EXPECT_EQ(launcher.missiles, std::vector<Missile*>({before[0], before[2]}));
  EXPECT_EQ(alive, 2);
  launcher.ClearMissiles();
  EXPECT_EQ(launcher.NumMissiles(), 0);
  EXPECT_EQ(alive, 0);
}

TEST_F(MissileLauncherTest, MissileReachingTheBottomOfTheWindowIsRemovedWithoutExploding) {
  ASSERT_EQ(screen_height, 768);
  MissileLauncher launcher(CreateCounted, 300.0, 700.0, 1.0);
  // From y = 700 at one pixel a step, the missile reaches y = 768 in its 68th step, before it
  // could land half a pixel further down.
  launcher.Fire(300.0, screen_height + 0.5, 60.0, 1.0, 20.0);  // one pixel a step
  const Missile* m = launcher.missiles[0];
  double last_y = 0.0;
  int steps = 0;
  while (launcher.NumMissiles() == 1 && steps < 200) {
    EXPECT_EQ(m->state, MISSILE_FLYING);
    last_y = m->y;
    launcher.Update(kStep);
    ++steps;
  }
  EXPECT_EQ(launcher.NumMissiles(), 0);
  EXPECT_EQ(steps, 68);
  // The last position seen before the removing step was still inside the window.
  EXPECT_LT(last_y, 768.0);
}

// A missile whose position is not a number (its speed or its launcher's place is
// not) can never land: it leaves play in its first step, or its side could never run
// out.
TEST_F(MissileLauncherTest, AMissileOnNoPixelLeavesPlayAtOnce) {
  const double nan = std::nan("");
  const struct {
    const char* what;
    double x, y, speed;
  } cases[] = {{"speed", 300.0, -100.0, nan}, {"launcher's x", nan, -100.0, 60.0}, {"launcher's y", 300.0, nan, 60.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MissileLauncher launcher(CreateCounted, c.x, c.y, 1.0);
    // The target is the same point below the window as above; only the non-number input differs
    // between cases.
    launcher.Fire(300.0, 768.5, c.speed, 1.0, 20.0);
    launcher.Update(kStep);
    EXPECT_EQ(launcher.NumMissiles(), 0);
  }
}

TEST_F(MissileLauncherTest, AnExplosionBelowTheBottomEndsAtOnce) {
  // Launcher and target both lie at y = 900, below the 768-pixel window, so the missile lands in
  // its first step and its explosion goes in that same Update.
  MissileLauncher launcher(CreateCounted, 300.0, 900.0, 1.0);
  launcher.Fire(300.0, 900.0, 60.0, 1.0, 20.0);
  launcher.Update(kStep);
  EXPECT_EQ(launcher.NumMissiles(), 0);
}

TEST_F(MissileLauncherTest, SpreadFactoriesFanTheirMissilesEvenlyAroundTheAim) {
  const struct {
    LauncherFactory factory;
    int count;
    std::vector<double> degrees;  // from the aim, in firing order
  } cases[] = {
      {CreateMissileLauncher, 1, {0}},
      {CreateSpreadLauncher3, 3, {0, 5, -5}},
      {CreateSpreadLauncher5, 5, {0, 7.5, -7.5, 15, -15}},
      {CreateSpreadLauncher7, 7, {0, 10, -10, 20, -20, 30, -30}},
  };
  for (const auto& c : cases) {
    MissileLauncher* launcher = c.factory(CreateCounted, 512.5, 768.0, 0.25);
    EXPECT_EQ(launcher->cooldown, 0.0);
    EXPECT_EQ(launcher->NumMissiles(), 0);
    EXPECT_EQ(launcher->MissilesPerShot(), c.count);
    // Aimed 30 degrees left of straight up.
    const double aim = -120.0 * kPi / 180.0;
    // A target 400 pixels from the launcher along -120 degrees, so each missile's direction can be
    // read back with DegreesOf.
    const double tx = 512.5 + 400.0 * std::cos(aim);
    const double ty = 768.0 + 400.0 * std::sin(aim);
    launcher->Fire(tx, ty, 200.0, 2.0, 60.0);
    ASSERT_EQ(launcher->NumMissiles(), c.count);
    for (int i = 0; i < c.count; ++i) {
      const Missile* m = launcher->missiles[i];
      EXPECT_EQ(m->start_x, 512.5);
      EXPECT_EQ(m->start_y, 768.0);
      // The straight missile comes first, then pairs at +k and -k; the outermost pair spans 10
      // degrees for 3 missiles, 30 for 5 and 60 for 7.
      EXPECT_NEAR(DegreesOf(m, 512.5, 768.0), -120.0 + c.degrees[i], 1e-9) << c.count << " #" << i;
      EXPECT_NEAR(m->distance_left, 400.0, 1e-9) << "every target lies on the circle through the aim";
      EXPECT_EQ(m->max_radius, 60);
    }
    EXPECT_EQ(launcher->cooldown, 0.25);
    // They all land in the same step.
    for (int step = 0; step < 200 && launcher->missiles[0]->state == MISSILE_FLYING; ++step) launcher->Update(kStep);
    for (const Missile* m : launcher->missiles) EXPECT_EQ(m->state, MISSILE_GROWING);
    // Factories return heap launchers the caller owns; deleting here is what lets TearDown find
    // alive at zero.
    delete launcher;
  }
}

TEST_F(MissileLauncherTest, EvenFanHasNoStraightMissileOnlyThePairs) {
  MissileLauncher launcher(CreateCounted, 0.0, 0.0, 1.0);
  // Aim along the x axis with a 40-degree spread over four missiles gives ±10 and ±20 degrees,
  // innermost pair first.
  launcher.FireSpread(4, 40.0 * kPi / 180.0, 100.0, 0.0, 10.0, 1.0, 5);
  ASSERT_EQ(launcher.NumMissiles(), 4);
  const double expected[] = {10, -10, 20, -20};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(DegreesOf(launcher.missiles[i], 0.0, 0.0), expected[i], 1e-9);
}

TEST_F(MissileLauncherTest, FanOfOneOrNoneDividesByNothing) {
  MissileLauncher launcher(CreateCounted, 0.0, 0.0, 1.0);
  // A fan of one hits the aim exactly, and a fan of zero adds nothing to the missile already
  // flying.
  launcher.FireSpread(1, 0.5, 100.0, 50.0, 10.0, 1.0, 5);
  ASSERT_EQ(launcher.NumMissiles(), 1);
  EXPECT_EQ(launcher.missiles[0]->target_x, 100.0);
  EXPECT_EQ(launcher.missiles[0]->target_y, 50.0);
  launcher.FireSpread(0, 0.5, 100.0, 50.0, 10.0, 1.0, 5);
  EXPECT_EQ(launcher.NumMissiles(), 1);
}

TEST_F(MissileLauncherTest, SpreadLauncherTakesAtLeastOneMissileAndDegrees) {
  SpreadMissileLauncher launcher(CreateCounted, 0.0, 0.0, 1.0);
  EXPECT_EQ(launcher.count, 1.0);
  EXPECT_EQ(launcher.spread, 0.0);
  const struct {
    double n;
    double expected;
  } cases[] = {{0.0, 1.0}, {-3.0, 1.0}, {0.5, 1.0}, {1.0, 1.0}, {5.0, 5.0}, {3.7, 3.7}};
  for (const auto& c : cases) {
    launcher.SetSpread(c.n, 90.0);
    EXPECT_EQ(launcher.count, c.expected) << c.n;
    EXPECT_DOUBLE_EQ(launcher.spread, kPi / 2.0);
  }
  launcher.SetSpread(3.7, 20.0);
  // MissilesPerShot truncates 3.7 to 3, and the radius 9.9 becomes a maximum of 9.
  EXPECT_EQ(launcher.MissilesPerShot(), 3);
  launcher.Fire(0.0, 100.0, 10.0, 1.0, 9.9);
  ASSERT_EQ(launcher.NumMissiles(), 3) << "the count is truncated";
  EXPECT_EQ(launcher.missiles[0]->max_radius, 9);
}
