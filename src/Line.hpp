#ifndef KAVEL_LINE_HPP
#define KAVEL_LINE_HPP

// A straight line kept both as the two points it was built from and as the
// coefficients of a·x + b·y = c, which both points satisfy. A line whose points
// coincide has a = b = 0 and no direction.
class Line {
 public:
  Line();

  // a = y1 − y2, b = x2 − x1, c = y1·x2 − y2·x1.
  void Refresh();
  void SetPoints(double x1, double y1, double x2, double y2);
  // The line through (x, y) toward angle; its second point lies 1000 units along it.
  void SetFromAngle(double x, double y, double angle);

  double a;
  double b;
  double c;
  double x1;
  double y1;
  double x2;
  double y2;
};

// Writes the crossing point into out (x, then y) and returns true; returns false and
// leaves out alone when the lines are parallel or one has no direction.
bool LineIntersection(const Line& l1, const Line& l2, double out[2]);

// The distance from the point to the line; for a line without direction, the distance
// to its point.
double PointLineDistance(double px, double py, Line line);

#endif
