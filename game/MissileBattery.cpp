/*
 * Holds a side's launchers and counts its stock. Fire picks the first ready launcher starting from
 * next, spends one unit of stock and moves next past that launcher; Update, DrawMissiles and the
 * counters walk every launcher in order.
 */
#include "MissileBattery.hpp"

#include "MissileLauncher.hpp"

MissileBattery::MissileBattery(int stock, MissileFactory factory, double speed, double duration, double radius)
    : total(stock), left(stock), next(-1), factory(factory), speed(speed), duration(duration), radius(radius) {}

MissileBattery::~MissileBattery() { ClearLaunchers(); }

void MissileBattery::AddLauncher(MissileLauncher* launcher) {
  if (!launcher) return;
  launchers.push_back(launcher);
  // Adding any launcher resets the rotation to the first one, so next is a valid index from then
  // on.
  next = 0;
}

void MissileBattery::ClearLaunchers() {
  for (MissileLauncher* launcher : launchers) delete launcher;
  launchers.clear();
  next = -1;
}

void MissileBattery::Fire(int x, int y) {
  const int n = static_cast<int>(launchers.size());
  // Returning here before the loop also keeps the modulo below from dividing by zero.
  if (left < 1 || n == 0) return;
  for (int i = 0; i < n; ++i) {
    // The search wraps from next: with three launchers and next = 2 it tries 2, 0, 1, passing over
    // any that is still cooling down.
    const int index = (next + i) % n;
    MissileLauncher* launcher = launchers[index];
    if (launcher->cooldown > 0.0) continue;
    launcher->Fire(x + 0.5, y + 0.5, speed, duration, radius);
    --left;
    next = (index + 1) % n;
    return;
  }
}

void MissileBattery::Update(double dt) {
  for (MissileLauncher* launcher : launchers) launcher->Update(dt);
}

void MissileBattery::DrawMissiles() {
  for (MissileLauncher* launcher : launchers) launcher->DrawMissiles();
}

bool MissileBattery::ReadyToFire() const {
  for (const MissileLauncher* launcher : launchers) {
    if (launcher->cooldown <= 0.0) return true;
  }
  return false;
}

int MissileBattery::MissilesRemaining() const { return left + MissilesInFlight(); }

int MissileBattery::MissilesInFlight() const {
  int count = 0;
  for (const MissileLauncher* launcher : launchers) count += launcher->NumMissiles();
  return count;
}

std::vector<Missile*> MissileBattery::GetMissiles() const {
  std::vector<Missile*> all;
  for (const MissileLauncher* launcher : launchers) {
    all.insert(all.end(), launcher->missiles.begin(), launcher->missiles.end());
  }
  return all;
}
