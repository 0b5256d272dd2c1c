#ifndef KAVEL_LASER_SHOT_HPP
#define KAVEL_LASER_SHOT_HPP

#include "KavelColor.hpp"
#include "LaserVertex.hpp"

// One beam of a laser cannon: it widens from nothing to its full width at half its
// lifetime and narrows back to nothing at its end.
class LaserShot {
 public:
  LaserShot(float x1, float y1, float x2, float y2, float full_width, float duration);

  // Ages the shot by dt seconds; true once it has expired.
  bool Update(double dt);
  // Adds the beam to the drawing target through OpenGL (additive blending is the
  // caller's).
  void Draw(KavelColor core, KavelColor edge) const;
  // The triangle fan of Draw: the start point, start-left, end-left, the end point,
  // end-right and start-right. The centre line carries the core colour dimmed by
  // 5 / frame_rate, the long sides the edge colour.
  void BeamVertices(KavelColor core, KavelColor edge, LaserVertex out[6]) const;
  // Whether the centre of pixel (x, y) lies within half the current width of the
  // line through the beam's ends.
  bool Hits(int x, int y) const;

  float x1;
  float y1;
  float x2;
  float y2;
  float duration;
  float time_left;
  float full_width;
  float width;
};

#endif
