#ifndef KAVEL_LASER_HPP
#define KAVEL_LASER_HPP

#include <vector>

class GameSettings;
class LaserCannon;
class LaserShot;

// The player's laser: three cannons on the bottom edge of the window (left corner,
// middle, right corner) that all aim at one point. Their beams add up in the light
// buffer; where the light is pure white, missiles explode.
class Laser {
 public:
  Laser();
  ~Laser();
  Laser(const Laser&) = delete;
  Laser& operator=(const Laser&) = delete;

  // Places the cannons and takes the colours, blend mode, beam width and duration
  // from the settings. Throws KavelException on an unknown blend mode or colour set,
  // with the cannons already in place.
  void Setup(const GameSettings& settings);
  // At the centre of pixel (x, y).
  void Aim(int x, int y);
  void Fire();
  void Update(double dt);
  // Every cannon's shots, then its aim line, cannon by cannon.
  void Draw() const;
  void ClearCannons();
  void ClearShots();
  // Every cannon's shots; they stay owned by their cannons.
  std::vector<LaserShot*> GetShots() const;
  // Fires while the right mouse button is held.
  void CheckInput();

  double aim_x;
  double aim_y;
  std::vector<LaserCannon*> cannons;  // owned: left, middle, right
};

#endif
