/*
 * Merges rectangles into fewer disjoint ones over the same pixels. CombineRectangles settles one
 * pair: an empty side is dropped, containment keeps the larger, a shared whole edge joins into
 * one, and any other overlap goes to SplitOverlap for non-overlapping pieces.
 * ConsolidateRectangles repeats this over a list's pairs.
 */
#include "RectangleMerging.hpp"

#include <algorithm>
#include <iterator>

namespace {

// From inclusive corners, without normalising: every case below gives ordered corners.
Rectangle FromCorners(int x1, int y1, int x2, int y2) { return Rectangle(x1, y1, x2 - x1 + 1, y2 - y1 + 1); }

// Inclusive bounds: rectangles that only touch, sharing no pixel, do not overlap.
bool Overlap(const Rectangle& a, const Rectangle& b) {
  return a.x <= b.brx && b.x <= a.brx && a.y <= b.bry && b.y <= a.bry;
}

bool WithinColumns(const Rectangle& inner, const Rectangle& outer) {
  return inner.x >= outer.x && inner.brx <= outer.brx;
}

bool WithinRows(const Rectangle& inner, const Rectangle& outer) { return inner.y >= outer.y && inner.bry <= outer.bry; }

// Overlapping rectangles of which neither holds the other.
std::list<Rectangle> SplitOverlap(const Rectangle& a, const Rectangle& b) {
  // Ties go to b in every role.
  const Rectangle& upper = a.y < b.y ? a : b;
  const Rectangle& lower = a.y < b.y ? b : a;
  const Rectangle& left = a.x < b.x ? a : b;
  const Rectangle& right = a.x < b.x ? b : a;
  const Rectangle& shorter = a.bry < b.bry ? a : b;
  const Rectangle& taller = a.bry < b.bry ? b : a;
  const Rectangle& narrower = a.brx < b.brx ? a : b;
  const Rectangle& wider = a.brx < b.brx ? b : a;

  // Same columns or same rows: one rectangle spanning both. Example: columns 0 to 9 with rows 0 to
  // 5 and 3 to 8 give rows 0 to 8.
  if (a.x == b.x && a.brx == b.brx) return {FromCorners(a.x, upper.y, a.brx, std::max(a.bry, b.bry))};
  if (a.y == b.y && a.bry == b.bry) return {FromCorners(left.x, a.y, std::max(a.brx, b.brx), a.bry)};
  // Same top: the full-width strip down to the shorter bottom, then the rest of the taller one
  // below it.
  if (a.y == b.y) {
    return {FromCorners(left.x, a.y, wider.brx, shorter.bry),
            FromCorners(taller.x, shorter.bry + 1, taller.brx, taller.bry)};
  }
  // Same bottom: the upper one's part above the lower top, then a full-width strip from there
  // down.
  if (a.bry == b.bry) {
    return {FromCorners(upper.x, upper.y, upper.brx, lower.y - 1), FromCorners(left.x, lower.y, wider.brx, a.bry)};
  }
  if (a.x == b.x) {
    return {FromCorners(a.x, upper.y, narrower.brx, taller.bry),
            FromCorners(narrower.brx + 1, wider.y, wider.brx, wider.bry)};
  }
  if (a.brx == b.brx) {
    return {FromCorners(left.x, left.y, right.x - 1, left.bry), FromCorners(right.x, upper.y, a.brx, taller.bry)};
  }
  // A cross, upper tall and narrow, lower short and wide: upper above lower, lower whole, upper
  // below lower.
  if (WithinRows(lower, upper) && WithinColumns(upper, lower)) {
    return {FromCorners(upper.x, upper.y, upper.brx, lower.y - 1), lower,
            FromCorners(upper.x, lower.bry + 1, upper.brx, upper.bry)};
  }
  if (WithinColumns(lower, upper) && lower.bry > upper.bry) {
    return {upper, FromCorners(lower.x, upper.bry + 1, lower.brx, lower.bry)};
  }
  if (WithinColumns(upper, lower)) return {FromCorners(upper.x, upper.y, upper.brx, lower.y - 1), lower};
  if (WithinRows(right, left)) return {left, FromCorners(left.brx + 1, right.y, right.brx, right.bry)};
  if (WithinRows(left, right)) return {FromCorners(left.x, left.y, right.x - 1, left.bry), right};
  // Remaining case, overlap at opposite corners: upper above lower's top, a full-width band over
  // the shared rows, lower below upper's bottom.
  return {FromCorners(upper.x, upper.y, upper.brx, lower.y - 1), FromCorners(left.x, lower.y, wider.brx, upper.bry),
          FromCorners(lower.x, upper.bry + 1, lower.brx, lower.bry)};
}

}  // namespace

int RectangleAdjacency(const Rectangle& a, const Rectangle& b) {
  const bool same_columns = a.x == b.x && a.brx == b.brx;
  const bool same_rows = a.y == b.y && a.bry == b.bry;
  if (same_columns && a.y == b.bry + 1) return 1;
  if (same_columns && b.y == a.bry + 1) return 2;
  if (same_rows && b.x == a.brx + 1) return 3;
  if (same_rows && a.x == b.brx + 1) return 4;
  return 0;
}

int RectangleContainment(const Rectangle& a, const Rectangle& b) {
  if (b.x >= a.x && b.y >= a.y && a.brx >= b.brx && a.bry >= b.bry) return 1;
  if (a.x >= b.x && a.y >= b.y && b.brx >= a.brx && b.bry >= a.bry) return 2;
  return 0;
}

std::list<Rectangle> CombineRectangles(const Rectangle& a, const Rectangle& b) {
  // A rectangle without pixels adds nothing to the union. Left to the cases below it
  // could pass for an overlap and split into pieces that never stop combining.
  if (b.w <= 0 || b.h <= 0) return {a};
  if (a.w <= 0 || a.h <= 0) return {b};
  switch (RectangleContainment(a, b)) {
    case 1:
      return {a};
    case 2:
      return {b};
    default:
      break;
  }
  switch (RectangleAdjacency(a, b)) {
    case 1:
      // b directly above a. Example: b rows 0 to 4 and a rows 5 to 9 give rows 0 to 9, h 10.
      return {Rectangle(b.x, b.y, b.w, a.h + b.h)};
    case 2:
      return {Rectangle(a.x, a.y, a.w, a.h + b.h)};
    case 3:
      return {Rectangle(a.x, a.y, a.w + b.w, a.h)};
    case 4:
      return {Rectangle(b.x, b.y, a.w + b.w, b.h)};
    default:
      break;
  }
  // An empty list tells ConsolidateRectangles that this pair does not combine.
  if (!Overlap(a, b)) return {};
  return SplitOverlap(a, b);
}

std::list<Rectangle> ConsolidateRectangles(std::list<Rectangle> list) {
  if (list.size() < 2) return list;
  bool combined_any = true;
  while (combined_any) {
    combined_any = false;
    std::list<Rectangle> aside;
    auto first = list.begin();
    while (first != list.end()) {
      bool combined = false;
      for (auto second = std::next(first); second != list.end(); ++second) {
        std::list<Rectangle> joined = CombineRectangles(*first, *second);
        if (joined.empty()) continue;
        auto next = std::next(first);
        // The element after first may be second, which is about to be erased; stepping past it
        // keeps first on a live element.
        if (next == second) ++next;
        list.erase(second);
        list.erase(first);
        // Results wait in aside until the pass ends, so they meet the rest of the list only in the
        // next pass.
        aside.splice(aside.end(), joined);
        first = next;
        combined = true;
        combined_any = true;
        break;
      }
      if (!combined) ++first;
    }
    list.splice(list.end(), aside);
  }
  return list;
}
