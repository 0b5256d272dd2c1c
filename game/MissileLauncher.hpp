#ifndef KAVEL_MISSILE_LAUNCHER_HPP
#define KAVEL_MISSILE_LAUNCHER_HPP

#include <vector>

#include "Missile.hpp"

// Fires missiles from its position and owns them until they are dead. After each
// shot it reloads: it is ready again once its cooldown has fallen to 0 or below.
class MissileLauncher {
 public:
  MissileLauncher(MissileFactory factory, double x, double y, double reload_time);
  virtual ~MissileLauncher();
  MissileLauncher(const MissileLauncher&) = delete;
  MissileLauncher& operator=(const MissileLauncher&) = delete;

  // One missile from the launcher to the target; the cooldown starts over.
  virtual void Fire(double target_x, double target_y, double speed, double duration, double radius);
  virtual int MissilesPerShot() const;

  // Moves every missile, deletes the dead ones and those that reached the bottom of
  // the window, and counts the cooldown down.
  void Update(double dt);
  void DrawMissiles();
  void ClearMissiles();
  int NumMissiles() const { return static_cast<int>(missiles.size()); }

  // A fan of count missiles that all reach the circle through the target at once:
  // one straight at the target when count is odd, then pairs on either side, the
  // outermost at plus and minus half the spread (radians).
  void FireSpread(int count, double spread, double target_x, double target_y, double speed, double duration,
                  int radius);

  std::vector<Missile*> missiles;  // owned, in firing order
  double cooldown;
  double reload_time;
  double x;
  double y;
  MissileFactory factory;
};

// Makes a launcher that the caller owns, with cooldown 0 and no missiles.
typedef MissileLauncher* (*LauncherFactory)(MissileFactory factory, double x, double y, double reload_time);

MissileLauncher* CreateMissileLauncher(MissileFactory factory, double x, double y, double reload_time);

#endif
