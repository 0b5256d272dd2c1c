#ifndef KAVEL_TEST_RECORDING_GRAPHICS_CONTEXT_HPP
#define KAVEL_TEST_RECORDING_GRAPHICS_CONTEXT_HPP

#include <functional>
#include <string>
#include <vector>

#include "KavelGraphicsContext.hpp"
#include "RecordingImage.hpp"

class KavelFont;

// A graphics context without a platform. Every platform operation is recorded as
// one line of text, "Name(arg, arg, ...)": ints in decimal, floats with %g, colours
// as {r,g,b,a}, images and fonts by their object name, texts in double quotes.
// Create opens a pretend window: a back buffer of the window's size, the default
// font, a drawing mutex and a RecordingMousePointerManager. Its images are
// RecordingImages and its fonts RecordingFonts. The clock is settable.
class RecordingGraphicsContext : public KavelGraphicsContext {
 public:
  explicit RecordingGraphicsContext(std::string object_name = "RecordingGraphicsContext");
  ~RecordingGraphicsContext() override;

  // The Rectangle forms of the base stay callable beside the overrides.
  using KavelGraphicsContext::DrawFilledRectangle;
  using KavelGraphicsContext::DrawFilledRoundedRectangle;
  using KavelGraphicsContext::DrawRectangle;
  using KavelGraphicsContext::DrawRoundedRectangle;
  using KavelGraphicsContext::DrawStretchedRegion;

  void PrivateFlipDisplay() override;
  KavelSystem* GetSystem() override { return nullptr; }
  bool Create(int width, int height, int flags) override;
  bool Valid() override { return open; }
  void Destroy() override;
  void AcknowledgeResize() override;
  int XPos() override { return open ? 0 : -1; }
  int YPos() override { return open ? 0 : -1; }

  void Clear(KavelColor c) override;
  void SetCopyBlender() override;
  void SetFullCopyBlender() override;
  void SetPMAlphaBlender() override;
  void SetNoPMAlphaBlender() override;
  void RestoreLastBlendingState() override;

  void PutPixel(int x, int y, KavelColor c) override;
  void DrawLine(int x1, int y1, int x2, int y2, KavelColor c) override;
  void DrawRectangle(int x, int y, int w, int h, int thickness, KavelColor c) override;
  void DrawFilledRectangle(int x, int y, int w, int h, KavelColor c) override;
  void DrawRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) override;
  void DrawFilledRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) override;
  void DrawCircle(int cx, int cy, int r, int thickness, KavelColor c) override;
  void DrawFilledCircle(int cx, int cy, int r, KavelColor c) override;
  void DrawEllipse(int cx, int cy, int rx, int ry, int thickness, KavelColor c) override;
  void DrawFilledEllipse(int cx, int cy, int rx, int ry, KavelColor c) override;
  void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int thickness, KavelColor c) override;
  void DrawFilledTriangle(int x1, int y1, int x2, int y2, int x3, int y3, KavelColor c) override;

  void DrawPixel(float x, float y, KavelColor c) override;
  void DrawLine(float x1, float y1, float x2, float y2, float thickness, KavelColor c) override;
  void DrawRectangle(float x, float y, float w, float h, float thickness, KavelColor c) override;
  void DrawFilledRectangle(float x, float y, float w, float h, KavelColor c) override;
  void DrawRoundedRectangle(float x, float y, float w, float h, float rx, float ry, float thickness,
                            KavelColor c) override;
  void DrawFilledRoundedRectangle(float x, float y, float w, float h, float rx, float ry, KavelColor c) override;
  void DrawCircle(float cx, float cy, float r, float thickness, KavelColor c) override;
  void DrawFilledCircle(float cx, float cy, float r, KavelColor c) override;
  void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float thickness, KavelColor c) override;
  void DrawFilledTriangle(float x1, float y1, float x2, float y2, float x3, float y3, KavelColor c) override;
  void DrawShadedRectangle(const Rectangle& r, KavelColor top_left, KavelColor top_right, KavelColor bottom_right,
                           KavelColor bottom_left) override;
  void DrawShadedQuad(float x1, float y1, KavelColor c1, float x2, float y2, KavelColor c2, float x3, float y3,
                      KavelColor c3, float x4, float y4, KavelColor c4) override;

  void Draw(KavelImage* image, float x, float y, int flags) override;
  void DrawRegion(KavelImage* image, const Rectangle& source, float x, float y, int flags) override;
  void DrawStretchedRegion(KavelImage* image, float sx, float sy, float sw, float sh, float dx, float dy, float dw,
                           float dh, int flags) override;
  void DrawTinted(KavelImage* image, int x, int y, KavelColor tint) override;
  void ConvertColorToAlpha(KavelImage* image, KavelColor c) override;
  void DrawTextString(KavelFont* font, std::string text, float x, float y, KavelColor c, int halign,
                      int valign) override;

  KavelImage* GetBackBuffer() override { return back_buffer; }
  KavelImage* GetNullImage() override { return nullptr; }
  KavelImage* GetDrawingTarget() override { return drawing_target; }
  void HoldDrawing() override;
  void ReleaseDrawing() override;
  void SetDrawingTarget(KavelImage* image) override;

  KavelImage* EmptyImage() override;
  KavelImage* CloneImage(KavelImage* source) override;
  KavelImage* CreateImage(int w, int h, int memory_type) override;
  KavelImage* LoadImageFromFile(std::string file, int memory_type) override;
  KavelImage* CreateSubImage(KavelImage* parent, int x, int y, int w, int h) override;
  KavelFont* LoadFont(std::string file, int size, int flags, int memory_type) override;
  Transformer* GetTransformer() override { return nullptr; }
  void ResetBackBuffer() override;

  // Every FlipDisplay reads this value instead of the program clock.
  void SetClock(double seconds) {
    fake_clock = true;
    clock_seconds = seconds;
  }

  const std::vector<std::string>& Calls() const { return calls; }
  std::vector<std::string> CallsNamed(const std::string& name) const;
  void ClearCalls() { calls.clear(); }

  // Each DrawTextString as its own record, for tests that measure positions.
  struct TextDraw {
    KavelFont* font;
    std::string text;
    float x;
    float y;
    KavelColor c;
    int halign;
    int valign;
  };
  std::vector<TextDraw> text_draws;
  int blender_depth = 0;

  // Runs first thing in the destructor, so a test can see the state the window
  // is deleted in.
  std::function<void()> on_delete;

 protected:
  double ProgramClock() override;

 private:
  void Record(const std::string& name, const std::string& args);

  bool open = false;
  RecordingImage real_back_buffer;
  bool fake_clock = false;
  double clock_seconds = 0.0;
  std::vector<std::string> calls;
};

#endif
