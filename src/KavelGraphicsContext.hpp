#ifndef KAVEL_GRAPHICS_CONTEXT_HPP
#define KAVEL_GRAPHICS_CONTEXT_HPP

#include <list>
#include <string>

#include "KavelColor.hpp"
#include "KavelEventSource.hpp"
#include "KavelObject.hpp"
#include "ObjectPointerList.hpp"
#include "Rectangle.hpp"

class KavelFont;
class KavelImage;
class KavelMutex;
class KavelSystem;
class KavelThread;
class MousePointerManager;
class Transformer;

// One window and everything that draws into it. Every operation that touches the
// platform is pure; the rest is built on them. The context owns the images and
// fonts its factories make. Drawing, target changes and the frame bookkeeping run
// on the thread that draws; the drawing mutex is for callers that draw from more
// than one thread.
class KavelGraphicsContext : public KavelObject, public KavelEventSource {
 public:
  KavelGraphicsContext(std::string class_name, std::string object_name);
  KavelGraphicsContext(const KavelGraphicsContext&) = delete;
  KavelGraphicsContext& operator=(const KavelGraphicsContext&) = delete;
  ~KavelGraphicsContext() override;

  virtual void PrivateFlipDisplay() = 0;
  virtual KavelSystem* GetSystem() = 0;
  virtual bool Create(int width, int height, int flags) = 0;
  virtual bool Valid() = 0;
  virtual void Destroy() = 0;
  virtual void AcknowledgeResize() = 0;
  virtual int XPos() = 0;
  virtual int YPos() = 0;

  virtual void Clear(KavelColor c) = 0;
  // Each setter remembers the blending in force; RestoreLastBlendingState returns to it.
  virtual void SetCopyBlender() = 0;
  virtual void SetFullCopyBlender() = 0;
  virtual void SetPMAlphaBlender() = 0;
  virtual void SetNoPMAlphaBlender() = 0;
  virtual void RestoreLastBlendingState() = 0;

  virtual void PutPixel(int x, int y, KavelColor c) = 0;
  virtual void DrawLine(int x1, int y1, int x2, int y2, KavelColor c) = 0;
  virtual void DrawRectangle(int x, int y, int w, int h, int thickness, KavelColor c) = 0;
  virtual void DrawFilledRectangle(int x, int y, int w, int h, KavelColor c) = 0;
  virtual void DrawRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) = 0;
  virtual void DrawFilledRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) = 0;
  virtual void DrawCircle(int cx, int cy, int r, int thickness, KavelColor c) = 0;
  virtual void DrawFilledCircle(int cx, int cy, int r, KavelColor c) = 0;
  virtual void DrawEllipse(int cx, int cy, int rx, int ry, int thickness, KavelColor c) = 0;
  virtual void DrawFilledEllipse(int cx, int cy, int rx, int ry, KavelColor c) = 0;
  virtual void DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int thickness, KavelColor c) = 0;
  virtual void DrawFilledTriangle(int x1, int y1, int x2, int y2, int x3, int y3, KavelColor c) = 0;

  virtual void DrawPixel(float x, float y, KavelColor c) = 0;
  virtual void DrawLine(float x1, float y1, float x2, float y2, float thickness, KavelColor c) = 0;
  virtual void DrawRectangle(float x, float y, float w, float h, float thickness, KavelColor c) = 0;
  virtual void DrawFilledRectangle(float x, float y, float w, float h, KavelColor c) = 0;
  virtual void DrawRoundedRectangle(float x, float y, float w, float h, float rx, float ry, float thickness,
                                    KavelColor c) = 0;
  virtual void DrawFilledRoundedRectangle(float x, float y, float w, float h, float rx, float ry, KavelColor c) = 0;
  virtual void DrawCircle(float cx, float cy, float r, float thickness, KavelColor c) = 0;
  virtual void DrawFilledCircle(float cx, float cy, float r, KavelColor c) = 0;
  virtual void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float thickness,
                            KavelColor c) = 0;
  virtual void DrawFilledTriangle(float x1, float y1, float x2, float y2, float x3, float y3, KavelColor c) = 0;
  virtual void DrawShadedRectangle(const Rectangle& r, KavelColor top_left, KavelColor top_right,
                                   KavelColor bottom_right, KavelColor bottom_left) = 0;
  // The four corners in drawing order.
  virtual void DrawShadedQuad(float x1, float y1, KavelColor c1, float x2, float y2, KavelColor c2, float x3, float y3,
                              KavelColor c3, float x4, float y4, KavelColor c4) = 0;

  virtual void Draw(KavelImage* image, float x, float y, int flags) = 0;
  virtual void DrawRegion(KavelImage* image, const Rectangle& source, float x, float y, int flags) = 0;
  virtual void DrawStretchedRegion(KavelImage* image, float sx, float sy, float sw, float sh, float dx, float dy,
                                   float dw, float dh, int flags) = 0;
  virtual void DrawTinted(KavelImage* image, int x, int y, KavelColor tint) = 0;
  virtual void ConvertColorToAlpha(KavelImage* image, KavelColor c) = 0;
  // One line of text; halign 0 left, 1 centre, 2 right of x; valign 0 top, 1 middle,
  // 2 bottom of y.
  virtual void DrawTextString(KavelFont* font, std::string text, float x, float y, KavelColor c, int halign,
                              int valign) = 0;

  virtual KavelImage* GetBackBuffer() = 0;
  virtual KavelImage* GetNullImage() = 0;
  virtual KavelImage* GetDrawingTarget() = 0;
  virtual void HoldDrawing() = 0;
  virtual void ReleaseDrawing() = 0;
  virtual void SetDrawingTarget(KavelImage* image) = 0;

  // The factories register what they make in the context's lists and always return
  // an object, valid or not; only CloneImage gives null when it cannot copy.
  virtual KavelImage* EmptyImage() = 0;
  virtual KavelImage* CloneImage(KavelImage* source) = 0;
  virtual KavelImage* CreateImage(int w, int h, int memory_type) = 0;
  virtual KavelImage* LoadImageFromFile(std::string file, int memory_type) = 0;
  virtual KavelImage* CreateSubImage(KavelImage* parent, int x, int y, int w, int h) = 0;
  virtual KavelFont* LoadFont(std::string file, int size, int flags, int memory_type) = 0;
  virtual Transformer* GetTransformer() = 0;
  virtual void ResetBackBuffer() = 0;

  // Never blocks; false when the mutex is taken or the window has none.
  bool StartDrawing(KavelThread* thread);
  void CompleteDrawing(KavelThread* thread);
  // Frames per second over the last 60 presented frames; 0 before the first.
  float GetFPS() const;

  void DrawRectangle(const Rectangle& r, int thickness, KavelColor c);
  void DrawFilledRectangle(const Rectangle& r, KavelColor c);
  void DrawRoundedRectangle(const Rectangle& r, int rx, int ry, KavelColor c);
  void DrawFilledRoundedRectangle(const Rectangle& r, int rx, int ry, KavelColor c);
  void DrawImageAligned(KavelImage* image, float x, float y, int halign, int valign, int flags);
  void DrawStretchedRegion(KavelImage* image, Rectangle source, Rectangle destination, int flags);
  // Each line aligned by its own width; the block aligned vertically by its height.
  void DrawMultiLineTextString(KavelFont* font, std::string text, float x, float y, KavelColor c, float line_spacing,
                               int halign, int valign);
  // The text without its "&" marks, with the mnemonic letters underlined.
  void DrawGuiTextString(KavelFont* font, std::string text, float x, float y, KavelColor c, int halign, int valign);

  void FlipDisplay();
  void DrawToBackBuffer();
  void PushDrawingTarget(KavelImage* image);
  void PopDrawingTarget();
  void FreeImage(KavelImage* image);
  void FreeFont(KavelFont* font);

  KavelFont* DefaultFont() const { return default_font; }
  std::string DefaultFontPath() const { return default_font_path; }
  int DefaultFontSize() const { return default_font_size; }
  int DefaultFontFlags() const { return default_font_flags; }

  // Forwarded to the mouse pointer manager; without one (no window) they do nothing
  // and report failure.
  void ShowMouse();
  void HideMouse();
  bool AcquireMousePointer(void* owner, int type, bool use_system);
  void ReleaseMousePointer(void* owner);
  void ReAcquireMousePointer();
  bool SetCustomPointer(int type, bool system, KavelImage* image, int focus_x, int focus_y);
  bool SetMousePosition(int x, int y);

  int Width() const { return width; }
  int Height() const { return height; }
  const ObjectPointerList<KavelImage>& Images() const { return images; }
  const ObjectPointerList<KavelFont>& Fonts() const { return fonts; }
  const std::list<KavelImage*>& TargetStack() const { return target_stack; }
  MousePointerManager* MousePointers() const { return mouse_pointer_manager; }
  KavelMutex* DrawingMutex() const { return drawing_mutex; }
  float FrameCount() const { return frame_count; }
  float SummedFrameTime() const { return summed_frame_time; }
  const std::list<float>& FrameTimes() const { return frame_times; }

 protected:
  // Seconds since the program started, read at every presentation.
  virtual double ProgramClock();

  int width;
  int height;
  KavelImage* back_buffer;
  KavelImage* drawing_target;
  std::list<KavelImage*> target_stack;
  ObjectPointerList<KavelImage> images;
  ObjectPointerList<KavelFont> fonts;
  MousePointerManager* mouse_pointer_manager;
  float frame_window;
  float frame_count;
  float summed_frame_time;
  std::list<float> frame_times;
  float previous_frame_time;
  float current_frame_time;
  KavelFont* default_font;
  const std::string default_font_path;
  const int default_font_size;
  const int default_font_flags;
  KavelMutex* drawing_mutex;
};

#endif
