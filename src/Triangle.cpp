/*
 * Models a triangle area by its three integer corners. It caches each edge's direction and the
 * winding, so a point test needs only one angle per corner. SetPoints stores the corners and calls
 * SetAngles. SetAngles first checks that the corners are distinct, then uses an exact integer
 * cross product to reject collinear corners. Contains, MoveBy, bounding and cloning all read these
 * cached fields.
 */
#include "Triangle.hpp"

#include <algorithm>
#include <cmath>

#include "Rectangle.hpp"

namespace {

const double kPi = 3.14159265358979323846;

// Brings a difference of two atan2 results, which lies within [-2π, 2π], into (-π, π] with at most
// one step.
double Wrapped(double angle) {
  if (angle <= -kPi) angle += 2.0 * kPi;
  if (angle > kPi) angle -= 2.0 * kPi;
  return angle;
}

// The corners always hold integers, so their cross product is exact in 64 bits.
long long Cross(const Pos2D& a, const Pos2D& b, const Pos2D& c) {
  const long long e1x = static_cast<long long>(b.x) - static_cast<long long>(a.x);
  const long long e1y = static_cast<long long>(b.y) - static_cast<long long>(a.y);
  const long long e2x = static_cast<long long>(c.x) - static_cast<long long>(b.x);
  const long long e2y = static_cast<long long>(c.y) - static_cast<long long>(b.y);
  return e1x * e2y - e1y * e2x;
}

}  // namespace

Triangle::Triangle() : a1(0.0), a2(0.0), a3(0.0), winding(false), distinct(false), valid(false) {}

Triangle::Triangle(int x1, int y1, int x2, int y2, int x3, int y3) : Triangle() { SetPoints(x1, y1, x2, y2, x3, y3); }

void Triangle::SetPoints(int x1, int y1, int x2, int y2, int x3, int y3) {
  p1 = Pos2D(x1, y1);
  p2 = Pos2D(x2, y2);
  p3 = Pos2D(x3, y3);
  SetAngles();
}

void Triangle::CheckDistinctCorners() {
  distinct = p1 != p2 && p1 != p3 && p2 != p3;
  valid = distinct;
}

void Triangle::SetAngles() {
  CheckDistinctCorners();
  // Duplicate corners leave the angles and winding from before; Contains ignores them because
  // valid is false.
  if (!distinct) return;
  a1 = std::atan2(p2.y - p1.y, p2.x - p1.x);
  a2 = std::atan2(p3.y - p2.y, p3.x - p2.x);
  a3 = std::atan2(p1.y - p3.y, p1.x - p3.x);
  // The turn between the edges' angles cannot tell collinear corners that run back
  // along an edge from a sliver of a triangle; the integer cross product can.
  const long long turn = Cross(p1, p2, p3);
  if (turn == 0) valid = false;
  winding = turn > 0;
}

bool Triangle::Contains(int px, int py) const {
  if (!valid) return false;
  const Pos2D* corners[3] = {&p1, &p2, &p3};
  const double angles[3] = {a1, a2, a3};
  for (int i = 0; i < 3; ++i) {
    const Pos2D& corner = *corners[i];
    // A corner has no direction from itself, so it is accepted before atan2 is asked.
    if (px == corner.x && py == corner.y) return true;
    // Example: corners (0,0), (10,0), (0,10) turn positively, so winding is true. For (2,2) the
    // first corner gives π/4 − 0 and the point is kept, while (2,−2) gives −π/4 and is outside. A
    // point on an edge gives 0 and counts as inside.
    const double g = Wrapped(std::atan2(py - corner.y, px - corner.x) - angles[i]);
    if (winding ? g < 0.0 : g > 0.0) return false;
  }
  return true;
}

void Triangle::MoveBy(int dx, int dy) {
  for (Pos2D* p : {&p1, &p2, &p3}) {
    p->x += dx;
    p->y += dy;
  }
}

std::vector<Rectangle*> Triangle::GetBoundingRectangles() const {
  Rectangle* r = new Rectangle();
  r->SetCorners(static_cast<int>(std::min({p1.x, p2.x, p3.x})), static_cast<int>(std::min({p1.y, p2.y, p3.y})),
                static_cast<int>(std::max({p1.x, p2.x, p3.x})), static_cast<int>(std::max({p1.y, p2.y, p3.y})));
  return std::vector<Rectangle*>{r};
}

AreaBase* Triangle::Clone() const {
  return new Triangle(static_cast<int>(p1.x), static_cast<int>(p1.y), static_cast<int>(p2.x), static_cast<int>(p2.y),
                      static_cast<int>(p3.x), static_cast<int>(p3.y));
}

std::ostream& Triangle::DescribeTo(std::ostream& os, Indenter indent) const {
  return os << indent << "Triangle points = [" << p1 << "] [" << p2 << "] [" << p3 << "]";
}
