/*
 * Gives the ellipse its hit test and its description from the rectangle's x, y, w and h; cloning
 * copies the whole shape.
 */
#include "Ellipse.hpp"

Ellipse::Ellipse(int px, int py, int pw, int ph) : Rectangle(px, py, pw, ph) {}

bool Ellipse::Contains(int px, int py) const {
  const double hw = w / 2.0;
  const double hh = h / 2.0;
  // A zero or negative width or height contains no point at all.
  if (!(hw > 0.0 && hh > 0.0)) return false;
  const double dx = (px - (x + hw)) / hw;
  const double dy = (py - (y + hh)) / hh;
  // The point is scaled onto the unit circle. For (0,0,10,10) the centre is (5,5): (9,5) gives dx
  // 0.8 and 0.64 < 1, so it is inside, while (10,5) gives exactly 1 and lies outside.
  return dx * dx + dy * dy < 1.0;
}

AreaBase* Ellipse::Clone() const { return new Ellipse(*this); }

std::ostream& Ellipse::DescribeTo(std::ostream& os, Indenter indent) const {
  const double hw = w / 2.0;
  const double hh = h / 2.0;
  os << indent << "Ellipse (cx,cy,hrad,vrad) = (" << x + hw << "," << y + hh << "," << hw << "," << hh << ") ";
  return os << Text() << std::endl;
}
