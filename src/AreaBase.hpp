#ifndef KAVEL_AREA_BASE_HPP
#define KAVEL_AREA_BASE_HPP

#include <ostream>
#include <vector>

#include "Indenter.hpp"
#include "KavelColor.hpp"

class KavelGraphicsContext;
class Rectangle;

// A plain integer shape: tells which pixels it holds, moves, draws itself through a
// graphics context and covers itself with rectangles. Areas are values, not objects.
class AreaBase {
 public:
  virtual ~AreaBase();

  virtual bool Contains(int x, int y) const = 0;
  virtual void MoveBy(int dx, int dy) = 0;
  // The outline, one pixel thick.
  virtual void Draw(KavelGraphicsContext* win, KavelColor c) const = 0;
  virtual void Draw(KavelGraphicsContext* win, double thickness, KavelColor c) const = 0;
  virtual void Fill(KavelGraphicsContext* win, KavelColor c) const = 0;
  // Rectangles made with new that together cover the area; the caller deletes them.
  virtual std::vector<Rectangle*> GetBoundingRectangles() const = 0;
  // A copy made with new; the caller owns it.
  virtual AreaBase* Clone() const = 0;
  virtual std::ostream& DescribeTo(std::ostream& os, Indenter indent) const;
};

std::ostream& operator<<(std::ostream& os, const AreaBase& area);

#endif
