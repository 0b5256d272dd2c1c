#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "A5WindowTestUtil.hpp"
#include "Allegro5Font.hpp"

// The drawing operations draw into a memory bitmap made the target of a context
// without a window, so each mapping onto Allegro shows in the pixels it touches;
// the back buffer of a real window gets coarse checks of fills and images. Every
// shape is also compared whole, pixel by pixel, with the image of the Allegro call
// it maps to, on a memory bitmap and on a window's back buffer.

namespace {

const KavelColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const KavelColor kRed(1.0f, 0.0f, 0.0f, 1.0f);
const KavelColor kBlue(0.0f, 0.0f, 1.0f, 1.0f);
const KavelColor kGreen(0.0f, 1.0f, 0.0f, 1.0f);
const KavelColor kClear(0.0f, 0.0f, 0.0f, 0.0f);

struct Pixel {
  unsigned char r, g, b, a;
};

Pixel PixelAt(ALLEGRO_BITMAP* bitmap, int x, int y) {
  Pixel p{};
  al_unmap_rgba(al_get_pixel(bitmap, x, y), &p.r, &p.g, &p.b, &p.a);
  return p;
}

bool Lit(ALLEGRO_BITMAP* bitmap, int x, int y) { return PixelAt(bitmap, x, y).a > 0; }

class Allegro5DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAllegroWindows(false);
    canvas = window.CreateImage(64, 64, 0);
    ASSERT_TRUE(canvas->Valid());
    bitmap = GetAllegroBitmap(canvas);
    window.SetDrawingTarget(canvas);
    window.Clear(kClear);
  }

  // The leftmost and topmost lit pixel, or (-1, -1) for an empty canvas.
  std::pair<int, int> FirstLit() {
    int left = -1;
    int top = -1;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) {
        if (!Lit(bitmap, x, y)) continue;
        if (left < 0 || x < left) left = x;
        if (top < 0) top = y;
      }
    }
    return {left, top};
  }

  int LitCount() {
    int n = 0;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) n += Lit(bitmap, x, y) ? 1 : 0;
    }
    return n;
  }

  Allegro5GraphicsContext window{"drawing", 0, 0, kWindowFlags};
  KavelImage* canvas = nullptr;
  ALLEGRO_BITMAP* bitmap = nullptr;
};

}  // namespace

namespace {

// Whether a pixel took the white of the shapes below: read from the red channel, as
// a window's back buffer may keep no alpha.
bool Bright(ALLEGRO_BITMAP* bitmap, int x, int y) { return PixelAt(bitmap, x, y).r > 127; }

struct ShapeCase {
  const char* name;
  std::function<void(Allegro5GraphicsContext&)> draw;
  std::vector<std::pair<int, int>> lit;
  std::vector<std::pair<int, int>> unlit;
};

// Each shape with pixels that tell its mapping from a near miss: the int forms'
// half-pixel offset dropped, another far corner, another thickness. Allegro's own
// rasteriser (memory bitmaps) and the OpenGL driver's (a window) disagree about
// pixels whose centre lies exactly on a shape's top or bottom edge, or on a
// vertex, since a window's rows run bottom up for OpenGL; the pixels here lie
// off those, so both must agree on every one.
std::vector<ShapeCase> ShapeCases() {
  return {
      // (0, 0)-(9, 0) becomes (0.5, 0.5)-(9.5, 0.5): row 0 only; (40, 0)-(40, 9)
      // covers column 40 only.
      {"int lines on pixel centres",
       [](Allegro5GraphicsContext& w) {
         w.DrawLine(0, 0, 9, 0, kWhite);
         w.DrawLine(40, 0, 40, 9, kWhite);
       },
       {{1, 0}, {5, 0}, {8, 0}, {40, 5}},
       {{5, 1}, {11, 0}, {39, 5}, {41, 5}}},
      // The outline runs from (10.5, 20.5) to (14, 23): the far corner has no
      // half-pixel offset, so the right side covers column 13, not 14.
      {"int rectangle outline",
       [](Allegro5GraphicsContext& w) { w.DrawRectangle(10, 20, 5, 4, 1, kWhite); },
       {{12, 20}, {10, 21}, {13, 22}},
       {{12, 21}, {14, 22}, {16, 22}, {12, 25}}},
      // The float form's far corner is (15, 24): its right side covers column 14.
      {"float rectangle outline",
       [](Allegro5GraphicsContext& w) { w.DrawRectangle(10.0f, 20.0f, 5.0f, 4.0f, 1.0f, kWhite); },
       {{9, 22}, {14, 22}},
       {{10, 22}, {13, 22}, {15, 22}}},
      // Fills (10, 20) to (15, 24): the pixels 10-14 and 20-23.
      {"int filled rectangle",
       [](Allegro5GraphicsContext& w) { w.DrawFilledRectangle(10, 20, 5, 4, kWhite); },
       {{10, 20}, {14, 23}, {12, 22}},
       {{9, 20}, {15, 23}, {14, 24}, {10, 19}}},
      {"float filled rectangle",
       [](Allegro5GraphicsContext& w) { w.DrawFilledRectangle(10.0f, 20.0f, 5.0f, 4.0f, kWhite); },
       {{10, 20}, {14, 23}},
       {{15, 23}, {14, 24}}},
      // Centred on (30.5, 30.5): column 25 is outside, as column 35 is.
      {"int filled circle on the pixel centre",
       [](Allegro5GraphicsContext& w) { w.DrawFilledCircle(30, 30, 5, kWhite); },
       {{30, 30}, {26, 30}, {34, 30}},
       {{25, 30}, {35, 30}, {24, 30}, {30, 37}}},
      // The ring of radius 4.5 to 5.5 around (30.5, 30.5).
      {"int circle outline on the pixel centre",
       [](Allegro5GraphicsContext& w) { w.DrawCircle(30, 30, 5, 1, kWhite); },
       {{35, 30}, {25, 30}},
       {{34, 30}, {36, 30}, {30, 30}}},
      {"int circle with a negative radius",
       [](Allegro5GraphicsContext& w) { w.DrawCircle(30, 30, -1, 3, kWhite); },
       {},
       {{30, 30}, {29, 30}, {31, 31}}},
      {"int filled circle with a negative radius",
       [](Allegro5GraphicsContext& w) { w.DrawFilledCircle(30, 30, -3, kWhite); },
       {},
       {{30, 30}, {28, 30}}},
      {"int ellipse with a negative radius",
       [](Allegro5GraphicsContext& w) { w.DrawEllipse(30, 30, 5, -1, 1, kWhite); },
       {},
       {{35, 30}, {25, 30}}},
      // Centred on (30.5, 30.5): row 29 begins at column 21.
      {"int filled ellipse on the pixel centre",
       [](Allegro5GraphicsContext& w) { w.DrawFilledEllipse(30, 30, 10, 3, kWhite); },
       {{30, 30}, {38, 30}, {30, 32}, {21, 29}},
       {{20, 29}, {30, 35}, {42, 30}}},
      // Two rows above the centre the ring around (30.5, 30.5) covers columns 22 to 24.
      {"int ellipse outline on the pixel centre",
       [](Allegro5GraphicsContext& w) { w.DrawEllipse(30, 30, 10, 3, 1, kWhite); },
       {{23, 28}, {37, 28}},
       {{21, 28}, {30, 30}}},
      {"float filled ellipse",
       [](Allegro5GraphicsContext& w) { w.DrawFilledEllipse(30.0f, 30.0f, 3.0f, 10.0f, kWhite); },
       {{30, 30}, {30, 38}},
       {{35, 30}, {30, 42}}},
      // Corners (0.5, 0.5), (20.5, 0.5), (0.5, 20.5): the long side is x + y = 21,
      // so the pixels whose centres add up to 20 are inside.
      {"int filled triangle on pixel centres",
       [](Allegro5GraphicsContext& w) { w.DrawFilledTriangle(0, 0, 20, 0, 0, 20, kWhite); },
       {{2, 2}, {15, 1}, {1, 15}, {9, 10}, {18, 1}, {0, 19}},
       {{10, 10}, {15, 15}, {30, 2}}},
      // The same corners: the left side covers column 0, the long side the pixels
      // whose centres add up to 21.
      {"int triangle outline on pixel centres",
       [](Allegro5GraphicsContext& w) { w.DrawTriangle(0, 0, 20, 0, 0, 20, 1, kWhite); },
       {{5, 0}, {0, 5}, {10, 10}},
       {{1, 5}, {9, 10}, {11, 10}}},
      {"int filled rounded rectangle",
       [](Allegro5GraphicsContext& w) { w.DrawFilledRoundedRectangle(10, 10, 20, 20, 6, 6, kWhite); },
       {{20, 20}, {20, 10}, {10, 20}},
       {{10, 10}, {29, 29}, {31, 20}}},
      // On the integer coordinates, one pixel thick: its left side covers column 9
      // only, and nothing lies a row and a half inside or outside its top.
      {"int rounded rectangle outline",
       [](Allegro5GraphicsContext& w) { w.DrawRoundedRectangle(10, 10, 20, 20, 6, 6, kWhite); },
       {{9, 20}},
       {{8, 20}, {10, 20}, {11, 20}, {20, 8}, {20, 11}}},
      {"float line with its thickness",
       [](Allegro5GraphicsContext& w) { w.DrawLine(0.0f, 40.0f, 30.0f, 40.0f, 6.0f, kWhite); },
       {{10, 38}, {10, 41}},
       {{10, 35}, {10, 44}}},
  };
}

void ExpectShapes(Allegro5GraphicsContext& window, ALLEGRO_BITMAP* target) {
  for (const ShapeCase& c : ShapeCases()) {
    SCOPED_TRACE(c.name);
    window.Clear(kClear);
    c.draw(window);
    for (auto p : c.lit) EXPECT_TRUE(Bright(target, p.first, p.second)) << "(" << p.first << ", " << p.second << ")";
    for (auto p : c.unlit) {
      EXPECT_FALSE(Bright(target, p.first, p.second)) << "(" << p.first << ", " << p.second << ")";
    }
  }
}

}  // namespace

TEST_F(Allegro5DrawingTest, ShapesLandOnThePixelsTheirMappingNames) { ExpectShapes(window, bitmap); }

TEST(Allegro5BackBufferDrawingTest, ShapesLandOnThePixelsTheirMappingNamesInAWindow) {
  StartAllegroWindows();
  Watchdog watchdog(60, "drawing shapes into a window's back buffer");
  Allegro5GraphicsContext window("shapes", 64, 64, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  ASSERT_EQ(window.GetDrawingTarget(), window.GetBackBuffer());
  ExpectShapes(window, al_get_backbuffer(window.display));
}

namespace {

// The colour the comparisons draw in: not grey, so that a channel landing in the
// wrong place shows as well as a pixel in the wrong place.
const KavelColor kInk(0.25f, 0.5f, 1.0f, 1.0f);
ALLEGRO_COLOR Ink() { return al_map_rgba_f(0.25f, 0.5f, 1.0f, 1.0f); }
ALLEGRO_COLOR A5(float r, float g, float b) { return al_map_rgba_f(r, g, b, 1.0f); }

// One operation of the window beside the Allegro call it maps to, with the
// coordinates the mapping gives written out. Each draws into Allegro's current
// target, which is the window's drawing target.
struct MappingCase {
  const char* name;
  std::function<void(Allegro5GraphicsContext&)> through_window;
  std::function<void()> direct;  // empty: the operation draws nothing
};

// The shapes are odd-sized, off-centre and slanted, so that a coordinate shifted
// by half a pixel, or a far edge moved by one, changes which pixels they cover.
std::vector<MappingCase> MappingCases() {
  return {
      // The int forms: on pixel centres where the mapping says so.
      {"int line, slanted", [](Allegro5GraphicsContext& w) { w.DrawLine(3, 5, 40, 17, kInk); },
       [] { al_draw_line(3.5f, 5.5f, 40.5f, 17.5f, Ink(), 1.0f); }},
      {"int line, nearly upright", [](Allegro5GraphicsContext& w) { w.DrawLine(58, 3, 55, 45, kInk); },
       [] { al_draw_line(58.5f, 3.5f, 55.5f, 45.5f, Ink(), 1.0f); }},
      {"int line, horizontal", [](Allegro5GraphicsContext& w) { w.DrawLine(2, 30, 50, 30, kInk); },
       [] { al_draw_line(2.5f, 30.5f, 50.5f, 30.5f, Ink(), 1.0f); }},
      // The far corner takes no half-pixel offset.
      {"int rectangle outline", [](Allegro5GraphicsContext& w) { w.DrawRectangle(10, 20, 15, 9, 1, kInk); },
       [] { al_draw_rectangle(10.5f, 20.5f, 24.0f, 28.0f, Ink(), 1.0f); }},
      {"int rectangle outline, thick", [](Allegro5GraphicsContext& w) { w.DrawRectangle(8, 36, 21, 13, 3, kInk); },
       [] { al_draw_rectangle(8.5f, 36.5f, 28.0f, 48.0f, Ink(), 3.0f); }},
      {"int rectangle outline, hairline", [](Allegro5GraphicsContext& w) { w.DrawRectangle(33, 5, 17, 11, 0, kInk); },
       [] { al_draw_rectangle(33.5f, 5.5f, 49.0f, 15.0f, Ink(), 0.0f); }},
      {"int filled rectangle", [](Allegro5GraphicsContext& w) { w.DrawFilledRectangle(10, 20, 15, 9, kInk); },
       [] { al_draw_filled_rectangle(10.0f, 20.0f, 25.0f, 29.0f, Ink()); }},
      {"int rounded rectangle outline",
       [](Allegro5GraphicsContext& w) { w.DrawRoundedRectangle(7, 9, 31, 21, 6, 4, kInk); },
       [] { al_draw_rounded_rectangle(7.0f, 9.0f, 38.0f, 30.0f, 6.0f, 4.0f, Ink(), 1.0f); }},
      {"int filled rounded rectangle",
       [](Allegro5GraphicsContext& w) { w.DrawFilledRoundedRectangle(7, 9, 31, 21, 6, 4, kInk); },
       [] { al_draw_filled_rounded_rectangle(7.0f, 9.0f, 38.0f, 30.0f, 6.0f, 4.0f, Ink()); }},
      {"int circle outline", [](Allegro5GraphicsContext& w) { w.DrawCircle(30, 27, 9, 1, kInk); },
       [] { al_draw_circle(30.5f, 27.5f, 9.0f, Ink(), 1.0f); }},
      {"int circle outline, thick", [](Allegro5GraphicsContext& w) { w.DrawCircle(31, 30, 13, 3, kInk); },
       [] { al_draw_circle(31.5f, 30.5f, 13.0f, Ink(), 3.0f); }},
      {"int circle outline, hairline", [](Allegro5GraphicsContext& w) { w.DrawCircle(20, 41, 7, 0, kInk); },
       [] { al_draw_circle(20.5f, 41.5f, 7.0f, Ink(), 0.0f); }},
      {"int filled circle", [](Allegro5GraphicsContext& w) { w.DrawFilledCircle(30, 27, 9, kInk); },
       [] { al_draw_filled_circle(30.5f, 27.5f, 9.0f, Ink()); }},
      {"int ellipse outline", [](Allegro5GraphicsContext& w) { w.DrawEllipse(30, 27, 17, 7, 1, kInk); },
       [] { al_draw_ellipse(30.5f, 27.5f, 17.0f, 7.0f, Ink(), 1.0f); }},
      {"int ellipse outline, thick", [](Allegro5GraphicsContext& w) { w.DrawEllipse(33, 30, 9, 19, 2, kInk); },
       [] { al_draw_ellipse(33.5f, 30.5f, 9.0f, 19.0f, Ink(), 2.0f); }},
      {"int filled ellipse", [](Allegro5GraphicsContext& w) { w.DrawFilledEllipse(30, 27, 17, 7, kInk); },
       [] { al_draw_filled_ellipse(30.5f, 27.5f, 17.0f, 7.0f, Ink()); }},
      {"int triangle outline", [](Allegro5GraphicsContext& w) { w.DrawTriangle(5, 3, 40, 11, 17, 50, 1, kInk); },
       [] { al_draw_triangle(5.5f, 3.5f, 40.5f, 11.5f, 17.5f, 50.5f, Ink(), 1.0f); }},
      {"int triangle outline, thick",
       [](Allegro5GraphicsContext& w) { w.DrawTriangle(50, 4, 60, 40, 29, 57, 3, kInk); },
       [] { al_draw_triangle(50.5f, 4.5f, 60.5f, 40.5f, 29.5f, 57.5f, Ink(), 3.0f); }},
      {"int filled triangle", [](Allegro5GraphicsContext& w) { w.DrawFilledTriangle(5, 3, 40, 11, 17, 50, kInk); },
       [] { al_draw_filled_triangle(5.5f, 3.5f, 40.5f, 11.5f, 17.5f, 50.5f, Ink()); }},
      // A negative radius draws nothing in the int forms, whatever the thickness.
      {"int round shapes with a negative radius",
       [](Allegro5GraphicsContext& w) {
         w.DrawCircle(30, 30, -1, 3, kInk);
         w.DrawFilledCircle(30, 30, -3, kInk);
         w.DrawEllipse(30, 30, 5, -1, 1, kInk);
         w.DrawEllipse(30, 30, -1, 5, 2, kInk);
         w.DrawFilledEllipse(30, 30, -2, 4, kInk);
         w.DrawFilledEllipse(30, 30, 4, -2, kInk);
       },
       nullptr},

      // The pixels: one replaced at its integer position, one drawn where its
      // float position falls.
      {"pixels",
       [](Allegro5GraphicsContext& w) {
         w.PutPixel(3, 4, kInk);
         w.DrawPixel(10.6f, 7.7f, kInk);
       },
       [] {
         al_put_pixel(3, 4, Ink());
         al_draw_pixel(10.6f, 7.7f, Ink());
       }},

      // The float forms: every coordinate passed on as it is.
      {"float line", [](Allegro5GraphicsContext& w) { w.DrawLine(3.25f, 5.75f, 40.6f, 17.1f, 2.5f, kInk); },
       [] { al_draw_line(3.25f, 5.75f, 40.6f, 17.1f, Ink(), 2.5f); }},
      {"float line, hairline", [](Allegro5GraphicsContext& w) { w.DrawLine(2.2f, 44.7f, 61.3f, 52.1f, 0.0f, kInk); },
       [] { al_draw_line(2.2f, 44.7f, 61.3f, 52.1f, Ink(), 0.0f); }},
      {"float rectangle outline",
       [](Allegro5GraphicsContext& w) { w.DrawRectangle(10.3f, 20.2f, 15.1f, 9.0f, 1.5f, kInk); },
       [] { al_draw_rectangle(10.3f, 20.2f, 25.4f, 29.2f, Ink(), 1.5f); }},
      {"float filled rectangle",
       [](Allegro5GraphicsContext& w) { w.DrawFilledRectangle(10.3f, 20.2f, 15.1f, 9.0f, kInk); },
       [] { al_draw_filled_rectangle(10.3f, 20.2f, 25.4f, 29.2f, Ink()); }},
      {"float rounded rectangle outline",
       [](Allegro5GraphicsContext& w) { w.DrawRoundedRectangle(7.25f, 9.3f, 31.0f, 21.1f, 6.0f, 4.0f, 1.0f, kInk); },
       [] { al_draw_rounded_rectangle(7.25f, 9.3f, 38.25f, 30.4f, 6.0f, 4.0f, Ink(), 1.0f); }},
      {"float rounded rectangle outline, thick",
       [](Allegro5GraphicsContext& w) { w.DrawRoundedRectangle(6.2f, 8.25f, 45.0f, 33.0f, 9.0f, 5.0f, 3.5f, kInk); },
       [] { al_draw_rounded_rectangle(6.2f, 8.25f, 51.2f, 41.25f, 9.0f, 5.0f, Ink(), 3.5f); }},
      {"float filled rounded rectangle",
       [](Allegro5GraphicsContext& w) { w.DrawFilledRoundedRectangle(7.25f, 9.3f, 31.0f, 21.1f, 6.0f, 4.0f, kInk); },
       [] { al_draw_filled_rounded_rectangle(7.25f, 9.3f, 38.25f, 30.4f, 6.0f, 4.0f, Ink()); }},
      {"float circle outline", [](Allegro5GraphicsContext& w) { w.DrawCircle(30.25f, 27.2f, 9.5f, 1.25f, kInk); },
       [] { al_draw_circle(30.25f, 27.2f, 9.5f, Ink(), 1.25f); }},
      {"float circle outline, hairline",
       [](Allegro5GraphicsContext& w) { w.DrawCircle(20.6f, 41.2f, 7.3f, 0.0f, kInk); },
       [] { al_draw_circle(20.6f, 41.2f, 7.3f, Ink(), 0.0f); }},
      {"float filled circle", [](Allegro5GraphicsContext& w) { w.DrawFilledCircle(30.25f, 27.2f, 9.5f, kInk); },
       [] { al_draw_filled_circle(30.25f, 27.2f, 9.5f, Ink()); }},
      {"float ellipse outline",
       [](Allegro5GraphicsContext& w) { w.DrawEllipse(30.2f, 27.3f, 17.5f, 7.25f, 2.0f, kInk); },
       [] { al_draw_ellipse(30.2f, 27.3f, 17.5f, 7.25f, Ink(), 2.0f); }},
      {"float filled ellipse",
       [](Allegro5GraphicsContext& w) { w.DrawFilledEllipse(30.2f, 27.3f, 17.5f, 7.25f, kInk); },
       [] { al_draw_filled_ellipse(30.2f, 27.3f, 17.5f, 7.25f, Ink()); }},
      {"float triangle outline",
       [](Allegro5GraphicsContext& w) { w.DrawTriangle(5.2f, 3.7f, 40.9f, 11.1f, 17.4f, 50.6f, 1.75f, kInk); },
       [] { al_draw_triangle(5.2f, 3.7f, 40.9f, 11.1f, 17.4f, 50.6f, Ink(), 1.75f); }},
      {"float filled triangle",
       [](Allegro5GraphicsContext& w) { w.DrawFilledTriangle(5.2f, 3.7f, 40.9f, 11.1f, 17.4f, 50.6f, kInk); },
       [] { al_draw_filled_triangle(5.2f, 3.7f, 40.9f, 11.1f, 17.4f, 50.6f, Ink()); }},

      // Shaded: the corners in drawing order, each with its colour.
      {"shaded rectangle",
       [](Allegro5GraphicsContext& w) { w.DrawShadedRectangle(Rectangle(5, 6, 21, 13), kRed, kGreen, kBlue, kWhite); },
       [] {
         ALLEGRO_VERTEX v[4] = {{5.0f, 6.0f, 0.0f, 0.0f, 0.0f, A5(1, 0, 0)},
                                {26.0f, 6.0f, 0.0f, 0.0f, 0.0f, A5(0, 1, 0)},
                                {26.0f, 19.0f, 0.0f, 0.0f, 0.0f, A5(0, 0, 1)},
                                {5.0f, 19.0f, 0.0f, 0.0f, 0.0f, A5(1, 1, 1)}};
         al_draw_prim(v, nullptr, nullptr, 0, 4, ALLEGRO_PRIM_TRIANGLE_FAN);
       }},
      {"shaded quad",
       [](Allegro5GraphicsContext& w) {
         w.DrawShadedQuad(3.5f, 4.0f, kRed, 50.2f, 8.7f, kGreen, 44.0f, 55.5f, kBlue, 6.1f, 40.3f, kWhite);
       },
       [] {
         ALLEGRO_VERTEX v[4] = {{3.5f, 4.0f, 0.0f, 0.0f, 0.0f, A5(1, 0, 0)},
                                {50.2f, 8.7f, 0.0f, 0.0f, 0.0f, A5(0, 1, 0)},
                                {44.0f, 55.5f, 0.0f, 0.0f, 0.0f, A5(0, 0, 1)},
                                {6.1f, 40.3f, 0.0f, 0.0f, 0.0f, A5(1, 1, 1)}};
         al_draw_prim(v, nullptr, nullptr, 0, 4, ALLEGRO_PRIM_TRIANGLE_FAN);
       }},
  };
}

// Every pixel of a bitmap, as 32-bit RGBA.
std::vector<uint32_t> Snapshot(ALLEGRO_BITMAP* bitmap) {
  const int w = al_get_bitmap_width(bitmap);
  const int h = al_get_bitmap_height(bitmap);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888, ALLEGRO_LOCK_READONLY);
  if (!region) {
    ADD_FAILURE() << "the bitmap could not be locked for reading";
    return pixels;
  }
  for (int y = 0; y < h; ++y) {
    const char* row = static_cast<const char*>(region->data) + static_cast<std::ptrdiff_t>(y) * region->pitch;
    std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(w)], row, static_cast<size_t>(w) * 4);
  }
  al_unlock_bitmap(bitmap);
  return pixels;
}

// Where two images differ, over the rows and columns that hold differences:
// '+' inked only by the window's operation, '-' only by the direct call, '*' inked
// by both in other colours, '#' the same ink, '.' background in both.
std::string DiffMap(const std::vector<uint32_t>& actual, const std::vector<uint32_t>& expected,
                    const std::vector<uint32_t>& blank, int w, int h) {
  int left = w, right = -1, top = h, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      if (actual[i] == expected[i]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  std::ostringstream out;
  out << "columns " << left << " to " << right << ":\n";
  for (int y = top; y <= bottom; ++y) {
    out << (y < 10 ? " " : "") << y << " ";
    for (int x = left; x <= right; ++x) {
      const size_t i = static_cast<size_t>(y * w + x);
      const bool a = actual[i] != blank[i];
      const bool e = expected[i] != blank[i];
      out << (actual[i] == expected[i] ? (a ? '#' : '.') : a && e ? '*' : a ? '+' : '-');
    }
    out << "\n";
  }
  return out.str();
}

// Draws each case through the window and then with its direct call, both into the
// same target, and compares the two images pixel by pixel. The same call on the
// same kind of target rasterises the same way, so any difference is the mapping's.
void ExpectMappings(Allegro5GraphicsContext& window, ALLEGRO_BITMAP* target) {
  const int w = al_get_bitmap_width(target);
  const int h = al_get_bitmap_height(target);
  const ALLEGRO_COLOR background = al_map_rgba_f(0.0f, 0.0f, 0.0f, 0.0f);
  al_clear_to_color(background);
  const std::vector<uint32_t> blank = Snapshot(target);
  for (const MappingCase& c : MappingCases()) {
    SCOPED_TRACE(c.name);
    al_clear_to_color(background);
    c.through_window(window);
    const std::vector<uint32_t> actual = Snapshot(target);
    al_clear_to_color(background);
    if (c.direct) c.direct();
    const std::vector<uint32_t> expected = Snapshot(target);
    // A case whose shape fell outside the target would compare nothing.
    if (c.direct && expected == blank) {
      ADD_FAILURE() << "the direct call drew nothing";
      continue;
    }
    if (actual == expected) continue;
    int differing = 0;
    for (size_t i = 0; i < actual.size(); ++i) differing += actual[i] != expected[i] ? 1 : 0;
    ADD_FAILURE() << differing << " pixels differ from the direct call's, " << DiffMap(actual, expected, blank, w, h);
  }
}

}  // namespace

TEST_F(Allegro5DrawingTest, EachShapeDrawsTheImageOfTheAllegroCallItMapsTo) { ExpectMappings(window, bitmap); }

TEST(Allegro5BackBufferDrawingTest, EachShapeDrawsTheImageOfTheAllegroCallItMapsToInAWindow) {
  StartAllegroWindows();
  Watchdog watchdog(60, "comparing shapes in a window's back buffer");
  Allegro5GraphicsContext window("mappings", 64, 64, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  ASSERT_EQ(window.GetDrawingTarget(), window.GetBackBuffer());
  ExpectMappings(window, al_get_backbuffer(window.display));
}

TEST_F(Allegro5DrawingTest, PutPixelReplacesWhileDrawPixelBlends) {
  window.Clear(kRed);
  window.SetPMAlphaBlender();
  window.PutPixel(3, 3, kClear);
  window.DrawPixel(5.5f, 5.5f, kClear);
  window.RestoreLastBlendingState();
  EXPECT_EQ(PixelAt(bitmap, 3, 3).a, 0);
  const Pixel blended = PixelAt(bitmap, 5, 5);
  EXPECT_EQ(blended.r, 255);
  EXPECT_EQ(blended.a, 255);
}

TEST_F(Allegro5DrawingTest, AShadedRectangleGivesEachCornerItsColour) {
  window.DrawShadedRectangle(Rectangle(0, 0, 20, 20), kRed, kGreen, kBlue, kWhite);
  const Pixel top_left = PixelAt(bitmap, 0, 0);
  const Pixel top_right = PixelAt(bitmap, 19, 0);
  const Pixel bottom_right = PixelAt(bitmap, 19, 19);
  const Pixel bottom_left = PixelAt(bitmap, 0, 19);
  EXPECT_GT(top_left.r, 200);
  EXPECT_LT(top_left.g, 60);
  EXPECT_GT(top_right.g, 200);
  EXPECT_LT(top_right.r, 60);
  EXPECT_GT(bottom_right.b, 200);
  EXPECT_LT(bottom_right.g, 60);
  EXPECT_GT(bottom_left.r, 200);
  EXPECT_GT(bottom_left.g, 200);
  EXPECT_GT(bottom_left.b, 200);
  EXPECT_FALSE(Lit(bitmap, 21, 21));
}

TEST_F(Allegro5DrawingTest, ImagesAreDrawnWholeFlippedInRegionsStretchedAndTinted) {
  // Left half red, right half blue.
  KavelImage* source = window.CreateImage(8, 4, 0);
  window.PushDrawingTarget(source);
  window.DrawFilledRectangle(0, 0, 4, 4, kRed);
  window.DrawFilledRectangle(4, 0, 4, 4, kBlue);
  window.PopDrawingTarget();
  window.SetDrawingTarget(canvas);

  window.Draw(source, 0, 0, 0);
  EXPECT_EQ(PixelAt(bitmap, 0, 0).r, 255);
  EXPECT_EQ(PixelAt(bitmap, 7, 3).b, 255);
  EXPECT_FALSE(Lit(bitmap, 8, 0));

  window.Draw(source, 0, 10, ALLEGRO_FLIP_HORIZONTAL);
  EXPECT_EQ(PixelAt(bitmap, 0, 10).b, 255);
  EXPECT_EQ(PixelAt(bitmap, 7, 10).r, 255);

  window.DrawRegion(source, Rectangle(4, 0, 4, 4), 20.0f, 0.0f, 0);
  EXPECT_EQ(PixelAt(bitmap, 20, 0).b, 255);
  EXPECT_FALSE(Lit(bitmap, 24, 0));

  window.DrawStretchedRegion(source, 0.0f, 0.0f, 4.0f, 4.0f, 30.0f, 0.0f, 16.0f, 8.0f, 0);
  EXPECT_EQ(PixelAt(bitmap, 45, 7).r, 255);
  EXPECT_FALSE(Lit(bitmap, 46, 0));

  // Tinted drawing is never flipped, and the tint multiplies.
  window.DrawTinted(source, 0, 20, KavelColor(0.0f, 0.0f, 1.0f, 1.0f));
  EXPECT_EQ(PixelAt(bitmap, 0, 20).r, 0);
  EXPECT_EQ(PixelAt(bitmap, 7, 20).b, 255);

  // Nothing to draw: nothing drawn, nothing asserted.
  const int before = LitCount();
  window.Draw(nullptr, 50, 50, 0);
  window.DrawTinted(window.EmptyImage(), 50, 50, kWhite);
  window.DrawRegion(nullptr, Rectangle(0, 0, 4, 4), 50.0f, 50.0f, 0);
  window.ConvertColorToAlpha(nullptr, kWhite);
  EXPECT_EQ(LitCount(), before);
}

TEST_F(Allegro5DrawingTest, ConvertColorToAlphaClearsExactlyThatColour) {
  const KavelColor magenta(1.0f, 0.0f, 1.0f, 1.0f);
  window.DrawFilledRectangle(0, 0, 4, 4, magenta);
  window.DrawFilledRectangle(4, 0, 4, 4, kRed);
  window.ConvertColorToAlpha(canvas, magenta);
  EXPECT_EQ(PixelAt(bitmap, 1, 1).a, 0);
  EXPECT_EQ(PixelAt(bitmap, 5, 1).r, 255);
  EXPECT_EQ(PixelAt(bitmap, 5, 1).a, 255);
}

TEST_F(Allegro5DrawingTest, TextIsAlignedByItsMeasuredWidthAndLineHeight) {
  Allegro5Font font(al_create_builtin_font(), "builtin");
  ASSERT_TRUE(font.Valid());
  const std::string text = "HHH";
  const int w = al_get_text_width(font.font, text.c_str());
  const int h = al_get_font_line_height(font.font);

  window.DrawTextString(&font, text, 10.0f, 10.0f, kWhite, 0, 0);
  const std::pair<int, int> plain = FirstLit();
  ASSERT_GE(plain.first, 0);
  const int ink_x = plain.first - 10;
  const int ink_y = plain.second - 10;

  struct Case {
    int halign, valign;
    int x, y;
  } cases[] = {{1, 0, 40 - w / 2, 40}, {2, 0, 40 - w, 40}, {0, 1, 40, 40 - h / 2}, {0, 2, 40, 40 - h}, {7, 9, 40, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "halign " << c.halign << " valign " << c.valign);
    window.Clear(kClear);
    window.DrawTextString(&font, text, 40.0f, 40.0f, kWhite, c.halign, c.valign);
    const std::pair<int, int> at = FirstLit();
    EXPECT_EQ(at.first, c.x + ink_x);
    EXPECT_EQ(at.second, c.y + ink_y);
  }

  window.Clear(kClear);
  window.DrawTextString(nullptr, text, 10.0f, 10.0f, kWhite, 0, 0);
  EXPECT_EQ(LitCount(), 0);
}

TEST_F(Allegro5DrawingTest, WithoutATargetNothingIsDrawn) {
  Allegro5GraphicsContext empty("no target", 0, 0, kWindowFlags);
  al_set_target_bitmap(nullptr);
  empty.Clear(kRed);
  empty.PutPixel(1, 1, kRed);
  empty.DrawLine(0, 0, 5, 5, kRed);
  empty.DrawFilledRectangle(0.0f, 0.0f, 5.0f, 5.0f, kRed);
  empty.DrawShadedQuad(0, 0, kRed, 5, 0, kRed, 5, 5, kRed, 0, 5, kRed);
  empty.Draw(canvas, 0, 0, 0);
  EXPECT_EQ(al_get_target_bitmap(), nullptr);
  window.SetDrawingTarget(canvas);
  EXPECT_EQ(LitCount(), 0);
}

TEST(Allegro5BackBufferDrawingTest, FillsAndImagesReachTheWindowsBackBuffer) {
  StartAllegroWindows();
  Watchdog watchdog(30, "drawing into a window's back buffer");
  Allegro5GraphicsContext window("back buffer", 64, 48, kWindowFlags);
  ASSERT_TRUE(window.Valid());
  KavelImage* image = window.CreateImage(8, 8, 2);
  window.PushDrawingTarget(image);
  window.Clear(kBlue);
  window.PopDrawingTarget();
  ASSERT_EQ(window.GetDrawingTarget(), window.GetBackBuffer());

  window.Clear(kClear);
  window.DrawFilledRectangle(0, 0, 32, 48, kRed);
  window.Draw(image, 40.0f, 10.0f, 0);
  ALLEGRO_BITMAP* back = al_get_backbuffer(window.display);
  EXPECT_GT(PixelAt(back, 10, 10).r, 200);
  EXPECT_LT(PixelAt(back, 10, 10).b, 50);
  EXPECT_LT(PixelAt(back, 36, 10).r, 50);
  EXPECT_GT(PixelAt(back, 44, 14).b, 200);
  EXPECT_LT(PixelAt(back, 44, 14).r, 50);
}
