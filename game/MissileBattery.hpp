#ifndef KAVEL_MISSILE_BATTERY_HPP
#define KAVEL_MISSILE_BATTERY_HPP

#include <vector>

#include "Missile.hpp"

class MissileLauncher;

// One side's launchers and missile stock. Each shot takes one from the stock,
// however many missiles the launcher puts up, and comes from the next ready
// launcher in rotation.
class MissileBattery {
 public:
  MissileBattery(int stock, MissileFactory factory, double speed, double duration, double radius);
  ~MissileBattery();
  MissileBattery(const MissileBattery&) = delete;
  MissileBattery& operator=(const MissileBattery&) = delete;

  // Takes the launcher over.
  void AddLauncher(MissileLauncher* launcher);
  void ClearLaunchers();

  // At the centre of the pixel (x, y); nothing when the stock is out or no launcher
  // is ready.
  void Fire(int x, int y);
  void Update(double dt);
  void DrawMissiles();

  // Some launcher has reloaded, whether or not stock is left.
  bool ReadyToFire() const;
  // The stock plus every missile still held, in whatever state.
  int MissilesRemaining() const;
  int MissilesInFlight() const;
  // Every launcher's missiles, launcher by launcher; they stay owned by their launchers.
  std::vector<Missile*> GetMissiles() const;

  std::vector<MissileLauncher*> launchers;  // owned, in the order added
  int total;
  int left;
  int next;  // the launcher to try first; -1 without launchers
  MissileFactory factory;
  double speed;
  double duration;
  double radius;
};

#endif
