#ifndef KAVEL_RECTANGLE_MERGING_HPP
#define KAVEL_RECTANGLE_MERGING_HPP

#include <list>

#include "Rectangle.hpp"

// How two rectangles share a whole edge: 1 a lies directly below b, 2 b directly below
// a, 3 b directly right of a, 4 a directly right of b, 0 none of these.
int RectangleAdjacency(const Rectangle& a, const Rectangle& b);

// 1 when a contains b (equal rectangles included), 2 when b contains a, 0 otherwise.
int RectangleContainment(const Rectangle& a, const Rectangle& b);

// Disjoint rectangles that cover the union of a and b: one when one holds the other or
// they share a whole edge, two or three when they overlap otherwise; empty when the
// two neither overlap nor share a whole edge. A rectangle without pixels (a width or
// height of 0 or less) is absorbed by the other one.
std::list<Rectangle> CombineRectangles(const Rectangle& a, const Rectangle& b);

// Combines pairs of the list, pass after pass, until a pass combines nothing; the
// result covers the same pixels with rectangles that do not overlap.
std::list<Rectangle> ConsolidateRectangles(std::list<Rectangle> list);

#endif
