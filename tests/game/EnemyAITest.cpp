/*
 * Tests EnemyAI, which reads its launchers from a settings string, keeps them in a MissileBattery
 * and fires at random points on the screen's bottom edge. Setup reads a count and then each
 * launcher position as a fraction of screen_width. If a value cannot be read, it throws a
 * KavelException naming that value and keeps the launchers built so far. Fire draws from the
 * shared game random generator only when a launcher is ready, so the tests seed it and replay the
 * draws on a RandomGenerator with the same seed. Each Setup or Free discards the previous game.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyAI.hpp"
#include "GameGlobals.hpp"
#include "GameRandom.hpp"
#include "GameSettings.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "MissileLauncher.hpp"
#include "RandomGenerator.hpp"

namespace {

// One frame at 60 frames per second.
const double kStep = 1.0 / 60.0;

// Only the enemy fields are filled; the stock becomes the battery's starting count.
GameSettings EnemySettings(const std::string& launchers, int stock = 45) {
  GameSettings s;
  s.enemy_num_missiles = stock;
  s.enemy_time_between_launch = 3.0f;
  s.enemy_missile_speed = 50.0f;
  s.enemy_missile_exp_radius = 20;
  s.enemy_missile_exp_duration = 4.0f;
  s.enemy_launcher_string = launchers;
  return s;
}

std::vector<double> LauncherXs(const EnemyAI& enemy) {
  std::vector<double> xs;
  for (const MissileLauncher* launcher : enemy.battery->launchers) xs.push_back(launcher->x);
  return xs;
}

}  // namespace

TEST(EnemyAITest, WithoutSetupItHasNothingAndFiresNothing) {
  EnemyAI enemy;
  EXPECT_EQ(enemy.battery, nullptr);
  EXPECT_TRUE(enemy.GetMissiles().empty());
  EXPECT_EQ(enemy.MissilesRemaining(), 0);
  enemy.Fire();
  enemy.Update(kStep);
  enemy.Draw();
}

// Each launcher sits at its fraction times 1024 and 100 above the window. Reading stops after the
// stated count, so trailing text is ignored, fractions outside 0 to 1 are kept, and a count of
// zero or less makes no launcher. Fractions are read as float, hence 1024 * 0.15f.
TEST(EnemyAITest, LauncherStringPlacesLaunchersAboveTheWindow) {
  ASSERT_EQ(screen_width, 1024);
  const struct {
    const char* text;
    std::vector<double> xs;
  } cases[] = {
      {"1 0.5", {512.0}},
      {"2 0.25 0.75", {256.0, 768.0}},
      {"3 0.25 0.5 0.75", {256.0, 512.0, 768.0}},
      {"  4 0.15 0.35\t0.65 0.85", {1024 * 0.15f, 1024 * 0.35f, 1024 * 0.65f, 1024 * 0.85f}},
      {"1 0.5 0.9 junk", {512.0}},
      {"2 1.5 -0.25", {1536.0, -256.0}},
      {"1 .5", {512.0}},
      {"0", {}},
      {"0 nothing", {}},
      {"-3", {}},
  };
  for (const auto& c : cases) {
    EnemyAI enemy;
    enemy.Setup(EnemySettings(c.text));
    ASSERT_NE(enemy.battery, nullptr);
    EXPECT_EQ(LauncherXs(enemy), c.xs) << c.text;
    for (const MissileLauncher* launcher : enemy.battery->launchers) {
      EXPECT_EQ(launcher->y, -100.0);
      EXPECT_EQ(launcher->reload_time, 3.0);
      EXPECT_EQ(launcher->cooldown, 0.0);
      EXPECT_EQ(launcher->MissilesPerShot(), 1);
    }
    EXPECT_EQ(enemy.battery->left, 45);
    EXPECT_EQ(enemy.battery->speed, 50.0);
    EXPECT_EQ(enemy.battery->duration, 4.0);
    EXPECT_EQ(enemy.battery->radius, 20.0);
  }
}

// The message gives the zero-based index of the position that failed and quotes the unread rest of
// the string; the launchers before it stay in the battery.
TEST(EnemyAITest, MalformedLauncherStringThrowsWithWhatWasLeft) {
  const struct {
    const char* text;
    const char* message;
    size_t launchers;
  } cases[] = {
      {"2 0.25", "EnemyAI::Setup - could not read launcher position #1 from ''\n", 1},
      {"3 0.25 x 0.75", "EnemyAI::Setup - could not read launcher position #1 from ' x 0.75'\n", 1},
      {"1", "EnemyAI::Setup - could not read launcher position #0 from ''\n", 0},
      {"abc 1", "EnemyAI::Setup - could not read number of launchers from nlstr 'abc 1'\n", 0},
      {"", "EnemyAI::Setup - could not read number of launchers from nlstr ''\n", 0},
  };
  for (const auto& c : cases) {
    EnemyAI enemy;
    LogCapture log;
    try {
      enemy.Setup(EnemySettings(c.text));
      ADD_FAILURE() << "no exception for '" << c.text << "'";
    } catch (const KavelException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_TRUE(log.Contains(c.message));
    ASSERT_NE(enemy.battery, nullptr) << "a failed setup keeps what it had built";
    EXPECT_EQ(enemy.battery->launchers.size(), c.launchers) << c.text;
  }
}

// The first two Fire calls launch one missile each, from the launchers in order. Each target is
// the drawn x truncated to a pixel plus 0.5, at y = 768.5, just below the window.
TEST(EnemyAITest, FiresARandomPointOfTheBottomEdgeWhenALauncherIsReady) {
  EnemyAI enemy;
  enemy.Setup(EnemySettings("2 0.25 0.75", 3));
  SeedRandom(232);
  RandomGenerator expected;
  expected.Seed(232);

  enemy.Fire();
  const int x1 = static_cast<int>(expected.FRandUnit() * static_cast<float>(screen_width));
  enemy.Fire();
  const int x2 = static_cast<int>(expected.FRandUnit() * static_cast<float>(screen_width));
  std::vector<Missile*> missiles = enemy.GetMissiles();
  ASSERT_EQ(missiles.size(), 2u) << "one from each launcher";
  EXPECT_EQ(missiles[0]->start_x, 256.0);
  EXPECT_EQ(missiles[0]->target_x, x1 + 0.5);
  EXPECT_EQ(missiles[0]->target_y, 768.5) << "just below the bottom edge";
  EXPECT_EQ(missiles[1]->start_x, 768.0);
  EXPECT_EQ(missiles[1]->target_x, x2 + 0.5);

  enemy.Fire();
  EXPECT_EQ(enemy.GetMissiles().size(), 2u) << "both launchers reload";
  // With both launchers reloading, the next shared draw equals the expected generator's third
  // draw, which shows that the third Fire drew nothing.
  EXPECT_EQ(RandomUnitFloat(), expected.FRandUnit()) << "no number is drawn while no launcher is ready";

  // The stock still shows 3 after two launches.
  EXPECT_EQ(enemy.MissilesRemaining(), 3);
  enemy.HandleEvent(KavelEvent());
  EXPECT_EQ(enemy.GetMissiles().size(), 2u);
}

// At 600 per second with a launch every half second, the stock of 2 runs out in under 200 frames,
// and after each Update the list holds only flying missiles.
TEST(EnemyAITest, UnstoppedMissilesAreRemovedAtTheBottomUntilTheStockIsGone) {
  EnemyAI enemy;
  GameSettings s = EnemySettings("1 0.5", 2);
  s.enemy_missile_speed = 600.0f;
  s.enemy_time_between_launch = 0.5f;
  enemy.Setup(s);
  SeedRandom(7);
  int steps = 0;
  while (enemy.MissilesRemaining() > 0 && steps < 10000) {
    enemy.Fire();
    enemy.Update(kStep);
    ++steps;
    for (const Missile* m : enemy.GetMissiles()) EXPECT_EQ(m->state, MISSILE_FLYING);
  }
  EXPECT_EQ(enemy.MissilesRemaining(), 0);
  EXPECT_LT(steps, 200);
}

// With no launcher nothing is fired, so the stock of 45 never falls.
TEST(EnemyAITest, NoLaunchersMeansTheStockNeverFalls) {
  EnemyAI enemy;
  enemy.Setup(EnemySettings("0", 45));
  for (int i = 0; i < 100; ++i) {
    enemy.Fire();
    enemy.Update(kStep);
  }
  EXPECT_EQ(enemy.MissilesRemaining(), 45);
}

TEST(EnemyAITest, EverySetupReplacesTheLastGame) {
  EnemyAI enemy;
  enemy.Setup(EnemySettings("4 0.15 0.35 0.65 0.85", 10));
  for (int i = 0; i < 4; ++i) enemy.Fire();
  ASSERT_EQ(enemy.GetMissiles().size(), 4u);
  // The second Setup drops the four missiles in flight and the old stock, and Free leaves no
  // battery.
  enemy.Setup(EnemySettings("1 0.5", 20));
  EXPECT_TRUE(enemy.GetMissiles().empty());
  EXPECT_EQ(enemy.MissilesRemaining(), 20);
  enemy.Free();
  EXPECT_EQ(enemy.battery, nullptr);
}
