#ifndef KAVEL_ELLIPSE_HPP
#define KAVEL_ELLIPSE_HPP

#include "Rectangle.hpp"

// The ellipse inscribed in its rectangle: centre (x + w / 2, y + h / 2) and half-sizes
// w / 2 and h / 2, all in floating point. Its boundary is outside.
class Ellipse : public Rectangle {
 public:
  Ellipse(int x, int y, int w, int h);

  bool Contains(int px, int py) const override;
  void Draw(KavelGraphicsContext* win, KavelColor c) const override;
  void Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const override;
  void Fill(KavelGraphicsContext* win, KavelColor c) const override;
  AreaBase* Clone() const override;
  std::ostream& DescribeTo(std::ostream& os, Indenter indent) const override;
};

#endif
