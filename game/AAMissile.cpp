/*
 * Gives the anti-air missile an opaque white head and rim around a half-transparent blue centre,
 * and the factory that builds it.
 */
#include "AAMissile.hpp"

KavelColor AAMissile::HeadColor() { return KavelColor(255, 255, 255, 255); }
KavelColor AAMissile::CenterColor() { return KavelColor(0.0f, 0.25f, 1.0f, 0.5f); }
KavelColor AAMissile::RimColor() { return KavelColor(1.0f, 1.0f, 1.0f, 1.0f); }

Missile* CreateAAMissile(double start_x, double start_y, double target_x, double target_y, double speed,
                         double duration, double radius) {
  return new AAMissile(start_x, start_y, target_x, target_y, speed, duration, radius);
}
