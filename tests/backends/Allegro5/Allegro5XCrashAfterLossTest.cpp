#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "A5XLossTestUtil.hpp"
#include "Allegro5System.hpp"
#include "KavelCrashHooks.hpp"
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

using namespace xloss;

// Xlib reports a lost connection only when Xlib itself meets it. OpenGL's X calls
// go around Xlib, and a crash of theirs on the dead connection comes first: this
// handler, put in place of the program's, models that by never reporting.
int NeverReport(Display*) {
  for (;;) pause();
}

[[noreturn]] void Fault() {
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  *static_cast<volatile int*>(page) = 1;
  _exit(20);
}

struct Crash {
  const char* name;
  std::function<void()> act;
};

const Crash kCrashes[] = {
    {"a fault", [] { Fault(); }},
    {"SIGSEGV sent", [] { raise(SIGSEGV); }},
    {"SIGBUS sent", [] { raise(SIGBUS); }},
    {"SIGFPE sent", [] { raise(SIGFPE); }},
    {"SIGILL sent", [] { raise(SIGILL); }},
    {"abort", [] { std::abort(); }},
    {"std::terminate", [] { std::terminate(); }},
};

struct Ending {
  int status = -1;
  std::string log;
  std::string out;
};

// Runs the body in a child whose standard output goes to a file, and the parent's
// part meanwhile; returns how the child ended, its log and its standard output.
Ending RunChild(
    const std::string& name, const std::function<void()>& body, const std::function<void()>& parent_part = [] {}) {
  const std::string log_path = name + "_log.txt";
  const std::string out_path = name + "_out.txt";
  unlink(log_path.c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(30);
    TurnLogOn();
    SendLogToFile(log_path, "crash log", false);
    body();
    _exit(0);
  }
  parent_part();
  Ending ending;
  ending.status = WaitForEnd(pid, kChildSeconds);
  ending.log = ReadFile(log_path);
  ending.out = ReadFile(out_path);
  return ending;
}

// A child that starts Allegro on a fresh X server, then waits for the parent, which
// kills the server first when the connection is to be lost, and then crashes.
Ending RunCrashAfterStart(const std::string& name, bool lose_connection, const std::function<void()>& before_start,
                          const std::function<void()>& crash, std::string* display_name) {
  PrivateXServer server;
  if (!server.Start()) return Ending();
  *display_name = std::getenv("DISPLAY");
  int ready[2];
  int go[2];
  if (pipe(ready) != 0 || pipe(go) != 0) return Ending();
  return RunChild(
      name,
      [&] {
        close(ready[0]);
        close(go[1]);
        before_start();
        Allegro5System* system = GetAllegro5System();
        if (!system || !(system->Initialize(KAVEL_SYSTEM) & KAVEL_SYSTEM)) _exit(10);
        XSetIOErrorHandler(&NeverReport);
        WriteLine(ready[1], "ready");
        if (ReadLine(go[0], kChildSeconds) != "go") _exit(11);
        crash();
      },
      [&] {
        close(ready[1]);
        close(go[0]);
        if (ReadLine(ready[0], kChildSeconds) == "ready") {
          if (lose_connection) server.Stop();
          // The child waits for it; should it be gone, the test sees its end.
          if (write(go[1], "go\n", 3) != 3) ADD_FAILURE() << name << ": the child did not wait for the go";
        }
        close(ready[0]);
        close(go[1]);
      });
}

// The same crash without Allegro or the X server: what it does to a program that
// has only the core's failure hooks.
int ReferenceStatus(const std::string& name, const std::function<void()>& crash) {
  return RunChild(name + "_reference",
                  [&] {
                    InstallCrashHooks();
                    crash();
                  })
      .status;
}

std::string Describe(const Ending& ending) { return DescribeStatus(ending.status) + "; log:\n" + Tail(ending.log); }

TEST(Allegro5XCrashAfterLoss, ACrashAfterTheConnectionIsLostEndsWithTheLostConnectionLine) {
  RequireDisplay();
  for (const Crash& crash : kCrashes) {
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        std::string("lost_") + crash.name, true, [] {}, crash.act, &display_name);
    ASSERT_FALSE(display_name.empty()) << "no X server";
    EXPECT_TRUE(WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == EXIT_FAILURE)
        << crash.name << ": " << Describe(ending);
    // The log file too: written beside the logger, which the crashed thread may hold.
    EXPECT_EQ(CountOf(ending.log, LostLine(display_name) + "\n"), 1) << crash.name << ": " << Describe(ending);
    EXPECT_EQ(CountOf(ending.log, "KAVEL CRITICAL : "), 1) << crash.name << ": " << Describe(ending);
    EXPECT_EQ(CountOf(ending.out, LostLine(display_name) + "\n"), 1) << crash.name << ": " << ending.out;
  }
}

// Only a crash that follows the loss is the loss's: every other keeps its own end,
// the one it would have without the handlers (with a sanitizer's handler, that
// handler's report).
TEST(Allegro5XCrashAfterLoss, AnyOtherCrashEndsAsItWouldWithoutTheHandlers) {
  RequireDisplay();
  for (const Crash& crash : kCrashes) {
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        std::string("alive_") + crash.name, false, [] {}, crash.act, &display_name);
    const int reference = ReferenceStatus(crash.name, crash.act);
    ASSERT_NE(reference, -1) << crash.name;
    EXPECT_EQ(DescribeStatus(ending.status), DescribeStatus(reference)) << crash.name << ": " << Describe(ending);
    EXPECT_EQ(CountOf(ending.log, "Lost the connection"), 0) << crash.name << ": " << Describe(ending);
  }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Without a sanitizer's handler before ours, a fault ends by its own signal.
  EXPECT_EQ(DescribeStatus(ReferenceStatus("fault", [] { Fault(); })), "died of signal 11");
#endif
}

// Allegro's sockets close with its system, and their numbers go to whatever is
// opened next: a socket of the program's whose peer is gone is no lost display.
TEST(Allegro5XCrashAfterLoss, AfterTheSystemShutsDownACrashIsNotTakenForTheLoss) {
  RequireDisplay();
  std::string display_name;
  const Ending ending = RunCrashAfterStart(
      "after_shutdown", false, [] {},
      [] {
        GetAllegro5System()->Shutdown();
        int pairs[8][2];
        for (auto& pair : pairs) {
          if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(40);
          close(pair[1]);
        }
        raise(SIGSEGV);
      },
      &display_name);
  const int reference = ReferenceStatus("after_shutdown", [] { raise(SIGSEGV); });
  EXPECT_EQ(DescribeStatus(ending.status), DescribeStatus(reference)) << Describe(ending);
  EXPECT_EQ(CountOf(ending.log, "Lost the connection"), 0) << Describe(ending);
}

void Theirs(int signal_number) { _exit(100 + signal_number); }

void TheirsWithInfo(int signal_number, siginfo_t*, void*) { _exit(100 + signal_number); }

TEST(Allegro5XCrashAfterLoss, AHandlerInstalledBeforeTheSystemStillHandlesOtherCrashes) {
  RequireDisplay();
  const struct {
    const char* name;
    int signal_number;
    bool with_info;
  } cases[] = {
      {"a plain handler", SIGFPE, false},
      {"a handler with information", SIGBUS, true},
  };
  for (const auto& c : cases) {
    std::string display_name;
    const int signal_number = c.signal_number;
    const bool with_info = c.with_info;
    const Ending ending = RunCrashAfterStart(
        std::string("theirs_") + c.name, false,
        [=] {
          struct sigaction action = {};
          if (with_info) {
            action.sa_sigaction = &TheirsWithInfo;
            action.sa_flags = SA_SIGINFO;
          } else {
            action.sa_handler = &Theirs;
          }
          sigemptyset(&action.sa_mask);
          sigaction(signal_number, &action, nullptr);
        },
        [=] { raise(signal_number); }, &display_name);
    EXPECT_EQ(DescribeStatus(ending.status), "exited with status " + std::to_string(100 + signal_number))
        << c.name << ": " << Describe(ending);
  }
}

// A write to a socket whose reader is gone, as Xlib's to a server that went.
int WriteToClosedSocket() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return -2;
  close(pair[1]);
  const char byte = 0;
  const ssize_t written = write(pair[0], &byte, 1);
  close(pair[0]);
  return written < 0 ? errno : 0;
}

// Whether a program started from this one has SIGPIPE's default action, as it
// would without the framework.
int StatusOfProgramThatRaisesSigpipe() {
  const char* argv[] = {"sh", "-c", "kill -PIPE $$; exit 0", nullptr};
  pid_t pid = -1;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return -2;
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(Allegro5XCrashAfterLoss, ABrokenPipeFailsTheWriteInsteadOfEndingTheProgram) {
  RequireDisplay();
  std::string display_name;
  const Ending ending = RunCrashAfterStart(
      "sigpipe", false, [] {},
      [] {
        if (WriteToClosedSocket() != EPIPE) _exit(40);
        const int status = StatusOfProgramThatRaisesSigpipe();
        if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGPIPE) _exit(41);
        _exit(0);
      },
      &display_name);
  EXPECT_EQ(DescribeStatus(ending.status), "exited with status 0") << Describe(ending);
}

TEST(Allegro5XCrashAfterLoss, AProgramsOwnChoiceForSigpipeStands) {
  RequireDisplay();
  std::string display_name;
  const Ending ending = RunCrashAfterStart(
      "sigpipe_ignored", false, [] { signal(SIGPIPE, SIG_IGN); },
      [] {
        struct sigaction now = {};
        sigaction(SIGPIPE, nullptr, &now);
        _exit(!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN ? 0 : 40);
      },
      &display_name);
  EXPECT_EQ(DescribeStatus(ending.status), "exited with status 0") << Describe(ending);
}

}  // namespace
