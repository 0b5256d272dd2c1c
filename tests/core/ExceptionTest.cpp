/*
 * Tests that a KavelException logs its text at error level once, when it is built, and not when it
 * is copied. They also cover the assertion handler's message format and, in forked children, that
 * every crash path ends the process with EXIT_FAILURE. LogCapture gathers the log lines that each
 * test compares. RunInChild gives each child an atexit handler and a fully buffered stream that
 * both write into a pipe, so an empty pipe shows that the process ended without normal exit
 * cleanup.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "KavelCrashHooks.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "LogCapture.hpp"

namespace {

TEST(KavelException, ConstructionLogsTheTextOnceAtErrorLevel) {
  LogCapture capture;
  try {
    throw KavelException(std::string("Something failed: ") + "badly");
  } catch (const KavelException& e) {
    EXPECT_STREQ(e.what(), "Something failed: badly");
  }
  EXPECT_EQ(capture.Text(), "KAVEL ERROR    : Something failed: badly\n");

  capture.Clear();
  const KavelException original("from a C string");
  // The copy must not log again: the text is counted exactly once after the copy.
  const KavelException copy = original;
  EXPECT_STREQ(copy.what(), "from a C string");
  EXPECT_EQ(capture.Count("from a C string"), 1);
}

TEST(KavelException, DefaultTextIsThatOfTheStandardException) {
  LogCapture capture;
  const KavelException e;
  EXPECT_STREQ(e.what(), "std::exception");
  EXPECT_EQ(capture.Text(), "KAVEL ERROR    : std::exception\n");
}

TEST(KavelException, TextEndingInALineEndGivesAnEmptyLine) {
  LogCapture capture;
  const KavelException e("two\n");
  EXPECT_EQ(capture.Text(), "KAVEL ERROR    : two\n\n");
}

TEST(KavelException, UnderACriticalThresholdNothingIsWritten) {
  LogCapture capture;
  // The threshold is set back to info before the expectations, so a failed check cannot leave
  // later tests logging under critical.
  KavelLogger::Instance().SetGlobalLoggingLevel(KAVEL_LOG_LEVEL_CRITICAL);
  bool caught = false;
  try {
    throw KavelException("quiet");
  } catch (const std::exception& e) {
    caught = std::string(e.what()) == "quiet";
  }
  KavelLogger::Instance().SetGlobalLoggingLevel(KAVEL_LOG_LEVEL_INFO);
  EXPECT_TRUE(caught);
  EXPECT_EQ(capture.Text(), "");
}

TEST(FailureHooks, AssertionHandlerLogsOneErrorLineAndReturns) {
  LogCapture capture;
  KavelAssertHandler("x > 0", "a.c", 12, "f");
  EXPECT_EQ(capture.Text(), "KAVEL ERROR    : Assertion failed : x > 0 in file a.c on line 12 in function f\n");
  // The formatted message is the logged text without the "Assertion failed : " prefix.
  EXPECT_EQ(FormatAssertMessage("x > 0", "a.c", 12, "f"), "x > 0 in file a.c on line 12 in function f");

  capture.Clear();
  LogText("plain text");
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : plain text\n");
}

// Runs `body` in a forked child. The child's atexit handler and a fully buffered
// stream both write into a pipe; returns what reached the pipe and the child's
// wait status.
struct ChildResult {
  std::string pipe_text;
  int status;
};

// A global, because an atexit handler takes no arguments; only the child sets it.
int handler_fd = -1;
void WriteFromExitHandler() {
  const char text[] = "exit handler ran;";
  if (write(handler_fd, text, sizeof(text) - 1) < 0) {}
}

ChildResult RunInChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {"pipe failed", -1};
  // Flushing before fork keeps the parent's buffered output from being written a second time by
  // the child.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    handler_fd = fds[1];
    std::atexit(&WriteFromExitHandler);
    // The stream gets its own duplicate descriptor, and its 4096-byte full buffer holds the text
    // in memory until std::exit flushes it.
    FILE* buffered = fdopen(dup(fds[1]), "w");
    static char buffer[4096];
    setvbuf(buffered, buffer, _IOFBF, sizeof(buffer));
    std::fputs("unflushed stream;", buffered);
    body();
    std::exit(0);  // not reached when the body crashes the process
  }
  // The parent closes its write end so that read sees end of file once the child's copies are
  // closed.
  close(fds[1]);
  std::string text;
  char chunk[256];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof(chunk))) > 0;) text.append(chunk, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return {text, status};
}

TEST(FailureHooks, CrashProcessEndsAtOnceWithFailureAndRunsNoExitHandler) {
  struct Case {
    const char* what;
    std::function<void()> body;
  };
  const Case cases[] = {
      {"CrashProcess", [] { CrashProcess(); }},
      {"abort through the signal hook",
       [] {
         InstallCrashHooks();
         std::abort();
       }},
      {"terminate through the terminate hook",
       [] {
         InstallCrashHooks();
         std::terminate();
       }},
      {"AbortSignalHandler", [] { AbortSignalHandler(6); }},
  };
  for (const Case& c : cases) {
    const ChildResult result = RunInChild(c.body);
    // ASSERT is used because the exit status means nothing for a child killed by a signal.
    ASSERT_TRUE(WIFEXITED(result.status)) << c.what << ": ended by a signal, status " << result.status;
    EXPECT_EQ(WEXITSTATUS(result.status), EXIT_FAILURE) << c.what;
    // An empty pipe shows that neither the exit handler nor the stdio flush ran.
    EXPECT_EQ(result.pipe_text, "") << c.what;
  }
}

TEST(FailureHooks, TheChildHarnessSeesANormalExit) {
  // Shows that the harness would see exit handlers and buffered text, had they run.
  const ChildResult result = RunInChild([] {});
  ASSERT_TRUE(WIFEXITED(result.status));
  EXPECT_EQ(WEXITSTATUS(result.status), 0);
  EXPECT_NE(result.pipe_text.find("exit handler ran;"), std::string::npos);
  EXPECT_NE(result.pipe_text.find("unflushed stream;"), std::string::npos);
}

}  // namespace
