#include "Allegro5XConnectionLoss.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Allegro5XPrivateConnection.hpp"
#include "Allegro5XSockets.hpp"
#include "CrashLine.hpp"
#include "KavelCrashHooks.hpp"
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
// Set by Xlib's report of a lost connection, for a crash on another thread that
// follows it.
std::atomic<bool> lost_by_xlib{false};

// The lost-connection line, made beforehand for the signal handlers, which may not
// format or allocate.
char crash_line[512];
std::atomic<size_t> crash_line_length{0};

std::string DisplayName(const char* name) { return name && *name ? name : "(unknown)"; }

std::string DisplayName(Display* display) { return DisplayName(display ? DisplayString(display) : nullptr); }

std::string LostText(const std::string& display_name) {
  return "Lost the connection to the X display " + display_name + "; the program ends.";
}

std::string ErrorText(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof(text));
  return StringPrintF("%s (request %d.%d, resource 0x%lx)", text, static_cast<int>(error->request_code),
                      static_cast<int>(error->minor_code), static_cast<unsigned long>(error->resourceid));
}

[[noreturn]] void WaitForTheFirstToEnd() {
  timespec wait = {kSecondThreadWaitSeconds, 0};
  while (nanosleep(&wait, &wait) != 0) {}
  _exit(EXIT_FAILURE);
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
  WaitForTheFirstToEnd();
}

int OnConnectionLost(Display* display) {
  lost_by_xlib.store(true);
  EndOnce(LostText(DisplayName(display)));
}

int OnProtocolError(Display* display, XErrorEvent* error) {
  const std::string text = ErrorText(display, error);
  if (KeepPrivateXConnectionError(display, text)) return 0;
  EndOnce("The X display " + DisplayName(display) + " reported an error: " + text + "; the program ends.");
}

// Does nothing: its being there makes a write to a closed socket fail with EPIPE,
// which Xlib reports as the lost connection it is.
void OnBrokenPipe(int) {}

// Safe in a signal handler: reads atomics and polls.
bool XConnectionLost() { return lost_by_xlib.load() || AllegroXSocketClosed(); }

// The core's crash hooks ask this on every crash, inside the signal handler.
void EndCrashAfterLoss() {
  if (!XConnectionLost()) return;
  if (!ending.exchange(true)) {
    WriteCrashLine(crash_line, crash_line_length.load());
    _exit(EXIT_FAILURE);
  }
  // Another thread is writing the line through the logger.
  WaitForTheFirstToEnd();
}

void MakeBrokenPipesFailWrites() {
  struct sigaction now = {};
  if (sigaction(SIGPIPE, nullptr, &now) != 0) return;
  // A program's own choice for SIGPIPE stands.
  if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
  struct sigaction ours = {};
  ours.sa_handler = &OnBrokenPipe;
  ours.sa_flags = SA_RESTART;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGPIPE, &ours, nullptr);
}

void PrepareCrashLine() {
  const std::string line = std::string(KavelLogger::LevelPrefix(KAVEL_LOG_LEVEL_CRITICAL)) +
                           LostText(DisplayName(XDisplayName(nullptr))) + "\n";
  const size_t length = std::min(line.size(), sizeof(crash_line));
  crash_line_length.store(0);
  std::memcpy(crash_line, line.data(), length);
  crash_line_length.store(length);
}

}  // namespace

void InstallXConnectionLossHandlers() {
  MakeBrokenPipesFailWrites();
  PrepareCrashLine();
  XSetIOErrorHandler(&OnConnectionLost);
  XSetErrorHandler(&OnProtocolError);
  SetCrashFilter(&EndCrashAfterLoss);
  NoteSocketsBeforeAllegro();
}

void EndIfAllegroXConnectionLost() {
  if (!AllegroHasXConnection()) return;
  if (!XConnectionLost()) {
    // A connection of its own waits for the server to answer, or to go: one that
    // answers has closed Allegro's connection by now if it dropped it, and one that
    // is gone has closed them all.
    const PrivateXConnection probe;
    if (!XConnectionLost()) return;
  }
  EndOnce(LostText(DisplayName(XDisplayName(nullptr))));
}
