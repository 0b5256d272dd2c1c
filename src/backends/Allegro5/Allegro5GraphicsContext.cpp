/*
 * Runs one window's Allegro display from opening to closing, and holds the blending stack, drawing
 * target and resource registries that drawing relies on. Create opens the display, registers it
 * with the window manager, loads the default font and points drawing at the back buffer, then
 * makes the drawing mutex and the pointer manager. Close undoes these in an order that leaves
 * nothing pointing at a freed display. Create and Destroy go through Refused, which compares the
 * caller with the thread recorded at construction. Each blender setter pushes the state it
 * replaces, so every setter call needs one RestoreLastBlendingState.
 */
#include "Allegro5GraphicsContext.hpp"

#include <allegro5/allegro_font.h>

#include <thread>

#include "Allegro5Font.hpp"
#include "Allegro5MousePointerManager.hpp"
#include "Allegro5WindowManager.hpp"
#include "Allegro5XConnectionLoss.hpp"
#include "CXX11Mutex.hpp"
#include "KavelLibrary.hpp"
#include "KavelLogger.hpp"
#include "KavelThread.hpp"
#include "StringUtils.hpp"

namespace {

// Passed as the caller's name to ThreadLockMutex and ThreadUnLockMutex when Close holds the
// drawing mutex.
const char* const kDestroySite = "virtual void Allegro5GraphicsContext::Destroy()";

}  // namespace

// Compares the calling thread's id with the one captured at construction. On a match it returns
// false and logs nothing; otherwise the logged text reads like "Allegro5GraphicsContext::Create -
// refusing to open" followed by the window's full name.
bool Allegro5GraphicsContext::Refused(const char* operation, const char* what) {
  if (std::this_thread::get_id() == home_thread) return false;
  KavelThread::LogRefusal(StringPrintF("Allegro5GraphicsContext::%s - refusing to %s %s", operation, what, FullName()),
                          "a window opens and closes its display only on the thread that made it.");
  return true;
}

Allegro5GraphicsContext::Allegro5GraphicsContext(std::string object_name, int width, int height, int flags)
    : KavelGraphicsContext("Allegro5GraphicsContext", std::move(object_name)),
      display(nullptr),
      home_thread(std::this_thread::get_id()),
      realbackbuffer(this, "A5GC::realbackbuffer"),
      // Allegro's own default blending, so nothing needs setting at construction.
      blender{ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA} {
  // A zero or negative size leaves the window unopened for a later Create. Create's thread check
  // passes here, since home_thread was just set to this thread.
  if (width > 0 && height > 0) Create(width, height, flags);
}

// Past refusing: the object goes either way, and a display left open would stay
// mapped to it.
Allegro5GraphicsContext::~Allegro5GraphicsContext() { Close(); }

void Allegro5GraphicsContext::PrivateFlipDisplay() {
  if (!display) return;
  // Allegro flips the calling thread's current display, which is another window's
  // while that window's back buffer was the target.
  if (al_get_current_display() != display) al_set_target_backbuffer(display);
  al_flip_display();
  // Takes the back buffer again after the flip and makes it the drawing target, which also resyncs
  // the transforms.
  AcquireBackBuffer();
}

// Looks the system up by the name "Allegro5" on every call; nothing is cached.
KavelSystem* Allegro5GraphicsContext::GetSystem() { return KavelLibrary::System("Allegro5"); }

bool Allegro5GraphicsContext::Create(int w, int h, int flags) {
  // Checked before Close, so a call from the wrong thread leaves an open window as it was.
  if (Refused("Create", "open")) return false;
  // A window that is already open is closed first, with its mutex and pointer manager, so Create
  // also serves to reopen.
  Close();
  // Without an installed system, display stays null and the failure branch below reports it.
  if (al_is_system_installed()) {
    al_set_new_display_flags(flags);
    display = al_create_display(w, h);
  }
  if (!display) {
    KavelCritical() << "Failed to create an allegro display for the Allegro 5 Graphics Context at "
                    << static_cast<const void*>(this) << std::endl;
    // OpenGL's X calls go around Xlib: a connection they find dead fails the window
    // without Xlib's report.
    EndIfAllegroXConnectionLost();
    return false;
  }
  // The display may not match the size asked for, so the sizes are read back from it.
  width = al_get_display_width(display);
  height = al_get_display_height(display);

  // Before the font and the back buffer, which look their window up through the manager.
  Allegro5WindowManager* manager = GetAllegro5WindowManager();
  if (manager) manager->AddDisplay(this, display);
  LoadDefaultFont();
  AcquireBackBuffer();

  // drawing_mutex is set before Create is tried, so Close deletes it whether or not Create
  // succeeds. On failure the window keeps its display but returns false and emits no create event.
  CXX11Mutex* mutex = new CXX11Mutex("A5GC::window_mutex", true);
  drawing_mutex = mutex;
  if (!mutex->Create(false, false)) {
    KavelCritical() << "Failed to Create new CXX11Mutex for the Allegro 5 Graphics Context at "
                    << static_cast<const void*>(this) << std::endl;
    return false;
  }
  mouse_pointer_manager = new Allegro5MousePointerManager(this);
  // The create event goes out last, once the display, font, back buffer, mutex and pointer manager
  // all exist.
  EmitLifecycleEvent(KAVEL_EVENT_DISPLAY_CREATE);
  return true;
}

bool Allegro5GraphicsContext::Valid() { return display != nullptr; }

void Allegro5GraphicsContext::Destroy() {
  // With no display there is nothing bound to a thread, so a call from any thread just runs Close
  // to free a leftover mutex or pointer manager.
  if (display && Refused("Destroy", "close")) return;
  Close();
}

void Allegro5GraphicsContext::Close() {
  if (display) {
    // The destroy event goes out first, while the display and its images still exist for
    // listeners.
    EmitLifecycleEvent(KAVEL_EVENT_DISPLAY_DESTROY);
    // Every registered image is freed while the display is still alive.
    images.FreeAll();
    // Held across the teardown, so code that takes the same mutex waits until the display is gone.
    // It is released only after al_destroy_display.
    if (drawing_mutex) ThreadLockMutex(nullptr, drawing_mutex, kDestroySite);
    // Makes this display current on this thread for the teardown calls that follow.
    al_set_target_backbuffer(display);
    Allegro5WindowManager* manager = GetAllegro5WindowManager();
    // Returns once the manager thread no longer hears this display.
    if (manager) manager->SignalClose(this);

    // Nothing may keep pointing at the back buffer, which goes with the display.
    realbackbuffer.ReferenceBitmap(nullptr);
    back_buffer = nullptr;
    drawing_target = nullptr;
    // Saved targets are dropped too, so no later pop can restore one after the display is gone.
    target_stack.clear();
    // The pointer manager works on the display; it goes before the display does.
    delete mouse_pointer_manager;
    mouse_pointer_manager = nullptr;
    // Out of the map before the display is freed, so no lookup finds a freed display.
    if (manager) manager->RemoveDisplay(display);
    al_destroy_display(display);
    display = nullptr;
    if (drawing_mutex) ThreadUnLockMutex(nullptr, drawing_mutex, kDestroySite);
  }
  // Reached with or without a display, so the mutex of a failed Create is still freed. After the
  // display branch the pointer manager is already null, and deleting null does nothing.
  delete drawing_mutex;
  drawing_mutex = nullptr;
  delete mouse_pointer_manager;
  mouse_pointer_manager = nullptr;
}

// Acknowledges the resize to Allegro, then refreshes the stored sizes from the display, as Create
// does.
void Allegro5GraphicsContext::AcknowledgeResize() {
  if (!display) return;
  al_acknowledge_resize(display);
  width = al_get_display_width(display);
  height = al_get_display_height(display);
}

// Each call asks Allegro for both coordinates and returns only one; the result is -1 without a
// display.
int Allegro5GraphicsContext::XPos() {
  if (!display) return -1;
  int x = -1;
  int y = -1;
  al_get_window_position(display, &x, &y);
  return x;
}

int Allegro5GraphicsContext::YPos() {
  if (!display) return -1;
  int x = -1;
  int y = -1;
  al_get_window_position(display, &x, &y);
  return y;
}

// The state being replaced is saved, not the new one, so RestoreLastBlendingState returns to what
// was in force before the matching setter.
void Allegro5GraphicsContext::PushBlender(Blender next) {
  blender_stack.push_back(blender);
  blender = next;
}

void Allegro5GraphicsContext::SetCopyBlender() {
  // Source replaces destination: factors ONE and ZERO, with alpha treated by the same factors.
  PushBlender({ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO});
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
}

void Allegro5GraphicsContext::SetFullCopyBlender() {
  // Pushes the same triple as SetCopyBlender but sets alpha separately with the same factors.
  PushBlender({ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO});
  al_set_separate_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO, ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO);
}

void Allegro5GraphicsContext::SetPMAlphaBlender() {
  // Premultiplied alpha, Allegro's default: result = src + dst × (1 − src alpha). For example, a
  // source alpha of 0.25 keeps 75% of the destination.
  PushBlender({ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA});
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
}

void Allegro5GraphicsContext::SetNoPMAlphaBlender() {
  // Non-premultiplied alpha: the source colour is scaled by its own alpha before the destination's
  // share is added.
  PushBlender({ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA});
  al_set_blender(ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA);
}

void Allegro5GraphicsContext::RestoreLastBlendingState() {
  // A restore with nothing saved does nothing, and the current blender stays in force.
  if (blender_stack.empty()) return;
  blender = blender_stack.back();
  blender_stack.pop_back();
  // The same factors for colour and alpha, whatever the saved state was set with.
  al_set_blender(blender.op, blender.src, blender.dst);
}

KavelImage* Allegro5GraphicsContext::GetBackBuffer() { return back_buffer; }

KavelImage* Allegro5GraphicsContext::GetNullImage() { return nullptr; }

KavelImage* Allegro5GraphicsContext::GetDrawingTarget() { return drawing_target; }

void Allegro5GraphicsContext::SetDrawingTarget(KavelImage* image) {
  ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image);
  if (!bitmap) {
    KavelWarn() << "Allegro5GraphicsContext::SetDrawingTarget - refusing a target without an Allegro bitmap."
                << std::endl;
    return;
  }
  al_set_target_bitmap(bitmap);
  drawing_target = image;
  // The transformer is resynced after every switch of target, so the new target draws with the
  // context's transforms.
  transformer.SyncTransforms(this);
}

void Allegro5GraphicsContext::AcquireBackBuffer() {
  if (!display) return;
  // realbackbuffer only references the bitmap, so the display keeps owning it. Close clears that
  // reference before it destroys the display.
  realbackbuffer.ReferenceBitmap(al_get_backbuffer(display));
  back_buffer = &realbackbuffer;
  SetDrawingTarget(back_buffer);
}

void Allegro5GraphicsContext::ResetBackBuffer() { AcquireBackBuffer(); }

// Frees the old default font first. If loading fails it falls back to Allegro's built-in font, and
// with neither font it leaves default_font null.
void Allegro5GraphicsContext::LoadDefaultFont() {
  if (default_font) {
    FreeFont(default_font);
    default_font = nullptr;
  }
  // The final 2 is the memory type; Allegro5Font::Load sets it for new bitmaps before loading.
  KavelFont* font = LoadFont(default_font_path, default_font_size, default_font_flags, 2);
  if (font && font->Valid()) {
    default_font = font;
  } else {
    KavelWarn() << StringPrintF("Failed to load default font %s at size %d with flags %d", default_font_path.c_str(),
                                default_font_size, default_font_flags)
                << std::endl;
    // LoadFont registers even a font that failed to load, so that font is freed through FreeFont
    // rather than deleted.
    FreeFont(font);
    // The built-in font needs the font addon. Without it, null is wrapped and Valid reports false.
    ALLEGRO_FONT* builtin_font = al_is_font_addon_initialized() ? al_create_builtin_font() : nullptr;
    Allegro5Font* builtin = new Allegro5Font(builtin_font, "Nemo");
    if (builtin->Valid()) {
      KavelWarn() << "Using allegro's built in font for default font" << std::endl;
      fonts.Add(builtin);
      default_font = builtin;
    } else {
      // This font was never added to the registry, so a plain delete frees it.
      delete builtin;
    }
  }
  // Without any font the size shown is 0.
  KavelInfo() << StringPrintF("Allegro5GraphicsContext::LoadDefaultFont : Default font is %s , size %d\n",
                              default_font ? "Valid" : "Invalid", default_font ? default_font->Height() : 0)
              << std::endl;
}

// Each factory wraps a new Allegro5Image and returns what the image registry's Add hands back.
KavelImage* Allegro5GraphicsContext::EmptyImage() { return images.Add(new Allegro5Image(this, "NewImage")); }

KavelImage* Allegro5GraphicsContext::CloneImage(KavelImage* source) {
  if (!source) return nullptr;
  Allegro5Image* image = new Allegro5Image(this, "CloneImage");
  // A source without pixels allocates nothing, and there would be nothing to draw into.
  if (!image->Allocate(source->Width(), source->Height(), source->MemoryType()) || !image->Valid()) {
    delete image;
    return nullptr;
  }
  // Copied unblended, alpha included.
  PushDrawingTarget(image);
  SetCopyBlender();
  Draw(source, 0, 0, 0);
  // Restore and pop run in the reverse order of set and push, giving back the caller's blending
  // and target.
  RestoreLastBlendingState();
  PopDrawingTarget();
  return images.Add(image);
}

KavelImage* Allegro5GraphicsContext::CreateImage(int w, int h, int memory_type) {
  return images.Add(new Allegro5Image(w, h, memory_type));
}

KavelImage* Allegro5GraphicsContext::LoadImageFromFile(std::string file, int memory_type) {
  return images.Add(new Allegro5Image(file, memory_type));
}

KavelImage* Allegro5GraphicsContext::CreateSubImage(KavelImage* parent, int x, int y, int w, int h) {
  return images.Add(new Allegro5Image(parent, x, y, w, h));
}

KavelFont* Allegro5GraphicsContext::LoadFont(std::string file, int size, int flags, int memory_type) {
  // The file name doubles as the font's object name.
  return fonts.Add(new Allegro5Font(file, size, flags, file, memory_type));
}

Transformer* Allegro5GraphicsContext::GetTransformer() { return &transformer; }

KavelImage* Allegro5GraphicsContext::AdoptBitmap(ALLEGRO_BITMAP* bitmap) {
  // true makes the image own and free the bitmap; ReferenceBitmap passes false, which leaves the
  // bitmap with the caller.
  return images.Add(new Allegro5Image(bitmap, true));
}

KavelImage* Allegro5GraphicsContext::ReferenceBitmap(ALLEGRO_BITMAP* bitmap) {
  return images.Add(new Allegro5Image(bitmap, false));
}

// Fills each field with a fixed value: timestamp -1, position -1,-1, size 0×0, orientation 0.
// Listeners learn only the type and the window.
void Allegro5GraphicsContext::EmitLifecycleEvent(KAVEL_EVENT_TYPE type) {
  KavelEvent event;
  event.type = type;
  event.window = this;
  event.timestamp = -1.0;
  event.display.x = -1;
  event.display.y = -1;
  event.display.width = 0;
  event.display.height = 0;
  event.display.orientation = 0;
  EmitEvent(event, nullptr);
}
