#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <allegro5/allegro_x.h>

#include <cstdlib>
#include <string>

#include "A5XLossTestUtil.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "Allegro5System.hpp"
#include "Allegro5X11Focus.hpp"
#include "Allegro5XConnectionLoss.hpp"
#include "Allegro5XPrivateConnection.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"
#include "PrivateXServer.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer holds every ending process for a second by default, for other
// threads to finish; each of the children here would wait it out.
extern "C" const char* __tsan_default_options() { return "atexit_sleep_ms=0"; }
#endif

namespace {

// Another client of the server, which unmaps the window the focus is asked for
// after the focus helper has found it viewable and before its request reaches the
// server: the moment at which X answers the request with BadMatch.
Display* other_client = nullptr;
bool unmap_before_focus = false;

}  // namespace

// In place of Xlib's for this program: the backend's focus helper calls this one.
extern "C" int XSetInputFocus(Display* display, Window focus, int revert_to, Time time) {
  using Real = int (*)(Display*, Window, int, Time);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XSetInputFocus"));
  if (unmap_before_focus && other_client) {
    XUnmapWindow(other_client, focus);
    XSync(other_client, False);
  }
  return real(display, focus, revert_to, time);
}

namespace {

using namespace xloss;

void MapAndWait(Window window) {
  XMapWindow(other_client, window);
  XSync(other_client, False);
}

// The child: a program with a window whose focus is refused the given number of
// times, each refusal told to the parent through the pipe, and then given. It ends
// with 0 when each request had the answer it should.
[[noreturn]] void RunRefusedFocusProgram(int refusals, int report_fd, const std::string& log_path) {
  TurnLogOn();
  SendLogToFile(log_path, "focus log", false);
  Allegro5System* system = GetAllegro5System();
  if (!system || !(system->Initialize(2047) & KAVEL_SYSTEM)) _exit(10);
  Allegro5GraphicsContext* window =
      dynamic_cast<Allegro5GraphicsContext*>(system->CreateGraphicsContext("focus window", 64, 64, 5));
  if (!window || !window->display) _exit(11);
  const Window id = al_get_x_window_id(window->display);
  other_client = XOpenDisplay(nullptr);
  if (!other_client) _exit(12);
  unmap_before_focus = true;
  for (int i = 0; i < refusals; ++i) {
    MapAndWait(id);
    if (GiveX11InputFocus(window->display)) _exit(20);
    WriteLine(report_fd, "refused");
    window->FlipDisplay();
  }
  unmap_before_focus = false;
  MapAndWait(id);
  if (!GiveX11InputFocus(window->display)) _exit(21);
  Window focused = 0;
  int revert = 0;
  XGetInputFocus(other_client, &focused, &revert);
  _exit(focused == id ? 0 : 22);
}

const char* const kRefusal = "KAVEL WARN     : GiveX11InputFocus - the X server refused the focus for window 0x";

// Each refused request is a run. A program that ends before its last one counts the
// one under way as a fault, and a new program takes over the rest.
TEST(Allegro5X11Focus, ARefusedFocusRequestWarnsAndTheProgramGoesOn) {
  RequireDisplay();
  PrivateXServer server;
  ASSERT_TRUE(server.Start());
  Tally tally("the focus refused (the window unmapped by another client)", "went on after the WARN line");
  const int runs = Runs();
  int done = 0;
  for (int launch = 0; done < runs && !tally.Enough(); ++launch) {
    const std::string log_path = "focus_" + std::to_string(launch) + ".txt";
    const int refusals = runs - done;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      RunRefusedFocusProgram(refusals, fds[1], log_path);
    }
    close(fds[1]);
    int reported = 0;
    while (reported < refusals && ReadLine(fds[0], kChildSeconds) == "refused") {
      tally.Add(done + reported, 0, "");
      ++reported;
    }
    close(fds[0]);
    const int status = WaitForEnd(pid, kChildSeconds);
    const std::string log = ReadFile(log_path);
    const std::vector<std::string> warnings = LinesStartingWith(log, kRefusal);
    done += reported;
    EXPECT_EQ(warnings.size(), static_cast<size_t>(reported)) << Tail(log);
    if (!warnings.empty()) {
      EXPECT_NE(warnings.front().find(": BadMatch (invalid parameter attributes) (request 42.0, resource 0x"),
                std::string::npos)
          << "the refusal does not name X's error: " << warnings.front();
    }
    EXPECT_EQ(CountOf(log, "KAVEL CRITICAL : "), 0) << Tail(log);
    if (reported < refusals) {
      tally.Add(done, status,
                "the program " + DescribeStatus(status) + " at this request; its log ends:\n" + Tail(log));
      ++done;
    } else {
      EXPECT_EQ(DescribeStatus(status), "exited with status 0") << "the focus was not given afterwards: " << Tail(log);
    }
  }
}

// A window made and destroyed on the connection: naming it is an error.
Window GoneWindow(Display* x) {
  const Window window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(x, window);
  XSync(x, False);
  return window;
}

// In a child: should the error end the program after all, it must not end the test
// with its X server left running.
TEST(Allegro5X11Focus, AnErrorOnAPrivateConnectionIsKeptForThatConnectionAlone) {
  RequireDisplay();
  PrivateXServer server;
  ASSERT_TRUE(server.Start());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    InstallXConnectionLossHandlers();
    PrivateXConnection first;
    PrivateXConnection second;
    if (!first.Get() || !second.Get()) _exit(10);
    const Window gone = GoneWindow(first.Get());
    XMapWindow(first.Get(), gone);
    XUnmapWindow(first.Get(), gone);
    const std::string before = second.TakeError();
    const std::string error = first.TakeError();
    const std::string again = first.TakeError();
    const std::string after = second.TakeError();
    WriteLine(fds[1], "[" + before + "][" + error + "][" + again + "][" + after + "]");
    _exit(0);
  }
  close(fds[1]);
  const std::string errors = ReadLine(fds[0], kChildSeconds);
  close(fds[0]);
  EXPECT_EQ(DescribeStatus(WaitForEnd(pid, kChildSeconds)), "exited with status 0");
  // The first of the two errors, taken once, by the connection that made them.
  EXPECT_EQ(errors.rfind("[][BadWindow (invalid Window parameter) (request 8.0, resource 0x", 0), 0u) << errors;
  EXPECT_EQ(errors.substr(errors.find(")][")), ")][][]") << errors;
}

TEST(Allegro5X11Focus, AnErrorOnAnyOtherConnectionStillEndsTheProgram) {
  RequireDisplay();
  PrivateXServer server;
  ASSERT_TRUE(server.Start());
  const std::string display_name = std::getenv("DISPLAY");
  const std::string log_path = "other_connection.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    TurnLogOn();
    SendLogToFile(log_path, "error log", false);
    InstallXConnectionLossHandlers();
    // A private connection open beside it does not take its error.
    PrivateXConnection beside;
    Display* x = XOpenDisplay(nullptr);
    if (!x || !beside.Get()) _exit(10);
    XMapWindow(x, GoneWindow(x));
    XSync(x, False);
    _exit(0);
  }
  const int status = WaitForEnd(pid, kChildSeconds);
  EXPECT_EQ(FaultOfEnding(status, ReadFile(log_path), {ErrorLineStart(display_name) + "BadWindow"}), "");
}

}  // namespace
