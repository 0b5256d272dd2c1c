#ifndef KAVEL_CXX11_MUTEX_HPP
#define KAVEL_CXX11_MUTEX_HPP

#include "KavelMutex.hpp"

// The one mutex implementation, over the four standard mutex kinds; every system
// hands it out.
class CXX11Mutex : public KavelMutex {
 public:
  CXX11Mutex(std::string object_name, bool log);
  ~CXX11Mutex() override;

  bool Create(bool recursive, bool timed) override;
  void Destroy() override;
  void PrivateLock() override;
  bool PrivateLockWaitFor(double seconds) override;
  bool PrivateTryLock() override;
  void PrivateUnLock() override;
};

// The whole milliseconds a timed lock waits for: truncated toward zero, at least
// one, at most the largest int.
int TimedLockMilliseconds(double seconds);

#endif
