/*
 * Builds launchers whose every shot is a fan of missiles. SetSpread stores the missile count and
 * converts the fan's width from degrees to radians. Fire hands both to the base class's
 * FireSpread, with the count truncated to an int and the radius passed through TruncateToInt. The
 * three public factories each build one fixed fan through the helper below.
 */
#include "SpreadMissileLauncher.hpp"

#include <cmath>

namespace {

// The launcher is made with new and handed back as its base class; the int count widens to the
// double that SetSpread takes.
MissileLauncher* CreateSpreadLauncher(MissileFactory factory, double x, double y, double reload_time, int count,
                                      double degrees) {
  SpreadMissileLauncher* launcher = new SpreadMissileLauncher(factory, x, y, reload_time);
  launcher->SetSpread(count, degrees);
  return launcher;
}

}  // namespace

SpreadMissileLauncher::SpreadMissileLauncher(MissileFactory factory, double x, double y, double reload_time)
    : MissileLauncher(factory, x, y, reload_time), count(1.0), spread(0.0) {}

void SpreadMissileLauncher::SetSpread(double n, double degrees) {
  // A count of 0.4 becomes 1, while 3.7 stays 3.7 here and is truncated to 3 only by Fire and
  // MissilesPerShot.
  count = n < 1.0 ? 1.0 : n;
  // For example, 30 degrees gives about 0.5236 radians.
  spread = degrees * M_PI / 180.0;
}

void SpreadMissileLauncher::Fire(double target_x, double target_y, double speed, double duration, double radius) {
  FireSpread(static_cast<int>(count), spread, target_x, target_y, speed, duration, TruncateToInt(radius, 0));
}

// This is truncated the same way as in Fire, so the reported count matches the count that Fire
// passes on.
int SpreadMissileLauncher::MissilesPerShot() const { return static_cast<int>(count); }

MissileLauncher* CreateSpreadLauncher3(MissileFactory factory, double x, double y, double reload_time) {
  return CreateSpreadLauncher(factory, x, y, reload_time, 3, 10.0);
}

MissileLauncher* CreateSpreadLauncher5(MissileFactory factory, double x, double y, double reload_time) {
  return CreateSpreadLauncher(factory, x, y, reload_time, 5, 30.0);
}

MissileLauncher* CreateSpreadLauncher7(MissileFactory factory, double x, double y, double reload_time) {
  return CreateSpreadLauncher(factory, x, y, reload_time, 7, 60.0);
}
