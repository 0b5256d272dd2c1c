#ifndef KAVEL_TEST_FILE_SIZE_LIMIT_HPP
#define KAVEL_TEST_FILE_SIZE_LIMIT_HPP

#include <sys/resource.h>

#include <csignal>

// While it lives, no byte can be written to a regular file by this process: every
// such write fails with EFBIG, as a full disk makes it fail with ENOSPC, for root
// as for anyone (permissions do not stop root). The signal such a write raises
// is ignored meanwhile.
class NoFileGrowth {
 public:
  NoFileGrowth() {
    getrlimit(RLIMIT_FSIZE, &saved);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &none);
  }
  ~NoFileGrowth() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
  }
  NoFileGrowth(const NoFileGrowth&) = delete;
  NoFileGrowth& operator=(const NoFileGrowth&) = delete;

 private:
  rlimit saved{};
  void (*previous)(int) = SIG_DFL;
};

#endif
