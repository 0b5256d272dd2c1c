#ifndef KAVEL_TEST_ALLEGRO_DRAWING_WINDOW_HPP
#define KAVEL_TEST_ALLEGRO_DRAWING_WINDOW_HPP

#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>

#include <ostream>
#include <vector>

#include "Allegro5Image.hpp"
#include "AllegroDisplayFixture.hpp"
#include "RecordingGraphicsContext.hpp"

// A recording window whose target changes, clears, copy blender, image drawing and
// filled circles also happen in Allegro, on a plain Allegro display: enough for the
// game's own images without a framework window. Its back buffer is the display's.
class AllegroDrawingWindow : public RecordingGraphicsContext {
 public:
  using RecordingGraphicsContext::DrawFilledCircle;
  using RecordingGraphicsContext::DrawStretchedRegion;

  explicit AllegroDrawingWindow(ALLEGRO_DISPLAY* display) : RecordingGraphicsContext("AllegroDrawingWindow") {
    display_back_buffer.ReferenceBitmap(al_get_backbuffer(display));
    back_buffer = &display_back_buffer;
    drawing_target = back_buffer;
    al_set_target_backbuffer(display);
  }

  void SetDrawingTarget(KavelImage* image) override {
    RecordingGraphicsContext::SetDrawingTarget(image);
    if (ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image)) al_set_target_bitmap(bitmap);
  }
  void Clear(KavelColor c) override {
    RecordingGraphicsContext::Clear(c);
    al_clear_to_color(al_map_rgba_f(c.fr, c.fg, c.fb, c.fa));
  }
  void SetCopyBlender() override {
    RecordingGraphicsContext::SetCopyBlender();
    Blender saved;
    al_get_separate_blender(&saved.op, &saved.src, &saved.dst, &saved.alpha_op, &saved.alpha_src, &saved.alpha_dst);
    blenders.push_back(saved);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
  }
  void RestoreLastBlendingState() override {
    RecordingGraphicsContext::RestoreLastBlendingState();
    if (blenders.empty()) return;
    const Blender b = blenders.back();
    blenders.pop_back();
    al_set_separate_blender(b.op, b.src, b.dst, b.alpha_op, b.alpha_src, b.alpha_dst);
  }
  void Draw(KavelImage* image, float x, float y, int flags) override {
    RecordingGraphicsContext::Draw(image, x, y, flags);
    if (ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image)) al_draw_bitmap(bitmap, x, y, flags);
  }
  void DrawStretchedRegion(KavelImage* image, float sx, float sy, float sw, float sh, float dx, float dy, float dw,
                           float dh, int flags) override {
    RecordingGraphicsContext::DrawStretchedRegion(image, sx, sy, sw, sh, dx, dy, dw, dh, flags);
    if (ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image)) {
      al_draw_scaled_bitmap(bitmap, sx, sy, sw, sh, dx, dy, dw, dh, flags);
    }
  }
  void DrawFilledCircle(float cx, float cy, float r, KavelColor c) override {
    RecordingGraphicsContext::DrawFilledCircle(cx, cy, r, c);
    al_draw_filled_circle(cx, cy, r, al_map_rgba_f(c.fr, c.fg, c.fb, c.fa));
  }

  size_t BlenderDepth() const { return blenders.size(); }

 private:
  struct Blender {
    int op, src, dst, alpha_op, alpha_src, alpha_dst;
  };
  Allegro5Image display_back_buffer{nullptr, "AllegroDrawingWindow back buffer"};
  std::vector<Blender> blenders;
};

// Allegro with its image and primitives addons, started once per test process, and
// a plain OpenGL display for the tests of one suite, destroyed when the suite ends.
// PinOpenGLDrivers comes with it from the shared fixture.
class AllegroDisplayTest : public AllegroDisplayFixture<ALLEGRO_OPENGL, 64, 64, kImageAddon | kPrimitivesAddon> {
 protected:
  void SetUp() override {
    AllegroDisplayFixture::SetUp();
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
  }
};

// Reads one pixel as four 8-bit channels.
struct Pixel {
  int r, g, b, a;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Pixel& o) const { return !(*this == o); }
};
inline std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}
inline Pixel PixelAt(ALLEGRO_BITMAP* bitmap, int x, int y) {
  unsigned char r = 0, g = 0, b = 0, a = 0;
  al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
  return {r, g, b, a};
}

#endif
