// The display a test run gets from tools/xvfb.sh (tools/test.sh uses it): a server
// of the run's own, or the one DISPLAY names held open for the run. Test processes
// come and go on it all the time, as the whole suite's do, and between two of them
// the server may have no client at all; a server that resets then refuses the next
// process, whose Allegro starts without a display, and its window never opens.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::string SourceDir() {
  const char* dir = std::getenv("KAVEL_SOURCE_DIR");
  return dir ? dir : "";
}

// A bash script run from the source folder that sets the display up, prints its
// name and keeps it until its standard input closes.
class DisplaySetUp {
 public:
  explicit DisplaySetUp(const std::string& script) {
    int to[2];
    int from[2];
    if (pipe(to) != 0 || pipe(from) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, to[1]);
    posix_spawn_file_actions_addclose(&actions, from[0]);
    const std::string body = "cd '" + SourceDir() + "' && . tools/xvfb.sh && " + script;
    const char* argv[] = {"bash", "-c", body.c_str(), nullptr};
    if (posix_spawnp(&pid, "bash", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(to[0]);
    close(from[1]);
    keep = to[1];
    char c;
    while (read(from[0], &c, 1) == 1 && c != '\n') display += c;
    close(from[0]);
  }
  ~DisplaySetUp() {
    if (keep >= 0) close(keep);
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  DisplaySetUp(const DisplaySetUp&) = delete;
  DisplaySetUp& operator=(const DisplaySetUp&) = delete;

  const std::string& Display() const { return display; }

 private:
  pid_t pid = -1;
  int keep = -1;
  std::string display;
};

// A test process's life on the display, over and over: it connects, asks the
// server something and leaves. Returns how many times the server refused it.
int RefusalsOfComingAndGoing(const std::string& display, int rounds) {
  int refused = 0;
  for (int i = 0; i < rounds; ++i) {
    ::Display* x = XOpenDisplay(display.c_str());
    if (!x) {
      ++refused;
      continue;
    }
    XSync(x, False);
    XCloseDisplay(x);
  }
  return refused;
}

TEST(TestDisplayTest, TheRunsDisplayTakesEveryProcessWhileOthersComeAndGo) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"the server xvfb.sh starts",
       "start_private_xvfb 600 699 && echo \"$DISPLAY\" && read -r _; kill \"$xvfb_pid\"; wait"},
      // As a developer starts one of their own, which resets whenever its last
      // client leaves.
      {"a server started by hand, held",
       "n=$(mktemp) && { Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>\"$n\" >/dev/null 2>&1 & } && "
       "x=$! && for _ in $(seq 1 100); do [ -s \"$n\" ] && break; sleep 0.1; done && "
       "export DISPLAY=\":$(head -n 1 \"$n\")\" && rm -f \"$n\" && hold_display && [ -n \"$hold_pid\" ] && "
       "echo \"$DISPLAY\" && read -r _; kill \"$hold_pid\" \"$x\"; wait"},
  };
  for (const auto& one : cases) {
    SCOPED_TRACE(one.name);
    DisplaySetUp set_up(one.script);
    ASSERT_FALSE(set_up.Display().empty()) << "the display was not set up";
    // Several processes at once, each coming and going; the moments when none of
    // them is connected are where a resetting server refuses the next.
    const int processes = 4;
    const int rounds = 300;
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        alarm(60);
        const int refused = RefusalsOfComingAndGoing(set_up.Display(), rounds);
        std::_Exit(refused > 100 ? 100 : refused);
      }
      children.push_back(child);
    }
    int refused = 0;
    for (const pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << "a process on the display did not end by itself";
      refused += WEXITSTATUS(status);
    }
    EXPECT_EQ(refused, 0) << "the display refused " << refused << " of " << processes * rounds << " connections";
  }
}

}  // namespace
