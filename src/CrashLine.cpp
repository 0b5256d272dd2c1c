#include "CrashLine.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>

#include "DescriptorWrite.hpp"

namespace {

// Once set, the number never changes: a later log file is put in its place with
// dup3, so a signal handler that has read the number never writes to a descriptor
// closed and reused meanwhile.
std::atomic<int> crash_log_fd{-1};

}  // namespace

void KeepCrashLogFile(int log_fd) {
  // The duplicate shares the logger's description of the file, which appends:
  // neither writer's line can land on the other's.
  int opened = log_fd < 0 ? -1 : fcntl(log_fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  // Without a file, lines go nowhere rather than to the one named before.
  if (opened < 0) opened = AboveStandardDescriptors(open("/dev/null", O_WRONLY | O_CLOEXEC));
  if (opened < 0) return;
  int kept = crash_log_fd.load();
  if (kept < 0 && crash_log_fd.compare_exchange_strong(kept, opened)) return;
  dup3(opened, kept, O_CLOEXEC);
  close(opened);
}

void WriteCrashLine(const char* text, size_t length) {
  if (!text) return;
  // A failure has nowhere to be reported: the process is ending. The file first,
  // and the terminal only as far as it takes the line at once: a full pipe to a
  // paused pager, or a stopped terminal, would otherwise hold the process here for
  // good, short of its end.
  const int fd = crash_log_fd.load();
  if (fd >= 0) WriteAllToDescriptor(fd, text, length);
  WriteToDescriptorWithoutWaiting(STDOUT_FILENO, text, length);
}
