/*
 * Checks how a MissileBattery shares one missile stock among its launchers. Fire aims at the
 * pixel's centre, asks the next ready launcher in turn to launch, and takes one stock per firing,
 * even for a fan of seven missiles. MissilesRemaining counts missiles still in flight as well as
 * unfired stock, so it falls only as missiles finish. Launchers come from factory functions, and
 * their reload time decides when they are ready.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AAMissile.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "MissileLauncher.hpp"
#include "SpreadMissileLauncher.hpp"

namespace {

// One sixtieth of a second for each update step.
const double kStep = 1.0 / 60.0;

}  // namespace

// next is -1 with no launcher, 0 once one is added, and -1 again after ClearLaunchers.
TEST(MissileBatteryTest, StartsWithItsStockAndNoLaunchers) {
  MissileBattery battery(45, CreateMissile, 50.0, 4.0, 20.0);
  EXPECT_EQ(battery.total, 45);
  EXPECT_EQ(battery.left, 45);
  EXPECT_EQ(battery.next, -1);
  EXPECT_FALSE(battery.ReadyToFire());
  EXPECT_EQ(battery.MissilesRemaining(), 45);
  battery.Fire(10, 10);
  EXPECT_EQ(battery.left, 45) << "without launchers nothing is fired";

  battery.AddLauncher(CreateMissileLauncher(CreateMissile, 0.0, 0.0, 1.0));
  EXPECT_EQ(battery.next, 0);
  battery.ClearLaunchers();
  EXPECT_EQ(battery.next, -1);
  EXPECT_TRUE(battery.launchers.empty());
}

// Each missile takes the battery's own speed, duration and radius, and the target gets half a
// pixel added: 300 becomes 300.5.
TEST(MissileBatteryTest, FiresAtThePixelCentreWithItsOwnMissileNumbers) {
  MissileBattery battery(10, CreateAAMissile, 250.0, 5.0, 100.0);
  battery.AddLauncher(CreateMissileLauncher(CreateAAMissile, 512.5, 768.0, 0.25));
  battery.Fire(300, 200);
  ASSERT_EQ(battery.MissilesInFlight(), 1);
  const Missile* m = battery.GetMissiles()[0];
  EXPECT_EQ(m->target_x, 300.5);
  EXPECT_EQ(m->target_y, 200.5);
  EXPECT_EQ(m->speed, 250.0);
  EXPECT_EQ(m->duration, 5.0);
  EXPECT_EQ(m->max_radius, 100);
  EXPECT_EQ(battery.left, 9);
  // left drops to 9, but the missile in flight keeps the remaining count at 10.
  EXPECT_EQ(battery.MissilesRemaining(), 10);
}

// One stock fires the spread launcher's seven missiles at once. The remaining count stays at 7
// until missiles finish flying and exploding.
TEST(MissileBatteryTest, OneStockFiresAWholeFanThatCountsUntilItsMissilesAreGone) {
  MissileBattery battery(1, CreateAAMissile, 200.0, 0.1, 10.0);
  battery.AddLauncher(CreateSpreadLauncher7(CreateAAMissile, 512.5, 768.0, 0.5));
  battery.Fire(512, 400);
  EXPECT_EQ(battery.left, 0);
  EXPECT_EQ(battery.MissilesInFlight(), 7);
  EXPECT_EQ(battery.MissilesRemaining(), 7);
  int steps = 0;
  while (battery.MissilesRemaining() == 7 && steps < 10000) {
    battery.Update(kStep);
    ++steps;
  }
  EXPECT_GT(steps, 100) << "about 368 pixels at 200 a second, then the explosion";
  // Runs until every missile is gone, bounded at 10000 steps.
  for (int i = 0; i < 10000 && battery.MissilesRemaining() > 0; ++i) battery.Update(kStep);
  EXPECT_EQ(battery.MissilesRemaining(), 0);

  // One second passes the 0.5 s reload.
  battery.Update(1.0);
  ASSERT_TRUE(battery.ReadyToFire()) << "a reloaded launcher is reported even without stock";
  battery.Fire(512, 400);
  EXPECT_EQ(battery.MissilesInFlight(), 0) << "but nothing is fired";
  EXPECT_EQ(battery.left, 0);
}

// Both launchers reload at once, so turns go a, b, a, b, a. After five shots next points at b, and
// five stock are used.
TEST(MissileBatteryTest, ReadyLaunchersTakeTurns) {
  MissileBattery battery(100, CreateMissile, 50.0, 1.0, 10.0);
  MissileLauncher* a = CreateMissileLauncher(CreateMissile, 256.0, -100.0, 0.0);
  MissileLauncher* b = CreateMissileLauncher(CreateMissile, 768.0, -100.0, 0.0);
  battery.AddLauncher(a);
  battery.AddLauncher(b);
  const MissileLauncher* expected[] = {a, b, a, b, a};
  for (const MissileLauncher* launcher : expected) {
    const int before_a = a->NumMissiles();
    const int before_b = b->NumMissiles();
    battery.Fire(500, 768);
    EXPECT_EQ(a->NumMissiles() - before_a, launcher == a ? 1 : 0);
    EXPECT_EQ(b->NumMissiles() - before_b, launcher == b ? 1 : 0);
  }
  EXPECT_EQ(battery.next, 1);
  EXPECT_EQ(battery.left, 95);
}

// The slow launcher fires first and then reloads for 1000 s, so the rotation skips it. Every later
// shot comes from the fast launcher at index 1, which leaves next at 0, just past it.
TEST(MissileBatteryTest, WhileOneLauncherReloadsEveryShotComesFromTheOther) {
  MissileBattery battery(100, CreateMissile, 50.0, 1.0, 10.0);
  MissileLauncher* slow = CreateMissileLauncher(CreateMissile, 256.0, -100.0, 1000.0);
  MissileLauncher* fast = CreateMissileLauncher(CreateMissile, 768.0, -100.0, 0.0);
  battery.AddLauncher(slow);
  battery.AddLauncher(fast);
  for (int i = 0; i < 5; ++i) battery.Fire(500, 768);
  EXPECT_EQ(slow->NumMissiles(), 1);
  EXPECT_EQ(fast->NumMissiles(), 4);
  EXPECT_EQ(battery.next, 0) << "the rotation moves past the launcher that fired";
}

// After the first shot the 3 s reload leaves no launcher ready. The second Fire then changes
// neither stock, rotation nor flight count.
TEST(MissileBatteryTest, NoLauncherReadyChangesNothing) {
  MissileBattery battery(5, CreateMissile, 50.0, 1.0, 10.0);
  battery.AddLauncher(CreateMissileLauncher(CreateMissile, 0.0, -100.0, 3.0));
  battery.Fire(1, 1);
  ASSERT_FALSE(battery.ReadyToFire());
  battery.Fire(1, 1);
  EXPECT_EQ(battery.left, 4);
  EXPECT_EQ(battery.next, 0);
  EXPECT_EQ(battery.MissilesInFlight(), 1);
}

// Shots alternate a, b, a, b at x 0, 10, 20 and 30, yet all of a's missiles are listed before b's.
// a's second missile was the third shot, at x 20, hence 20.5.
TEST(MissileBatteryTest, GetMissilesListsLauncherByLauncherInFiringOrder) {
  MissileBattery battery(100, CreateMissile, 50.0, 1.0, 10.0);
  MissileLauncher* a = CreateMissileLauncher(CreateMissile, 0.0, -100.0, 0.0);
  MissileLauncher* b = CreateMissileLauncher(CreateMissile, 100.0, -100.0, 0.0);
  battery.AddLauncher(a);
  battery.AddLauncher(b);
  for (int i = 0; i < 4; ++i) battery.Fire(10 * i, 768);  // a, b, a, b
  std::vector<Missile*> all = battery.GetMissiles();
  std::vector<Missile*> expected = {a->missiles[0], a->missiles[1], b->missiles[0], b->missiles[1]};
  EXPECT_EQ(all, expected);
  EXPECT_EQ(a->missiles[1]->target_x, 20.5);
  // No missile has finished, so the count is still the full stock of 100.
  EXPECT_EQ(battery.MissilesRemaining(), 100);
}
