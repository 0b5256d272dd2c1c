/*
 * Models an arc-shaped shield band that lies between an inner circle and an outer radius. Setup
 * fixes the geometry and sets a full strength equal to the band's area; Damage subtracts hit
 * areas. UpdateColor then shrinks the outer radius and shifts the colour in proportion to the
 * strength left, and Contains and Draw both read that current outer radius.
 */
#include "Shield.hpp"

#include <GL/gl.h>
#include <allegro5/allegro_color.h>

#include <cmath>

#include "PointAtAngle.hpp"

namespace {

const double kPi = 3.14159265358979323846;
const int kDrawSegments = 60;

double Distance(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

double PositiveAngle(double angle) { return angle < 0.0 ? angle + 2.0 * kPi : angle; }

}  // namespace

Shield::Shield()
    : centre_x(0.0),
      centre_y(0.0),
      inner_radius(0.0),
      outer_radius(0.0),
      full_outer_radius(0.0),
      start_angle(0.0),
      end_angle(0.0),
      strength(0.0),
      full_strength(0.0),
      inner_color(),
      outer_color() {}

void Shield::Setup(double x1, double y1, double x2, double y2, double sag, double depth) {
  centre_x = (x1 + x2) / 2.0;
  // sag shifts the centre along y from the chord's midpoint; the inner radius is measured to the
  // first point only.
  centre_y = (y1 + y2) / 2.0 + sag;
  inner_radius = Distance(centre_x, centre_y, x1, y1);
  start_angle = PositiveAngle(std::atan2(y1 - centre_y, x1 - centre_x));
  end_angle = PositiveAngle(std::atan2(y2 - centre_y, x2 - centre_x));
  double sweep = end_angle - start_angle;
  if (sweep < -kPi) sweep += 2.0 * kPi;
  full_outer_radius = inner_radius + depth;
  outer_radius = full_outer_radius;
  // For points (0, 0) and (100, 0), with sag 0 and depth 10, the centre is (50, 0) and the inner
  // radius 50. Start is π, end is 0 and the sweep is −π, so covered is π and full_strength is
  // (π·60² − π·50²)/2 = 550π, about 1728.
  const double covered = sweep >= kPi ? std::fabs(sweep - 2.0 * kPi) : std::fabs(sweep);
  full_strength =
      (kPi * full_outer_radius * full_outer_radius - kPi * inner_radius * inner_radius) * covered / (2.0 * kPi);
  strength = full_strength;
  UpdateColor();
}

bool Shield::Contains(double x, double y) const {
  if (strength < 0.0) return false;
  const double angle = PositiveAngle(std::atan2(y - centre_y, x - centre_x));
  if (angle < start_angle || angle > end_angle) return false;
  // The same formula as the inner radius, so a point on the inner edge compares
  // equal to it even when the band has no thickness left.
  const double d = Distance(centre_x, centre_y, x, y);
  return d >= inner_radius && d <= outer_radius;
}

void Shield::Damage(double area) {
  strength -= area;
  UpdateColor();
}

void Shield::Reset() {
  strength = full_strength;
  UpdateColor();
}

void Shield::UpdateColor() {
  // A shield that was never set up has no area to share out: it counts as spent
  // rather than turning every number into NaN.
  const double f = full_strength != 0.0 ? strength / full_strength : 0.0;
  // At half strength the band keeps half its depth; at 0 the outer edge meets the inner one.
  outer_radius = inner_radius + f * (full_outer_radius - inner_radius);
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  // f = 1 gives hue 360 at lightness 1; f = 0 gives hue 0 at lightness 0.5, a pure red.
  al_color_hsl_to_rgb(static_cast<float>(f * 360.0), 1.0f, static_cast<float>(0.5 + f / 2.0), &r, &g, &b);
  inner_color = KavelColor(r, g, b, 1.0f);
  outer_color = KavelColor(r, g, b, 0.5f);
}

void Shield::Draw() const {
  if (strength <= 0.0) return;
  glEnable(GL_BLEND);
  double sweep = end_angle - start_angle;
  if (sweep < 0.0) sweep += 2.0 * kPi;
  // The sweep is brought into [0, 2π) here. The strip therefore runs from start_angle with
  // increasing angle in 60 steps, giving 61 outer–inner vertex pairs.
  const double step = sweep / kDrawSegments;
  const double centre[2] = {centre_x, centre_y};
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i <= kDrawSegments; ++i) {
    const double angle = start_angle + i * step;
    double outer[2];
    double inner[2];
    PointAtAngleD(outer, centre, outer_radius, angle);
    PointAtAngleD(inner, centre, inner_radius, angle);
    glColor4f(outer_color.fr, outer_color.fg, outer_color.fb, outer_color.fa);
    glVertex2d(outer[0], outer[1]);
    glColor4f(inner_color.fr, inner_color.fg, inner_color.fb, inner_color.fa);
    glVertex2d(inner[0], inner[1]);
  }
  glEnd();
}
