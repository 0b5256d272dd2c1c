#ifndef KAVEL_MISSILE_HPP
#define KAVEL_MISSILE_HPP

#include "KavelColor.hpp"

// The life of a missile. A state with the bit of 4 cleared is non-zero exactly for
// the exploding states, which the collision tests ask for.
enum MissileState {
  MISSILE_FLYING = 0,
  MISSILE_GROWING = 1,
  MISSILE_FULL = 2,
  MISSILE_SHRINKING = 3,
  MISSILE_DEAD = 4
};

// An enemy missile: it flies in a straight line from where it was fired to its
// target and explodes there into a disc that grows to its maximum radius, stays one
// step and shrinks away. Positions are window pixels with y downward.
class Missile {
 public:
  Missile(double start_x, double start_y, double target_x, double target_y, double speed, double duration,
          double radius);
  virtual ~Missile() = default;

  // Also aims the velocity from the start point at the new target.
  void SetTarget(double target_x, double target_y);
  // One step of dt seconds.
  virtual void Update(double dt);
  // On game_window.
  virtual void Draw();
  virtual KavelColor HeadColor();
  virtual KavelColor CenterColor();
  virtual KavelColor RimColor();

  // A flying missile starts exploding where it is; any other state stays.
  void Explode();
  void Kill();
  bool Exploding() const { return (state & ~MISSILE_DEAD) != 0; }
  // The pixel its centre lies on, each coordinate truncated; false while either is
  // not a number, as such a missile lies on no pixel.
  bool Pixel(int* px, int* py) const;
  // The current radius in whole pixels; 0 while it is not a number.
  int PixelRadius() const;

  double start_x;
  double start_y;
  double target_x;
  double target_y;
  double x;
  double y;
  double velocity_x;
  double velocity_y;
  double speed;
  double distance_left;
  double radius;
  double growth_rate;
  double duration;
  int max_radius;
  int state;
};

// Truncates toward zero as a cast does, but holds values beyond int's range at its
// ends and gives `if_nan` for NaN, where a cast would be undefined. Every position and
// radius of a missile reaches a pixel through it.
int TruncateToInt(double value, int if_nan);

// Makes a missile that the caller owns.
typedef Missile* (*MissileFactory)(double start_x, double start_y, double target_x, double target_y, double speed,
                                   double duration, double radius);

Missile* CreateMissile(double start_x, double start_y, double target_x, double target_y, double speed, double duration,
                       double radius);

#endif
