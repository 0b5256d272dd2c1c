#ifndef KAVEL_TEST_A5_WINDOW_TEST_UTIL_HPP
#define KAVEL_TEST_A5_WINDOW_TEST_UTIL_HPP

#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>
#include <allegro5/allegro_image.h>
#include <allegro5/allegro_primitives.h>
#include <allegro5/allegro_ttf.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "A5TestUtil.hpp"
#include "AllegroDisplayFixture.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "Allegro5WindowManager.hpp"
#include "KavelEventHandler.hpp"
#include "KavelLibrary.hpp"
#include "LogCapture.hpp"
#include "TestSystem.hpp"

// Last: Xlib's macros (None, Status, Bool) would clash with names in the headers above.
#include <allegro5/allegro_x.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// The test system with the real window manager: windows are Allegro windows, the
// system queue is a FakeEventHandler fed on the manager thread.
class A5WindowTestSystem : public TestSystem {
 public:
  A5WindowTestSystem() : TestSystem("A5TESTSYS") {}
  ~A5WindowTestSystem() override { Shutdown(); }

 protected:
  KavelWindowManager* PrivateCreateWindowManager() override {
    return new Allegro5WindowManager(this, "A5WindowManager");
  }
};

inline KavelSystem* MakeA5WindowTestSystem() {
  A5WindowTestSystem* system = new A5WindowTestSystem();
  system->InitializeSystem();
  system->FinalizeSystem();
  return system;
}

// Allegro with the addons a window uses, and the "Allegro5" driver as the test
// system; once per process.
inline void StartAllegroWindows(bool with_system = true) {
  ASSERT_TRUE(StartAllegro(kImageAddon | kFontAddon | kTtfAddon | kPrimitivesAddon))
      << "Allegro or one of its addons failed to start";
  static bool registered = false;
  if (with_system && !registered) {
    registered = true;
    KavelLibrary::RegisterCreationFunction("Allegro5", &MakeA5WindowTestSystem);
  }
}

inline KavelSystem* A5System() { return KavelLibrary::System("Allegro5"); }

const int kWindowFlags = ALLEGRO_WINDOWED | ALLEGRO_OPENGL;

// The font tests put under the default font's name.
inline void PutDefaultFont(bool present) {
  std::remove("Verdana.ttf");
  if (!present) return;
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  ASSERT_TRUE(in.good()) << "DejaVuSans.ttf is missing (package fonts-dejavu-core)";
  std::ofstream out("Verdana.ttf", std::ios::binary);
  out << in.rdbuf();
}

// The test's own X connection, to move the focus and talk to windows as a window
// manager would.
class XConnection {
 public:
  XConnection() : x(XOpenDisplay(nullptr)) {}
  ~XConnection() {
    if (x) XCloseDisplay(x);
  }
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;
  bool Open() const { return x != nullptr; }

  // To the root window itself: with the focus following the pointer, a window under
  // the pointer would take it.
  void FocusAway() {
    XSetInputFocus(x, DefaultRootWindow(x), RevertToParent, CurrentTime);
    XSync(x, False);
  }
  void Focus(ALLEGRO_DISPLAY* display) {
    XSetInputFocus(x, al_get_x_window_id(display), RevertToParent, CurrentTime);
    XSync(x, False);
  }
  Window FocusedWindow() {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(x, &focused, &revert);
    return focused;
  }
  void Resize(ALLEGRO_DISPLAY* display, int width, int height) {
    XResizeWindow(x, al_get_x_window_id(display), static_cast<unsigned int>(width), static_cast<unsigned int>(height));
    XSync(x, False);
  }
  // The colour a window shows at one of its pixels, as 0xRRGGBB, or ~0 when it
  // cannot be read: what the X server holds, which is what a flip presented.
  unsigned long ShownPixel(ALLEGRO_DISPLAY* display, int px, int py) {
    XImage* image = XGetImage(x, al_get_x_window_id(display), px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
    XDestroyImage(image);
    return pixel;
  }
  // What a window manager sends when the user closes the window.
  void SendDeleteWindow(ALLEGRO_DISPLAY* display) {
    XEvent event;
    std::memset(&event, 0, sizeof(event));
    event.xclient.type = ClientMessage;
    event.xclient.window = al_get_x_window_id(display);
    event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(x, event.xclient.window, False, NoEventMask, &event);
    XSync(x, False);
  }

 private:
  Display* x;
};

// The events of one type the system queue holds, taken out of it.
inline std::vector<KavelEvent> TakeFromQueue(KAVEL_EVENT_TYPE type) {
  KavelEventHandler* queue = A5System()->ExistingSystemQueue();
  return queue ? queue->FilterEvents(type, nullptr) : std::vector<KavelEvent>();
}

// Waits for an event of the type to reach the system queue and takes it.
inline bool AwaitQueued(KAVEL_EVENT_TYPE type, KavelEvent* out, double seconds = 10.0) {
  std::vector<KavelEvent> found;
  const bool arrived = Eventually(
      [&] {
        found = TakeFromQueue(type);
        return !found.empty();
      },
      seconds);
  if (arrived && out) *out = found.front();
  return arrived;
}

// Index of the first line at or after `from` that contains the text; -1 when none.
inline int FindLine(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (int i = from; i < static_cast<int>(lines.size()); ++i) {
    if (lines[i].find(text) != std::string::npos) return i;
  }
  return -1;
}

#endif
