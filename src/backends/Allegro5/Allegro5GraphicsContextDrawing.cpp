// The drawing operations of the Allegro window: shapes through the primitives
// addon, images through bitmap drawing, text through the font addon, all into
// Allegro's current target with the blender and transforms in force.
//
// Allegro asserts on a missing target bitmap and on null bitmaps and fonts, so an
// operation with nothing to draw into, or a null or foreign image or font, does
// nothing.

#include <allegro5/allegro_font.h>
#include <allegro5/allegro_primitives.h>

#include "Allegro5Color.hpp"
#include "Allegro5Font.hpp"
#include "Allegro5GraphicsContext.hpp"

namespace {

// Allegro keeps the target per thread. Without a target on this thread it is null, and every
// drawing operation below returns at once.
bool HasTarget() { return al_get_target_bitmap() != nullptr; }

// A pixel's centre: an integer coordinate is the pixel's top-left corner.
float Centre(int coordinate) { return static_cast<float>(coordinate) + 0.5f; }

// Builds one primitives vertex. The shaded quad passes zero for depth and texture coordinates,
// since it draws no texture.
ALLEGRO_VERTEX MakeVertex(float x, float y, float z, float u, float v, KavelColor c) {
  ALLEGRO_VERTEX vertex;
  vertex.x = x;
  vertex.y = y;
  vertex.z = z;
  vertex.u = u;
  vertex.v = v;
  vertex.color = GetAllegroColor(c);
  return vertex;
}

// Null for a null font and for any font of another backend, since dynamic_cast yields null for
// both.
ALLEGRO_FONT* FontOf(KavelFont* font) {
  Allegro5Font* a5font = dynamic_cast<Allegro5Font*>(font);
  return a5font ? a5font->font : nullptr;
}

}  // namespace

void Allegro5GraphicsContext::Clear(KavelColor c) {
  if (HasTarget()) al_clear_to_color(GetAllegroColor(c));
}

// al_put_pixel writes at integer coordinates and is not affected by blending or transforms.
// DrawPixel below goes through both.
void Allegro5GraphicsContext::PutPixel(int x, int y, KavelColor c) {
  if (HasTarget()) al_put_pixel(x, y, GetAllegroColor(c));
}

void Allegro5GraphicsContext::DrawPixel(float x, float y, KavelColor c) {
  if (HasTarget()) al_draw_pixel(x, y, GetAllegroColor(c));
}

// A one-pixel line between pixel centres: (2,3) to (8,3) runs from 2.5,3.5 to 8.5,3.5, which
// covers row 3 exactly.
void Allegro5GraphicsContext::DrawLine(int x1, int y1, int x2, int y2, KavelColor c) {
  if (!HasTarget()) return;
  al_draw_line(Centre(x1), Centre(y1), Centre(x2), Centre(y2), GetAllegroColor(c), 1.0f);
}

// The near corner sits on a pixel centre and the far corner at x + w - 1. For example, x 10 and w
// 4 give 10.5 to 13.0.
void Allegro5GraphicsContext::DrawRectangle(int x, int y, int w, int h, int thickness, KavelColor c) {
  if (!HasTarget()) return;
  // The far corner deliberately has no half-pixel offset.
  al_draw_rectangle(Centre(x), Centre(y), static_cast<float>(x + w - 1), static_cast<float>(y + h - 1),
                    GetAllegroColor(c), static_cast<float>(thickness));
}

// Filled shapes take pixel corners, not centres: x 10 and w 4 cover 10.0 to 14.0, which is four
// whole pixels.
void Allegro5GraphicsContext::DrawFilledRectangle(int x, int y, int w, int h, KavelColor c) {
  if (!HasTarget()) return;
  al_draw_filled_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                           static_cast<float>(y + h), GetAllegroColor(c));
}

// The outlined rounded rectangle uses corners without the centre offset, and its thickness is
// fixed at 1.
void Allegro5GraphicsContext::DrawRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) {
  if (!HasTarget()) return;
  al_draw_rounded_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                            static_cast<float>(y + h), static_cast<float>(rx), static_cast<float>(ry),
                            GetAllegroColor(c), 1.0f);
}

void Allegro5GraphicsContext::DrawFilledRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) {
  if (!HasTarget()) return;
  al_draw_filled_rounded_rectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + w),
                                   static_cast<float>(y + h), static_cast<float>(rx), static_cast<float>(ry),
                                   GetAllegroColor(c));
}

// A negative radius draws nothing; a radius of zero is passed on to Allegro.
void Allegro5GraphicsContext::DrawCircle(int cx, int cy, int r, int thickness, KavelColor c) {
  if (r < 0 || !HasTarget()) return;
  al_draw_circle(Centre(cx), Centre(cy), static_cast<float>(r), GetAllegroColor(c), static_cast<float>(thickness));
}

void Allegro5GraphicsContext::DrawFilledCircle(int cx, int cy, int r, KavelColor c) {
  if (r < 0 || !HasTarget()) return;
  al_draw_filled_circle(Centre(cx), Centre(cy), static_cast<float>(r), GetAllegroColor(c));
}

// Either radius negative draws nothing, for the outline and the filled form alike.
void Allegro5GraphicsContext::DrawEllipse(int cx, int cy, int rx, int ry, int thickness, KavelColor c) {
  if (rx < 0 || ry < 0 || !HasTarget()) return;
  al_draw_ellipse(Centre(cx), Centre(cy), static_cast<float>(rx), static_cast<float>(ry), GetAllegroColor(c),
                  static_cast<float>(thickness));
}

void Allegro5GraphicsContext::DrawFilledEllipse(int cx, int cy, int rx, int ry, KavelColor c) {
  if (rx < 0 || ry < 0 || !HasTarget()) return;
  al_draw_filled_ellipse(Centre(cx), Centre(cy), static_cast<float>(rx), static_cast<float>(ry), GetAllegroColor(c));
}

// Every vertex is moved to its pixel centre, in the outline and in the filled triangle alike.
void Allegro5GraphicsContext::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int thickness,
                                           KavelColor c) {
  if (!HasTarget()) return;
  al_draw_triangle(Centre(x1), Centre(y1), Centre(x2), Centre(y2), Centre(x3), Centre(y3), GetAllegroColor(c),
                   static_cast<float>(thickness));
}

void Allegro5GraphicsContext::DrawFilledTriangle(int x1, int y1, int x2, int y2, int x3, int y3, KavelColor c) {
  if (!HasTarget()) return;
  al_draw_filled_triangle(Centre(x1), Centre(y1), Centre(x2), Centre(y2), Centre(x3), Centre(y3), GetAllegroColor(c));
}

// A caller who wants thin lines centred on pixels adds 0.5 to the coordinates itself.
void Allegro5GraphicsContext::DrawLine(float x1, float y1, float x2, float y2, float thickness, KavelColor c) {
  if (HasTarget()) al_draw_line(x1, y1, x2, y2, GetAllegroColor(c), thickness);
}

// Width and height become the far corner: x 1.5 and w 3 end at 4.5.
void Allegro5GraphicsContext::DrawRectangle(float x, float y, float w, float h, float thickness, KavelColor c) {
  if (HasTarget()) al_draw_rectangle(x, y, x + w, y + h, GetAllegroColor(c), thickness);
}

void Allegro5GraphicsContext::DrawFilledRectangle(float x, float y, float w, float h, KavelColor c) {
  if (HasTarget()) al_draw_filled_rectangle(x, y, x + w, y + h, GetAllegroColor(c));
}

void Allegro5GraphicsContext::DrawRoundedRectangle(float x, float y, float w, float h, float rx, float ry,
                                                   float thickness, KavelColor c) {
  if (HasTarget()) al_draw_rounded_rectangle(x, y, x + w, y + h, rx, ry, GetAllegroColor(c), thickness);
}

void Allegro5GraphicsContext::DrawFilledRoundedRectangle(float x, float y, float w, float h, float rx, float ry,
                                                         KavelColor c) {
  if (HasTarget()) al_draw_filled_rounded_rectangle(x, y, x + w, y + h, rx, ry, GetAllegroColor(c));
}

void Allegro5GraphicsContext::DrawCircle(float cx, float cy, float r, float thickness, KavelColor c) {
  if (HasTarget()) al_draw_circle(cx, cy, r, GetAllegroColor(c), thickness);
}

void Allegro5GraphicsContext::DrawFilledCircle(float cx, float cy, float r, KavelColor c) {
  if (HasTarget()) al_draw_filled_circle(cx, cy, r, GetAllegroColor(c));
}

void Allegro5GraphicsContext::DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float thickness,
                                           KavelColor c) {
  if (HasTarget()) al_draw_triangle(x1, y1, x2, y2, x3, y3, GetAllegroColor(c), thickness);
}

void Allegro5GraphicsContext::DrawFilledTriangle(float x1, float y1, float x2, float y2, float x3, float y3,
                                                 KavelColor c) {
  if (HasTarget()) al_draw_filled_triangle(x1, y1, x2, y2, x3, y3, GetAllegroColor(c));
}

// The radii get no sign check here, unlike the integer form.
void Allegro5GraphicsContext::DrawEllipse(float cx, float cy, float rx, float ry, float thickness, KavelColor c) {
  if (HasTarget()) al_draw_ellipse(cx, cy, rx, ry, GetAllegroColor(c), thickness);
}

void Allegro5GraphicsContext::DrawFilledEllipse(float cx, float cy, float rx, float ry, KavelColor c) {
  if (HasTarget()) al_draw_filled_ellipse(cx, cy, rx, ry, GetAllegroColor(c));
}

// Corners go clockwise from the top left, the order the fan in DrawShadedQuad needs. A rectangle
// at 0,0 of size 10×5 gives 0,0, then 10,0, then 10,5, then 0,5.
void Allegro5GraphicsContext::DrawShadedRectangle(const Rectangle& r, KavelColor top_left, KavelColor top_right,
                                                  KavelColor bottom_right, KavelColor bottom_left) {
  const float x = static_cast<float>(r.x);
  const float y = static_cast<float>(r.y);
  const float right = static_cast<float>(r.x + r.w);
  const float bottom = static_cast<float>(r.y + r.h);
  DrawShadedQuad(x, y, top_left, right, y, top_right, right, bottom, bottom_right, x, bottom, bottom_left);
}

void Allegro5GraphicsContext::DrawShadedQuad(float x1, float y1, KavelColor c1, float x2, float y2, KavelColor c2,
                                             float x3, float y3, KavelColor c3, float x4, float y4, KavelColor c4) {
  if (!HasTarget()) return;
  // Each of the four vertices has its own colour, and Allegro blends the colours across the face.
  ALLEGRO_VERTEX vertices[4] = {MakeVertex(x1, y1, 0.0f, 0.0f, 0.0f, c1), MakeVertex(x2, y2, 0.0f, 0.0f, 0.0f, c2),
                                MakeVertex(x3, y3, 0.0f, 0.0f, 0.0f, c3), MakeVertex(x4, y4, 0.0f, 0.0f, 0.0f, c4)};
  // A fan from vertex 1 makes the triangles 1-2-3 and 1-3-4, so the four points must run around
  // the quad in order.
  al_draw_prim(vertices, nullptr, nullptr, 0, 4, ALLEGRO_PRIM_TRIANGLE_FAN);
}

void Allegro5GraphicsContext::Draw(KavelImage* image, float x, float y, int flags) {
  // Each image operation resolves the bitmap first. Null stands for a null image, an image of
  // another backend and an image without a bitmap alike.
  ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image);
  if (bitmap && HasTarget()) al_draw_bitmap(bitmap, x, y, flags);
}

void Allegro5GraphicsContext::DrawRegion(KavelImage* image, const Rectangle& source, float x, float y, int flags) {
  ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image);
  if (!bitmap || !HasTarget()) return;
  // The source rectangle is in the image's own pixels; it is drawn unscaled at x,y in target
  // space.
  al_draw_bitmap_region(bitmap, static_cast<float>(source.x), static_cast<float>(source.y),
                        static_cast<float>(source.w), static_cast<float>(source.h), x, y, flags);
}

void Allegro5GraphicsContext::DrawStretchedRegion(KavelImage* image, float sx, float sy, float sw, float sh, float dx,
                                                  float dy, float dw, float dh, int flags) {
  ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image);
  // Scales the source rectangle sw×sh to fill dw×dh at dx,dy.
  if (bitmap && HasTarget()) al_draw_scaled_bitmap(bitmap, sx, sy, sw, sh, dx, dy, dw, dh, flags);
}

void Allegro5GraphicsContext::DrawTinted(KavelImage* image, int x, int y, KavelColor tint) {
  ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image);
  if (!bitmap || !HasTarget()) return;
  // The flags are fixed at 0, so a tinted draw is never flipped.
  al_draw_tinted_bitmap(bitmap, GetAllegroColor(tint), static_cast<float>(x), static_cast<float>(y), 0);
}

void Allegro5GraphicsContext::ConvertColorToAlpha(KavelImage* image, KavelColor c) {
  ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image);
  // Works on the image itself and needs no target: each pixel of colour c becomes fully
  // transparent.
  if (bitmap) al_convert_mask_to_alpha(bitmap, GetAllegroColor(c));
}

void Allegro5GraphicsContext::DrawTextString(KavelFont* font, std::string text, float x, float y, KavelColor c,
                                             int halign, int valign) {
  ALLEGRO_FONT* a5font = FontOf(font);
  if (!a5font || !HasTarget()) return;
  // Left and top alignment need no measuring, so the width and height are fetched only for other
  // alignments. Any value other than 1 or 2 leaves that coordinate as given.
  if (halign != 0 || valign != 0) {
    // Measures the whole string as one line, whereas Allegro5Font::Width takes the widest of its
    // lines.
    const int w = al_get_text_width(a5font, text.c_str());
    const int h = al_get_font_line_height(a5font);
    // Halved in integers: an odd width or height rounds toward zero.
    if (halign == 1) {
      // halign 1 centres the text: a width of 101 moves x left by 50.
      x -= static_cast<float>(w / 2);
    } else if (halign == 2) {
      // halign 2 puts the right end of the text at x.
      x -= static_cast<float>(w);
    }
    if (valign == 1) {
      // With a line height of 15, valign 1 moves y up by 7 and valign 2 moves it up by 15.
      y -= static_cast<float>(h / 2);
    } else if (valign == 2) {
      y -= static_cast<float>(h);
    }
  }
  // The flags are 0: Allegro's own alignment is not used, since the offsets above already applied
  // it.
  al_draw_text(a5font, GetAllegroColor(c), x, y, 0, text.c_str());
}

// While drawing is held, Allegro defers and batches bitmap draws, then flushes them on release, so
// each HoldDrawing needs a ReleaseDrawing.
void Allegro5GraphicsContext::HoldDrawing() { al_hold_bitmap_drawing(true); }

void Allegro5GraphicsContext::ReleaseDrawing() { al_hold_bitmap_drawing(false); }
