/*
 * Tests the straight-line helpers. SetPoints derives coefficients a, b, c so that both given
 * points satisfy a*x + b*y = c. SetFromAngle places the second point 1000 units along an angle.
 * LineIntersection writes its output only when it reports a crossing. PointLineDistance measures
 * to the unbounded line. PointAtAngleD and PointAtAngle step a point along an angle, in double and
 * in float.
 */
#include "Line.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PointAtAngle.hpp"

namespace {

const double kPi = 3.14159265358979323846;

TEST(Line, CoefficientsFollowThePoints) {
  struct Case {
    double x1, y1, x2, y2, a, b, c;
  };
  // The rows give a = y1 - y2, b = x2 - x1 and c = a*x1 + b*y1. For (1,2)-(3,5) that is a = -3, b
  // = 2, c = -3 + 4 = 1, and (3,5) checks too: -9 + 10 = 1. Equal points give all zeros.
  const Case cases[] = {
      {0, 0, 10, 0, 0, 10, 0},
      {0, 0, 0, 10, -10, 0, 0},
      {1, 2, 3, 5, -3, 2, 1},
      {4, 4, 4, 4, 0, 0, 0},
  };
  for (const Case& t : cases) {
    Line line;
    line.SetPoints(t.x1, t.y1, t.x2, t.y2);
    EXPECT_DOUBLE_EQ(line.a, t.a);
    EXPECT_DOUBLE_EQ(line.b, t.b);
    EXPECT_DOUBLE_EQ(line.c, t.c);
    EXPECT_DOUBLE_EQ(line.a * t.x1 + line.b * t.y1, line.c);
    EXPECT_DOUBLE_EQ(line.a * t.x2 + line.b * t.y2, line.c);
  }
  Line refreshed;
  // Refresh recomputes the coefficients from fields set directly, so b follows the new x2.
  refreshed.x2 = 10.0;
  refreshed.Refresh();
  EXPECT_DOUBLE_EQ(refreshed.b, 10.0);
}

TEST(Line, SetFromAngleReachesAThousandUnitsOut) {
  Line line;
  line.SetFromAngle(0, 0, 0);
  EXPECT_DOUBLE_EQ(line.x2, 1000.0);
  EXPECT_DOUBLE_EQ(line.y2, 0.0);
  // cos(kPi / 2) is not exactly zero in double, so x2 is only near 5.
  line.SetFromAngle(5, 5, kPi / 2);
  EXPECT_NEAR(line.x2, 5.0, 1e-9);
  EXPECT_DOUBLE_EQ(line.y2, 1005.0);
  EXPECT_DOUBLE_EQ(line.x1, 5.0);
}

TEST(Line, IntersectionOfCrossingParallelAndDirectionlessLines) {
  Line horizontal, vertical, parallel, point;
  horizontal.SetPoints(0, 0, 10, 0);
  vertical.SetPoints(5, -5, 5, 5);
  parallel.SetPoints(0, 3, 10, 3);
  point.SetPoints(2, 2, 2, 2);

  double out[2] = {-1.0, -1.0};
  EXPECT_TRUE(LineIntersection(horizontal, vertical, out));
  EXPECT_DOUBLE_EQ(out[0], 5.0);
  EXPECT_DOUBLE_EQ(out[1], 0.0);

  // A parallel pair and a line whose coefficients are both zero are both refused, and the refused
  // calls must leave the preset values in place.
  double untouched[2] = {-1.0, -2.0};
  EXPECT_FALSE(LineIntersection(horizontal, parallel, untouched));
  EXPECT_FALSE(LineIntersection(point, vertical, untouched));
  EXPECT_EQ(untouched[0], -1.0);
  EXPECT_EQ(untouched[1], -2.0);

  // A NaN coefficient is not refused: the call reports a crossing and the NaN reaches the result.
  Line broken = horizontal;
  broken.a = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(LineIntersection(broken, vertical, out));
  EXPECT_TRUE(std::isnan(out[0]));
}

TEST(Line, PointLineDistance) {
  struct Case {
    const char* what;
    double px, py, x1, y1, x2, y2, distance;
  };
  // The row beyond the ends gives 3 rather than the distance to the end point (10,0). The
  // degenerate row measures from (2,2) to (5,6), a 3-4-5 triangle.
  const Case cases[] = {
      {"above a horizontal line", 3, 4, 0, 0, 10, 0, 4},
      {"on a vertical line", 5, 7, 5, 0, 5, 10, 0},
      {"beyond the ends still counts the whole line", 20, -3, 0, 0, 10, 0, 3},
      {"diagonal", 0, 2, 0, 0, 1, 1, std::sqrt(2.0)},
      {"a line without direction is its point", 5, 6, 2, 2, 2, 2, 5},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    Line line;
    line.SetPoints(t.x1, t.y1, t.x2, t.y2);
    EXPECT_NEAR(PointLineDistance(t.px, t.py, line), t.distance, 1e-9);
  }
}

TEST(PointAtAngle, StepsAlongTheAngle) {
  const double from[2] = {1, 1};
  double out[2] = {0, 0};
  // The double form returns the pointer it wrote to.
  EXPECT_EQ(PointAtAngleD(out, from, 2, 0), out);
  EXPECT_DOUBLE_EQ(out[0], 3.0);
  EXPECT_DOUBLE_EQ(out[1], 1.0);
  PointAtAngleD(out, from, 2, kPi / 2);
  EXPECT_NEAR(out[0], 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(out[1], 3.0);

  double in_place[2] = {1, 1};
  // Output and input may be the same array.
  PointAtAngleD(in_place, in_place, 2, kPi);
  EXPECT_DOUBLE_EQ(in_place[0], -1.0);
  EXPECT_NEAR(in_place[1], 1.0, 1e-12);

  const FloatPoint p = PointAtAngle(FloatPoint{1.0f, 1.0f}, 2.0f, static_cast<float>(kPi / 2));
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_FLOAT_EQ(p.y, 3.0f);
  // Rounded once at the end, not after each step.
  const float angle = 0.3f;
  const FloatPoint q = PointAtAngle(FloatPoint{0.1f, 0.2f}, 7.7f, angle);
  EXPECT_EQ(q.x, static_cast<float>(0.1f + 7.7f * std::cos(static_cast<double>(angle))));
  EXPECT_EQ(q.y, static_cast<float>(0.2f + static_cast<double>(7.7f) * std::sin(static_cast<double>(angle))));
}

}  // namespace
