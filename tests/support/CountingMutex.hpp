#ifndef KAVEL_TEST_COUNTING_MUTEX_HPP
#define KAVEL_TEST_COUNTING_MUTEX_HPP

#include <atomic>
#include <string>

#include "CXX11Mutex.hpp"

// A real mutex that counts how often it was taken, so a test can tell that an
// operation took no lock at all.
class CountingMutex : public CXX11Mutex {
 public:
  explicit CountingMutex(std::string object_name) : CXX11Mutex(std::move(object_name), true) {}
  void PrivateLock() override {
    ++locks;
    CXX11Mutex::PrivateLock();
  }
  bool PrivateTryLock() override {
    ++locks;
    return CXX11Mutex::PrivateTryLock();
  }
  bool PrivateLockWaitFor(double seconds) override {
    ++locks;
    return CXX11Mutex::PrivateLockWaitFor(seconds);
  }
  int Locks() const { return locks.load(); }

 private:
  std::atomic<int> locks{0};
};

#endif
