// Drawing of the areas through a graphics context: the outlines, the thick outlines
// and the fills. A null context draws nothing.
#include "Circle.hpp"
#include "Ellipse.hpp"
#include "KavelGraphicsContext.hpp"
#include "Pos2D.hpp"
#include "Rectangle.hpp"
#include "RoundedRectangle.hpp"
#include "Triangle.hpp"

namespace {

// Narrows a double to float for the context calls that are given float coordinates here.
float F(double v) { return static_cast<float>(v); }

}  // namespace

void Pos2D::DrawLineTo(KavelGraphicsContext* win, const Pos2D& to, KavelColor c) const {
  // Every drawing method here returns on a null context before it reads any member.
  if (!win) return;
  win->DrawLine(F(x), F(y), F(to.x), F(to.y), 1.0f, c);
}

void Rectangle::Draw(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  // The border is one pixel wide, and the rectangle's integer x, y, w and h go to the context
  // unchanged.
  win->DrawRectangle(x, y, w, h, 1, c);
}

void Rectangle::Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const {
  if (!win) return;
  // The thickness is truncated toward zero: 1.9 draws a 1-pixel border, and anything below 1, such
  // as 0.5, becomes 0.
  win->DrawRectangle(x, y, w, h, static_cast<int>(thickness), c);
}

void Rectangle::Fill(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  win->DrawFilledRectangle(x, y, w, h, c);
}

void RoundedRectangle::Draw(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  win->DrawRoundedRectangle(F(x), F(y), F(w), F(h), F(hrad), F(vrad), 1.0f, c);
}

void RoundedRectangle::Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const {
  if (!win) return;
  win->DrawRoundedRectangle(F(x), F(y), F(w), F(h), F(hrad), F(vrad), F(thickness), c);
}

void RoundedRectangle::Fill(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  // Unlike the two outline calls, the fill passes the members without narrowing them through F.
  win->DrawFilledRoundedRectangle(x, y, w, h, hrad, vrad, c);
}

void Ellipse::Draw(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  // The context takes a centre and two radii derived from the box, each truncated: x=10, y=20,
  // w=31, h=10 gives centre (25, 25) and radii (15, 5).
  win->DrawEllipse(static_cast<int>(x + w * 0.5), static_cast<int>(y + h * 0.5), static_cast<int>(w * 0.5),
                   static_cast<int>(h * 0.5), 1, c);
}

void Ellipse::Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const {
  if (!win) return;
  // The thickness is truncated to an int here, as it is for the rectangle and circle outlines.
  win->DrawEllipse(static_cast<int>(x + w * 0.5), static_cast<int>(y + h * 0.5), static_cast<int>(w * 0.5),
                   static_cast<int>(h * 0.5), static_cast<int>(thickness), c);
}

void Ellipse::Fill(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  win->DrawFilledEllipse(static_cast<int>(x + w * 0.5), static_cast<int>(y + h * 0.5), static_cast<int>(w * 0.5),
                         static_cast<int>(h * 0.5), c);
}

void Circle::Draw(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  // The centre and radius go to the context unchanged, with a 1-pixel outline.
  win->DrawCircle(x, y, r, 1, c);
}

void Circle::Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const {
  if (!win) return;
  win->DrawCircle(x, y, r, static_cast<int>(thickness), c);
}

void Circle::Fill(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  win->DrawFilledCircle(x, y, r, c);
}

// The edges draw even for an invalid triangle, so a degenerate one still shows.
void Triangle::Draw(KavelGraphicsContext* win, KavelColor c) const {
  if (!win) return;
  p1.DrawLineTo(win, p2, c);
  p2.DrawLineTo(win, p3, c);
  p3.DrawLineTo(win, p1, c);
}

void Triangle::Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const {
  if (!win) return;
  // The thick edges go straight to the context with a float thickness, instead of through
  // Pos2D::DrawLineTo, which fixes the width at 1.
  win->DrawLine(F(p1.x), F(p1.y), F(p2.x), F(p2.y), F(thickness), c);
  win->DrawLine(F(p2.x), F(p2.y), F(p3.x), F(p3.y), F(thickness), c);
  win->DrawLine(F(p3.x), F(p3.y), F(p1.x), F(p1.y), F(thickness), c);
}

void Triangle::Fill(KavelGraphicsContext* win, KavelColor c) const {
  // Unlike the outlines, a triangle that is not marked valid gets no fill.
  if (!win || !valid) return;
  win->DrawFilledTriangle(F(p1.x), F(p1.y), F(p2.x), F(p2.y), F(p3.x), F(p3.y), c);
}
