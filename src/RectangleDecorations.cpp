// The rectangle's decorations for user-interface widgets: frames, raised and lowered
// faces, arrows and gradients. A null context draws nothing.
#include "KavelGraphicsContext.hpp"
#include "Rectangle.hpp"

namespace {

// Pixel coordinates as the float arguments the context's outline calls take.
float F(int v) { return static_cast<float>(v); }

}  // namespace

// Four bands t wide inside the rectangle: top and bottom span the full width, the sides only the h
// − 2t rows between them. Example: 10 by 8 at (0,0) with t 2 gives sides 4 high from y 2, the
// right at x 8, the bottom at y 6.
void Rectangle::DrawFrame(KavelGraphicsContext* win, int t, KavelColor c) const {
  if (!win) return;
  win->DrawFilledRectangle(x, y, w, t, c);
  win->DrawFilledRectangle(x, y + t, t, h - 2 * t, c);
  win->DrawFilledRectangle(brx - t + 1, y + t, t, h - 2 * t, c);
  win->DrawFilledRectangle(x, bry - t + 1, w, t, c);
}

void Rectangle::FillRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor c) const {
  if (!win) return;
  win->DrawFilledRoundedRectangle(x, y, w, h, rx, ry, c);
}

void Rectangle::DrawRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor c) const {
  if (!win) return;
  // Outline one unit thick, in float coordinates.
  win->DrawRoundedRectangle(F(x), F(y), F(w), F(h), F(rx), F(ry), 1.0f, c);
}

void Rectangle::DrawRounded(KavelGraphicsContext* win, int rx, int ry, double thickness, KavelColor c) const {
  if (!win) return;
  win->DrawRoundedRectangle(F(x), F(y), F(w), F(h), F(rx), F(ry), static_cast<float>(thickness), c);
}

// A start of 0 lights each corner and every second pixel from it; a start of 1 begins one pixel
// in, so two outlines with opposite flags together cover every edge pixel.
void Rectangle::DrawCheckerOutline(KavelGraphicsContext* win, KavelColor c, bool from_corner) const {
  if (!win) return;
  const int start = from_corner ? 0 : 1;
  for (int px = x + start; px <= x + w - 1; px += 2) {
    win->PutPixel(px, y, c);
    win->PutPixel(px, bry, c);
  }
  for (int py = y + start; py <= y + h - 1; py += 2) {
    win->PutPixel(x, py, c);
    win->PutPixel(brx, py, c);
  }
}

// The shadow is the face's size, set 2 pixels down and right and drawn first, so the face covers
// all of it but a 2-pixel L along the bottom and right.
void Rectangle::DrawRaised(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const {
  if (!win) return;
  win->DrawFilledRectangle(x + 2, y + 2, w - 2, h - 2, shadow);
  win->DrawFilledRectangle(x, y, w - 2, h - 2, face);
}

// The face sits 1 pixel in from the top-left, so the shadow shows as a 1-pixel strip at the bottom
// and right, and the top row and left column are not drawn.
void Rectangle::DrawLowered(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const {
  if (!win) return;
  win->DrawFilledRectangle(x + 2, y + 2, w - 2, h - 2, shadow);
  win->DrawFilledRectangle(x + 1, y + 1, w - 2, h - 2, face);
}

void Rectangle::DrawRaisedCircle(KavelGraphicsContext* win, int r, KavelColor face, KavelColor shadow) const {
  if (!win) return;
  const int cx = x + w / 2;
  const int cy = y + h / 2;
  // Two shadow discs, one at the centre and one a pixel down-right and a pixel smaller, under a
  // face two pixels smaller shifted a pixel up-left.
  win->DrawFilledCircle(cx, cy, r, shadow);
  win->DrawFilledCircle(cx + 1, cy + 1, r - 1, shadow);
  win->DrawFilledCircle(cx - 1, cy - 1, r - 2, face);
}

void Rectangle::DrawLoweredCircle(KavelGraphicsContext* win, int r, KavelColor face, KavelColor shadow) const {
  if (!win) return;
  const int cx = x + w / 2;
  const int cy = y + h / 2;
  // For r of 2 or more the face leaves a 2-pixel shadow ring; below 2 the shadow is drawn at
  // radius 2 and the face at 0.
  win->DrawFilledCircle(cx, cy, r < 2 ? 2 : r, shadow);
  win->DrawFilledCircle(cx, cy, r < 2 ? 0 : r - 2, face);
}

void Rectangle::DrawRaisedRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor face,
                                  KavelColor shadow) const {
  if (!win) return;
  // Radii shrink by one, not below 0; the offsets are those of DrawRaised.
  rx = rx - 1 < 0 ? 0 : rx - 1;
  ry = ry - 1 < 0 ? 0 : ry - 1;
  win->DrawFilledRoundedRectangle(x + 2, y + 2, w - 2, h - 2, rx, ry, shadow);
  win->DrawFilledRoundedRectangle(x, y, w - 2, h - 2, rx, ry, face);
}

// Unlike the raised form, the reduced radii are not clamped here.
void Rectangle::DrawLoweredRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor face,
                                   KavelColor shadow) const {
  if (!win) return;
  win->DrawFilledRoundedRectangle(x + 2, y + 2, w - 2, h - 2, rx - 1, ry - 1, shadow);
  win->DrawFilledRoundedRectangle(x + 1, y + 1, w - 2, h - 2, rx - 1, ry - 1, face);
}

void Rectangle::DrawRaisedEllipse(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const {
  // Needs 2 pixels each way; the shadow uses the half sizes as radii a pixel down-right, the face
  // radii one less a pixel up-left.
  if (!win || w < 2 || h < 2) return;
  const int cx = x + w / 2;
  const int cy = y + h / 2;
  win->DrawFilledEllipse(cx + 1, cy + 1, w / 2, h / 2, shadow);
  win->DrawFilledEllipse(cx - 1, cy - 1, w / 2 - 1, h / 2 - 1, face);
}

void Rectangle::DrawLoweredEllipse(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const {
  if (!win) return;
  const int cx = x + w / 2;
  const int cy = y + h / 2;
  // Concentric ellipses: the face radii are one below the shadow's, leaving a 1-pixel ring.
  win->DrawFilledEllipse(cx, cy, w / 2 - 1, h / 2 - 1, shadow);
  win->DrawFilledEllipse(cx, cy, w / 2 - 2, h / 2 - 2, face);
}

namespace {

// Clears the rectangle to the background, then fills the triangle and outlines it one pixel thick
// over the fill. Expects a non-null context, which each caller checks.
void DrawArrow(KavelGraphicsContext* win, const Rectangle& r, KavelColor background, KavelColor outline,
               KavelColor fill, int x1, int y1, int x2, int y2, int x3, int y3) {
  r.Fill(win, background);
  win->DrawFilledTriangle(x1, y1, x2, y2, x3, y3, fill);
  win->DrawTriangle(x1, y1, x2, y2, x3, y3, 1, outline);
}

}  // namespace

void Rectangle::DrawUpArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline,
                            KavelColor fill) const {
  if (!win) return;
  // Tip at the top centre, base across the width's fifths. Example: 20 by 10 at (0,0) gives tip
  // (10,2) and base (4,8) to (16,8).
  DrawArrow(win, *this, background, outline, fill, x + w / 2, y + h / 5, x + w / 5, y + 4 * h / 5, x + 4 * w / 5,
            y + 4 * h / 5);
}

void Rectangle::DrawRightArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline,
                               KavelColor fill) const {
  if (!win) return;
  // The same fifths turned: the tip at four fifths of the width on the middle row.
  DrawArrow(win, *this, background, outline, fill, x + 4 * w / 5, y + h / 2, x + w / 5, y + h / 5, x + w / 5,
            y + 4 * h / 5);
}

void Rectangle::DrawDownArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline,
                              KavelColor fill) const {
  if (!win) return;
  DrawArrow(win, *this, background, outline, fill, x + w / 2, y + 4 * h / 5, x + w / 5, y + h / 5, x + 4 * w / 5,
            y + h / 5);
}

void Rectangle::DrawLeftArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline,
                              KavelColor fill) const {
  if (!win) return;
  DrawArrow(win, *this, background, outline, fill, x + w / 5, y + h / 2, x + 4 * w / 5, y + h / 5, x + 4 * w / 5,
            y + 4 * h / 5);
}

void Rectangle::DrawShaded(KavelGraphicsContext* win, KavelColor tl, KavelColor tr, KavelColor br,
                           KavelColor bl) const {
  if (!win) return;
  win->DrawShadedRectangle(*this, tl, tr, br, bl);
}

// Four bands between the outer and the inner corners, each shaded from the outer
// colour at its outer edge to the inner colour at its inner edge.
void Rectangle::DrawGradientFrame(KavelGraphicsContext* win, const Rectangle& inner, KavelColor outer_c,
                                  KavelColor inner_c) const {
  if (!win) return;
  // Outer and inner corners use x + w and y + h, one past brx and bry, as float edges rather than
  // pixel indices.
  const float otlx = F(x), otly = F(y), otrx = F(x + w), otry = F(y);
  const float obrx = F(x + w), obry = F(y + h), oblx = F(x), obly = F(y + h);
  const float itlx = F(inner.x), itly = F(inner.y), itrx = F(inner.x + inner.w), itry = F(inner.y);
  const float ibrx = F(inner.x + inner.w), ibry = F(inner.y + inner.h), iblx = F(inner.x), ibly = F(inner.y + inner.h);
  // Top, right, bottom and left bands in turn; each quad lists its two outer corners, then the
  // matching inner ones in reverse, so the points go round the band.
  win->DrawShadedQuad(otlx, otly, outer_c, otrx, otry, outer_c, itrx, itry, inner_c, itlx, itly, inner_c);
  win->DrawShadedQuad(obrx, obry, outer_c, otrx, otry, outer_c, itrx, itry, inner_c, ibrx, ibry, inner_c);
  win->DrawShadedQuad(oblx, obly, outer_c, obrx, obry, outer_c, ibrx, ibry, inner_c, iblx, ibly, inner_c);
  win->DrawShadedQuad(otlx, otly, outer_c, oblx, obly, outer_c, iblx, ibly, inner_c, itlx, itly, inner_c);
}
