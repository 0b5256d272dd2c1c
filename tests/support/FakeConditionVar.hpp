#ifndef KAVEL_TEST_FAKE_CONDITION_VAR_HPP
#define KAVEL_TEST_FAKE_CONDITION_VAR_HPP

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "KavelThread.hpp"

// A KavelConditionVar over std::condition_variable. A signal wakes a thread that
// is waiting when it is sent (a signal with nobody waiting is lost, as with a real
// condition variable), and a wait never returns without a signal or a time-out, so
// tests see no spurious wake-ups. Signal and Broadcast may be called with or
// without the lock held through Lock.
class FakeConditionVar : public KavelConditionVar {
 public:
  explicit FakeConditionVar(std::string object_name = "FakeConditionVar");
  ~FakeConditionVar() override = default;

  bool Create() override;
  void Destroy() override;
  bool Valid() override;
  void Wait() override;
  int WaitFor(double seconds) override;
  void Signal() override;
  void Broadcast() override;
  void Lock() override;
  void Unlock() override;
  void WaitLocked() override;
  int WaitForLocked(double seconds) override;

  // The number of threads inside a wait now, and of Signal and Broadcast calls so
  // far: a test waits for Waiters() to reach 1 to know its consumer is asleep.
  int Waiters();
  int SignalCount();

  // Runs on the signalling thread at the start of every Signal, before anyone is
  // woken, so a test can look at the state a signal is sent in. Set it before
  // the condition variable is shared between threads.
  std::function<void()> on_signal;

 private:
  void Wake(bool all);
  int WaitHeld(std::unique_lock<std::mutex>& lock, double seconds, bool timed);

  std::mutex mutex;
  std::condition_variable cond;
  // The thread that holds `mutex` through Lock or a wait form, so that a Signal
  // from that same thread does not lock it a second time.
  std::atomic<std::thread::id> holder{};
  std::atomic<bool> made{false};
  int waiters = 0;
  int wakeups = 0;
  int signals = 0;
};

#endif
