#include "Line.hpp"

#include <cmath>

#include "PointAtAngle.hpp"

Line::Line() : a(0.0), b(0.0), c(0.0), x1(0.0), y1(0.0), x2(0.0), y2(0.0) {}

void Line::Refresh() {
  a = y1 - y2;
  b = x2 - x1;
  c = y1 * x2 - y2 * x1;
}

void Line::SetPoints(double px1, double py1, double px2, double py2) {
  x1 = px1;
  y1 = py1;
  x2 = px2;
  y2 = py2;
  Refresh();
}

void Line::SetFromAngle(double x, double y, double angle) {
  const double from[2] = {x, y};
  double to[2] = {0.0, 0.0};
  PointAtAngleD(to, from, 1000.0, angle);
  SetPoints(x, y, to[0], to[1]);
}

// Cramer's rule. A coefficient that is not a number gives a determinant that is not
// 0 either, so such lines report a crossing made of values that are not numbers.
bool LineIntersection(const Line& l1, const Line& l2, double out[2]) {
  const double det = l1.a * l2.b - l2.a * l1.b;
  if (det == 0.0) return false;
  out[0] = (l1.c * l2.b - l1.b * l2.c) / det;
  out[1] = (l1.a * l2.c - l2.a * l1.c) / det;
  return true;
}

double PointLineDistance(double px, double py, Line line) {
  // Without a direction there is no perpendicular to cross; the line is its one point.
  if (line.a == 0.0 && line.b == 0.0) return std::hypot(px - line.x1, py - line.y1);
  const double angle = std::atan2(line.y2 - line.y1, line.x2 - line.x1);
  Line perpendicular;
  perpendicular.SetFromAngle(px, py, angle + 1.5707963267948966);
  double foot[2] = {0.0, 0.0};
  LineIntersection(line, perpendicular, foot);
  const double dx = px - foot[0];
  const double dy = py - foot[1];
  return std::sqrt(dx * dx + dy * dy);
}
