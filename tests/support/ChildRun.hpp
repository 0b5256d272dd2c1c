#ifndef KAVEL_TEST_CHILD_RUN_HPP
#define KAVEL_TEST_CHILD_RUN_HPP

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

// Runs a hostile case in a child process of its own: a read of freed memory then
// shows as the child's crash (or its sanitizer's report), a wait on itself as the
// watchdog's alarm, and neither takes the test process with it. The child fails
// its own checks with ChildFail, which prints the reason and makes it end with
// status 1; it ends with 0 when the body returns and no check failed.
namespace child_run {

inline bool& Failed() {
  static bool failed = false;
  return failed;
}

inline void Fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::fputs("CHECK FAILED: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  va_end(arguments);
  Failed() = true;
}

inline std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return std::string("signal ") + strsignal(signal) + (signal == SIGALRM ? " (the watchdog: a hang)" : "");
  }
  return "status " + std::to_string(status);
}

}  // namespace child_run

#define CHILD_CHECK(condition, ...)                        \
  do {                                                     \
    if (!(condition)) ::child_run::Fail(__VA_ARGS__);      \
  } while (0)

// The child's end as the parent saw it: "exit status 0" when the case held.
inline std::string RunInChild(unsigned watchdog_seconds, const std::function<void()>& body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    alarm(watchdog_seconds);
    body();
    // Through the exit handlers, as a program ends: the framework's own end and
    // the leak checker run too.
    std::exit(child_run::Failed() ? 1 : 0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child) return "waitpid failed";
  return child_run::Describe(status);
}

#endif
