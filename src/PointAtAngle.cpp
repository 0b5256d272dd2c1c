/*
 * Offsets a point by distance times the angle's cosine in x and its sine in y.
 */
#include "PointAtAngle.hpp"

#include <cmath>

FloatPoint PointAtAngle(FloatPoint from, float distance, float angle) {
  const double d = distance;
  const double a = angle;
  return FloatPoint{static_cast<float>(from.x + d * std::cos(a)), static_cast<float>(from.y + d * std::sin(a))};
}

double* PointAtAngleD(double out[2], const double from[2], double distance, double angle) {
  // Both are computed before either is stored, which lets out alias from.
  const double x = from[0] + distance * std::cos(angle);
  const double y = from[1] + distance * std::sin(angle);
  out[0] = x;
  out[1] = y;
  return out;
}
