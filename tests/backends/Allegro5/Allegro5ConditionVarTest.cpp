/*
 * Exercises Allegro5ConditionVar: creating and re-creating it, timed waits that run out or end on
 * a signal, broadcasts to several waiters, a stress loop that looks for lost wakeups, and calls on
 * an object never created. Each fixture test starts Allegro and creates the condition first. A
 * wait gives zero when woken and non-zero when its time runs out.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

#include "A5TestUtil.hpp"
#include "Allegro5ConditionVar.hpp"
#include "LogCapture.hpp"
#include "ProgramTime.hpp"

namespace {

class Allegro5ConditionVarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAllegro();
    ASSERT_TRUE(cond.Create());
  }
  Allegro5ConditionVar cond{"cond under test"};
};

TEST_F(Allegro5ConditionVarTest, CreateDestroyAndRecreate) {
  EXPECT_TRUE(cond.Valid());
  cond.Destroy();
  EXPECT_FALSE(cond.Valid());
  EXPECT_TRUE(cond.Create());
  EXPECT_TRUE(cond.Valid());
}

TEST_F(Allegro5ConditionVarTest, TimedWaitThatRunsOutIsNonZeroAfterAboutItsTime) {
  const ProgramTime start = ProgramTime::Now();
  // Nothing signals, so the 0.2 s wait must run out; the 0.15 to 3 s bounds leave room for
  // scheduling.
  const int result = cond.WaitFor(0.2);
  const double waited = ProgramTime::Now() - start;
  EXPECT_NE(result, 0);
  EXPECT_GE(waited, 0.15);
  EXPECT_LT(waited, 3.0);
}

TEST_F(Allegro5ConditionVarTest, SignalBeforeTheTimeRunsOutGivesZero) {
  // The producer spins on ready, which is set only once this thread holds the lock, so its flag
  // and signal cannot come before the waiter is inside the locked region.
  std::atomic<bool> ready{false};
  bool flag = false;
  std::thread producer([&] {
    while (!ready.load()) std::this_thread::yield();
    cond.Lock();
    flag = true;
    cond.Signal();
    cond.Unlock();
  });
  int result = -1;
  cond.Lock();
  ready.store(true);
  // Re-checking flag guards against spurious wakeups; result keeps the last wait's code, so a
  // timeout leaves it non-zero.
  while (!flag) {
    result = cond.WaitForLocked(10.0);
    if (result != 0) break;
  }
  cond.Unlock();
  producer.join();
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(flag);
}

TEST_F(Allegro5ConditionVarTest, BroadcastWakesEveryWaiter) {
  std::atomic<int> waiting{0};
  std::atomic<int> woken{0};
  bool go = false;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&] {
      cond.Lock();
      waiting.fetch_add(1);
      while (!go) {
        if (cond.WaitForLocked(10.0) != 0) break;
      }
      cond.Unlock();
      if (go) woken.fetch_add(1);
    });
  }
  // Each waiter counts itself under the lock, so once all three have counted, the main thread can
  // take the lock only while each sits in its wait, and the broadcast must reach all three.
  ASSERT_TRUE(Eventually([&] { return waiting.load() == 3; }));
  cond.Lock();
  go = true;
  cond.Broadcast();
  cond.Unlock();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(woken.load(), 3);
}

// The producer sets its flag and signals under the condition's lock, the waiter
// checks the flag under the same lock before it waits: whatever the moment of the
// signal, the wait ends at once.
TEST_F(Allegro5ConditionVarTest, NoSignalIsLostBetweenTheCheckAndTheWait) {
  // A fixed seed repeats the same pauses each run; pauses of 0 to 200 µs move the signal to
  // before, during and after the waiter's check.
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> pause_us(0, 200);
  for (int i = 0; i < 2000; ++i) {
    bool flag = false;
    const int pause = pause_us(random);
    std::thread producer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(pause));
      cond.Lock();
      flag = true;
      cond.Signal();
      cond.Unlock();
    });
    int timed_out = 0;
    // A lost signal would show here as a full 5-second timeout.
    cond.Lock();
    while (!flag && !timed_out) timed_out = cond.WaitForLocked(5.0);
    cond.Unlock();
    producer.join();
    ASSERT_EQ(timed_out, 0) << "a signal was lost in iteration " << i;
  }
}

TEST(Allegro5ConditionVarUnmadeTest, OperationsOnAnUnmadeConditionReturnAtOnce) {
  StartAllegro();
  Allegro5ConditionVar unmade("unmade");
  EXPECT_FALSE(unmade.Valid());
  // Every call must return at once; the timed waits still report non-zero, as when their time runs
  // out.
  Within(5, "operations on an unmade condition", [&] {
    unmade.Lock();
    unmade.Signal();
    unmade.Broadcast();
    unmade.Wait();
    unmade.WaitLocked();
    EXPECT_NE(unmade.WaitFor(5.0), 0);
    EXPECT_NE(unmade.WaitForLocked(5.0), 0);
    unmade.Unlock();
  });
}

}  // namespace
