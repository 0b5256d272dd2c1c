/*
 * Creates missiles through its factory at its own position and holds them until they die or fall
 * off the bottom of the window. It also counts down a reload cooldown that every Fire resets;
 * FireSpread builds fans out of repeated plain Fire calls.
 */
#include "MissileLauncher.hpp"

#include <cmath>

#include "GameGlobals.hpp"
#include "PointAtAngle.hpp"

MissileLauncher::MissileLauncher(MissileFactory factory, double x, double y, double reload_time)
    : cooldown(0.0), reload_time(reload_time), x(x), y(y), factory(factory) {}

MissileLauncher::~MissileLauncher() { ClearMissiles(); }

void MissileLauncher::Fire(double target_x, double target_y, double speed, double duration, double radius) {
  // Without a factory nothing is fired and the cooldown is left as it is.
  if (!factory) return;
  missiles.push_back(factory(x, y, target_x, target_y, speed, duration, radius));
  cooldown = reload_time;
}

int MissileLauncher::MissilesPerShot() const { return 1; }

void MissileLauncher::Update(double dt) {
  std::vector<Missile*> kept;
  kept.reserve(missiles.size());
  for (Missile* m : missiles) {
    m->Update(dt);
    // A missile on no pixel (its position not a number) can never land: it leaves play
    // as one at the bottom does, or its side could never run out.
    int px = 0;
    int py = 0;
    if (!m->Pixel(&px, &py) || py >= screen_height) m->state = MISSILE_DEAD;
    if (m->state == MISSILE_DEAD) {
      delete m;
    } else {
      kept.push_back(m);
    }
  }
  missiles.swap(kept);
  // The cooldown keeps falling below 0 while the launcher idles; readiness only asks for 0 or
  // below.
  cooldown -= dt;
}

void MissileLauncher::DrawMissiles() {
  for (Missile* m : missiles) m->Draw();
}

void MissileLauncher::ClearMissiles() {
  for (Missile* m : missiles) delete m;
  missiles.clear();
}

void MissileLauncher::FireSpread(int count, double spread, double target_x, double target_y, double speed,
                                 double duration, int radius) {
  const double a0 = std::atan2(target_y - y, target_x - x);
  const int half = count / 2;
  // These calls name MissileLauncher::Fire, so a subclass's own Fire is bypassed. Each call resets
  // the cooldown, so the whole fan costs one reload.
  if (count % 2 != 0) MissileLauncher::Fire(target_x, target_y, speed, duration, radius);
  if (half < 1) return;
  // With count 5 and spread 1.0, half is 2 and step is 0.25, giving angles a0, a0 ± 0.25 and a0 ±
  // 0.5. Every target lies at the same distance d from the launcher.
  const double step = spread * 0.5 / half;
  const double dx = target_x - x;
  const double dy = target_y - y;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double from[2] = {x, y};
  for (int i = 1; i <= half; ++i) {
    double left[2];
    double right[2];
    PointAtAngleD(left, from, d, a0 + i * step);
    PointAtAngleD(right, from, d, a0 - i * step);
    MissileLauncher::Fire(left[0], left[1], speed, duration, radius);
    MissileLauncher::Fire(right[0], right[1], speed, duration, radius);
  }
}

MissileLauncher* CreateMissileLauncher(MissileFactory factory, double x, double y, double reload_time) {
  return new MissileLauncher(factory, x, y, reload_time);
}
