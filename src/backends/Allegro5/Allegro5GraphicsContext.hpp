#ifndef KAVEL_ALLEGRO5_GRAPHICS_CONTEXT_HPP
#define KAVEL_ALLEGRO5_GRAPHICS_CONTEXT_HPP

#include <string>
#include <thread>
#include <vector>

#include <allegro5/allegro.h>

#include "Allegro5Image.hpp"
#include "Allegro5Transformer.hpp"
#include "KavelGraphicsContext.hpp"

// One window over one Allegro display. The window manager makes it; its display is
// bound to the thread that made it, and every operation runs there. Create and
// Destroy on any other thread are refused with an ERROR line that names the
// window and the calling thread, and change nothing: Allegro breaks its next
// display when one is destroyed elsewhere. The destructor closes wherever it
// runs, having no way to refuse: only the window manager deletes a window, on the
// thread that owns windows. Closing the window goes through the manager's close
// handshake, so the manager thread never listens to a display that is being
// destroyed.
class Allegro5GraphicsContext : public KavelGraphicsContext {
 public:
  // A blending state in Allegro's codes: the operation and the two factors, used for
  // colour and alpha alike.
  struct Blender {
    int op;
    int src;
    int dst;
  };

  // Opens the window at once when both sizes are positive. The calling thread is
  // the window's from now on.
  Allegro5GraphicsContext(std::string object_name, int width, int height, int flags);
  ~Allegro5GraphicsContext() override;

  void PrivateFlipDisplay() override;
  KavelSystem* GetSystem() override;
  bool Create(int width, int height, int flags) override;
  bool Valid() override;
  void Destroy() override;
  // Does nothing without a window.
  void AcknowledgeResize() override;
  int XPos() override;
  int YPos() override;

  void Clear(KavelColor c) override;
  void SetCopyBlender() override;
  void SetFullCopyBlender() override;
  void SetPMAlphaBlender() override;
  void SetNoPMAlphaBlender() override;
  void RestoreLastBlendingState() override;

  // The integer shapes place their coordinates on pixel centres where a thin line
  // would otherwise straddle two pixels; the float shapes pass them through.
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
  // Does nothing for null or an image of another backend.
  void ConvertColorToAlpha(KavelImage* image, KavelColor c) override;
  // Does nothing for null or a font of another backend.
  void DrawTextString(KavelFont* font, std::string text, float x, float y, KavelColor c, int halign,
                      int valign) override;

  KavelImage* GetBackBuffer() override;
  KavelImage* GetNullImage() override;
  KavelImage* GetDrawingTarget() override;
  void HoldDrawing() override;
  void ReleaseDrawing() override;
  // Null, an image of another backend and an image without a bitmap are refused
  // with a warning: Allegro would assert on them.
  void SetDrawingTarget(KavelImage* image) override;

  KavelImage* EmptyImage() override;
  // Null when the copy cannot be allocated, and for a source without pixels.
  KavelImage* CloneImage(KavelImage* source) override;
  KavelImage* CreateImage(int w, int h, int memory_type) override;
  KavelImage* LoadImageFromFile(std::string file, int memory_type) override;
  KavelImage* CreateSubImage(KavelImage* parent, int x, int y, int w, int h) override;
  KavelFont* LoadFont(std::string file, int size, int flags, int memory_type) override;
  Transformer* GetTransformer() override;
  void ResetBackBuffer() override;

  // The core has no float ellipse.
  virtual void DrawEllipse(float cx, float cy, float rx, float ry, float thickness, KavelColor c);
  virtual void DrawFilledEllipse(float cx, float cy, float rx, float ry, KavelColor c);

  // Wrap a bitmap made elsewhere in a new registered image, as its owner or as a
  // reference.
  KavelImage* AdoptBitmap(ALLEGRO_BITMAP* bitmap);
  KavelImage* ReferenceBitmap(ALLEGRO_BITMAP* bitmap);

  Blender CurrentBlender() const { return blender; }
  const std::vector<Blender>& BlenderStack() const { return blender_stack; }

  // The window; null when there is none. The game reads it to show the cursor.
  ALLEGRO_DISPLAY* display;

 private:
  const std::thread::id home_thread;
  // True, with the ERROR line, on a thread other than the window's.
  bool Refused(const char* operation, const char* what);
  void Close();
  void AcquireBackBuffer();
  void LoadDefaultFont();
  void PushBlender(Blender next);
  // The event this window emits when it opens and when it closes.
  void EmitLifecycleEvent(KAVEL_EVENT_TYPE type);

  Allegro5Image realbackbuffer;
  Blender blender;
  std::vector<Blender> blender_stack;
  Allegro5Transformer transformer;
};

#endif
