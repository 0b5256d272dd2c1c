/*
 * Implements the test condition variable over one std::mutex and one std::condition_variable, with
 * its counters kept under that mutex. Lock and Unlock take the mutex and record the holder. The
 * Locked wait forms adopt the already held mutex and release it again on return, so the caller
 * still owns it. Wake grants wake-ups only up to the number of current waiters, and each woken
 * waiter uses one up.
 */
#include "FakeConditionVar.hpp"

#include <algorithm>
#include <chrono>

FakeConditionVar::FakeConditionVar(std::string object_name)
    : KavelConditionVar("FakeConditionVar", std::move(object_name)) {}

bool FakeConditionVar::Create() {
  made.store(true);
  return true;
}

void FakeConditionVar::Destroy() {
  made.store(false);
  // Clearing made and then broadcasting releases every thread still waiting.
  Broadcast();
}

bool FakeConditionVar::Valid() { return made.load(); }

void FakeConditionVar::Lock() {
  mutex.lock();
  holder.store(std::this_thread::get_id());
}

void FakeConditionVar::Unlock() {
  holder.store(std::thread::id());
  mutex.unlock();
}

int FakeConditionVar::WaitHeld(std::unique_lock<std::mutex>& lock, double seconds, bool timed) {
  // Cleared while asleep, because cond releases the mutex; a signaller then locks the mutex itself
  // instead of taking it as held.
  holder.store(std::thread::id());
  ++waiters;
  bool woken = true;
  const auto signalled = [this] { return wakeups > 0; };
  if (!timed) {
    cond.wait(lock, signalled);
  } else {
    // Bounded so that the conversion to the clock's ticks cannot overflow.
    const double bounded = std::min(std::max(seconds, 0.0), 1.0e6);
    woken = cond.wait_for(lock, std::chrono::duration<double>(bounded), signalled);
  }
  if (woken) --wakeups;
  --waiters;
  holder.store(std::this_thread::get_id());
  return woken ? 0 : 1;
}

void FakeConditionVar::WaitLocked() {
  std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
  WaitHeld(lock, 0.0, false);
  lock.release();
}

int FakeConditionVar::WaitForLocked(double seconds) {
  std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
  const int result = WaitHeld(lock, seconds, true);
  lock.release();
  return result;
}

void FakeConditionVar::Wait() {
  Lock();
  WaitLocked();
  Unlock();
}

int FakeConditionVar::WaitFor(double seconds) {
  Lock();
  const int result = WaitForLocked(seconds);
  Unlock();
  return result;
}

void FakeConditionVar::Wake(bool all) {
  const bool held = holder.load() == std::this_thread::get_id();
  if (!held) mutex.lock();
  ++signals;
  // With 3 waiters and no pending grants, Signal gives 1 and a second Signal gives 2, never more
  // than 3; Broadcast gives 3. With no waiters both give 0, so the signal is lost.
  wakeups = all ? waiters : std::min(wakeups + 1, waiters);
  if (!held) mutex.unlock();
  if (all) {
    cond.notify_all();
  } else {
    cond.notify_one();
  }
}

void FakeConditionVar::Signal() {
  if (on_signal) on_signal();
  Wake(false);
}

void FakeConditionVar::Broadcast() { Wake(true); }

int FakeConditionVar::Waiters() {
  std::lock_guard<std::mutex> lock(mutex);
  return waiters;
}

int FakeConditionVar::SignalCount() {
  std::lock_guard<std::mutex> lock(mutex);
  return signals;
}
