#ifndef KAVEL_TEST_COUNTING_MUTEX_HPP
#define KAVEL_TEST_COUNTING_MUTEX_HPP

#include <atomic>
#include <string>

#include "CXX11Mutex.hpp"

// A real mutex that counts how often it was taken, so a test can tell that an
// operation took no lock at all, and how deep it is held now, so a test can tell
// that it is free at a given moment (of a mutex that only one thread uses).
class CountingMutex : public CXX11Mutex {
 public:
  explicit CountingMutex(std::string object_name) : CXX11Mutex(std::move(object_name), true) {}
  void PrivateLock() override {
    ++locks;
    CXX11Mutex::PrivateLock();
    ++depth;
  }
  bool PrivateTryLock() override {
    ++locks;
    return Held(CXX11Mutex::PrivateTryLock());
  }
  bool PrivateLockWaitFor(double seconds) override {
    ++locks;
    return Held(CXX11Mutex::PrivateLockWaitFor(seconds));
  }
  void PrivateUnLock() override {
    --depth;
    CXX11Mutex::PrivateUnLock();
  }
  int Locks() const { return locks.load(); }
  // The holds not yet released: 0 when nobody holds the mutex.
  int Depth() const { return depth.load(); }

 private:
  bool Held(bool taken) {
    if (taken) ++depth;
    return taken;
  }

  std::atomic<int> locks{0};
  std::atomic<int> depth{0};
};

#endif
