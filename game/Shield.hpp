#ifndef KAVEL_SHIELD_HPP
#define KAVEL_SHIELD_HPP

#include "KavelColor.hpp"

// A band shaped as a sector of a ring, arched over a city. Its strength is an area in
// square pixels: the full band's area when whole. As the strength falls the band thins
// from the outside and its colour runs from white through lighter hues to red; below
// zero it contains nothing and at zero or below it is not drawn. Angles are radians in
// [0, 2 pi) as atan2 gives them in window coordinates (y downward).
class Shield {
 public:
  Shield();

  // The ring's centre lies sag pixels below the chord's middle; its inner edge runs
  // through both ends of the chord and the band is depth pixels deep.
  void Setup(double x1, double y1, double x2, double y2, double sag, double depth);
  // The angle interval is not wrapped around angle 0: a city's chord never needs it.
  bool Contains(double x, double y) const;
  void Damage(double area);
  void Reset();
  void UpdateColor();
  // Straight into the current drawing target with OpenGL, under the blend function in
  // force: opaque along the inner edge, half transparent along the outer edge.
  void Draw() const;

  double CentreX() const { return centre_x; }
  double CentreY() const { return centre_y; }
  double InnerRadius() const { return inner_radius; }
  double OuterRadius() const { return outer_radius; }
  double FullOuterRadius() const { return full_outer_radius; }
  double StartAngle() const { return start_angle; }
  double EndAngle() const { return end_angle; }
  double Strength() const { return strength; }
  double FullStrength() const { return full_strength; }
  const KavelColor& InnerColor() const { return inner_color; }
  const KavelColor& OuterColor() const { return outer_color; }

 private:
  double centre_x;
  double centre_y;
  double inner_radius;
  double outer_radius;
  double full_outer_radius;
  double start_angle;
  double end_angle;
  double strength;
  double full_strength;
  KavelColor inner_color;
  KavelColor outer_color;
};

#endif
