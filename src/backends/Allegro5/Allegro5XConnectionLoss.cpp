#include "Allegro5XConnectionLoss.hpp"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "KavelLogger.hpp"
#include "StringUtils.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

namespace {

// How long a thread that meets the failure second waits for the first one to end
// the process before it ends it itself: the first one may be held up writing its
// line behind a log statement of the waiting thread.
const int kSecondThreadWaitSeconds = 10;

std::atomic<bool> ending{false};

std::string DisplayName(Display* display) {
  const char* name = display ? DisplayString(display) : nullptr;
  return name && *name ? name : "(unknown)";
}

// The first thread through writes the line and ends the process; every later one
// waits here and never returns into Xlib, whose callers would go on with a dead
// connection or call exit themselves.
//
// The end is _exit, not exit: exit runs the exit handlers and the destructors of
// statics (the logger, the registry, Allegro's workers) while the other threads go
// on using them, and Xlib's dead connection leaves no way to stop those threads
// first: the main thread may be inside Xlib itself. Every log line is flushed as
// it ends, so the line below reaches the log before the process goes.
[[noreturn]] void EndOnce(const std::string& line) {
  if (!ending.exchange(true)) {
    KavelCritical() << line << std::endl;
    _exit(EXIT_FAILURE);
  }
  timespec wait = {kSecondThreadWaitSeconds, 0};
  while (nanosleep(&wait, &wait) != 0) {
  }
  _exit(EXIT_FAILURE);
}

int OnConnectionLost(Display* display) {
  EndOnce(StringPrintF("Lost the connection to the X display %s; the program ends.", DisplayName(display).c_str()));
}

int OnProtocolError(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof(text));
  EndOnce(StringPrintF("The X display %s reported an error: %s (request %d.%d, resource 0x%lx); the program ends.",
                       DisplayName(display).c_str(), text, static_cast<int>(error->request_code),
                       static_cast<int>(error->minor_code), static_cast<unsigned long>(error->resourceid)));
}

}  // namespace

void InstallXConnectionLossHandlers() {
  XSetIOErrorHandler(&OnConnectionLost);
  XSetErrorHandler(&OnProtocolError);
}
