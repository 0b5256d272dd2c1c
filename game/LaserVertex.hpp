#ifndef KAVEL_LASER_VERTEX_HPP
#define KAVEL_LASER_VERTEX_HPP

// One vertex of a laser beam as it goes to OpenGL: a position and the four float
// channels of its colour.
struct LaserVertex {
  float x;
  float y;
  float r;
  float g;
  float b;
  float a;
};

#endif
