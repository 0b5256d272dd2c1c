/*
 * Provides the platform-independent part of a window's drawing context. Rectangle and
 * image-alignment helpers forward to the pure draw calls, a drawing-target stack sits over the
 * back buffer, and frame times are averaged at each presentation. Calls to the mouse pointer
 * manager and the drawing mutex do nothing when that member is null. FlipDisplay records the frame
 * time before PrivateFlipDisplay runs, so presenting through it is what keeps GetFPS current.
 */
#include "KavelGraphicsContext.hpp"

#include "KavelFont.hpp"
#include "KavelImage.hpp"
#include "KavelMutex.hpp"
#include "MousePointerManager.hpp"
#include "ProgramTime.hpp"

KavelGraphicsContext::KavelGraphicsContext(std::string class_name, std::string object_name)
    : KavelObject(class_name, object_name, true),
      width(0),
      height(0),
      back_buffer(nullptr),
      drawing_target(nullptr),
      images(true),
      fonts(true),
      mouse_pointer_manager(nullptr),
      frame_window(60.0f),
      frame_count(0.0f),
      summed_frame_time(0.0f),
      previous_frame_time(0.0f),
      current_frame_time(0.0f),
      default_font(nullptr),
      default_font_path("Verdana.ttf"),
      default_font_size(-16),
      default_font_flags(2),
      drawing_mutex(nullptr) {}

KavelGraphicsContext::~KavelGraphicsContext() {
  // Fonts before images, each list newest first; what callers freed themselves is
  // no longer listed and is not touched again.
  default_font = nullptr;
  fonts.FreeAll();
  images.FreeAll();
  frame_times.clear();
  target_stack.clear();
}

double KavelGraphicsContext::ProgramClock() { return ProgramTime::ElapsedSinceStart().Seconds(); }

bool KavelGraphicsContext::StartDrawing(KavelThread* thread) {
  if (!drawing_mutex) return false;
  return ThreadTryLockMutex(thread, drawing_mutex, "bool KavelGraphicsContext::StartDrawing(KavelThread*)");
}

void KavelGraphicsContext::CompleteDrawing(KavelThread* thread) {
  if (!drawing_mutex) return;
  ThreadUnLockMutex(thread, drawing_mutex, "void KavelGraphicsContext::CompleteDrawing(KavelThread*)");
}

float KavelGraphicsContext::GetFPS() const {
  // Zero before any frame has been summed, which also keeps the division below from dividing by
  // zero.
  if (summed_frame_time <= 0.0f) return 0.0f;
  return frame_count / summed_frame_time;
}

void KavelGraphicsContext::DrawRectangle(const Rectangle& r, int thickness, KavelColor c) {
  DrawRectangle(r.x, r.y, r.w, r.h, thickness, c);
}

void KavelGraphicsContext::DrawFilledRectangle(const Rectangle& r, KavelColor c) {
  DrawFilledRectangle(r.x, r.y, r.w, r.h, c);
}

void KavelGraphicsContext::DrawRoundedRectangle(const Rectangle& r, int rx, int ry, KavelColor c) {
  DrawRoundedRectangle(r.x, r.y, r.w, r.h, rx, ry, c);
}

void KavelGraphicsContext::DrawFilledRoundedRectangle(const Rectangle& r, int rx, int ry, KavelColor c) {
  DrawFilledRoundedRectangle(r.x, r.y, r.w, r.h, rx, ry, c);
}

// halign and valign use 0 for left or top, 1 for centre and 2 for right or bottom; any other value
// leaves the image's corner at x, y. For example, a 31-pixel-wide image centred on 100 starts at
// 84.5.
void KavelGraphicsContext::DrawImageAligned(KavelImage* image, float x, float y, int halign, int valign, int flags) {
  if (!image) return;
  const int w = image->Width();
  const int h = image->Height();
  // Halved in floating point: an odd size gives a half-pixel position.
  if (halign == 1) {
    x -= w * 0.5f;
  } else if (halign == 2) {
    x -= w;
  }
  if (valign == 1) {
    y -= h * 0.5f;
  } else if (valign == 2) {
    y -= h;
  }
  Draw(image, x, y, flags);
}

void KavelGraphicsContext::DrawStretchedRegion(KavelImage* image, Rectangle source, Rectangle destination, int flags) {
  DrawStretchedRegion(image, static_cast<float>(source.x), static_cast<float>(source.y), static_cast<float>(source.w),
                      static_cast<float>(source.h), static_cast<float>(destination.x),
                      static_cast<float>(destination.y), static_cast<float>(destination.w),
                      static_cast<float>(destination.h), flags);
}

void KavelGraphicsContext::FlipDisplay() {
  // previous_frame_time starts at 0, so the first duration is the time since program start.
  previous_frame_time = current_frame_time;
  current_frame_time = static_cast<float>(ProgramClock());
  const float d = current_frame_time - previous_frame_time;
  summed_frame_time += d;
  frame_count += 1.0f;
  frame_times.push_back(d);
  // Keeps at most frame_window (60) durations. On the 61st frame the count is held at 60 and the
  // oldest duration leaves the sum, so GetFPS is 60 divided by the total of the last 60 durations,
  // e.g. 60 / 1.2 s = 50.
  if (frame_count > frame_window) {
    frame_count = frame_window;
    summed_frame_time -= frame_times.front();
    frame_times.pop_front();
  }
  PrivateFlipDisplay();
}

void KavelGraphicsContext::DrawToBackBuffer() { SetDrawingTarget(GetBackBuffer()); }

void KavelGraphicsContext::PushDrawingTarget(KavelImage* image) {
  // Pushed even when the image is already the target, so every Push is matched by exactly one Pop.
  if (image != GetDrawingTarget()) SetDrawingTarget(image);
  target_stack.push_back(image);
}

void KavelGraphicsContext::PopDrawingTarget() {
  if (!target_stack.empty()) target_stack.pop_back();
  // An empty stack falls back to the back buffer, so a Pop on an empty stack does no harm and
  // retargets the back buffer.
  KavelImage* target = target_stack.empty() ? GetBackBuffer() : target_stack.back();
  if (target != GetDrawingTarget()) SetDrawingTarget(target);
}

void KavelGraphicsContext::FreeImage(KavelImage* image) { images.Free(image); }

void KavelGraphicsContext::FreeFont(KavelFont* font) {
  // The default is cleared only when this context's list really holds the font, so freeing a font
  // it does not own leaves the default in place.
  if (font && font == default_font && fonts.Contains(font)) default_font = nullptr;
  fonts.Free(font);
}

void KavelGraphicsContext::ShowMouse() {
  if (mouse_pointer_manager) mouse_pointer_manager->ShowMouse();
}

void KavelGraphicsContext::HideMouse() {
  if (mouse_pointer_manager) mouse_pointer_manager->HideMouse();
}

bool KavelGraphicsContext::AcquireMousePointer(void* owner, int type, bool use_system) {
  return mouse_pointer_manager && mouse_pointer_manager->AcquireMousePointer(owner, type, use_system);
}

void KavelGraphicsContext::ReleaseMousePointer(void* owner) {
  if (mouse_pointer_manager) mouse_pointer_manager->ReleaseMousePointer(owner);
}

void KavelGraphicsContext::ReAcquireMousePointer() {
  if (mouse_pointer_manager) mouse_pointer_manager->ReAcquireMousePointer();
}

bool KavelGraphicsContext::SetCustomPointer(int type, bool system, KavelImage* image, int focus_x, int focus_y) {
  return mouse_pointer_manager && mouse_pointer_manager->SetCustomPointer(type, system, image, focus_x, focus_y);
}

bool KavelGraphicsContext::SetMousePosition(int x, int y) {
  return mouse_pointer_manager && mouse_pointer_manager->SetMousePosition(x, y);
}
