/*
 * Exercises a timer made with a tick of one sixtieth of a second: the events each tick emits, the
 * running count against the counts a take resets, what Destroy keeps, and ticks carried from a
 * worker thread into a handler queue. The fixture creates the timer before each test, so every
 * test starts from a valid timer with no ticks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "FakeThreading.hpp"

namespace {
class KavelTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(timer.Create(1.0 / 60.0)); }
  FakeTimer timer{"timer"};
};
}  // namespace

TEST_F(KavelTimerTest, EachTickEmitsATimerEventCarryingItsCount) {
  RecordingListener listener;
  listener.ListenTo(&timer);
  FakeThread worker("worker");
  // One tick stamped 12.5 on the worker, then nine more from Advance, give the ten events, with
  // counts running from 1 to 10.
  timer.Tick(12.5, &worker);
  timer.Advance(9);
  ASSERT_EQ(listener.Count(), 10u);
  const KavelEvent first = listener.Events()[0].event;
  EXPECT_EQ(first.type, KAVEL_EVENT_TIMER);
  EXPECT_EQ(first.source, static_cast<KavelEventSource*>(&timer));
  EXPECT_EQ(first.window, nullptr);
  EXPECT_EQ(first.timestamp, 12.5);
  EXPECT_EQ(first.timer.timer, &timer);
  EXPECT_EQ(first.timer.raw_source, timer.NativeSource());
  EXPECT_NE(first.timer.raw_source, nullptr);
  EXPECT_EQ(first.timer.count, 1);
  EXPECT_EQ(listener.Events()[0].thread, &worker) << "listeners run on the ticking thread";
  EXPECT_EQ(listener.Events()[9].event.timer.count, 10);
  EXPECT_EQ(timer.Count(), 10u);
}

TEST_F(KavelTimerTest, CountingTable) {
  // Each step makes ticks due (counted by the operation's RefreshTicks) and then
  // runs one counting operation.
  enum Op { kCount, kSince, kSeconds, kTakeTicks, kTakeSeconds };
  // Trace with 1/60 s per tick: 30 due ticks read as 0.5 s; TakeTicks gives 30 and zeroes the
  // take, so the next gives 0; 6 more read 6, and TakeSeconds gives 6/60 = 0.1; 4 more leave Count
  // at 30+6+4 = 40, since takes never lower it.
  const struct {
    int due;
    Op op;
    double expected;
  } steps[] = {
      {30, kSeconds, 0.5},  {0, kSince, 30},    {0, kTakeTicks, 30}, {0, kTakeTicks, 0},   {0, kSince, 0},
      {6, kSince, 6},       {0, kTakeSeconds, 0.1}, {0, kTakeSeconds, 0}, {4, kCount, 40},  {0, kTakeTicks, 4},
  };
  int n = 0;
  for (const auto& s : steps) {
    timer.MakeDue(s.due);
    double got = 0;
    switch (s.op) {
      case kCount: got = static_cast<double>(timer.Count()); break;
      case kSince: got = static_cast<double>(timer.TicksSinceTake()); break;
      case kSeconds: got = timer.SecondsSinceTake(); break;
      case kTakeTicks: got = timer.TakeTicks(); break;
      case kTakeSeconds: got = timer.TakeSeconds(); break;
    }
    EXPECT_NEAR(got, s.expected, 1e-9) << "step " << n++;
  }
}

TEST_F(KavelTimerTest, LifecycleKeepsCountsAndId) {
  const int id = timer.TimerId();
  EXPECT_TRUE(timer.Valid());
  EXPECT_FALSE(timer.Flag());
  EXPECT_DOUBLE_EQ(timer.SecondsPerTick(), 1.0 / 60.0);
  // Close returns the three ticks; Destroy zeroes the tick length but keeps the count and the id.
  timer.Advance(3);
  EXPECT_EQ(timer.Close(), 3);
  timer.Destroy();
  EXPECT_FALSE(timer.Valid());
  EXPECT_EQ(timer.SecondsPerTick(), 0.0);
  EXPECT_EQ(timer.Count(), 3u);
  EXPECT_EQ(timer.TimerId(), id);
}

TEST_F(KavelTimerTest, TicksReachAHandlerQueueFromTheWorkerThread) {
  FakeEventHandler queue("system queue");
  ASSERT_TRUE(queue.Create());
  timer.RegisterTimerInput(&queue);
  FakeThread worker("timer worker");
  ASSERT_TRUE(worker.Create(
      [](KavelThread* self, void* data) -> intptr_t {
        auto* t = static_cast<FakeTimer*>(data);
        // Each tick the worker waits out reaches the queue registered above.
        for (int i = 0; i < 2000; ++i) t->WaitForTick(self);
        return 0;
      },
      &timer));
  worker.Start();
  int64_t last = 0;
  uint64_t seen_count = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Counts only timer events; each must carry the count one past the last, so none of the 2000 is
  // lost or reordered.
  for (int taken = 0; taken < 2000;) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "only " << taken << " ticks arrived";
    const KavelEvent event = queue.WaitForEvent(1.0, nullptr);
    // The signal of an event that an earlier wait already took may wake a later
    // wait to an empty queue: that wait returns the empty event.
    if (event.type == KAVEL_EVENT_NONE) continue;
    ASSERT_EQ(event.type, KAVEL_EVENT_TIMER);
    EXPECT_EQ(event.timer.count, last + 1);
    last = event.timer.count;
    ++taken;
    seen_count = std::max<uint64_t>(seen_count, timer.Count());  // read while the worker writes
  }
  worker.FinishThread();
  EXPECT_EQ(timer.Count(), 2000u);
  // A count read mid-run may lag behind but never passes the final 2000.
  EXPECT_LE(seen_count, 2000u);
}
