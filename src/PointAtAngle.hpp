#ifndef KAVEL_POINT_AT_ANGLE_HPP
#define KAVEL_POINT_AT_ANGLE_HPP

#include "FloatPoint.hpp"

// The point at a distance from another in a direction. Angles are in radians as sine
// and cosine take them: 0 points along +x and the angle grows toward +y.

// Computed in double precision; only the result is rounded to float.
FloatPoint PointAtAngle(FloatPoint from, float distance, float angle);

// Writes the point into out (x, then y) and returns out; out may be from.
double* PointAtAngleD(double out[2], const double from[2], double distance, double angle);

#endif
