#ifndef KAVEL_CRASH_HOOKS_HPP
#define KAVEL_CRASH_HOOKS_HPP

// Ends the process at once with a failure status: no unwinding, no destructors,
// no exit handlers, no flushing (every finished log line is already flushed). The
// crash filter, when one is set, is asked first.
[[noreturn]] void CrashProcess();
// Ends the process at once with the status, as _exit does, through the system call
// itself: what a runtime hooks to _exit (a sanitizer flushes standard output there)
// would wait, for good, on a terminal that takes nothing while another thread's
// line waits on it. Safe in a signal handler.
[[noreturn]] void EndProcessNow(int status);
void AbortSignalHandler(int signal);

// Routes SIGABRT and std::terminate to CrashProcess, and takes SIGSEGV, SIGBUS,
// SIGFPE and SIGILL for the crash filter: a crash that the filter does not end is
// handed on to the action that was in place before, which then applies as the
// kernel would have applied it, with its own flags: the crash ends with its own
// signal and core, or goes to the program's own handler. The earlier actions are
// taken once; installing again keeps them, unless the program has put in an
// action of its own meanwhile, which is then the earlier one. A crash that the
// earlier action hands back to the hooks (directly, or by putting back the action
// it found) ends by its own signal, on whichever thread and whatever the order of
// installations.
void InstallCrashHooks();

// Asked on every crash that the hooks see, on whichever thread crashed, before the
// crash takes its course: it ends the process its own way when the crash is one it
// knows, and returns otherwise. It runs inside a signal handler, so it may do only
// what is safe there. Set it before or after InstallCrashHooks; null removes it.
using CrashFilter = void (*)();
void SetCrashFilter(CrashFilter filter);

#endif
