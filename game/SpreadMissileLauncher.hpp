#ifndef KAVEL_SPREAD_MISSILE_LAUNCHER_HPP
#define KAVEL_SPREAD_MISSILE_LAUNCHER_HPP

#include "MissileLauncher.hpp"

// A launcher whose every shot is a fan of count missiles over the spread.
class SpreadMissileLauncher : public MissileLauncher {
 public:
  // Count 1, spread 0.
  SpreadMissileLauncher(MissileFactory factory, double x, double y, double reload_time);

  // A count below 1 counts as 1; the angle is the fan's whole width in degrees.
  void SetSpread(double count, double degrees);

  void Fire(double target_x, double target_y, double speed, double duration, double radius) override;
  int MissilesPerShot() const override;

  double count;
  double spread;  // radians
};

// Launcher factories (LauncherFactory) for fans of 3 over 10 degrees, 5 over 30
// and 7 over 60.
MissileLauncher* CreateSpreadLauncher3(MissileFactory factory, double x, double y, double reload_time);
MissileLauncher* CreateSpreadLauncher5(MissileFactory factory, double x, double y, double reload_time);
MissileLauncher* CreateSpreadLauncher7(MissileFactory factory, double x, double y, double reload_time);

#endif
