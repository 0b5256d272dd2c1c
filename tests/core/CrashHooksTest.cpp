#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  for (ssize_t n; (n = read(fds[0], chunk, sizeof(chunk))) > 0;) ending.record.append(chunk, static_cast<size_t>(n));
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

}  // namespace
