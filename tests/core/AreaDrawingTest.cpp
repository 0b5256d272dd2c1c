/*
 * Checks that each area kind, an AreaGroup, and the Rectangle decorations turn into the right
 * sequence of calls on a RecordingGraphicsContext, which logs each drawing call as a formatted
 * string. Each DrawCase pairs a label, a lambda that draws onto whatever context it is handed, and
 * the log it should produce. ExpectCalls runs the lambda against a fresh recorder, compares the
 * logs, and then runs it again with a null context. The expected strings pin down the argument
 * order, which values are cut to integers, and the order of the calls.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AreaGroup.hpp"
#include "Circle.hpp"
#include "Ellipse.hpp"
#include "Pos2D.hpp"
#include "Rectangle.hpp"
#include "RecordingGraphicsContext.hpp"
#include "RoundedRectangle.hpp"
#include "Triangle.hpp"

namespace {

using Calls = std::vector<std::string>;

// Fills in each colour through SetColor with false as its fifth argument; the expected logs show
// that such a colour prints back its four components unchanged, for example {255,0,0,255}.
KavelColor Straight(int r, int g, int b, int a) {
  KavelColor c;
  c.SetColor(r, g, b, a, false);
  return c;
}

// Each colour has different components, so a log line shows which role (plain, face, shadow or
// background) a call drew with.
const KavelColor kRed = Straight(255, 0, 0, 255);
const KavelColor kFace = Straight(1, 2, 3, 4);
const KavelColor kShadow = Straight(5, 6, 7, 8);
const KavelColor kBack = Straight(9, 9, 9, 9);

// The lambda takes the context as a parameter rather than capturing one, so the same case can run
// once with a recorder and once with nullptr.
struct DrawCase {
  const char* what;
  std::function<void(KavelGraphicsContext*)> draw;
  Calls calls;
};

// SCOPED_TRACE tags any failure with the case label. Every case gets its own recorder, so calls
// from earlier cases never appear in a later comparison.
void ExpectCalls(const std::vector<DrawCase>& cases) {
  for (const DrawCase& t : cases) {
    SCOPED_TRACE(t.what);
    RecordingGraphicsContext win;
    t.draw(&win);
    EXPECT_EQ(win.Calls(), t.calls);
    // Without a context nothing is drawn and nothing breaks.
    t.draw(nullptr);
  }
}

// Rectangle, Ellipse and Circle truncate a thickness to an integer (2.9 becomes 2, 3.7 becomes 3,
// 4.2 becomes 4). RoundedRectangle, Triangle and the point line pass it on unchanged (2.5, 1.5).
// When no thickness is given the outline uses 1. A triangle's outline is three lines in order: p1
// to p2, p2 to p3, then p3 back to p1.
TEST(AreaDrawing, EachKindDrawsThroughTheContext) {
  const Rectangle rect(10, 20, 5, 4);
  const RoundedRectangle rounded(Rectangle(1, 2, 30, 40), 5, 6);
  // The ellipse is built from an 11 by 7 box at the origin. Its centre and radii are therefore
  // 11/2 = 5.5 and 7/2 = 3.5, which the context receives truncated as 5 and 3.
  const Ellipse ellipse(0, 0, 11, 7);
  const Circle circle(3, 4, 2);
  const Triangle triangle(0, 0, 10, 0, 0, 10);
  // Collinear corners make this triangle invalid. Draw still logs its three edges, but Fill logs
  // nothing at all.
  const Triangle collinear(0, 0, 5, 5, 10, 10);
  ExpectCalls({
      {"rectangle outline", [&](KavelGraphicsContext* w) { rect.Draw(w, kRed); },
       {"DrawRectangle(10, 20, 5, 4, 1, {255,0,0,255})"}},
      {"rectangle thick outline truncates", [&](KavelGraphicsContext* w) { rect.Draw(w, 2.9, kRed); },
       {"DrawRectangle(10, 20, 5, 4, 2, {255,0,0,255})"}},
      {"rectangle fill", [&](KavelGraphicsContext* w) { rect.Fill(w, kRed); },
       {"DrawFilledRectangle(10, 20, 5, 4, {255,0,0,255})"}},
      {"rounded outline", [&](KavelGraphicsContext* w) { rounded.Draw(w, kRed); },
       {"DrawRoundedRectangle(1, 2, 30, 40, 5, 6, 1, {255,0,0,255})"}},
      {"rounded thick outline", [&](KavelGraphicsContext* w) { rounded.Draw(w, 2.5, kRed); },
       {"DrawRoundedRectangle(1, 2, 30, 40, 5, 6, 2.5, {255,0,0,255})"}},
      {"rounded fill", [&](KavelGraphicsContext* w) { rounded.Fill(w, kRed); },
       {"DrawFilledRoundedRectangle(1, 2, 30, 40, 5, 6, {255,0,0,255})"}},
      {"ellipse outline truncates centre and radii", [&](KavelGraphicsContext* w) { ellipse.Draw(w, kRed); },
       {"DrawEllipse(5, 3, 5, 3, 1, {255,0,0,255})"}},
      {"ellipse thick outline", [&](KavelGraphicsContext* w) { ellipse.Draw(w, 3.7, kRed); },
       {"DrawEllipse(5, 3, 5, 3, 3, {255,0,0,255})"}},
      {"ellipse fill", [&](KavelGraphicsContext* w) { ellipse.Fill(w, kRed); },
       {"DrawFilledEllipse(5, 3, 5, 3, {255,0,0,255})"}},
      {"circle outline", [&](KavelGraphicsContext* w) { circle.Draw(w, kRed); },
       {"DrawCircle(3, 4, 2, 1, {255,0,0,255})"}},
      {"circle thick outline", [&](KavelGraphicsContext* w) { circle.Draw(w, 4.2, kRed); },
       {"DrawCircle(3, 4, 2, 4, {255,0,0,255})"}},
      {"circle fill", [&](KavelGraphicsContext* w) { circle.Fill(w, kRed); },
       {"DrawFilledCircle(3, 4, 2, {255,0,0,255})"}},
      {"triangle outline", [&](KavelGraphicsContext* w) { triangle.Draw(w, kRed); },
       {"DrawLine(0, 0, 10, 0, 1, {255,0,0,255})", "DrawLine(10, 0, 0, 10, 1, {255,0,0,255})",
        "DrawLine(0, 10, 0, 0, 1, {255,0,0,255})"}},
      {"triangle thick outline", [&](KavelGraphicsContext* w) { triangle.Draw(w, 1.5, kRed); },
       {"DrawLine(0, 0, 10, 0, 1.5, {255,0,0,255})", "DrawLine(10, 0, 0, 10, 1.5, {255,0,0,255})",
        "DrawLine(0, 10, 0, 0, 1.5, {255,0,0,255})"}},
      {"triangle fill", [&](KavelGraphicsContext* w) { triangle.Fill(w, kRed); },
       {"DrawFilledTriangle(0, 0, 10, 0, 0, 10, {255,0,0,255})"}},
      {"invalid triangle still draws its edges", [&](KavelGraphicsContext* w) { collinear.Draw(w, kRed); },
       {"DrawLine(0, 0, 5, 5, 1, {255,0,0,255})", "DrawLine(5, 5, 10, 10, 1, {255,0,0,255})",
        "DrawLine(10, 10, 0, 0, 1, {255,0,0,255})"}},
      {"invalid triangle fills nothing", [&](KavelGraphicsContext* w) { collinear.Fill(w, kRed); }, {}},
      {"point line", [&](KavelGraphicsContext* w) { Pos2D(1.5, 2).DrawLineTo(w, Pos2D(3, 4), kRed); },
       {"DrawLine(1.5, 2, 3, 4, 1, {255,0,0,255})"}},
  });
}

// The members are drawn in the order they were added. Each one receives the group's colour and
// thickness, so the circle logs thickness 2 in the thick case.
TEST(AreaDrawing, GroupDrawsEveryMemberInOrder) {
  AreaGroup group;
  group.AddArea(new Circle(3, 4, 2), true);
  group.AddArea(new Rectangle(10, 20, 5, 4), true);
  ExpectCalls({
      {"outline", [&](KavelGraphicsContext* w) { group.Draw(w, kRed); },
       {"DrawCircle(3, 4, 2, 1, {255,0,0,255})", "DrawRectangle(10, 20, 5, 4, 1, {255,0,0,255})"}},
      {"thick outline", [&](KavelGraphicsContext* w) { group.Draw(w, 2.0, kRed); },
       {"DrawCircle(3, 4, 2, 2, {255,0,0,255})", "DrawRectangle(10, 20, 5, 4, 2, {255,0,0,255})"}},
      {"fill", [&](KavelGraphicsContext* w) { group.Fill(w, kRed); },
       {"DrawFilledCircle(3, 4, 2, {255,0,0,255})", "DrawFilledRectangle(10, 20, 5, 4, {255,0,0,255})"}},
  });
}

// Traces for r = (10,20,10,8). The frame of thickness 2 is built from four filled strips: top
// (10,20,10,2); left (10,22,2,4), since the sides are 8 - 2*2 = 4 high; right starting at x = 10 +
// 10 - 2 = 18; bottom starting at y = 20 + 8 - 2 = 26. Raised draws the shadow shifted by 2 and
// shrunk by 2 (12,22,8,6), then the face at (10,20). Lowered draws the face shifted by 1 instead.
// The circles centre on x + w/2, y + h/2 = (15,24).
TEST(AreaDrawing, RectangleDecorations) {
  const Rectangle r(10, 20, 10, 8);
  // The 3 by 2 rectangle used for the checker outline. In the expected pattern that starts at the
  // corner, (0,0) and (2,0) are plotted twice. The log keeps repeated pixels, so a change in how
  // often a pixel is plotted shows up in this test.
  const Rectangle small(0, 0, 3, 2);
  // A 10 by 20 box for the arrows. Each arrow fills the whole box with the background colour,
  // fills a triangle with the shadow colour, and then outlines the same triangle with the face
  // colour at thickness 1. The triangle's corners sit 2 in from the sides and 4 in from the ends;
  // the up arrow, for example, has its apex at (5,4) and its base from (2,16) to (8,16).
  const Rectangle arrow(0, 0, 10, 20);
  // In the gradient frame, each quad joins two outer corners in the face colour to two inner
  // corners in the shadow colour. The far corners are taken as x+w and y+h, so the outer box gives
  // (10,20) and the inner box gives (6,8), not the inclusive (5,7).
  const Rectangle inner(2, 3, 4, 5);
  ExpectCalls({
      {"frame", [&](KavelGraphicsContext* w) { r.DrawFrame(w, 2, kRed); },
       {"DrawFilledRectangle(10, 20, 10, 2, {255,0,0,255})", "DrawFilledRectangle(10, 22, 2, 4, {255,0,0,255})",
        "DrawFilledRectangle(18, 22, 2, 4, {255,0,0,255})", "DrawFilledRectangle(10, 26, 10, 2, {255,0,0,255})"}},
      {"fill rounded", [&](KavelGraphicsContext* w) { r.FillRounded(w, 3, 2, kRed); },
       {"DrawFilledRoundedRectangle(10, 20, 10, 8, 3, 2, {255,0,0,255})"}},
      {"draw rounded", [&](KavelGraphicsContext* w) { r.DrawRounded(w, 3, 2, kRed); },
       {"DrawRoundedRectangle(10, 20, 10, 8, 3, 2, 1, {255,0,0,255})"}},
      {"draw rounded thick", [&](KavelGraphicsContext* w) { r.DrawRounded(w, 3, 2, 2.5, kRed); },
       {"DrawRoundedRectangle(10, 20, 10, 8, 3, 2, 2.5, {255,0,0,255})"}},
      {"checker from the corner", [&](KavelGraphicsContext* w) { small.DrawCheckerOutline(w, kRed, true); },
       {"PutPixel(0, 0, {255,0,0,255})", "PutPixel(0, 1, {255,0,0,255})", "PutPixel(2, 0, {255,0,0,255})",
        "PutPixel(2, 1, {255,0,0,255})", "PutPixel(0, 0, {255,0,0,255})", "PutPixel(2, 0, {255,0,0,255})"}},
      {"checker off the corner", [&](KavelGraphicsContext* w) { small.DrawCheckerOutline(w, kRed, false); },
       {"PutPixel(1, 0, {255,0,0,255})", "PutPixel(1, 1, {255,0,0,255})", "PutPixel(0, 1, {255,0,0,255})",
        "PutPixel(2, 1, {255,0,0,255})"}},
      {"raised", [&](KavelGraphicsContext* w) { r.DrawRaised(w, kFace, kShadow); },
       {"DrawFilledRectangle(12, 22, 8, 6, {5,6,7,8})", "DrawFilledRectangle(10, 20, 8, 6, {1,2,3,4})"}},
      {"lowered", [&](KavelGraphicsContext* w) { r.DrawLowered(w, kFace, kShadow); },
       {"DrawFilledRectangle(12, 22, 8, 6, {5,6,7,8})", "DrawFilledRectangle(11, 21, 8, 6, {1,2,3,4})"}},
      {"raised circle", [&](KavelGraphicsContext* w) { r.DrawRaisedCircle(w, 4, kFace, kShadow); },
       {"DrawFilledCircle(15, 24, 4, {5,6,7,8})", "DrawFilledCircle(16, 25, 3, {5,6,7,8})",
        "DrawFilledCircle(14, 23, 2, {1,2,3,4})"}},
      {"lowered circle", [&](KavelGraphicsContext* w) { r.DrawLoweredCircle(w, 4, kFace, kShadow); },
       {"DrawFilledCircle(15, 24, 4, {5,6,7,8})", "DrawFilledCircle(15, 24, 2, {1,2,3,4})"}},
      {"lowered circle, small radius", [&](KavelGraphicsContext* w) { r.DrawLoweredCircle(w, 1, kFace, kShadow); },
       {"DrawFilledCircle(15, 24, 2, {5,6,7,8})", "DrawFilledCircle(15, 24, 0, {1,2,3,4})"}},
      {"raised rounded clamps radii", [&](KavelGraphicsContext* w) { r.DrawRaisedRounded(w, 0, 3, kFace, kShadow); },
       {"DrawFilledRoundedRectangle(12, 22, 8, 6, 0, 2, {5,6,7,8})",
        "DrawFilledRoundedRectangle(10, 20, 8, 6, 0, 2, {1,2,3,4})"}},
      {"lowered rounded does not clamp",
       [&](KavelGraphicsContext* w) { r.DrawLoweredRounded(w, 0, 3, kFace, kShadow); },
       {"DrawFilledRoundedRectangle(12, 22, 8, 6, -1, 2, {5,6,7,8})",
        "DrawFilledRoundedRectangle(11, 21, 8, 6, -1, 2, {1,2,3,4})"}},
      {"raised ellipse", [&](KavelGraphicsContext* w) { r.DrawRaisedEllipse(w, kFace, kShadow); },
       {"DrawFilledEllipse(16, 25, 5, 4, {5,6,7,8})", "DrawFilledEllipse(14, 23, 4, 3, {1,2,3,4})"}},
      {"raised ellipse too small",
       [&](KavelGraphicsContext* w) { Rectangle(0, 0, 1, 5).DrawRaisedEllipse(w, kFace, kShadow); }, {}},
      {"lowered ellipse", [&](KavelGraphicsContext* w) { r.DrawLoweredEllipse(w, kFace, kShadow); },
       {"DrawFilledEllipse(15, 24, 4, 3, {5,6,7,8})", "DrawFilledEllipse(15, 24, 3, 2, {1,2,3,4})"}},
      {"up arrow", [&](KavelGraphicsContext* w) { arrow.DrawUpArrow(w, kBack, kFace, kShadow); },
       {"DrawFilledRectangle(0, 0, 10, 20, {9,9,9,9})", "DrawFilledTriangle(5, 4, 2, 16, 8, 16, {5,6,7,8})",
        "DrawTriangle(5, 4, 2, 16, 8, 16, 1, {1,2,3,4})"}},
      {"right arrow", [&](KavelGraphicsContext* w) { arrow.DrawRightArrow(w, kBack, kFace, kShadow); },
       {"DrawFilledRectangle(0, 0, 10, 20, {9,9,9,9})", "DrawFilledTriangle(8, 10, 2, 4, 2, 16, {5,6,7,8})",
        "DrawTriangle(8, 10, 2, 4, 2, 16, 1, {1,2,3,4})"}},
      {"down arrow", [&](KavelGraphicsContext* w) { arrow.DrawDownArrow(w, kBack, kFace, kShadow); },
       {"DrawFilledRectangle(0, 0, 10, 20, {9,9,9,9})", "DrawFilledTriangle(5, 16, 2, 4, 8, 4, {5,6,7,8})",
        "DrawTriangle(5, 16, 2, 4, 8, 4, 1, {1,2,3,4})"}},
      {"left arrow", [&](KavelGraphicsContext* w) { arrow.DrawLeftArrow(w, kBack, kFace, kShadow); },
       {"DrawFilledRectangle(0, 0, 10, 20, {9,9,9,9})", "DrawFilledTriangle(2, 10, 8, 4, 8, 16, {5,6,7,8})",
        "DrawTriangle(2, 10, 8, 4, 8, 16, 1, {1,2,3,4})"}},
      {"shaded", [&](KavelGraphicsContext* w) { r.DrawShaded(w, kRed, kFace, kShadow, kBack); },
       {"DrawShadedRectangle([10,20,10,8], {255,0,0,255}, {1,2,3,4}, {5,6,7,8}, {9,9,9,9})"}},
      {"gradient frame", [&](KavelGraphicsContext* w) { arrow.DrawGradientFrame(w, inner, kFace, kShadow); },
       {"DrawShadedQuad(0, 0, {1,2,3,4}, 10, 0, {1,2,3,4}, 6, 3, {5,6,7,8}, 2, 3, {5,6,7,8})",
        "DrawShadedQuad(10, 20, {1,2,3,4}, 10, 0, {1,2,3,4}, 6, 3, {5,6,7,8}, 6, 8, {5,6,7,8})",
        "DrawShadedQuad(0, 20, {1,2,3,4}, 10, 20, {1,2,3,4}, 6, 8, {5,6,7,8}, 2, 8, {5,6,7,8})",
        "DrawShadedQuad(0, 0, {1,2,3,4}, 0, 20, {1,2,3,4}, 2, 8, {5,6,7,8}, 2, 3, {5,6,7,8})"}},
  });
}

}  // namespace
