#include "KavelCrashHooks.hpp"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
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

// Puts the earlier action back and lets the signal meet it as if this handler had
// never been there. Calling an earlier handler from here instead would run it
// under this handler's flags: one that resets itself (SA_RESETHAND) and returns
// would never be reset, and the fault would come back here for ever.
void HandOn(int signal_number, const siginfo_t* info) {
  const int index = FaultIndex(signal_number);
  if (index < 0) return;
  const struct sigaction& before = actions_before[index];
  // Sent by kill, raise or abort: nothing sends it again. A fault comes again when
  // its instruction runs again on return, now under the earlier action.
  const bool sent = !info || info->si_code <= 0;
  // Whatever SA_SIGINFO says, these two are the same values to the kernel.
  const bool ignored = before.sa_handler == SIG_IGN;
  const bool by_default = before.sa_handler == SIG_DFL;
  if (sent && ignored) return;
  struct sigaction restored = before;
  if (ignored || by_default) {
    // An ignored fault kills all the same: the kernel does not let a fault be
    // ignored. And no flag of the earlier action matters to a default action.
    restored = {};
    restored.sa_handler = SIG_DFL;
    sigemptyset(&restored.sa_mask);
  }
  sigaction(signal_number, &restored, nullptr);
  // Blocked until this handler returns; it then meets the earlier action.
  if (sent) raise(signal_number);
}

void OnFaultSignal(int signal_number, siginfo_t* info, void*) {
  const int saved_errno = errno;
  AskFilter();
  HandOn(signal_number, info);
  errno = saved_errno;
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == &OnFaultSignal;
}

}  // namespace

void CrashProcess() {
  AskFilter();
  // _exit, not abort(): abort() would raise SIGABRT again and come back here.
  _exit(EXIT_FAILURE);
}

void AbortSignalHandler(int) { CrashProcess(); }

void InstallCrashHooks() {
  for (int i = 0; i < kFaultSignalCount; ++i) {
    struct sigaction now = {};
    // Ours already: what it took as the earlier action stays, or the handler would
    // hand every crash on to itself.
    if (sigaction(kFaultSignals[i], nullptr, &now) != 0 || IsOurs(now)) continue;
    actions_before[i] = now;
    struct sigaction ours = {};
    ours.sa_sigaction = &OnFaultSignal;
    // SA_ONSTACK: a crash from an overflowed stack can only be handled on the
    // alternate stack, where a thread has one.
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
