#ifndef KAVEL_AA_MISSILE_HPP
#define KAVEL_AA_MISSILE_HPP

#include "Missile.hpp"

// The player's anti-air missile: an enemy missile in other colours.
class AAMissile : public Missile {
 public:
  using Missile::Missile;

  KavelColor HeadColor() override;
  KavelColor CenterColor() override;
  KavelColor RimColor() override;
};

// Makes an anti-air missile that the caller owns; a MissileFactory.
Missile* CreateAAMissile(double start_x, double start_y, double target_x, double target_y, double speed,
                         double duration, double radius);

#endif
