#ifndef KAVEL_RECTANGLE_HPP
#define KAVEL_RECTANGLE_HPP

#include <ostream>
#include <string>
#include <vector>

#include "AreaBase.hpp"
#include "KavelColor.hpp"

class KavelGraphicsContext;

// A pixel rectangle. brx and bry are the inclusive bottom-right pixel and are kept in
// step with x, y, w and h by every constructor and setter; containment reads them.
class Rectangle : public AreaBase {
 public:
  Rectangle();
  Rectangle(int x, int y, int w, int h);

  void SetPos(int x, int y);
  void SetCenterPos(int cx, int cy);
  void SetCorners(int x1, int y1, int x2, int y2);
  // Corner 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left; the opposite corner
  // stays. Any other number only normalises.
  void MoveCornerTo(int corner, int px, int py);
  void SetDimensions(int w, int h);
  void SetArea(int x, int y, int w, int h);
  void Scale(double s);

  bool Contains(int px, int py) const override;
  void MoveBy(int dx, int dy) override;
  void Draw(KavelGraphicsContext* win, KavelColor c) const override;
  void Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const override;
  void Fill(KavelGraphicsContext* win, KavelColor c) const override;
  std::vector<Rectangle*> GetBoundingRectangles() const override;
  AreaBase* Clone() const override;
  std::ostream& DescribeTo(std::ostream& os, Indenter indent) const override;

  // The description without indent, shared by the areas built on a rectangle.
  std::string Text() const;

  // Decorations for user-interface widgets. The centre is (x + w / 2, y + h / 2).
  void DrawFrame(KavelGraphicsContext* win, int thickness, KavelColor c) const;
  void FillRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor c) const;
  void DrawRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor c) const;
  void DrawRounded(KavelGraphicsContext* win, int rx, int ry, double thickness, KavelColor c) const;
  void DrawCheckerOutline(KavelGraphicsContext* win, KavelColor c, bool from_corner) const;
  void DrawRaised(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const;
  void DrawLowered(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const;
  void DrawRaisedCircle(KavelGraphicsContext* win, int r, KavelColor face, KavelColor shadow) const;
  void DrawLoweredCircle(KavelGraphicsContext* win, int r, KavelColor face, KavelColor shadow) const;
  void DrawRaisedRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor face, KavelColor shadow) const;
  void DrawLoweredRounded(KavelGraphicsContext* win, int rx, int ry, KavelColor face, KavelColor shadow) const;
  void DrawRaisedEllipse(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const;
  void DrawLoweredEllipse(KavelGraphicsContext* win, KavelColor face, KavelColor shadow) const;
  void DrawUpArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline, KavelColor fill) const;
  void DrawRightArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline, KavelColor fill) const;
  void DrawDownArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline, KavelColor fill) const;
  void DrawLeftArrow(KavelGraphicsContext* win, KavelColor background, KavelColor outline, KavelColor fill) const;
  void DrawShaded(KavelGraphicsContext* win, KavelColor tl, KavelColor tr, KavelColor br, KavelColor bl) const;
  void DrawGradientFrame(KavelGraphicsContext* win, const Rectangle& inner, KavelColor outer_c,
                         KavelColor inner_c) const;

  int x;
  int y;
  int w;
  int h;
  int brx;
  int bry;

 private:
  void SetCornersFromSize();
};

#endif
