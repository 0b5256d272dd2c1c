/*
 * Fakes a platform graphics context by turning each operation into a text line in calls, built by
 * the Arg/Args formatters below. Drawing calls only record. Create and Destroy also manage a
 * pretend window: a back buffer owned as a member, the drawing mutex, the pointer manager and the
 * drawing target. Images and fonts made here go into the base's images and fonts lists. Destroy
 * frees those images, and Create calls Destroy first, so creating twice never leaks the first
 * window's mutex or pointer manager. Blender calls keep a depth count, and SetClock swaps the
 * program clock for a fixed value.
 */
#include "RecordingGraphicsContext.hpp"

#include <sstream>

#include "CXX11Mutex.hpp"
#include "KavelFont.hpp"
#include "RecordingFont.hpp"
#include "RecordingMousePointerManager.hpp"
#include "StringUtils.hpp"

namespace {

std::string Arg(int v) { return StringPrintF("%d", v); }
// %g drops trailing zeros: 2.0f prints as "2" and 1.5f as "1.5".
std::string Arg(float v) { return StringPrintF("%g", static_cast<double>(v)); }
std::string Arg(const KavelColor& c) { return StringPrintF("{%d,%d,%d,%d}", c.r, c.g, c.b, c.a); }
std::string Arg(const std::string& text) { return "\"" + text + "\""; }
std::string Arg(const Rectangle& r) { return StringPrintF("[%d,%d,%d,%d]", r.x, r.y, r.w, r.h); }
// A null image or font prints as null; any other object prints by its ShortName.
std::string Arg(const KavelObject* object) { return object ? std::string(object->ShortName()) : "null"; }

// Ends the recursion of the variadic Args below.
std::string Args() { return std::string(); }

// The tail is formatted first, and a separator is added only when it is not empty. Args(3, 1.5f)
// gives "3" + ", " + "1.5" = "3, 1.5", and a single argument gets no trailing comma.
template <typename T, typename... Rest>
std::string Args(const T& first, const Rest&... rest) {
  std::string tail = Args(rest...);
  return Arg(first) + (tail.empty() ? "" : ", " + tail);
}

}  // namespace

// The back buffer is a member tied to this context, never added to images, so images.FreeAll in
// Destroy does not free it.
RecordingGraphicsContext::RecordingGraphicsContext(std::string object_name)
    : KavelGraphicsContext("RecordingGraphicsContext", object_name),
      real_back_buffer(this, "RecordingGraphicsContext::backbuffer") {}

// on_delete runs before Destroy, so a test still sees the window open, with its mutex and pointer
// manager in place.
RecordingGraphicsContext::~RecordingGraphicsContext() {
  if (on_delete) on_delete();
  Destroy();
}

void RecordingGraphicsContext::Record(const std::string& name, const std::string& args) {
  calls.push_back(name + "(" + args + ")");
}

// The prefix includes the opening parenthesis so that one name does not match a longer one. For
// "Draw", the first five characters of "DrawLine(1, 2, 3, 4, {0,0,0,0})" are "DrawL", not "Draw(",
// so the line is left out.
std::vector<std::string> RecordingGraphicsContext::CallsNamed(const std::string& name) const {
  std::vector<std::string> named;
  for (const std::string& call : calls) {
    if (call.compare(0, name.size() + 1, name + "(") == 0) named.push_back(call);
  }
  return named;
}

double RecordingGraphicsContext::ProgramClock() {
  // Once SetClock has been called, the fixed value is returned until the context is gone; there is
  // no way back to the real clock.
  return fake_clock ? clock_seconds : KavelGraphicsContext::ProgramClock();
}

void RecordingGraphicsContext::PrivateFlipDisplay() {
  Record("PrivateFlipDisplay", Args());
  // After a flip, drawing goes back to the back buffer. The record therefore shows
  // PrivateFlipDisplay() followed by SetDrawingTarget(...) whenever a back buffer exists.
  ResetBackBuffer();
}

bool RecordingGraphicsContext::Create(int w, int h, int flags) {
  // Destroy comes first, so a second Create on an open window records Destroy() before Create(...)
  // and frees the first mutex and pointer manager.
  Destroy();
  Record("Create", Args(w, h, flags));
  width = w;
  height = h;
  open = true;
  // The default font is loaded once and kept through later Destroy and Create cycles.
  if (!default_font) {
    default_font = LoadFont(default_font_path, default_font_size, default_font_flags, 2);
  }
  real_back_buffer.Allocate(w, h, 2);
  back_buffer = &real_back_buffer;
  // Drawing starts on the back buffer, sized to the window.
  drawing_target = back_buffer;
  CXX11Mutex* mutex = new CXX11Mutex("RecordingGraphicsContext::window_mutex", true);
  mutex->Create(false, false);
  drawing_mutex = mutex;
  mouse_pointer_manager = new RecordingMousePointerManager(this);
  return true;
}

void RecordingGraphicsContext::Destroy() {
  // Only an open window records Destroy() and frees its images; the mutex and pointer manager
  // below are deleted either way. On a repeated call those pointers are already null, so deleting
  // them does nothing.
  if (open) {
    Record("Destroy", Args());
    images.FreeAll();
    target_stack.clear();
    drawing_target = nullptr;
    back_buffer = nullptr;
    open = false;
  }
  delete drawing_mutex;
  drawing_mutex = nullptr;
  delete mouse_pointer_manager;
  mouse_pointer_manager = nullptr;
}

void RecordingGraphicsContext::AcknowledgeResize() { Record("AcknowledgeResize", Args()); }

void RecordingGraphicsContext::Clear(KavelColor c) { Record("Clear", Args(c)); }

void RecordingGraphicsContext::SetCopyBlender() {
  // blender_depth counts Set calls minus restores and never drops below 0. Set, Set, Restore
  // leaves 1; a Restore at 0 leaves 0 but is still recorded.
  ++blender_depth;
  Record("SetCopyBlender", Args());
}
void RecordingGraphicsContext::SetFullCopyBlender() {
  ++blender_depth;
  Record("SetFullCopyBlender", Args());
}
void RecordingGraphicsContext::SetPMAlphaBlender() {
  ++blender_depth;
  Record("SetPMAlphaBlender", Args());
}
void RecordingGraphicsContext::SetNoPMAlphaBlender() {
  ++blender_depth;
  Record("SetNoPMAlphaBlender", Args());
}
void RecordingGraphicsContext::RestoreLastBlendingState() {
  if (blender_depth > 0) --blender_depth;
  Record("RestoreLastBlendingState", Args());
}

void RecordingGraphicsContext::PutPixel(int x, int y, KavelColor c) { Record("PutPixel", Args(x, y, c)); }
void RecordingGraphicsContext::DrawLine(int x1, int y1, int x2, int y2, KavelColor c) {
  Record("DrawLine", Args(x1, y1, x2, y2, c));
}
void RecordingGraphicsContext::DrawRectangle(int x, int y, int w, int h, int thickness, KavelColor c) {
  Record("DrawRectangle", Args(x, y, w, h, thickness, c));
}
void RecordingGraphicsContext::DrawFilledRectangle(int x, int y, int w, int h, KavelColor c) {
  Record("DrawFilledRectangle", Args(x, y, w, h, c));
}
void RecordingGraphicsContext::DrawRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) {
  Record("DrawRoundedRectangle", Args(x, y, w, h, rx, ry, c));
}
void RecordingGraphicsContext::DrawFilledRoundedRectangle(int x, int y, int w, int h, int rx, int ry, KavelColor c) {
  Record("DrawFilledRoundedRectangle", Args(x, y, w, h, rx, ry, c));
}
void RecordingGraphicsContext::DrawCircle(int cx, int cy, int r, int thickness, KavelColor c) {
  Record("DrawCircle", Args(cx, cy, r, thickness, c));
}
void RecordingGraphicsContext::DrawFilledCircle(int cx, int cy, int r, KavelColor c) {
  Record("DrawFilledCircle", Args(cx, cy, r, c));
}
void RecordingGraphicsContext::DrawEllipse(int cx, int cy, int rx, int ry, int thickness, KavelColor c) {
  Record("DrawEllipse", Args(cx, cy, rx, ry, thickness, c));
}
void RecordingGraphicsContext::DrawFilledEllipse(int cx, int cy, int rx, int ry, KavelColor c) {
  Record("DrawFilledEllipse", Args(cx, cy, rx, ry, c));
}
void RecordingGraphicsContext::DrawTriangle(int x1, int y1, int x2, int y2, int x3, int y3, int thickness,
                                            KavelColor c) {
  Record("DrawTriangle", Args(x1, y1, x2, y2, x3, y3, thickness, c));
}
void RecordingGraphicsContext::DrawFilledTriangle(int x1, int y1, int x2, int y2, int x3, int y3, KavelColor c) {
  Record("DrawFilledTriangle", Args(x1, y1, x2, y2, x3, y3, c));
}

void RecordingGraphicsContext::DrawPixel(float x, float y, KavelColor c) { Record("DrawPixel", Args(x, y, c)); }
void RecordingGraphicsContext::DrawLine(float x1, float y1, float x2, float y2, float thickness, KavelColor c) {
  Record("DrawLine", Args(x1, y1, x2, y2, thickness, c));
}
void RecordingGraphicsContext::DrawRectangle(float x, float y, float w, float h, float thickness, KavelColor c) {
  Record("DrawRectangle", Args(x, y, w, h, thickness, c));
}
void RecordingGraphicsContext::DrawFilledRectangle(float x, float y, float w, float h, KavelColor c) {
  Record("DrawFilledRectangle", Args(x, y, w, h, c));
}
void RecordingGraphicsContext::DrawRoundedRectangle(float x, float y, float w, float h, float rx, float ry,
                                                    float thickness, KavelColor c) {
  Record("DrawRoundedRectangle", Args(x, y, w, h, rx, ry, thickness, c));
}
void RecordingGraphicsContext::DrawFilledRoundedRectangle(float x, float y, float w, float h, float rx, float ry,
                                                          KavelColor c) {
  Record("DrawFilledRoundedRectangle", Args(x, y, w, h, rx, ry, c));
}
void RecordingGraphicsContext::DrawCircle(float cx, float cy, float r, float thickness, KavelColor c) {
  Record("DrawCircle", Args(cx, cy, r, thickness, c));
}
void RecordingGraphicsContext::DrawFilledCircle(float cx, float cy, float r, KavelColor c) {
  Record("DrawFilledCircle", Args(cx, cy, r, c));
}
void RecordingGraphicsContext::DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, float thickness,
                                            KavelColor c) {
  Record("DrawTriangle", Args(x1, y1, x2, y2, x3, y3, thickness, c));
}
void RecordingGraphicsContext::DrawFilledTriangle(float x1, float y1, float x2, float y2, float x3, float y3,
                                                  KavelColor c) {
  Record("DrawFilledTriangle", Args(x1, y1, x2, y2, x3, y3, c));
}
void RecordingGraphicsContext::DrawShadedRectangle(const Rectangle& r, KavelColor top_left, KavelColor top_right,
                                                   KavelColor bottom_right, KavelColor bottom_left) {
  Record("DrawShadedRectangle", Args(r, top_left, top_right, bottom_right, bottom_left));
}
void RecordingGraphicsContext::DrawShadedQuad(float x1, float y1, KavelColor c1, float x2, float y2, KavelColor c2,
                                              float x3, float y3, KavelColor c3, float x4, float y4, KavelColor c4) {
  Record("DrawShadedQuad", Args(x1, y1, c1, x2, y2, c2, x3, y3, c3, x4, y4, c4));
}

// The image appears by its ShortName, or as null, followed by the position and flags.
void RecordingGraphicsContext::Draw(KavelImage* image, float x, float y, int flags) {
  Record("Draw", Args(image, x, y, flags));
}
void RecordingGraphicsContext::DrawRegion(KavelImage* image, const Rectangle& source, float x, float y, int flags) {
  Record("DrawRegion", Args(image, source, x, y, flags));
}
void RecordingGraphicsContext::DrawStretchedRegion(KavelImage* image, float sx, float sy, float sw, float sh, float dx,
                                                   float dy, float dw, float dh, int flags) {
  Record("DrawStretchedRegion", Args(image, sx, sy, sw, sh, dx, dy, dw, dh, flags));
}
void RecordingGraphicsContext::DrawTinted(KavelImage* image, int x, int y, KavelColor tint) {
  Record("DrawTinted", Args(image, x, y, tint));
}
void RecordingGraphicsContext::ConvertColorToAlpha(KavelImage* image, KavelColor c) {
  Record("ConvertColorToAlpha", Args(image, c));
}
void RecordingGraphicsContext::DrawTextString(KavelFont* font, std::string text, float x, float y, KavelColor c,
                                              int halign, int valign) {
  Record("DrawTextString", Args(font, text, x, y, c, halign, valign));
  // Besides the text line, the raw values are kept so a test can compare positions as floats and
  // fonts by pointer.
  text_draws.push_back(TextDraw{font, text, x, y, c, halign, valign});
}

void RecordingGraphicsContext::HoldDrawing() { Record("HoldDrawing", Args()); }
void RecordingGraphicsContext::ReleaseDrawing() { Record("ReleaseDrawing", Args()); }

void RecordingGraphicsContext::SetDrawingTarget(KavelImage* image) {
  Record("SetDrawingTarget", Args(image));
  // The target changes even when it is null, and the call is recorded either way.
  drawing_target = image;
}

KavelImage* RecordingGraphicsContext::EmptyImage() { return images.Add(new RecordingImage(this, "NewImage")); }

// An absent or invalid source gives nullptr and records nothing. Otherwise the copy takes the
// source's size and memory type. The record then shows SetCopyBlender(), Draw(source, 0, 0, 0) and
// RestoreLastBlendingState(), and blender_depth ends where it began.
KavelImage* RecordingGraphicsContext::CloneImage(KavelImage* source) {
  if (!source || !source->Valid()) return nullptr;
  RecordingImage* copy = new RecordingImage(this, "CloneImage");
  copy->Allocate(source->Width(), source->Height(), source->MemoryType());
  PushDrawingTarget(copy);
  SetCopyBlender();
  Draw(source, 0.0f, 0.0f, 0);
  RestoreLastBlendingState();
  PopDrawingTarget();
  return images.Add(copy);
}

KavelImage* RecordingGraphicsContext::CreateImage(int w, int h, int memory_type) {
  RecordingImage* image = new RecordingImage(this, "Allocated image");
  image->Allocate(w, h, memory_type);
  return images.Add(image);
}

// The result of Load is not checked: the image goes into images whatever it returns.
KavelImage* RecordingGraphicsContext::LoadImageFromFile(std::string file, int memory_type) {
  RecordingImage* image = new RecordingImage(this, file);
  image->Load(file, memory_type);
  return images.Add(image);
}

KavelImage* RecordingGraphicsContext::CreateSubImage(KavelImage* parent, int x, int y, int w, int h) {
  RecordingImage* image = new RecordingImage(this, "Sub image");
  image->CreateSubBitmap(parent, x, y, w, h);
  return images.Add(image);
}

KavelFont* RecordingGraphicsContext::LoadFont(std::string file, int size, int flags, int memory_type) {
  // The font's object name is the file name. RecordingFont::Load fails for an empty name or one
  // containing "missing", which leaves the font invalid, but it is added to fonts all the same.
  RecordingFont* font = new RecordingFont(file);
  font->Load(file, size, flags, memory_type);
  return fonts.Add(font);
}

void RecordingGraphicsContext::ResetBackBuffer() {
  // Before Create or after Destroy there is no back buffer, and nothing is recorded.
  if (back_buffer) SetDrawingTarget(back_buffer);
}
