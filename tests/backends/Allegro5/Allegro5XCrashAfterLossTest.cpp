#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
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
#include "Allegro5XConnectionLoss.hpp"
#include "Allegro5XSockets.hpp"
#include "HiddenProc.hpp"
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

// A socket pair of the program's, made right after Allegro's system opens an X
// connection when asked: a socket that appears while Allegro starts, as a sound
// server's connection may.
bool pair_while_starting = false;
int program_pair[2] = {-1, -1};

}  // namespace

// In place of Xlib's for this program, Allegro's system included.
extern "C" Display* XOpenDisplay(const char* name) {
  using Real = Display* (*)(const char*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  Display* display = real(name);
  if (pair_while_starting && program_pair[0] < 0 && socketpair(AF_UNIX, SOCK_STREAM, 0, program_pair) != 0) {
    _exit(41);
  }
  return display;
}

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
    // The crashes that end by their signal leave no core file in the test's folder.
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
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
Ending RunCrashAfterStart(
    const std::string& name, bool lose_connection, const std::function<void()>& before_start,
    const std::function<void()>& crash, std::string* display_name, int starts = 1, bool over_tcp = false,
    const std::function<void()>& between_starts = [] {}) {
  PrivateXServer server;
  if (!server.Start(over_tcp)) return Ending();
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
        for (int start = 0; start < starts; ++start) {
          if (start > 0) {
            between_starts();
            system->Shutdown();
          }
          if (!system || !(system->Initialize(KAVEL_SYSTEM) & KAVEL_SYSTEM)) _exit(10);
        }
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

void NoteAndReturn(int, siginfo_t*, void*) {}

void SetEarlierSegvAction(void (*handler)(int), int flags) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, nullptr);
}

// A crash that loops for good in the handlers meets the alarm instead.
[[noreturn]] void FaultUnderAlarm() {
  alarm(20);
  Fault();
}

// The usual "note it, then let the fault come again", and the defaults in the two
// forms that the kernel takes alike.
TEST(Allegro5XCrashAfterLoss, AFaultEndsWithItsOwnSignalWhateverActionWasInstalledBefore) {
  RequireDisplay();
  const struct {
    const char* name;
    std::function<void()> install;
  } cases[] = {
      {"a handler that resets itself and returns",
       [] {
         struct sigaction action = {};
         action.sa_sigaction = &NoteAndReturn;
         action.sa_flags = SA_SIGINFO | SA_RESETHAND;
         sigemptyset(&action.sa_mask);
         sigaction(SIGSEGV, &action, nullptr);
       }},
      {"the default with SA_SIGINFO", [] { SetEarlierSegvAction(SIG_DFL, SA_SIGINFO); }},
      {"ignored", [] { SetEarlierSegvAction(SIG_IGN, 0); }},
  };
  for (const auto& c : cases) {
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        std::string("earlier_") + c.name, false, c.install, [] { FaultUnderAlarm(); }, &display_name);
    EXPECT_EQ(DescribeStatus(ending.status), "died of signal 11") << c.name << ": " << Describe(ending);
  }
}

// Installed a second time, the handlers must not take themselves for the action
// before them, and the loss's filter stays whichever comes first.
TEST(Allegro5XCrashAfterLoss, WithTheHandlersInstalledTwiceACrashEndsAsItselfOrAsTheLoss) {
  RequireDisplay();
  enum class Again { kRestart, kHooksBefore, kHooksAfter };
  const struct {
    const char* name;
    Again again;
  } cases[] = {
      {"the system started, shut down and started again", Again::kRestart},
      {"the crash hooks installed before the system starts", Again::kHooksBefore},
      {"the crash hooks installed again once the system has started", Again::kHooksAfter},
  };
  const struct {
    const char* name;
    bool lost;
    void (*act)();
    const char* status;
  } crashes[] = {
      {"a fault, the display alive", false, [] { FaultUnderAlarm(); }, "died of signal 11"},
      {"a fault, the display lost", true, [] { FaultUnderAlarm(); }, "exited with status 1"},
      {"abort, the display lost", true, [] { std::abort(); }, "exited with status 1"},
      {"std::terminate, the display lost", true, [] { std::terminate(); }, "exited with status 1"},
  };
  for (const auto& c : cases) {
    for (const auto& crash : crashes) {
      const std::string name = std::string(c.name) + ", " + crash.name;
      const Again again = c.again;
      void (*const act)() = crash.act;
      std::string display_name;
      const Ending ending = RunCrashAfterStart(
          "twice_" + std::to_string(static_cast<int>(again)) + "_" + std::to_string(&crash - crashes), crash.lost,
          [=] {
            SetEarlierSegvAction(SIG_DFL, 0);
            if (again == Again::kHooksBefore) InstallCrashHooks();
            // An X server resets when its last client leaves, and refuses the
            // connections that come meanwhile: a client of the program's own keeps
            // it from resetting between the two starts.
            if (again == Again::kRestart && !XOpenDisplay(nullptr)) _exit(43);
          },
          [=] {
            if (again == Again::kHooksAfter) InstallCrashHooks();
            act();
          },
          &display_name, again == Again::kRestart ? 2 : 1);
      EXPECT_EQ(DescribeStatus(ending.status), crash.status) << name << ": " << Describe(ending);
      EXPECT_EQ(CountOf(ending.log, LostLine(display_name) + "\n"), crash.lost ? 1 : 0)
          << name << ": " << Describe(ending);
    }
  }
}

// A handler of the program's own, installed while the system runs, that hands a
// fault on the usual way: it puts back the action it found, the crash hooks, and
// returns.
struct sigaction found_by_program;
void PutsBackWhatItFound(int signal_number, siginfo_t*, void*) { sigaction(signal_number, &found_by_program, nullptr); }

// The next start takes that handler for the action before the hooks: the fault must
// not go round the two for good.
TEST(Allegro5XCrashAfterLoss, AFaultHandedBackByTheProgramsHandlerAfterARestartEndsAsItselfOrAsTheLoss) {
  RequireDisplay();
  for (const bool lost : {false, true}) {
    const std::string name = lost ? "the display lost" : "the display alive";
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        lost ? "handed_back_lost" : "handed_back_alive", lost,
        [] {
          SetEarlierSegvAction(SIG_DFL, 0);
          // Keeps the server from resetting between the two starts.
          if (!XOpenDisplay(nullptr)) _exit(43);
        },
        [] { FaultUnderAlarm(); }, &display_name, 2, false,
        [] {
          struct sigaction theirs = {};
          theirs.sa_sigaction = &PutsBackWhatItFound;
          theirs.sa_flags = SA_SIGINFO;
          sigemptyset(&theirs.sa_mask);
          sigaction(SIGSEGV, &theirs, &found_by_program);
        });
    EXPECT_EQ(DescribeStatus(ending.status), lost ? "exited with status 1" : "died of signal 11")
        << name << ": " << Describe(ending);
    EXPECT_EQ(CountOf(ending.log, LostLine(display_name) + "\n"), lost ? 1 : 0) << name << ": " << Describe(ending);
  }
}

// Only the connections to the X display say whether the display is lost: any
// other socket that appears while Allegro starts is the program's own.
TEST(Allegro5XCrashAfterLoss, AProgramsOwnSocketWhosePeerIsGoneIsNotTheLoss) {
  RequireDisplay();
  for (const bool while_starting : {false, true}) {
    const std::string name = while_starting ? "opened while Allegro's system starts" : "opened before the start";
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        while_starting ? "own_socket_while" : "own_socket_before", false,
        [=] {
          SetEarlierSegvAction(SIG_DFL, 0);
          if (while_starting) {
            pair_while_starting = true;
          } else if (socketpair(AF_UNIX, SOCK_STREAM, 0, program_pair) != 0) {
            _exit(40);
          }
        },
        [] {
          pair_while_starting = false;
          if (program_pair[1] < 0) _exit(42);
          close(program_pair[1]);
          alarm(20);
          raise(SIGSEGV);
        },
        &display_name);
    EXPECT_EQ(DescribeStatus(ending.status), "died of signal 11") << name << ": " << Describe(ending);
    EXPECT_EQ(CountOf(ending.log, "Lost the connection"), 0) << name << ": " << Describe(ending);
  }
}

// A server reached over TCP that goes shuts the connection's reading end, and
// hangs up nothing until the program writes: the loss is known all the same.
TEST(Allegro5XCrashAfterLoss, ACrashAfterATcpDisplayIsLostEndsWithTheLostConnectionLine) {
  RequireDisplay();
  for (const bool lost : {true, false}) {
    const std::string name = lost ? "the display lost" : "the display alive";
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        lost ? "tcp_lost" : "tcp_alive", lost, [] { SetEarlierSegvAction(SIG_DFL, 0); }, [] { FaultUnderAlarm(); },
        &display_name, 1, true);
    ASSERT_EQ(display_name.compare(0, 10, "127.0.0.1:"), 0) << "no X server over TCP: " << display_name;
    if (lost) {
      EXPECT_EQ(DescribeStatus(ending.status), "exited with status 1") << name << ": " << Describe(ending);
      EXPECT_EQ(CountOf(ending.log, LostLine(display_name) + "\n"), 1) << name << ": " << Describe(ending);
    } else {
      EXPECT_EQ(DescribeStatus(ending.status), "died of signal 11") << name << ": " << Describe(ending);
      EXPECT_EQ(CountOf(ending.log, "Lost the connection"), 0) << name << ": " << Describe(ending);
    }
  }
}

// A connection of the program's own to the display, opened before the system
// starts: the server may close it alone, killing the program's client, and leave
// Allegro's connections standing.
TEST(Allegro5XCrashAfterLoss, AProgramsOwnXConnectionKilledByTheServerIsNotTheLoss) {
  RequireDisplay();
  static Display* own = nullptr;
  static Window own_window = 0;
  std::string display_name;
  const Ending ending = RunCrashAfterStart(
      "own_connection_killed", false,
      [] {
        SetEarlierSegvAction(SIG_DFL, 0);
        own = XOpenDisplay(nullptr);
        if (!own) _exit(40);
        own_window = XCreateSimpleWindow(own, DefaultRootWindow(own), 0, 0, 8, 8, 0, 0, 0);
        XSync(own, False);
      },
      [] {
        Display* killer = XOpenDisplay(nullptr);
        if (!killer) _exit(41);
        XKillClient(killer, own_window);
        XSync(killer, False);
        pollfd socket = {ConnectionNumber(own), POLLRDHUP, 0};
        if (poll(&socket, 1, 10000) <= 0 || !(socket.revents & (POLLRDHUP | POLLHUP | POLLERR))) _exit(42);
        alarm(20);
        raise(SIGSEGV);
      },
      &display_name);
  EXPECT_EQ(DescribeStatus(ending.status), "died of signal 11") << Describe(ending);
  EXPECT_EQ(CountOf(ending.log, "Lost the connection"), 0) << Describe(ending);
}

TEST(Allegro5XCrashAfterLoss, WithoutProcAllegrosConnectionIsFoundAndACrashAfterTheLossIsToldApart) {
  RequireDisplay();
  for (const bool lost : {true, false}) {
    const std::string name = lost ? "the display lost" : "the display alive";
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        lost ? "no_proc_lost" : "no_proc_alive", lost,
        [] {
          HideProc();
          SetEarlierSegvAction(SIG_DFL, 0);
        },
        [] {
          if (!AllegroHasXConnection()) _exit(50);
          alarm(20);
          raise(SIGSEGV);
        },
        &display_name);
    if (WIFEXITED(ending.status) && WEXITSTATUS(ending.status) == kNoMountNamespace) {
      GTEST_SKIP() << "no mount namespace to hide /proc in";
    }
    if (lost) {
      EXPECT_EQ(DescribeStatus(ending.status), "exited with status 1") << name << ": " << Describe(ending);
      EXPECT_EQ(CountOf(ending.log, LostLine(display_name) + "\n"), 1) << name << ": " << Describe(ending);
    } else {
      EXPECT_EQ(DescribeStatus(ending.status), "died of signal 11") << name << ": " << Describe(ending);
    }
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

// The line made beforehand for a crash names the display as text and is one whole
// line, whatever DISPLAY holds.
TEST(Allegro5XCrashAfterLoss, TheLineOfACrashAfterTheLossShowsTheDisplaysNameAsTextAndWhole) {
  RequireDisplay();
  for (const HostileDisplay& display : HostileDisplays()) {
    SCOPED_TRACE(display.name);
    const HostileDisplay* hostile = &display;
    std::string display_name;
    const Ending ending = RunCrashAfterStart(
        "hostile_" + std::to_string(&display - HostileDisplays().data()), true,
        [=] {
          SetEarlierSegvAction(SIG_DFL, 0);
          setenv("DISPLAY", HostileDisplayName(*hostile, std::getenv("DISPLAY")).c_str(), 1);
        },
        [] { FaultUnderAlarm(); }, &display_name);
    EXPECT_EQ(DescribeStatus(ending.status), "exited with status 1") << Describe(ending);
    const std::string line = LostLineOf(display, display_name);
    EXPECT_EQ(CountOf(ending.log, line), 1) << Describe(ending);
    EXPECT_EQ(CountOf(ending.log, "KAVEL CRITICAL : "), 1) << Describe(ending);
    EXPECT_EQ(CountOf(ending.out, line), 1) << ending.out;
  }
}

// A program that has silenced its log gets no line from the end of its display
// either, and ends all the same.
TEST(Allegro5XCrashAfterLoss, ACrashAfterTheLossWithTheLogTurnedOffEndsWithoutALine) {
  RequireDisplay();
  std::string display_name;
  const Ending ending = RunCrashAfterStart(
      "log_off", true, [] { SetEarlierSegvAction(SIG_DFL, 0); },
      [] {
        TurnLogOff();
        FaultUnderAlarm();
      },
      &display_name);
  EXPECT_EQ(DescribeStatus(ending.status), "exited with status 1") << Describe(ending);
  EXPECT_EQ(CountOf(ending.log, "Lost the connection"), 0) << Describe(ending);
  EXPECT_EQ(CountOf(ending.out, "Lost the connection"), 0) << ending.out;
}

}  // namespace
