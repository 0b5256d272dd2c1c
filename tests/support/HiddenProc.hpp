#ifndef KAVEL_TEST_HIDDEN_PROC_HPP
#define KAVEL_TEST_HIDDEN_PROC_HPP

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// The exit status of a child that cannot hide /proc: its case is skipped.
const int kNoMountNamespace = 77;

// For a child process only: covers /proc in a mount namespace of the child's own,
// as in a container or a chroot without it, or ends the child with
// kNoMountNamespace where no such namespace can be made.
inline void HideProc() {
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
    _exit(kNoMountNamespace);
  }
  if (access("/proc/self/fd", F_OK) == 0) _exit(kNoMountNamespace);
}

#endif
