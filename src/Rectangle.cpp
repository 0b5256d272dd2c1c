/*
 * Keeps the inclusive bottom-right pixel (brx, bry) in step with position and size: setters given
 * a size recompute it through SetCornersFromSize, while SetCorners orders two corners and works
 * the size back from them. The corner moves reduce to SetCorners, and Clone and the bounding list
 * each return a newly allocated rectangle of the same area.
 */
#include "Rectangle.hpp"

#include "StringUtils.hpp"

Rectangle::Rectangle() : Rectangle(0, 0, 0, 0) {}

Rectangle::Rectangle(int px, int py, int pw, int ph) : x(px), y(py), w(pw), h(ph), brx(0), bry(0) {
  SetCornersFromSize();
}

void Rectangle::SetCornersFromSize() {
  // Example: x 10 and w 5 give brx 14, the last pixel; a w of 0 gives brx 9, left of x, so
  // Contains then holds no pixel.
  brx = x + w - 1;
  bry = y + h - 1;
}

void Rectangle::SetPos(int px, int py) {
  x = px;
  y = py;
  SetCornersFromSize();
}

// Integer halves: a w of 5 puts x at cx − 2.
void Rectangle::SetCenterPos(int cx, int cy) { SetPos(cx - w / 2, cy - h / 2); }

void Rectangle::SetCorners(int x1, int y1, int x2, int y2) {
  x = x1 < x2 ? x1 : x2;
  y = y1 < y2 ? y1 : y2;
  brx = x1 < x2 ? x2 : x1;
  bry = y1 < y2 ? y2 : y1;
  // Inclusive: corners at 3 and 7 give a w of 5.
  w = brx - x + 1;
  h = bry - y + 1;
}

void Rectangle::MoveCornerTo(int corner, int px, int py) {
  switch (corner) {
    case 0:
      SetCorners(px, py, brx, bry);
      break;
    case 1:
      SetCorners(x, py, px, bry);
      break;
    case 2:
      SetCorners(x, y, px, py);
      break;
    case 3:
      SetCorners(px, y, brx, py);
      break;
    default:
      SetCorners(x, y, brx, bry);
      break;
  }
}

void Rectangle::SetDimensions(int pw, int ph) {
  w = pw;
  h = ph;
  SetCornersFromSize();
}

void Rectangle::SetArea(int px, int py, int pw, int ph) {
  x = px;
  y = py;
  w = pw;
  h = ph;
  SetCornersFromSize();
}

// The scaled size is truncated toward zero; the top-left corner stays where it is.
void Rectangle::Scale(double s) { SetDimensions(static_cast<int>(w * s), static_cast<int>(h * s)); }

bool Rectangle::Contains(int px, int py) const { return px >= x && px <= brx && py >= y && py <= bry; }

void Rectangle::MoveBy(int dx, int dy) { SetPos(x + dx, y + dy); }

std::vector<Rectangle*> Rectangle::GetBoundingRectangles() const {
  return std::vector<Rectangle*>{new Rectangle(x, y, w, h)};
}

AreaBase* Rectangle::Clone() const { return new Rectangle(x, y, w, h); }

std::string Rectangle::Text() const {
  return StringPrintF("Rectangle (x,y,brx,bry,w,h) = (%i,%i,%i,%i,%i,%i)", x, y, brx, bry, w, h);
}

std::ostream& Rectangle::DescribeTo(std::ostream& os, Indenter indent) const { return os << indent << Text(); }
