#ifndef KAVEL_ROUNDED_RECTANGLE_HPP
#define KAVEL_ROUNDED_RECTANGLE_HPP

#include "Rectangle.hpp"

// A rectangle with elliptic corners; the radii stay within 0 to w / 2 and 0 to h / 2.
class RoundedRectangle : public Rectangle {
 public:
  RoundedRectangle(const Rectangle& r, int hrad, int vrad);
  // Fractions of the half-width and half-height, each clamped to 0 to 1.
  RoundedRectangle(const Rectangle& r, float hfrac, float vfrac);

  void SetCornerRadii(int hrad, int vrad);
  void SetCornerPercent(float hfrac, float vfrac);

  bool Contains(int px, int py) const override;
  void Draw(KavelGraphicsContext* win, KavelColor c) const override;
  void Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const override;
  void Fill(KavelGraphicsContext* win, KavelColor c) const override;
  AreaBase* Clone() const override;
  std::ostream& DescribeTo(std::ostream& os, Indenter indent) const override;

  int hrad;
  int vrad;
};

#endif
