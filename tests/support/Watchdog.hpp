#ifndef KAVEL_TEST_WATCHDOG_HPP
#define KAVEL_TEST_WATCHDOG_HPP

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// Ends the test process with a message when the scope it guards has not been left
// within the limit, instead of letting a lost wake-up or event hang the run.
class Watchdog {
 public:
  Watchdog(double seconds, std::string what)
      : what(std::move(what)), guard([this, seconds] {
          std::unique_lock<std::mutex> lock(mutex);
          if (!cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return done; })) {
            std::fprintf(stderr, "watchdog: '%s' did not finish within %.1f s\n", this->what.c_str(), seconds);
            std::fflush(stderr);
            std::_Exit(3);
          }
        }) {}
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    cv.notify_all();
    guard.join();
  }

 private:
  std::string what;
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread guard;
};

#endif
