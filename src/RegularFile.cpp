#include "RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#if defined(__GLIBCXX__)
#include <ext/stdio_filebuf.h>
#endif

#include "DescriptorWrite.hpp"
#include "StringUtils.hpp"

namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}


// Judges the open descriptor's kind: a regular file is kept (its size given when
// asked); anything else is closed, with *refusal saying what it is and errno 0. A
// failed look closes it with errno saying why.
bool KeepOnlyRegular(int fd, std::string* refusal, long long* size) {
  struct stat status;
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (refusal) *refusal = KindOf(status.st_mode);
    errno = 0;
    return false;
  }
  if (size) *size = static_cast<long long>(status.st_size);
  return true;
}

}  // namespace

std::string OpenFailureText(const std::string& path, int error) {
  const std::string reason = SystemErrorText(error);
  if (path.empty()) return reason + " (the path is empty)";
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return reason;
  // The system's words for these say nothing of what is there.
  if (S_ISSOCK(status.st_mode)) return reason + " (it is a socket, not a regular file)";
  if (S_ISLNK(status.st_mode) && error == ENOENT) {
    std::vector<char> target(4096);
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length > 0) {
      return reason + " (it is a link to '" +
             QuoteFileText(std::string(target.data(), static_cast<size_t>(length)), kQuotedPathBytes) +
             "', which leads to no file)";
    }
  }
  return reason;
}

std::string OpenRefusalText(const std::string& path, int error, const std::string& refusal) {
  return refusal.empty() ? OpenFailureText(path, error) : "it is " + refusal;
}

int OpenRegularFile(const std::string& path, std::string* refusal, long long* size) {
  if (refusal) refusal->clear();
  // Without O_NONBLOCK opening a FIFO waits for a writer; with it, the open
  // returns at once and the kind can be looked at.
  // O_NOCTTY: a terminal named here must not become the program's own.
  const int fd = AboveStandardDescriptors(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd < 0) return -1;
  long long judged_size = 0;
  if (!KeepOnlyRegular(fd, refusal, &judged_size)) return -1;
  if (size) *size = judged_size;
  // Reads of a regular file never wait anyway; blocking is what stdio and
  // Allegro expect of a descriptor.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int OpenRegularFileForWriting(const std::string& path, std::string* refusal) {
  if (refusal) refusal->clear();
  // O_NONBLOCK: a FIFO without a reader fails at once (ENXIO) instead of waiting
  // for one. O_NOCTTY: a terminal named here must not become the program's own.
  const int fd =
      AboveStandardDescriptors(::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
  if (fd < 0) {
    const int error = errno;
    // What is there says more than the open's reason ("No such device or address"
    // for a FIFO that nobody reads, "Is a directory").
    struct stat status;
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      if (refusal) *refusal = KindOf(status.st_mode);
      errno = 0;
      return -1;
    }
    errno = error;
    return -1;
  }
  return KeepOnlyRegular(fd, refusal, nullptr) ? fd : -1;
}

bool PrepareLogDescriptor(int fd, bool append) {
  if (!append && ::ftruncate(fd, 0) != 0) return false;
  // Appending in both cases: the crash line, written beside the stream through a
  // duplicate of this descriptor, then never lands on a line of the stream's, nor
  // a line of the stream's on it.
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, (flags & ~O_NONBLOCK) | O_APPEND) == 0;
}

bool AdoptDescriptor(std::ofstream& stream, int fd, bool append) {
  if (stream.is_open()) stream.close();
  stream.clear();
  const std::ios::openmode mode = append ? (std::ios::out | std::ios::app) : std::ios::out;
#if defined(__GLIBCXX__)
  // The standard stream has no way to take a descriptor; the library's own file
  // buffer over one does, and a file buffer's state moves into the stream's own.
  __gnu_cxx::stdio_filebuf<char> adopted(fd, mode);
  if (!adopted.is_open()) {
    ::close(fd);
    stream.setstate(std::ios::failbit);
    return false;
  }
  stream.rdbuf()->swap(adopted);
#else
  // The open descriptor's own name, which leads to the file it has open whatever
  // now stands under the path.
  stream.open("/proc/self/fd/" + std::to_string(fd), mode);
  ::close(fd);
  if (!stream.is_open()) return false;
#endif
  return true;
}
