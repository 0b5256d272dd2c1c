/*
 * Tests the single area kinds: Rectangle's inclusive bottom-right corner after every setter,
 * RoundedRectangle's clamped radii, and containment rules for each shape, worked point by point.
 * It also covers triangle validity and winding, bounding boxes, MoveBy, Clone and the DescribeTo
 * text. ExpectRect and ExpectContainment hold the shared checks. Every SCOPED_TRACE labels its
 * case, and failing containment cases also print the area's description.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "AreaBase.hpp"
#include "Circle.hpp"
#include "Ellipse.hpp"
#include "Rectangle.hpp"
#include "RoundedRectangle.hpp"
#include "Triangle.hpp"

namespace {

// Checks the invariant that brx = x+w-1 and bry = y+h-1. For (10,20,5,4) that gives (14,23). An
// empty Rectangle() gives (-1,-1).
void ExpectRect(const Rectangle& r, int x, int y, int w, int h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.w, w);
  EXPECT_EQ(r.h, h);
  EXPECT_EQ(r.brx, x + w - 1);
  EXPECT_EQ(r.bry, y + h - 1);
}

std::string Describe(const AreaBase& area, Indenter indent = Indenter()) {
  std::ostringstream os;
  area.DescribeTo(os, indent);
  return os.str();
}

// SetCenterPos(10,10) on a 5 by 4 rectangle gives x = 10 - 5/2 = 8 and y = 10 - 4/2 = 8.
// SetCorners(5,8,1,2) sorts its corners, so x runs 1..5 (w 5) and y runs 2..8 (h 7). Scale(0.5)
// keeps the position and truncates 2.5 and 2 to a 2 by 2 size.
TEST(Rectangle, EverySetterKeepsTheInclusiveCornerInStep) {
  ExpectRect(Rectangle(10, 20, 5, 4), 10, 20, 5, 4);
  ExpectRect(Rectangle(), 0, 0, 0, 0);

  Rectangle r(10, 20, 5, 4);
  r.SetPos(-3, 7);
  ExpectRect(r, -3, 7, 5, 4);
  r.SetCenterPos(10, 10);
  ExpectRect(r, 8, 8, 5, 4);
  r.SetDimensions(9, 1);
  ExpectRect(r, 8, 8, 9, 1);
  r.SetArea(1, 2, 3, 4);
  ExpectRect(r, 1, 2, 3, 4);
  r.MoveBy(-1, 10);
  ExpectRect(r, 0, 12, 3, 4);

  Rectangle corners(0, 0, 1, 1);
  corners.SetCorners(5, 8, 1, 2);
  ExpectRect(corners, 1, 2, 5, 7);

  Rectangle scaled(10, 20, 5, 4);
  scaled.Scale(0.5);
  ExpectRect(scaled, 10, 20, 2, 2);
}

// Corners 0 to 3 go top-left, top-right, bottom-right, bottom-left, starting from (10,20)-(14,23).
// Moving corner 1 to (20,15) keeps the left side at 10 and the bottom at 23, giving w 11 and h 9.
// Moving corner 2 to (0,0) crosses the top-left corner, so the rectangle is reordered to 0..10 by
// 0..20.
TEST(Rectangle, MoveCornerToKeepsTheOppositeCornerAndNormalises) {
  struct Case {
    int corner, px, py;
    int x, y, w, h;
  };
  const Case cases[] = {
      {0, 12, 22, 12, 22, 3, 2},   // top-left inwards
      {1, 20, 15, 10, 15, 11, 9},  // top-right out and up
      {2, 0, 0, 0, 0, 11, 21},     // bottom-right past the top-left: normalised
      {3, 8, 30, 8, 20, 7, 11},    // bottom-left
      {7, 99, 99, 10, 20, 5, 4},   // unknown corner only normalises
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.corner);
    Rectangle r(10, 20, 5, 4);
    r.MoveCornerTo(t.corner, t.px, t.py);
    ExpectRect(r, t.x, t.y, t.w, t.h);
  }
}

// Whole radii are capped at half a side: 15/2 = 7 and 8/2 = 4, and negative values become 0. A
// fraction is first clamped to 0..1 and then multiplied by half the side: 0.5*20 = 10 and 0.25*10
// = 2.5, which truncates to 2. SetCornerPercent(1.0, 0.5) on 15 by 8 gives 7 and 0.5*4 = 2.
TEST(RoundedRectangle, RadiiStayWithinHalfTheSides) {
  struct Case {
    const char* what;
    RoundedRectangle r;
    int hrad, vrad;
  };
  const Rectangle r15x8(0, 0, 15, 8);
  const Case cases[] = {
      {"too large", RoundedRectangle(r15x8, 10, 10), 7, 4},
      {"negative", RoundedRectangle(r15x8, -1, -20), 0, 0},
      {"fractions", RoundedRectangle(Rectangle(0, 0, 40, 20), 0.5f, 0.25f), 10, 2},
      {"fractions clamped to 0..1", RoundedRectangle(r15x8, 2.0f, -1.0f), 7, 0},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    EXPECT_EQ(t.r.hrad, t.hrad);
    EXPECT_EQ(t.r.vrad, t.vrad);
  }
  RoundedRectangle r(r15x8, 0, 0);
  r.SetCornerRadii(3, 9);
  EXPECT_EQ(r.hrad, 3);
  EXPECT_EQ(r.vrad, 4);
  r.SetCornerPercent(1.0f, 0.5f);
  EXPECT_EQ(r.hrad, 7);
  EXPECT_EQ(r.vrad, 2);
}

struct ContainCase {
  int x, y;
  bool inside;
};

// The trace includes the area's description and the point, so a failing case shows which shape and
// which pixel went wrong.
void ExpectContainment(const AreaBase& area, const std::vector<ContainCase>& cases) {
  for (const ContainCase& t : cases) {
    SCOPED_TRACE(testing::Message() << Describe(area) << " at (" << t.x << "," << t.y << ")");
    EXPECT_EQ(area.Contains(t.x, t.y), t.inside);
  }
}

// Both x..brx and y..bry are inclusive, giving 10..14 and 20..23. A 0 by 0 rectangle has brx = -1,
// so it contains nothing, not even its own origin.
TEST(Areas, RectangleContainsBothCornersInclusive) {
  ExpectContainment(Rectangle(10, 20, 5, 4), {{10, 20, true},
                                              {14, 23, true},
                                              {15, 23, false},
                                              {14, 24, false},
                                              {9, 20, false},
                                              {10, 19, false},
                                              {12, 22, true}});
  ExpectContainment(Rectangle(0, 0, 0, 0), {{0, 0, false}});
}

TEST(Areas, CircleContainsPixelsWithinItsRadius) {
  // The circle's edge counts as inside: (3,4) is exactly 5 away. (4,4) is outside, because 16+16 =
  // 32 > 25. A radius of 0 covers only the centre, and a negative radius covers nothing.
  ExpectContainment(Circle(0, 0, 5), {{3, 4, true}, {4, 4, false}, {0, 5, true}, {-5, 0, true}, {0, 0, true}});
  ExpectContainment(Circle(10, 10, 0), {{10, 10, true}, {11, 10, false}});
  ExpectContainment(Circle(0, 0, -1), {{0, 0, false}});
}

TEST(Areas, EllipseExcludesItsBoundary) {
  // The centre is (5,3) and the radii are 5 and 3. Points lying exactly on the curve, such as
  // (0,3), (10,3) and (5,0), are outside, while (5,1) and (5,5) are inside.
  ExpectContainment(Ellipse(0, 0, 10, 6), {{5, 3, true}, {1, 3, true}, {9, 3, true}, {0, 3, false}, {10, 3, false},
                                           {5, 0, false}, {5, 1, true}, {5, 5, true}, {5, 6, false}});
  // With a width of zero the horizontal radius is 0, so no pixel is inside.
  ExpectContainment(Ellipse(0, 0, 0, 6), {{0, 3, false}});
  // Pixels are measured from their top-left corner, so a one-pixel ellipse holds none.
  ExpectContainment(Ellipse(0, 0, 1, 1), {{0, 0, false}});
}

TEST(Areas, RoundedRectangleContainsItsBandsAndCorners) {
  // The rectangle spans 100..139 by 100..119 and has corner radii of 5. The three straight bands
  // are wholly inside. At the corners only the points inside the corner ellipses count, so
  // (100,100) and (139,119) are cut off while (102,102) and (137,117) are inside.
  const RoundedRectangle r(Rectangle(100, 100, 40, 20), 5, 5);
  ExpectContainment(r, {{120, 101, true},  // top band
                        {120, 1, false},
                        {120, 118, true},   // bottom band
                        {120, 120, false},  // just below
                        {100, 110, true},   // middle band, left edge
                        {139, 110, true},   // middle band, right edge
                        {140, 110, false},
                        {100, 100, false},  // the very corner is cut off
                        {102, 102, true},   // inside the top-left corner ellipse
                        {139, 119, false},
                        {137, 117, true}});
  // With zero radii the shape behaves like a plain rectangle with inclusive corners.
  ExpectContainment(RoundedRectangle(Rectangle(0, 0, 4, 4), 0, 0), {{0, 0, true}, {3, 3, true}, {4, 3, false}});
}

TEST(Areas, TriangleContainsItsInsideAndEdges) {
  // Corners and edges count as inside: (5,5) lies on the hypotenuse from (10,0) to (0,10), while
  // (6,6) is beyond it. Reversing the corner order flips winding but gives the same containment.
  const Triangle t(0, 0, 10, 0, 0, 10);
  EXPECT_TRUE(t.valid);
  EXPECT_TRUE(t.winding);
  ExpectContainment(t, {{2, 2, true},
                        {5, 0, true},
                        {0, 10, true},
                        {0, 0, true},
                        {5, 5, true},
                        {6, 6, false},
                        {-1, 0, false},
                        {0, 11, false},
                        {11, 0, false}});
  const Triangle reversed(0, 0, 0, 10, 10, 0);
  EXPECT_TRUE(reversed.valid);
  EXPECT_FALSE(reversed.winding);
  ExpectContainment(reversed, {{2, 2, true}, {5, 0, true}, {6, 6, false}, {-1, 5, false}});
}

// distinct is false when any two corners are the same. valid also needs the corners not to be
// collinear. The sliver is valid because 1000*3 - 1*2000 = 1000, which is not zero. An invalid
// triangle contains none of its own corners, and a default-built Triangle is neither valid nor
// distinct.
TEST(Areas, TriangleValidityAndWindingComeFromTheCornersExactly) {
  struct Case {
    const char* what;
    int x1, y1, x2, y2, x3, y3;
    bool distinct, valid, winding;
  };
  const Case cases[] = {
      {"positive turn", 0, 0, 10, 0, 0, 10, true, true, true},
      {"negative turn", 0, 0, 0, 10, 10, 0, true, true, false},
      {"collinear forwards", 0, 0, 5, 5, 10, 10, true, false, false},
      // Runs back along its first edge: the edge angles differ by a rounded pi.
      {"collinear back along an edge", 0, 0, 10, 10, 5, 5, true, false, false},
      {"collinear back, edge angles off by one ulp", 0, 0, -24, -22, -12, -11, true, false, false},
      {"collinear back, edge angles off by one ulp, upwards", 0, 0, -24, 22, -12, 11, true, false, false},
      {"collinear back, horizontal", 0, 0, 10, 0, 5, 0, true, false, false},
      {"sliver", 0, 0, 1000, 1, 2000, 3, true, true, true},
      {"two corners alike", 1, 1, 1, 1, 5, 0, false, false, false},
      {"first and last alike", 1, 1, 5, 0, 1, 1, false, false, false},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.what);
    const Triangle tri(t.x1, t.y1, t.x2, t.y2, t.x3, t.y3);
    EXPECT_EQ(tri.distinct, t.distinct);
    EXPECT_EQ(tri.valid, t.valid);
    if (t.valid) {
      EXPECT_EQ(tri.winding, t.winding);
    } else {
      EXPECT_FALSE(tri.Contains(t.x1, t.y1));
      EXPECT_FALSE(tri.Contains(t.x2, t.y2));
    }
  }
  const Triangle empty;
  EXPECT_FALSE(empty.valid);
  EXPECT_FALSE(empty.distinct);
  EXPECT_FALSE(empty.Contains(0, 0));
}

// SetPoints with two identical corners makes the triangle invalid but leaves a1, a2 and a3 at the
// values from the earlier shape.
TEST(Areas, TriangleWithCoincidingCornersKeepsItsOldAngles) {
  Triangle t(0, 0, 10, 0, 0, 10);
  const double a1 = t.a1, a2 = t.a2, a3 = t.a3;
  t.SetPoints(3, 3, 3, 3, 7, 7);
  EXPECT_FALSE(t.valid);
  EXPECT_EQ(t.a1, a1);
  EXPECT_EQ(t.a2, a2);
  EXPECT_EQ(t.a3, a3);
}

// A shared_ptr to AreaBase lets a single array hold cases of every kind.
struct BoundsCase {
  const char* what;
  std::shared_ptr<AreaBase> area;
  int x, y, w, h;
};

TEST(Areas, EachKindGivesOneBoundingRectangle) {
  const BoundsCase cases[] = {
      {"rectangle", std::make_shared<Rectangle>(10, 20, 5, 4), 10, 20, 5, 4},
      {"rounded", std::make_shared<RoundedRectangle>(Rectangle(1, 2, 30, 40), 5, 5), 1, 2, 30, 40},
      {"ellipse", std::make_shared<Ellipse>(-4, 6, 8, 3), -4, 6, 8, 3},
      {"circle", std::make_shared<Circle>(3, 4, 2), 1, 2, 5, 5},
      {"circle of radius 0", std::make_shared<Circle>(3, 4, 0), 3, 4, 1, 1},
      {"triangle", std::make_shared<Triangle>(5, 0, -2, 7, 3, 9), -2, 0, 8, 10},
      {"invalid triangle", std::make_shared<Triangle>(0, 0, 5, 5, 10, 10), 0, 0, 11, 11},
  };
  for (const BoundsCase& t : cases) {
    SCOPED_TRACE(t.what);
    std::vector<Rectangle*> rects = t.area->GetBoundingRectangles();
    ASSERT_EQ(rects.size(), 1u);
    ExpectRect(*rects[0], t.x, t.y, t.w, t.h);
    for (Rectangle* r : rects) delete r;
  }
}

// MoveBy moves only positions. RoundedRectangle keeps its radii, and Triangle keeps its angles,
// since a translation does not change them. Containment follows the new corners.
TEST(Areas, MoveByMovesEveryKind) {
  Rectangle r(1, 2, 3, 4);
  r.MoveBy(10, -2);
  ExpectRect(r, 11, 0, 3, 4);

  RoundedRectangle rr(Rectangle(1, 2, 30, 40), 5, 6);
  rr.MoveBy(-1, -2);
  ExpectRect(rr, 0, 0, 30, 40);
  EXPECT_EQ(rr.hrad, 5);
  EXPECT_EQ(rr.vrad, 6);

  Circle c(3, 4, 2);
  c.MoveBy(1, 1);
  EXPECT_EQ(c.x, 4);
  EXPECT_EQ(c.y, 5);
  EXPECT_EQ(c.r, 2);

  Triangle t(0, 0, 10, 0, 0, 10);
  const double a1 = t.a1;
  t.MoveBy(5, 5);
  EXPECT_EQ(t.p1, Pos2D(5, 5));
  EXPECT_EQ(t.p2, Pos2D(15, 5));
  EXPECT_EQ(t.p3, Pos2D(5, 15));
  EXPECT_EQ(t.a1, a1);
  EXPECT_TRUE(t.Contains(7, 7));
  EXPECT_FALSE(t.Contains(2, 2));
}

// Each clone has the same dynamic type and the same description as its original. Moving the clone
// 1000 pixels changes its description alone, which shows the two share no state.
TEST(Areas, ClonesAreIndependentCopiesOfTheSameKind) {
  const std::vector<std::shared_ptr<AreaBase>> areas = {
      std::make_shared<Rectangle>(10, 20, 5, 4),
      std::make_shared<RoundedRectangle>(Rectangle(100, 100, 40, 20), 5, 5),
      std::make_shared<Ellipse>(0, 0, 10, 6),
      std::make_shared<Circle>(3, 4, 2),
      std::make_shared<Triangle>(0, 0, 10, 0, 0, 10),
  };
  for (const auto& area : areas) {
    std::unique_ptr<AreaBase> copy(area->Clone());
    EXPECT_EQ(typeid(*copy), typeid(*area));
    EXPECT_EQ(Describe(*copy), Describe(*area));
    copy->MoveBy(1000, 1000);
    EXPECT_NE(Describe(*copy), Describe(*area));
  }
  // A negative radius is copied exactly as it is, with no clamping on Clone.
  Circle negative(0, 0, -3);
  std::unique_ptr<AreaBase> copy(negative.Clone());
  EXPECT_EQ(static_cast<Circle*>(copy.get())->r, -3);
}

// RoundedRectangle prints brx = 1+30-1 = 30 and bry = 41. Ellipse prints its centre and radii as
// non-integers (11/2 = 5.5), along with its box. Only the rounded rectangle and the ellipse end in
// a newline. operator<< writes the description with no indent.
TEST(Areas, DescriptionsOfEveryKind) {
  const Indenter indent(1, 2);
  EXPECT_EQ(Describe(Rectangle(10, 20, 5, 4), indent), "  Rectangle (x,y,brx,bry,w,h) = (10,20,14,23,5,4)");
  EXPECT_EQ(Describe(RoundedRectangle(Rectangle(1, 2, 30, 40), 5, 6), indent),
            "  Rounded Rectangle (x,y,brx,bry,w,h) = (1,2,30,41,30,40)\n  (hrad,vrad) = (5,6)\n");
  EXPECT_EQ(Describe(Ellipse(0, 0, 11, 6), indent),
            "  Ellipse (cx,cy,hrad,vrad) = (5.5,3,5.5,3) Rectangle (x,y,brx,bry,w,h) = (0,0,10,5,11,6)\n");
  EXPECT_EQ(Describe(Circle(3, 4, 2), indent), "  Circle (x,y,r) = (3,4,2)");
  EXPECT_EQ(Describe(Triangle(0, 0, 10, 0, 0, 10), indent), "  Triangle points = [0 , 0] [10 , 0] [0 , 10]");

  std::ostringstream os;
  os << Circle(1, 2, 3);
  EXPECT_EQ(os.str(), "Circle (x,y,r) = (1,2,3)");
}

// An area kind that keeps the base description.
class Undescribed : public AreaBase {
 public:
  // Every override does nothing, so DescribeTo is the one member left to AreaBase.
  bool Contains(int, int) const override { return false; }
  void MoveBy(int, int) override {}
  void Draw(KavelGraphicsContext*, KavelColor) const override {}
  void Draw(KavelGraphicsContext*, double, KavelColor) const override {}
  void Fill(KavelGraphicsContext*, KavelColor) const override {}
  std::vector<Rectangle*> GetBoundingRectangles() const override { return {}; }
  AreaBase* Clone() const override { return new Undescribed(); }
};

// Indenter(1, 3) puts three spaces before the base class's fixed message.
TEST(Areas, BaseDescriptionSaysItIsMissing) {
  EXPECT_EQ(Describe(Undescribed(), Indenter(1, 3)),
            "   AreaBase::DescribeTo - This classes DescribeTo has not yet been implented.");
}

}  // namespace
