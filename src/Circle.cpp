/*
 * Implements the circle's geometry. A pixel belongs to the circle when its distance from the
 * centre, compared in float, is at most the radius. Its single bounding square is made with new
 * for the caller to delete.
 */
#include "Circle.hpp"

#include <cmath>

#include "Rectangle.hpp"

Circle::Circle() : x(0), y(0), r(0) {}

Circle::Circle(int cx, int cy, int radius) : x(cx), y(cy), r(radius) {}

void Circle::SetCenter(int cx, int cy) {
  x = cx;
  y = cy;
}

void Circle::SetRadius(int radius) { r = radius < 0 ? 0 : radius; }

bool Circle::Contains(int px, int py) const {
  const double dx = static_cast<double>(px) - x;
  const double dy = static_cast<double>(py) - y;
  // For example, the pixel (3, 4) seen from a centre at (0, 0) is at distance 5, so it lies inside
  // radius 5 and outside radius 4.
  const float distance = static_cast<float>(std::sqrt(dx * dx + dy * dy));
  return distance <= static_cast<float>(r);
}

void Circle::MoveBy(int dx, int dy) {
  x += dx;
  y += dy;
}

std::vector<Rectangle*> Circle::GetBoundingRectangles() const {
  // The +1 counts the centre pixel: radius 2 gives a 5 by 5 square starting at (x-2, y-2).
  return std::vector<Rectangle*>{new Rectangle(x - r, y - r, 2 * r + 1, 2 * r + 1)};
}

AreaBase* Circle::Clone() const { return new Circle(*this); }

std::ostream& Circle::DescribeTo(std::ostream& os, Indenter indent) const {
  return os << indent << "Circle (x,y,r) = (" << x << "," << y << "," << r << ")";
}
