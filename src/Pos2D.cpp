/*
 * Constructors of the plane point, and its printing as "x , y".
 */
#include "Pos2D.hpp"

Pos2D::Pos2D() : x(0.0), y(0.0) {}

Pos2D::Pos2D(double px, double py) : x(px), y(py) {}

std::ostream& operator<<(std::ostream& os, const Pos2D& p) { return os << p.x << " , " << p.y; }
