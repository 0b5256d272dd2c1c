#include "KavelCrashHooks.hpp"

#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <exception>

namespace {

std::atomic<CrashFilter> crash_filter{nullptr};

// The crashes of a faulting instruction, which the filter may claim and which
// otherwise take the course they had before the hooks.
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
const int kFaultSignalCount = sizeof(kFaultSignals) / sizeof(kFaultSignals[0]);
// Taken before the handler goes in, and read by it.
struct sigaction actions_before[kFaultSignalCount];

// Counts the installations, so that a crash handed on before the latest one is
// never taken for one that came back.
std::atomic<unsigned> installation{0};

// Where a crash met its thread: the same signal at the same instruction, address
// and stack again is the same crash once more. A fault comes again at its
// instruction, and a signal sent again by the handler it was handed to meets the
// thread where the first one did, since nothing runs between the two handlers.
struct CrashPoint {
  unsigned installation = 0;
  int signal_number = 0;
  bool sent = false;
  void* address = nullptr;
  uintptr_t instruction = 0;
  uintptr_t stack = 0;
};

bool operator==(const CrashPoint& a, const CrashPoint& b) {
  return a.installation == b.installation && a.signal_number == b.signal_number && a.sent == b.sent &&
         a.address == b.address && a.instruction == b.instruction && a.stack == b.stack;
}

// The crash this thread last handed on. Initial-exec: a signal handler must not
// be the first to touch dynamically allocated thread storage.
__attribute__((tls_model("initial-exec"))) thread_local CrashPoint handed_on_here;

// Sent by kill, raise or abort: nothing sends it again. A fault comes again when
// its instruction runs again on return.
bool IsSent(const siginfo_t* info) { return !info || info->si_code <= 0; }

CrashPoint PointOf(int signal_number, const siginfo_t* info, const void* context) {
  CrashPoint point;
  point.installation = installation.load();
  point.signal_number = signal_number;
  point.sent = IsSent(info);
  // For a sent signal the field holds the sender instead.
  if (!point.sent) point.address = info->si_addr;
  if (context) {
    const mcontext_t& registers = static_cast<const ucontext_t*>(context)->uc_mcontext;
#if defined(__x86_64__)
    point.instruction = static_cast<uintptr_t>(registers.gregs[REG_RIP]);
    point.stack = static_cast<uintptr_t>(registers.gregs[REG_RSP]);
#elif defined(__i386__)
    point.instruction = static_cast<uintptr_t>(registers.gregs[REG_EIP]);
    point.stack = static_cast<uintptr_t>(registers.gregs[REG_ESP]);
#elif defined(__aarch64__)
    point.instruction = static_cast<uintptr_t>(registers.pc);
    point.stack = static_cast<uintptr_t>(registers.sp);
#else
    (void)registers;
#endif
  }
  return point;
}

void AskFilter() {
  const CrashFilter filter = crash_filter.load();
  if (filter) filter();
}

int FaultIndex(int signal_number) {
  for (int i = 0; i < kFaultSignalCount; ++i) {
    if (kFaultSignals[i] == signal_number) return i;
  }
  return -1;
}

void EndByDefault(int signal_number, bool sent) {
  struct sigaction by_default = {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal_number, &by_default, nullptr);
  // Blocked until this handler returns; it then meets the default action.
  if (sent) raise(signal_number);
}

// Puts the earlier action back and lets the signal meet it as if this handler had
// never been there. Calling an earlier handler from here instead would run it
// under this handler's flags: one that resets itself (SA_RESETHAND) and returns
// would never be reset, and the fault would come back here for ever.
//
// An earlier handler may hand the crash back here, directly or by putting back
// the action it found, which a start of the system after its installation made
// these hooks: the crash would go round the two for ever. Met again at the very
// point it was handed on from, a crash ends by its own signal instead.
void HandOn(int signal_number, const siginfo_t* info, const void* context) {
  const int index = FaultIndex(signal_number);
  if (index < 0) return;
  const struct sigaction& before = actions_before[index];
  const bool sent = IsSent(info);
  // Whatever SA_SIGINFO says, these two are the same values to the kernel.
  const bool ignored = before.sa_handler == SIG_IGN;
  const bool by_default = before.sa_handler == SIG_DFL;
  if (sent && ignored) return;
  const CrashPoint point = PointOf(signal_number, info, context);
  // An ignored fault kills all the same: the kernel does not let a fault be
  // ignored. And no flag of the earlier action matters to a default action.
  if (ignored || by_default || point == handed_on_here) {
    EndByDefault(signal_number, sent);
    return;
  }
  handed_on_here = point;
  sigaction(signal_number, &before, nullptr);
  // Blocked until this handler returns; it then meets the earlier action.
  if (sent) raise(signal_number);
}

void OnFaultSignal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  AskFilter();
  HandOn(signal_number, info, context);
  errno = saved_errno;
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == &OnFaultSignal;
}

}  // namespace

void CrashProcess() {
  AskFilter();
  // Not abort(): abort() would raise SIGABRT again and come back here.
  EndProcessNow(EXIT_FAILURE);
}

void EndProcessNow(int status) {
  syscall(SYS_exit_group, status);
  _exit(status);
}

void AbortSignalHandler(int) { CrashProcess(); }

void InstallCrashHooks() {
  installation.fetch_add(1);
  for (int i = 0; i < kFaultSignalCount; ++i) {
    struct sigaction now = {};
    // Ours already: what it took as the earlier action stays, or the handler would
    // hand every crash on to itself.
    if (sigaction(kFaultSignals[i], nullptr, &now) != 0 || IsOurs(now)) continue;
    actions_before[i] = now;
    struct sigaction ours = {};
    ours.sa_sigaction = &OnFaultSignal;
    // SA_ONSTACK: a crash from an overflowed stack can only be handled on the
    // alternate stack, where a thread has one. No SA_RESETHAND: a sent signal that
    // the earlier action ignores leaves the hooks in place for the next one.
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    sigaction(kFaultSignals[i], &ours, nullptr);
  }
  std::signal(SIGABRT, &AbortSignalHandler);
  std::set_terminate(&CrashProcess);
  // std::set_unexpected no longer exists in C++17; dynamic exception
  // specifications that would call it are gone with it.
}

void SetCrashFilter(CrashFilter filter) { crash_filter.store(filter); }
