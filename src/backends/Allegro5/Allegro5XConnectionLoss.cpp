#include "Allegro5XConnectionLoss.hpp"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Allegro5XPrivateConnection.hpp"
#include "Allegro5XSockets.hpp"
#include "CrashLine.hpp"
#include "DescriptorWrite.hpp"
#include "KavelCrashHooks.hpp"
#include "KavelLogger.hpp"
#include "LogText.hpp"
#include "StringUtils.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

namespace {

// How long a thread that meets the failure second waits for the first one to end
// the process before it ends it itself: the first one writes its line to the log
// file, which a slow disk may hold up, and ends.
const int kSecondThreadWaitSeconds = 10;

std::atomic<bool> ending{false};
// Set by Xlib's report of a lost connection, for a crash on another thread that
// follows it.
std::atomic<bool> lost_by_xlib{false};

// The lost-connection line, made beforehand for the signal handlers, which may not
// format or allocate. Room for the longest line the logger writes: its name shows
// no line end, so the line is one line, cut by the filter at its bound.
char crash_line[LogLineFilter::kMaxLineBytes + 64];
std::atomic<size_t> crash_line_length{0};

// As a file's path is shown: the name comes from the environment (DISPLAY) or
// from the server, and may hold any byte.
std::string DisplayName(const char* name) { return name && *name ? QuoteFileText(name, kQuotedPathBytes) : "(unknown)"; }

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
  EndProcessNow(EXIT_FAILURE);
}

// The line goes as a crash's does: to the log file, then to the terminal only as
// far as it takes it at once. Through the logger it would wait for the terminal,
// or for the logger's mutex, held by a thread whose own line waits for a paused
// pager, and the process would never end. Written only when the logger would write
// a CRITICAL line: a program that silenced its log gets none.
void WriteEndLine(const char* line, size_t length) {
  if (KavelLogger::Writes(KAVEL_LOG_LEVEL_CRITICAL)) WriteCrashLine(line, length);
}

// The first thread through writes the line and ends the process; every later one
// waits here and never returns into Xlib, whose callers would go on with a dead
// connection or call exit themselves.
//
// The end is _exit's, not exit's: exit runs the exit handlers and the destructors of
// statics (the logger, the registry, Allegro's workers) while the other threads go
// on using them, and Xlib's dead connection leaves no way to stop those threads
// first: the main thread may be inside Xlib itself. Every log line is flushed as
// it ends, so the lines before this one are in the log before the process goes.
[[noreturn]] void EndOnce(const std::string& text) {
  if (!ending.exchange(true)) {
    const std::string line = LogLine(KavelLogger::LevelPrefix(KAVEL_LOG_LEVEL_CRITICAL), text);
    WriteEndLine(line.data(), line.size());
    EndProcessNow(EXIT_FAILURE);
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

// Safe in a signal handler: reads atomics and polls.
bool XConnectionLost() { return lost_by_xlib.load() || AllegroXSocketClosed(); }

// The core's crash hooks ask this on every crash, inside the signal handler.
void EndCrashAfterLoss() {
  if (!XConnectionLost()) return;
  if (!ending.exchange(true)) {
    WriteEndLine(crash_line, crash_line_length.load());
    EndProcessNow(EXIT_FAILURE);
  }
  // Another thread is writing the line.
  WaitForTheFirstToEnd();
}

void PrepareCrashLine() {
  const std::string line =
      LogLine(KavelLogger::LevelPrefix(KAVEL_LOG_LEVEL_CRITICAL), LostText(DisplayName(XDisplayName(nullptr))));
  // Always fits; should it not, the line is left out rather than shown cut.
  const size_t length = line.size() <= sizeof(crash_line) ? line.size() : 0;
  crash_line_length.store(0);
  std::memcpy(crash_line, line.data(), length);
  crash_line_length.store(length);
}

}  // namespace

void InstallXConnectionLossHandlers() {
  FillClosedStandardDescriptors();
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
