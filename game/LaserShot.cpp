/*
 * Ages a beam along a fixed segment and turns its current width into a six-vertex triangle fan and
 * a hit test. The width rises linearly from 0 to full_width at half the duration and falls back to
 * 0 at its end.
 */
#include "LaserShot.hpp"

#include <GL/gl.h>

#include <cmath>

#include "GameGlobals.hpp"
#include "Line.hpp"
#include "PointAtAngle.hpp"

LaserShot::LaserShot(float x1, float y1, float x2, float y2, float full_width, float duration)
    : x1(x1), y1(y1), x2(x2), y2(y2), duration(duration), time_left(duration), full_width(full_width), width(0.0f) {}

bool LaserShot::Update(double dt) {
  time_left -= static_cast<float>(dt);
  if (time_left < 0.0f) return true;
  // A shot of no duration that is aged by 0 s has no width rather than a NaN one.
  if (!(duration > 0.0f)) {
    width = 0.0f;
    return false;
  }
  // p runs from 0 at birth to 2 at expiry. With duration 1 and 0.25 s elapsed, p = 0.5 and the
  // width is half of full_width; at exactly 0 s left the shot survives one more step with width 0.
  const float p = 2.0f * (duration - time_left) / duration;
  width = p <= 1.0f ? full_width * p : full_width * (2.0f - p);
  return false;
}

void LaserShot::BeamVertices(KavelColor core, KavelColor edge, LaserVertex out[6]) const {
  const float a = std::atan2(y2 - y1, x2 - x1);
  const float h = width / 2.0f;
  const float quarter = static_cast<float>(M_PI / 2.0);
  const FloatPoint start{x1, y1};
  const FloatPoint end{x2, y2};
  const FloatPoint start_left = PointAtAngle(start, h, a - quarter);
  const FloatPoint start_right = PointAtAngle(start, h, a + quarter);
  const FloatPoint end_left = PointAtAngle(end, h, a - quarter);
  const FloatPoint end_right = PointAtAngle(end, h, a + quarter);
  // At 60 frames per second k is about 0.083, so the core colour and its alpha are scaled down to
  // that before blending.
  const float k = 5.0f / frame_rate;
  const LaserVertex centre_colour{0.0f, 0.0f, core.fr * k, core.fg * k, core.fb * k, k};
  const LaserVertex edge_colour{0.0f, 0.0f, edge.fr, edge.fg, edge.fb, edge.fa};
  const FloatPoint points[6] = {start, start_left, end_left, end, end_right, start_right};
  for (int i = 0; i < 6; ++i) {
    out[i] = (i == 0 || i == 3) ? centre_colour : edge_colour;
    out[i].x = points[i].x;
    out[i].y = points[i].y;
  }
}

void LaserShot::Draw(KavelColor core, KavelColor edge) const {
  LaserVertex v[6];
  BeamVertices(core, edge, v);
  glBegin(GL_TRIANGLE_FAN);
  for (const LaserVertex& p : v) {
    glColor4f(p.r, p.g, p.b, p.a);
    glVertex2f(p.x, p.y);
  }
  glEnd();
}

bool LaserShot::Hits(int x, int y) const {
  Line line;
  line.SetPoints(x1, y1, x2, y2);
  // The distance is taken from the pixel centre and the test is strict, so a shot of width 0 hits
  // nothing.
  return PointLineDistance(x + 0.5, y + 0.5, line) < width / 2.0f;
}
