#ifndef KAVEL_TRIANGLE_HPP
#define KAVEL_TRIANGLE_HPP

#include "AreaBase.hpp"
#include "Pos2D.hpp"

// A triangle of integer corners. An invalid one (two corners alike, or all three on
// one line) holds no pixel and fills nothing, though its edges still draw.
class Triangle : public AreaBase {
 public:
  Triangle();
  Triangle(int x1, int y1, int x2, int y2, int x3, int y3);

  void SetPoints(int x1, int y1, int x2, int y2, int x3, int y3);
  // Recomputes the edge angles, the winding and the validity from the corners.
  void SetAngles();
  void CheckDistinctCorners();

  bool Contains(int px, int py) const override;
  // The corners move; the angles, the winding and the validity do not change.
  void MoveBy(int dx, int dy) override;
  void Draw(KavelGraphicsContext* win, KavelColor c) const override;
  void Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const override;
  void Fill(KavelGraphicsContext* win, KavelColor c) const override;
  std::vector<Rectangle*> GetBoundingRectangles() const override;
  AreaBase* Clone() const override;
  std::ostream& DescribeTo(std::ostream& os, Indenter indent) const override;

  Pos2D p1;
  Pos2D p2;
  Pos2D p3;
  // Directions of the edges p1 to p2, p2 to p3 and p3 to p1, in radians.
  double a1;
  double a2;
  double a3;
  // True when the turn from the first edge to the second is positive.
  bool winding;
  bool distinct;
  bool valid;
};

#endif
