#ifndef KAVEL_TEST_FILE_SIZE_LIMIT_HPP
#define KAVEL_TEST_FILE_SIZE_LIMIT_HPP

#include <sys/resource.h>

#include <csignal>

// While it lives, this process can write no regular file beyond the limit: a
// write past it fails with EFBIG, as a full disk makes it fail with ENOSPC, for
// root as for anyone (permissions do not stop root). The signal such a write
// raises is ignored meanwhile.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved{};
  void (*previous)(int) = SIG_DFL;
};

// No byte can be written to a regular file.
class NoFileGrowth : public FileSizeLimit {
 public:
  NoFileGrowth() : FileSizeLimit(0) {}
};

#endif
