#ifndef KAVEL_TEST_A5_TEST_UTIL_HPP
#define KAVEL_TEST_A5_TEST_UTIL_HPP

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

#include "Watchdog.hpp"

// Starts Allegro's system once per test process; none of these tests needs a
// display.
inline void StartAllegro() {
  static const bool started = al_init();
  ASSERT_TRUE(started) << "al_init failed";
}

// Runs a step that must not hang: after the limit the test process ends with a
// message naming the step instead of waiting forever. The step runs on the
// calling thread, as it would without the limit: windows, for one, close only on
// the thread that owns them.
inline void Within(double seconds, const std::string& step, const std::function<void()>& body) {
  const Watchdog watchdog(seconds, step);
  body();
}

// Waits up to ten seconds for a condition that another thread makes true.
template <typename Condition>
bool Eventually(Condition condition, double seconds = 10.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A gate a worker waits at until the test opens it.
class Gate {
 public:
  void Open() { open.store(true); }
  void Close() { open.store(false); }
  void Pass() const {
    while (!open.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  bool IsOpen() const { return open.load(); }

 private:
  std::atomic<bool> open{false};
};

#endif
