#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "A5XLossTestUtil.hpp"
#include "Allegro5System.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer holds every ending process for a second by default, for other
// threads to finish; each of the children here would wait it out.
extern "C" const char* __tsan_default_options() { return "atexit_sleep_ms=0"; }
#endif

namespace {

// The connection after whose opening the server goes (0: none), counted from the
// first the program opens, and the pipes through which the child asks the parent
// to kill the server and learns that it is gone.
int kill_after_connection = 0;
int connections_opened = 0;
int ask_fd = -1;
int answer_fd = -1;

}  // namespace

// In place of Xlib's for this program, Allegro's system included: the server goes
// right after Allegro has opened a connection, before the requests that follow.
extern "C" Display* XOpenDisplay(const char* name) {
  using Real = Display* (*)(const char*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  Display* display = real(name);
  if (kill_after_connection > 0 && ++connections_opened == kill_after_connection) {
    xloss::WriteLine(ask_fd, "kill");
    if (xloss::ReadLine(answer_fd, xloss::kChildSeconds) != "gone") _exit(13);
  }
  return display;
}

namespace {

using namespace xloss;

// Xlib's own handler, were it still in force while Allegro's system starts, would
// call exit, whose handlers run while Allegro's threads go on.
TEST(Allegro5XLossDuringSystemStart, EndsTheProgramWithOneCriticalLine) {
  RequireDisplay();
  const struct {
    const char* name;
    int connection;
  } cases[] = {
      {"the server gone after Allegro's first connection", 1},
      {"the server gone after Allegro's second connection", 2},
  };
  for (const auto& c : cases) {
    PrivateXServer server;
    ASSERT_TRUE(server.Start());
    const std::string display_name = std::getenv("DISPLAY");
    const std::string log_path = "start_" + std::to_string(c.connection) + ".txt";
    int ask[2];
    int answer[2];
    ASSERT_EQ(pipe(ask), 0);
    ASSERT_EQ(pipe(answer), 0);
    kill_after_connection = c.connection;
    ask_fd = ask[1];
    answer_fd = answer[0];
    int report = -1;
    const pid_t pid = StartWindowedProgram(log_path, &report);
    kill_after_connection = 0;
    close(ask[1]);
    close(answer[0]);
    const bool asked = ReadLine(ask[0], kChildSeconds) == "kill";
    if (asked) {
      server.Stop();
      if (write(answer[1], "gone\n", 5) != 5) ADD_FAILURE() << c.name << ": the child did not wait for the answer";
    }
    const int status = WaitForEnd(pid, kChildSeconds);
    close(ask[0]);
    close(answer[1]);
    close(report);
    ASSERT_TRUE(asked) << c.name << ": Allegro opened fewer connections (the child " << DescribeStatus(status) << ")";
    EXPECT_EQ(FaultOfEnding(status, ReadFile(log_path),
                            {LostLine(display_name), "KAVEL CRITICAL : Allegro failed to initialize."}),
              "")
        << c.name;
  }
}

}  // namespace
