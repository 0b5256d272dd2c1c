#ifndef KAVEL_LASER_CANNON_HPP
#define KAVEL_LASER_CANNON_HPP

#include <vector>

#include "KavelColor.hpp"

class LaserShot;

// One cannon of the laser: it stands at its origin, aims a line of fixed length at
// a point and fires beams along that whole line.
class LaserCannon {
 public:
  // Aimed along +x with its end on its origin until the first Aim.
  LaserCannon(float origin_x, float origin_y, double length);
  ~LaserCannon();
  LaserCannon(const LaserCannon&) = delete;
  LaserCannon& operator=(const LaserCannon&) = delete;

  void SetColors(KavelColor core, KavelColor edge);
  // Through the point (x, y), in window pixels.
  void Aim(double x, double y);
  // A new shot along the current aim line, of laser_width and laser_duration.
  void Fire();
  // Ages every shot; the expired ones are destroyed.
  void Update(double dt);
  // Through OpenGL, into whatever target is current.
  void DrawShots() const;
  void DrawAimLine() const;
  void Draw() const;
  void ClearShots();

  float origin_x;
  float origin_y;
  float end_x;
  float end_y;
  double angle;
  double length;
  std::vector<LaserShot*> shots;  // owned, oldest first
  KavelColor core;
  KavelColor edge;
};

#endif
