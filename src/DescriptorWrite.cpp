#include "DescriptorWrite.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

// For a descriptor that never blocks: stops at the first write that would.
bool WriteUntilFull(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool SendWithoutWaiting(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t sent = ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

// Where no description of our own can be had: a write only while the descriptor
// says it has room, a small piece at a time. A pipe that says so has a page free;
// a terminal may have less. Another thread's write between the poll and the write
// could still fill it: the description of our own, where there is one, leaves no
// such moment.
bool WriteWhileReady(int fd, const char* data, size_t size) {
  const size_t kPiece = 256;
  while (size > 0) {
    pollfd ready = {fd, POLLOUT, 0};
    const int count = poll(&ready, 1, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || !(ready.revents & POLLOUT) || (ready.revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    const ssize_t written = ::write(fd, data, size < kPiece ? size : kPiece);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// A pipe without a reader says POLLERR beside POLLOUT, and a write to it would
// raise SIGPIPE; a terminal hung up says POLLHUP.
bool ReaderGone(int fd) {
  short seen = 0;
  return PollNow(fd, POLLOUT, &seen) < 0 || (seen & (POLLERR | POLLHUP | POLLNVAL));
}

// "/proc/self/fd/" and the number, without formatting functions.
void DescriptorPath(int fd, char (&path)[32]) {
  const char prefix[] = "/proc/self/fd/";
  size_t at = 0;
  for (; prefix[at]; ++at) path[at] = prefix[at];
  char digits[12];
  size_t count = 0;
  unsigned value = static_cast<unsigned>(fd);
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  while (count > 0) path[at++] = digits[--count];
  path[at] = '\0';
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_rdev == b.st_rdev;
}

}  // namespace

bool WriteAllToDescriptor(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write of nothing would be tried again for ever.
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool WriteToDescriptorWithoutWaiting(int fd, const char* data, size_t size) {
  struct stat about = {};
  if (fstat(fd, &about) != 0) return false;
  // A disk is slow at worst; nothing on it waits for a reader.
  if (S_ISREG(about.st_mode) || S_ISBLK(about.st_mode)) return WriteAllToDescriptor(fd, data, size);
  if (S_ISSOCK(about.st_mode)) return SendWithoutWaiting(fd, data, size);
  if (ReaderGone(fd)) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  if (flags & O_NONBLOCK) return WriteUntilFull(fd, data, size);
  // O_NONBLOCK set on the descriptor would be set for every process that shares
  // its description, as a shell and the programs of a pipeline share a terminal. A
  // description of our own for the same pipe or terminal is opened instead. Only
  // for those: opening a device again may do more than give a descriptor.
  termios terminal = {};
  if (S_ISFIFO(about.st_mode) || tcgetattr(fd, &terminal) == 0) {
    char path[32];
    DescriptorPath(fd, path);
    const int own = AboveStandardDescriptors(open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (own >= 0) {
      struct stat own_about = {};
      const bool same = fstat(own, &own_about) == 0 && SameFile(about, own_about);
      const bool written = same && WriteUntilFull(own, data, size);
      close(own);
      if (same) return written;
    }
  }
  // Without /proc, or on another device.
  return WriteWhileReady(fd, data, size);
}

int PollNow(int fd, short events, short* seen) {
  pollfd entry = {fd, events, 0};
  int count;
  do {
    count = poll(&entry, 1, 0);
  } while (count < 0 && errno == EINTR);
  if (seen) *seen = entry.revents;
  return count;
}

int AboveStandardDescriptors(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int error = errno;
  close(fd);
  errno = error;
  return moved;
}

void FillClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest number free is this one, as the ones below it are open by now.
    // Not close-on-exec: a standard descriptor passes to the programs started.
    const int null = open("/dev/null", O_RDWR | O_NOCTTY);
    if (null < 0) return;
    if (null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

namespace {

void OnBrokenPipe(int) {}

}  // namespace

void MakeBrokenPipesFailWrites() {
  struct sigaction now = {};
  if (sigaction(SIGPIPE, nullptr, &now) != 0) return;
  if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
  struct sigaction ours = {};
  ours.sa_handler = &OnBrokenPipe;
  ours.sa_flags = SA_RESTART;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGPIPE, &ours, nullptr);
}
