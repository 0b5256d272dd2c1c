#ifndef KAVEL_POS2D_HPP
#define KAVEL_POS2D_HPP

#include <ostream>

#include "KavelColor.hpp"

class KavelGraphicsContext;

// A point in the plane, the corner type of a triangle.
class Pos2D {
 public:
  Pos2D();
  Pos2D(double x, double y);

  bool operator==(const Pos2D& other) const { return x == other.x && y == other.y; }
  bool operator!=(const Pos2D& other) const { return !(*this == other); }

  // The float line one unit thick from this point to the other.
  void DrawLineTo(KavelGraphicsContext* win, const Pos2D& to, KavelColor c) const;

  double x;
  double y;
};

std::ostream& operator<<(std::ostream& os, const Pos2D& p);

#endif
