#ifndef KAVEL_FLOAT_POINT_HPP
#define KAVEL_FLOAT_POINT_HPP

// A point of two floats, as the drawing layer takes its coordinates.
struct FloatPoint {
  float x;
  float y;
};

#endif
