// The real program's window as it opens: what it shows before the game is built, and
// the system's mouse cursor over it.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "TorvaneProgram.hpp"

// After Xlib, which TorvaneProgram.hpp includes last.
#include <X11/extensions/Xfixes.h>

namespace torvane_test {
namespace {

// tools/GameProbe.c, built beside the program: it watches the program's frames from
// inside it.
std::string ProbePath() { return Dirname(ProgramPath()) + "/tools/libtorvane_probe.so"; }

// The probe is preloaded and reports the program's first frame to the file.
void PreloadProbe(TorvaneRun& run, const std::string& report) {
  run.SetEnvironment("LD_PRELOAD", ProbePath());
  run.SetEnvironment("TORVANE_PROBE_FIRST_FRAME", report);
  // A sanitizer build's runtime then no longer comes first among the libraries,
  // which it refuses unless told to accept it.
  const char* asan = std::getenv("ASAN_OPTIONS");
  run.SetEnvironment("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
}

// The pixels of the cursor the X server shows where the pointer is that are not
// fully transparent: none when it is hidden there. -1 without the extension.
int VisibleCursorPixels(Display* x) {
  int event_base = 0;
  int error_base = 0;
  if (!XFixesQueryExtension(x, &event_base, &error_base)) return -1;
  XFixesCursorImage* cursor = XFixesGetCursorImage(x);
  if (!cursor) return -1;
  int visible = 0;
  for (int i = 0; i < cursor->width * cursor->height; ++i) {
    if ((cursor->pixels[i] >> 24) & 0xff) ++visible;
  }
  XFree(cursor);
  return visible;
}

// However long the game takes to build (it reads and scales its cities first), its
// window does not wait for it: a black frame is shown before the game's clock starts.
// The probe paints the new window's whole frame white first, since a new back buffer
// is black already: only the program's own clear makes that frame black.
TEST_F(TorvaneProgramTest, TheWindowShowsBlackBeforeTheGameIsBuilt) {
  ASSERT_EQ(access(ProbePath().c_str(), R_OK), 0) << "the probe is not built: " << ProbePath();
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  const std::string report = run.Path("first-frame.txt");
  PreloadProbe(run, report);
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  EXPECT_EQ(ReadFile(report), "painted_pixels " + std::to_string(1024 * 768) + "\ntimer_started 0\nlit_pixels 0\n");
  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
}

// The game draws its own pointer image at the mouse, and the system's cursor stays
// visible over the window as well: on the menu and in play.
TEST_F(TorvaneProgramTest, TheSystemCursorShowsOverTheWindow) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  ASSERT_GE(VisibleCursorPixels(x), 0) << "the X server does not tell its cursor";
  ASSERT_TRUE(Mouse(300, 200));
  EXPECT_TRUE(WaitFor([&] { return VisibleCursorPixels(x) > 0; }, 10)) << "no cursor over the menu";

  ASSERT_TRUE(Key("1"));
  ASSERT_TRUE(run.WaitForLog("Player::Setup - spread is 1", 20)) << "key 1 did not start Chicago";
  ASSERT_TRUE(Mouse(700, 250));
  EXPECT_TRUE(WaitFor([&] { return VisibleCursorPixels(x) > 0; }, 10)) << "no cursor over the game";

  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
}

}  // namespace
}  // namespace torvane_test
