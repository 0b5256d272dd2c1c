#ifndef KAVEL_CIRCLE_HPP
#define KAVEL_CIRCLE_HPP

#include "AreaBase.hpp"

// A circle around the pixel (x, y); a negative radius holds no pixel.
class Circle : public AreaBase {
 public:
  Circle();
  // The radius is taken as given; only SetRadius clamps it.
  Circle(int x, int y, int r);

  void SetCenter(int x, int y);
  void SetRadius(int r);

  bool Contains(int px, int py) const override;
  void MoveBy(int dx, int dy) override;
  void Draw(KavelGraphicsContext* win, KavelColor c) const override;
  void Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const override;
  void Fill(KavelGraphicsContext* win, KavelColor c) const override;
  std::vector<Rectangle*> GetBoundingRectangles() const override;
  AreaBase* Clone() const override;
  std::ostream& DescribeTo(std::ostream& os, Indenter indent) const override;

  int x;
  int y;
  int r;
};

#endif
