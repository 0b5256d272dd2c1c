#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "A5XLossTestUtil.hpp"
#include "Allegro5System.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"
#include "PrivateXServer.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer holds every ending process for a second by default, for other
// threads to finish; each of the many children here would wait it out.
extern "C" const char* __tsan_default_options() { return "atexit_sleep_ms=0"; }
#endif

namespace {

// Whether the next display fails as OpenGL's X calls fail it on a dead connection:
// through XCB, out of Xlib's sight, so that Xlib reports nothing.
bool fail_display = false;

}  // namespace

// In place of Allegro's for this program: the backend's window calls this one.
ALLEGRO_DISPLAY* al_create_display(int w, int h) {
  using Real = ALLEGRO_DISPLAY* (*)(int, int);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "al_create_display"));
  return fail_display ? nullptr : real(w, h);
}

namespace {

using namespace xloss;

TEST(Allegro5XLossDuringWindowCreation, EndsTheProgramWithTheLostConnectionLine) {
  RequireDisplay();
  RunLossDuringWindowCreationCase("the X server gone while the window is made", "window");
}

// Xlib's report of the loss, which Allegro's X thread would make, is kept out of it.
int NeverReport(Display*) {
  for (;;) pause();
}

// A window that Allegro fails to make, with the X server frozen or alive: a frozen
// server is one on its way out, which has stopped answering and not yet closed its
// connections, and is killed once the window has failed.
TEST(Allegro5XLossDuringWindowCreation, AWindowThatFailsEndsWithTheLostConnectionLineOnlyWhenTheServerIsGone) {
  RequireDisplay();
  for (const bool server_goes : {true, false}) {
    const std::string name = server_goes ? "the server gone" : "the server alive";
    PrivateXServer server;
    ASSERT_TRUE(server.Start());
    const std::string display_name = std::getenv("DISPLAY");
    const std::string log_path = std::string("failed_window_") + (server_goes ? "gone" : "alive") + ".txt";
    int ready[2];
    int go[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      close(go[1]);
      TurnLogOn();
      SendLogToFile(log_path, "failed window log", false);
      Allegro5System* system = GetAllegro5System();
      if (!system || !(system->Initialize(KAVEL_SYSTEM) & KAVEL_SYSTEM)) _exit(10);
      XSetIOErrorHandler(&NeverReport);
      WriteLine(ready[1], "ready");
      if (ReadLine(go[0], kChildSeconds) != "go") _exit(11);
      fail_display = true;
      // Ends here when the connection is found lost; else the window manager
      // throws, and the program may go on.
      try {
        system->CreateGraphicsContext("failed window", 64, 64, 5);
      } catch (const KavelException&) {
        _exit(0);
      }
      _exit(12);
    }
    close(ready[1]);
    close(go[0]);
    ASSERT_EQ(ReadLine(ready[0], kChildSeconds), "ready") << name;
    if (server_goes) server.Freeze();
    ASSERT_EQ(write(go[1], "go\n", 3), 3) << name;
    if (server_goes) server.Kill();
    const int status = WaitForEnd(pid, kChildSeconds);
    close(ready[0]);
    close(go[1]);
    const std::string log = ReadFile(log_path);
    if (server_goes) {
      EXPECT_EQ(FaultOfEnding(status, log, {LostLine(display_name)}, {kNoDisplay}), "") << name;
      EXPECT_EQ(CountOf(log, kNoDisplay), 1) << name << ": " << Tail(log);
    } else {
      EXPECT_EQ(DescribeStatus(status), "exited with status 0") << name << ": " << Tail(log);
      EXPECT_EQ(LinesStartingWith(log, "KAVEL CRITICAL : ").size(), 1u) << name << ": " << Tail(log);
      EXPECT_EQ(CountOf(log, kNoDisplay), 1) << name << ": " << Tail(log);
    }
  }
}

}  // namespace
