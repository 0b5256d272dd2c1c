#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "BookkeepingThread.hpp"
#include "CXX11Mutex.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "KavelThread.hpp"

// Objects and workers that log or go away during exit, after the logger's and the
// thread manager's exit handlers have run. The handler below is registered by a
// static initialiser, before anything made the logger or the manager, so it runs
// after their exit handlers.
namespace {

bool armed = false;
KavelThread* late_thread = nullptr;

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void AfterTheFrameworksExitHandlers() {
  if (!armed) return;
  std::ostringstream stdout_text;
  std::streambuf* real = std::cout.rdbuf(stdout_text.rdbuf());
  KavelInfo() << "late line" << std::endl;
  KavelLogWithPrefix("KAVEL_CREATE   : ") << "late" << std::endl;
  TurnLogOn();
  KavelCritical() << "late critical" << std::endl;
  const bool reopened = SendLogToFile("late.txt", "late", false);
  { CXX11Mutex late_mutex("late mutex", true); }
  { const KavelException late_exception("late exception"); }
  std::cout.rdbuf(real);

  {
    std::ofstream marker("KavelThreadLog.txt");
    marker << "marker";
  }
  delete late_thread;
  const bool thread_log_kept = ReadFile("KavelThreadLog.txt") == "marker";
  const bool file_clean = ReadFile("exit.txt").find("late") == std::string::npos;

  std::fprintf(stderr, "after exit: %s %s %s %s\n", stdout_text.str().empty() ? "silent" : "noisy",
               reopened ? "reopened" : "closed", file_clean ? "clean" : "dirty",
               thread_log_kept ? "kept" : "truncated");
}

const int registered = std::atexit(&AfterTheFrameworksExitHandlers);

TEST(Exit, LoggingAndThreadObjectsAfterTheExitHandlersAreHarmless) {
  ASSERT_EQ(registered, 0);
  EXPECT_EXIT(
      {
        TurnLogOn();
        SendLogToFile("exit.txt", "exit log", false);
        KavelInfo() << "before exit" << std::endl;
        late_thread = new BookkeepingThread("exiting thread");
        armed = true;
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "after exit: silent closed clean kept");
}

}  // namespace
