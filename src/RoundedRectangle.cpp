/*
 * Keeps a rectangle's corner radii within its half-width and half-height, and tests points against
 * the rounded shape: three straight bands cover all but the corners, and four corner ellipses of
 * 2*hrad by 2*vrad cover the curves.
 */
#include "RoundedRectangle.hpp"

#include "Ellipse.hpp"

namespace {

int Clamped(int v, int high) {
  if (v < 0) v = 0;
  return v > high ? high : v;
}

float Fraction(float f) {
  if (f < 0.0f) return 0.0f;
  return f > 1.0f ? 1.0f : f;
}

}  // namespace

RoundedRectangle::RoundedRectangle(const Rectangle& r, int h_radius, int v_radius) : Rectangle(r), hrad(0), vrad(0) {
  SetCornerRadii(h_radius, v_radius);
}

RoundedRectangle::RoundedRectangle(const Rectangle& r, float hfrac, float vfrac) : Rectangle(r), hrad(0), vrad(0) {
  SetCornerPercent(hfrac, vfrac);
}

void RoundedRectangle::SetCornerRadii(int h_radius, int v_radius) {
  hrad = Clamped(h_radius, w / 2);
  vrad = Clamped(v_radius, h / 2);
}

void RoundedRectangle::SetCornerPercent(float hfrac, float vfrac) {
  // Example: w = 40 and hfrac = 0.5 give 0.5 * 40 * 0.5 = 10; hfrac = 1.5 is cut to 1 and gives
  // 20, the half-width.
  SetCornerRadii(static_cast<int>(Fraction(hfrac) * w * 0.5), static_cast<int>(Fraction(vfrac) * h * 0.5));
}

bool RoundedRectangle::Contains(int px, int py) const {
  // The top and bottom bands lie only between the corner columns, while the middle band spans the
  // full width.
  const bool between_corners = px >= x + hrad && px < x + w - hrad;
  if (between_corners && py >= y && py < y + vrad) return true;
  if (between_corners && py >= y + h - vrad && py < y + h) return true;
  if (px >= x && px <= x + w - 1 && py >= y + vrad && py < y + h - vrad) return true;
  // Each corner's quarter lies in an ellipse box touching that corner.
  const int cw = 2 * hrad;
  const int ch = 2 * vrad;
  return Ellipse(x, y, cw, ch).Contains(px, py) || Ellipse(x + w - cw, y, cw, ch).Contains(px, py) ||
         Ellipse(x, y + h - ch, cw, ch).Contains(px, py) || Ellipse(x + w - cw, y + h - ch, cw, ch).Contains(px, py);
}

AreaBase* RoundedRectangle::Clone() const { return new RoundedRectangle(*this); }

std::ostream& RoundedRectangle::DescribeTo(std::ostream& os, Indenter indent) const {
  os << indent << "Rounded " << Text() << std::endl;
  return os << indent << "(hrad,vrad) = (" << hrad << "," << vrad << ")" << std::endl;
}
