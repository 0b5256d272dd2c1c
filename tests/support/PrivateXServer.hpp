#ifndef KAVEL_TEST_PRIVATE_X_SERVER_HPP
#define KAVEL_TEST_PRIVATE_X_SERVER_HPP

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern "C" char** environ;

// An X server of a test's own, which becomes DISPLAY. The suite's other tests share
// the outer one and open, focus and close windows of their own meanwhile, which
// would take the focus and the pointer from a test's windows. Stop it only once
// Allegro has let go of it.
class PrivateXServer {
 public:
  // The server picks a free display number itself and writes it to the pipe, so
  // test processes starting side by side never share one. Over TCP, DISPLAY names
  // the loopback address, so that the program's connections are TCP ones.
  bool Start(bool over_tcp = false) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    const std::string fd = std::to_string(pipe_fds[1]);
    const char* argv[] = {
        "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", over_tcp ? "-listen" : "-nolisten",
        "tcp",  nullptr};
    const int spawned = posix_spawnp(&pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    if (spawned != 0) {
      pid = -1;
      close(pipe_fds[0]);
      return false;
    }
    std::string number;
    char c;
    while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(pipe_fds[0]);
    if (number.empty()) {
      Stop();
      return false;
    }
    const std::string name = (over_tcp ? "127.0.0.1:" : ":") + number;
    setenv("DISPLAY", name.c_str(), 1);
    return true;
  }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // A frozen server takes its SIGTERM only once it runs again.
    kill(pid, SIGCONT);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  // A server that no longer answers, as one on its way out: its connections stay
  // open until Kill.
  void Freeze() {
    if (pid > 0) kill(pid, SIGSTOP);
  }
  // Gone at once, without a moment's running in which to answer anyone.
  void Kill() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~PrivateXServer() { Stop(); }

 private:
  pid_t pid = -1;
};

#endif
