#include <gtest/gtest.h>

#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "KavelCrashHooks.hpp"

namespace {

// A child that loops in a handler is ended by the alarm's signal, which the test
// then names.
const unsigned kChildAlarmSeconds = 10;

int record_fd = -1;

void Record(const char* text, size_t size) {
  if (write(record_fd, text, size) < 0) {}
}

// An earlier handler of the usual kind: it notes the crash and returns, so that
// the crash comes again and ends the process.
void NoteAndReturn(int) { Record("theirs;", 7); }
void NoteAndReturnWithInfo(int, siginfo_t*, void*) { Record("theirs;", 7); }
void ExitWithItsOwnStatus(int signal_number) { _exit(100 + signal_number); }

void FilterThatClaims() {
  Record("filter;", 7);
  _exit(42);
}
void FilterThatDeclines() { Record("filter;", 7); }

void* NewPage(int protection, int fd) {
  return mmap(nullptr, 4096, protection, fd < 0 ? MAP_PRIVATE | MAP_ANONYMOUS : MAP_SHARED, fd, 0);
}

// Faults of an instruction, each of its own signal.
void SegmentationFault() { *static_cast<volatile int*>(NewPage(PROT_NONE, -1)) = 1; }
void BusError() {
  // A page beyond the end of an empty file.
  FILE* file = tmpfile();
  if (!file) _exit(60);
  *static_cast<volatile int*>(NewPage(PROT_READ | PROT_WRITE, fileno(file))) = 1;
}
void IllegalInstruction() { __builtin_trap(); }

enum class Earlier { kDefault, kDefaultWithInfo, kIgnored, kResetsAndReturns, kResetsAndReturnsWithInfo, kExits };

void SetEarlier(int signal_number, Earlier earlier) {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  switch (earlier) {
    case Earlier::kDefault: action.sa_handler = SIG_DFL; break;
    case Earlier::kDefaultWithInfo:
      action.sa_handler = SIG_DFL;
      action.sa_flags = SA_SIGINFO;
      break;
    case Earlier::kIgnored: action.sa_handler = SIG_IGN; break;
    case Earlier::kResetsAndReturns:
      action.sa_handler = &NoteAndReturn;
      action.sa_flags = SA_RESETHAND;
      break;
    case Earlier::kResetsAndReturnsWithInfo:
      action.sa_sigaction = &NoteAndReturnWithInfo;
      action.sa_flags = SA_SIGINFO | SA_RESETHAND;
      break;
    case Earlier::kExits: action.sa_handler = &ExitWithItsOwnStatus; break;
  }
  sigaction(signal_number, &action, nullptr);
}

std::string DescribeStatus(int status) {
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

struct Ending {
  std::string status;
  std::string record;
};

// Runs the body in a child without core files; how it ended and what its handlers
// and filter noted.
Ending RunChild(const std::function<void()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {"no pipe", ""};
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    record_fd = fds[1];
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    alarm(kChildAlarmSeconds);
    body();
    _exit(0);
  }
  close(fds[1]);
  Ending ending;
  char chunk[256];
  // A handler that runs for ever says so soon enough.
  const size_t kShown = 200;
  size_t received = 0;
  for (ssize_t n; (n = read(fds[0], chunk, sizeof(chunk))) > 0;) {
    if (received < kShown) ending.record.append(chunk, std::min(static_cast<size_t>(n), kShown - received));
    received += static_cast<size_t>(n);
  }
  if (received > kShown) ending.record += "... (" + std::to_string(received) + " bytes)";
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ending.status = DescribeStatus(status);
  return ending;
}

std::string Died(int signal_number) { return "died of signal " + std::to_string(signal_number); }
std::string Exited(int code) { return "exited with status " + std::to_string(code); }

struct Crash {
  const char* name;
  int signal_number;
  void (*act)();
};

const Crash kFault = {"a segmentation fault", SIGSEGV, &SegmentationFault};
const Crash kBusError = {"a bus error", SIGBUS, &BusError};
const Crash kIllegal = {"an illegal instruction", SIGILL, &IllegalInstruction};
const Crash kSentSegv = {"SIGSEGV sent", SIGSEGV, [] { raise(SIGSEGV); }};
const Crash kSentFpe = {"SIGFPE sent", SIGFPE, [] { raise(SIGFPE); }};
// kill's signals carry a code of 0, raise's a negative one.
const Crash kKilledSegv = {"SIGSEGV sent by kill", SIGSEGV, [] { kill(getpid(), SIGSEGV); }};
// From one place, so that the two meet the hooks at the same point.
const Crash kKilledSegvTwice = {"SIGSEGV sent by kill twice", SIGSEGV, [] {
                                  for (int i = 0; i < 2; ++i) kill(getpid(), SIGSEGV);
                                }};

// What the crash does once the hooks stand over the earlier action is what it did
// before them: the earlier action applies with its own flags.
TEST(CrashHooks, ACrashNoFilterClaimsMeetsTheEarlierActionAsTheKernelWouldApplyIt) {
  const struct {
    const char* earlier_name;
    Earlier earlier;
    Crash crash;
    int installs;
    std::string status;
    std::string record;
  } cases[] = {
      {"the default", Earlier::kDefault, kFault, 1, Died(SIGSEGV), ""},
      {"the default", Earlier::kDefault, kBusError, 1, Died(SIGBUS), ""},
      {"the default", Earlier::kDefault, kIllegal, 1, Died(SIGILL), ""},
      {"the default", Earlier::kDefault, kSentFpe, 1, Died(SIGFPE), ""},
      {"the default", Earlier::kDefault, kKilledSegv, 1, Died(SIGSEGV), ""},
      {"the default with SA_SIGINFO", Earlier::kDefaultWithInfo, kFault, 1, Died(SIGSEGV), ""},
      {"the default with SA_SIGINFO", Earlier::kDefaultWithInfo, kSentSegv, 1, Died(SIGSEGV), ""},
      // The kernel does not let a fault be ignored; a sent signal it does ignore.
      {"ignored", Earlier::kIgnored, kFault, 1, Died(SIGSEGV), ""},
      {"ignored", Earlier::kIgnored, kIllegal, 1, Died(SIGILL), ""},
      {"ignored", Earlier::kIgnored, kSentSegv, 1, Exited(0), ""},
      {"ignored", Earlier::kIgnored, kKilledSegvTwice, 1, Exited(0), ""},
      {"a handler that resets itself and returns", Earlier::kResetsAndReturns, kFault, 1, Died(SIGSEGV), "theirs;"},
      {"a handler that resets itself and returns", Earlier::kResetsAndReturns, kBusError, 1, Died(SIGBUS), "theirs;"},
      {"a handler with SA_SIGINFO that resets itself and returns", Earlier::kResetsAndReturnsWithInfo, kFault, 1,
       Died(SIGSEGV), "theirs;"},
      {"a handler that resets itself and returns", Earlier::kResetsAndReturns, kSentFpe, 1, Exited(0), "theirs;"},
      {"a handler that exits", Earlier::kExits, kFault, 1, Exited(100 + SIGSEGV), ""},
      {"a handler that exits", Earlier::kExits, kSentFpe, 1, Exited(100 + SIGFPE), ""},
      // Installed again, the hooks keep the action from before the first time.
      {"the default", Earlier::kDefault, kFault, 2, Died(SIGSEGV), ""},
      {"the default", Earlier::kDefault, kSentSegv, 2, Died(SIGSEGV), ""},
      {"ignored", Earlier::kIgnored, kFault, 2, Died(SIGSEGV), ""},
      {"ignored", Earlier::kIgnored, kKilledSegvTwice, 2, Exited(0), ""},
      {"a handler that resets itself and returns", Earlier::kResetsAndReturnsWithInfo, kFault, 2, Died(SIGSEGV),
       "theirs;"},
  };
  for (const auto& c : cases) {
    const std::string name =
        std::string(c.crash.name) + " after " + c.earlier_name + ", installed " + std::to_string(c.installs) + " times";
    const Crash crash = c.crash;
    const Earlier earlier = c.earlier;
    const int installs = c.installs;
    const Ending ending = RunChild([=] {
      SetEarlier(crash.signal_number, earlier);
      for (int i = 0; i < installs; ++i) InstallCrashHooks();
      crash.act();
    });
    EXPECT_EQ(ending.status, c.status) << name;
    EXPECT_EQ(ending.record, c.record) << name;
  }
}

TEST(CrashHooks, TheFilterIsAskedFirstOnEveryCrashWhicheverIsInstalledFirst) {
  const struct {
    const char* name;
    std::function<void()> act;
  } crashes[] = {
      {kFault.name, kFault.act},
      {kSentSegv.name, kSentSegv.act},
      {"abort", [] { std::abort(); }},
      {"std::terminate", [] { std::terminate(); }},
  };
  for (const auto& crash : crashes) {
    for (bool filter_first : {true, false}) {
      const std::string name = std::string(crash.name) + (filter_first ? ", filter set first" : ", hooks first");
      const std::function<void()> act = crash.act;
      const Ending ending = RunChild([=] {
        SetEarlier(SIGSEGV, Earlier::kDefault);
        if (filter_first) SetCrashFilter(&FilterThatClaims);
        InstallCrashHooks();
        if (!filter_first) SetCrashFilter(&FilterThatClaims);
        act();
      });
      EXPECT_EQ(ending.status, Exited(42)) << name;
      EXPECT_EQ(ending.record, "filter;") << name;
    }
  }
}

TEST(CrashHooks, ACrashTheFilterDeclinesTakesItsOwnCourse) {
  const struct {
    const char* name;
    std::function<void()> act;
    std::string status;
  } crashes[] = {
      {kFault.name, kFault.act, Died(SIGSEGV)},
      {kSentSegv.name, kSentSegv.act, Died(SIGSEGV)},
      // SIGABRT and terminate end the process at once with a failure status.
      {"abort", [] { std::abort(); }, Exited(EXIT_FAILURE)},
      {"std::terminate", [] { std::terminate(); }, Exited(EXIT_FAILURE)},
  };
  for (const auto& crash : crashes) {
    const std::function<void()> act = crash.act;
    const Ending ending = RunChild([=] {
      SetEarlier(SIGSEGV, Earlier::kDefault);
      InstallCrashHooks();
      SetCrashFilter(&FilterThatDeclines);
      act();
    });
    EXPECT_EQ(ending.status, crash.status) << crash.name;
    EXPECT_EQ(ending.record, "filter;") << crash.name;
  }
}

// What the program's own handler found when it was installed: the hooks, when the
// system had started before.
struct sigaction found_by_program;
sigjmp_buf recovery;

// The usual way to hand a crash on: put back the action found, then let the fault
// come again, or send the signal again.
void PutsBackWhatItFound(int signal_number, siginfo_t* info, void*) {
  Record("theirs;", 7);
  sigaction(signal_number, &found_by_program, nullptr);
  if (info->si_code <= 0) raise(signal_number);
}

// The other way: call the handler found.
void CallsWhatItFound(int signal_number, siginfo_t* info, void* context) {
  Record("theirs;", 7);
  const struct sigaction found = found_by_program;
  if (found.sa_handler == SIG_DFL || found.sa_handler == SIG_IGN) {
    sigaction(signal_number, &found, nullptr);
    if (info->si_code <= 0) raise(signal_number);
  } else if (found.sa_flags & SA_SIGINFO) {
    found.sa_sigaction(signal_number, info, context);
  } else {
    found.sa_handler(signal_number);
  }
}

// A program that recovers from its faults, and leaves the action it found in place
// for the next one.
void RecoversAndPutsBack(int signal_number, siginfo_t*, void*) {
  Record("theirs;", 7);
  sigaction(signal_number, &found_by_program, nullptr);
  siglongjmp(recovery, 1);
}

void InstallProgramHandler(void (*handler)(int, siginfo_t*, void*), int flags = 0) {
  struct sigaction action = {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | flags;
  sigemptyset(&action.sa_mask);
  sigaction(SIGSEGV, &action, &found_by_program);
}

// One letter a step: 'D' SIGSEGV's default action, 'H' the hooks installed (as
// each start of the system installs them, whatever shut it down between), 'P', 'C'
// and 'R' a handler of the program's above.
void RunSteps(const std::string& steps) {
  for (const char step : steps) {
    switch (step) {
      case 'D': SetEarlier(SIGSEGV, Earlier::kDefault); break;
      case 'H': InstallCrashHooks(); break;
      case 'P': InstallProgramHandler(&PutsBackWhatItFound); break;
      case 'C': InstallProgramHandler(&CallsWhatItFound); break;
      case 'R': InstallProgramHandler(&RecoversAndPutsBack); break;
      default: _exit(70);
    }
  }
}

const Crash kTwoFaultsRecovered = {"two faults, each recovered from", SIGSEGV, [] {
                                     for (volatile int i = 0; i < 2; i = i + 1) {
                                       if (sigsetjmp(recovery, 1) == 0) SegmentationFault();
                                     }
                                   }};

void* fixed_page = nullptr;
__attribute__((noinline)) void FaultAtTheSamePlace() { *static_cast<volatile int*>(fixed_page) = 1; }

// At one instruction, address and stack, as a program that probes the same memory
// at each start.
const Crash kSameFaultAfterAStart = {"the same fault twice, the system started again between", SIGSEGV, [] {
                                       fixed_page = NewPage(PROT_NONE, -1);
                                       for (volatile int i = 0; i < 2; i = i + 1) {
                                         if (i > 0) InstallCrashHooks();
                                         if (sigsetjmp(recovery, 1) == 0) FaultAtTheSamePlace();
                                       }
                                     }};

// The same instruction and address from a frame further down the stack: a new
// crash, as a program meets when it probes the same memory from two places.
__attribute__((noinline)) void FaultFromDeeper() {
  volatile char frame[256];
  frame[0] = 0;
  FaultAtTheSamePlace();
  frame[0] = static_cast<char>(frame[0] + 1);
}

const Crash kSameFaultAtTwoDepths = {"the same fault twice, from two depths of the stack", SIGSEGV, [] {
                                       fixed_page = NewPage(PROT_NONE, -1);
                                       for (volatile int i = 0; i < 2; i = i + 1) {
                                         if (sigsetjmp(recovery, 1) != 0) continue;
                                         if (i == 0) {
                                           FaultAtTheSamePlace();
                                         } else {
                                           FaultFromDeeper();
                                         }
                                       }
                                     }};

// A crash handed on to the program's handler, which hands it back to the hooks,
// would go round the two for ever.
TEST(CrashHooks, ACrashHandedBackToTheHooksEndsByItsOwnSignal) {
  const struct {
    const char* name;
    std::string steps;
    Crash crash;
    std::string status;
    std::string record;
  } cases[] = {
      {"started, a handler that puts back what it found, started again", "DHPH", kFault, Died(SIGSEGV), "theirs;"},
      {"started, a handler that puts back what it found, started again", "DHPH", kSentSegv, Died(SIGSEGV), "theirs;"},
      {"started, a handler that puts back what it found, started again", "DHPH", kKilledSegv, Died(SIGSEGV), "theirs;"},
      {"started, a handler that calls what it found, started again", "DHCH", kFault, Died(SIGSEGV), "theirs;"},
      {"started, a handler that calls what it found, started again", "DHCH", kSentSegv, Died(SIGSEGV), "theirs;"},
      {"started three times, the handler installed between each", "DHPHPH", kFault, Died(SIGSEGV), "theirs;"},
      {"the handler before the start and again after it, started again", "DPHPH", kFault, Died(SIGSEGV), "theirs;"},
      {"started, a handler that puts back what it found", "DHP", kFault, Died(SIGSEGV), "theirs;"},
      // The program's handler still has each crash that it handles.
      {"started, a handler that recovers, started again", "DHRH", kTwoFaultsRecovered, Exited(0), "theirs;theirs;"},
      {"started, a handler that recovers, started again", "DHRH", kSameFaultAfterAStart, Exited(0), "theirs;theirs;"},
      {"started, a handler that recovers, started again", "DHRH", kSameFaultAtTwoDepths, Exited(0), "theirs;theirs;"},
  };
  for (const auto& c : cases) {
    const std::string name = std::string(c.crash.name) + ", " + c.name + " (" + c.steps + ")";
    const std::string steps = c.steps;
    const Crash crash = c.crash;
    const Ending ending = RunChild([=] {
      RunSteps(steps);
      crash.act();
    });
    EXPECT_EQ(ending.status, c.status) << name;
    EXPECT_EQ(ending.record, c.record) << name;
  }
}

volatile bool stop_recursion = false;

__attribute__((noinline)) int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  if (stop_recursion) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// A thread that overflows its stack, recovered from on its alternate stack.
void* OverflowItsStack(void*) {
  static char alternate[64 * 1024];
  stack_t stack = {};
  stack.ss_sp = alternate;
  stack.ss_size = sizeof(alternate);
  stack_t before = {};
  if (sigaltstack(&stack, &before) != 0) _exit(71);
  if (sigsetjmp(recovery, 1) == 0) Recurse(0);
  // A sanitizer frees the alternate stack that it finds at the thread's end.
  sigaltstack(&before, nullptr);
  return nullptr;
}

// The hooks run first on the overflow, which leaves no room on the thread's own
// stack for any handler.
TEST(CrashHooks, AProgramRecoversFromAStackOverflowOnItsAlternateStack) {
  const Ending ending = RunChild([] {
    SetEarlier(SIGSEGV, Earlier::kDefault);
    InstallProgramHandler(&RecoversAndPutsBack, SA_ONSTACK);
    InstallCrashHooks();
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 256 * 1024);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &OverflowItsStack, nullptr) != 0) _exit(72);
    pthread_join(thread, nullptr);
  });
  EXPECT_EQ(ending.status, Exited(0));
  EXPECT_EQ(ending.record, "theirs;");
}

}  // namespace
