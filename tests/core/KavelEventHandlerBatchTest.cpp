#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FakeThreading.hpp"
#include "HandlerOver.hpp"
#include "KavelMutex.hpp"
#include "Watchdog.hpp"

namespace {

using BatchingHandler = HandlerOver<FakeConditionVar>;

// Key events numbered from `first` in their key code.
std::vector<KavelEvent> Numbered(int count, int first = 1) {
  std::vector<KavelEvent> events(count);
  for (int i = 0; i < count; ++i) {
    events[i].type = KAVEL_EVENT_KEY_DOWN;
    events[i].keyboard.keycode = first + i;
  }
  return events;
}

std::vector<int> Codes(const std::vector<KavelEvent>& events) {
  std::vector<int> codes;
  for (const KavelEvent& event : events) codes.push_back(event.keyboard.keycode);
  return codes;
}

std::vector<int> DrainCodes(KavelEventHandler& handler) {
  std::vector<KavelEvent> taken;
  while (handler.HasEvent(nullptr)) taken.push_back(handler.TakeNextEvent(nullptr));
  return Codes(taken);
}

}  // namespace

TEST(KavelEventHandlerBatchTest, ABatchQueuesBehindWhatWasThereInOrderUnderOneHoldAndSignalsEachEvent) {
  BatchingHandler handler;
  ASSERT_TRUE(handler.Create());
  FakeThread caller("event thread");
  handler.RespondToEvent(Numbered(1, 100)[0], nullptr);
  handler.InsertEventFront(Numbered(1, 99)[0], nullptr);
  const int signals = handler.condition.SignalCount();

  const std::vector<KavelEvent> batch = Numbered(5);
  handler.recorder.watched = &caller;
  handler.RespondToEvents(batch.data(), batch.size(), &caller);
  handler.recorder.watched = nullptr;

  EXPECT_EQ(handler.condition.SignalCount() - signals, 5);
  // One lock for the whole batch, under the call-site text of a single delivery.
  EXPECT_EQ(handler.recorder.sites,
            std::vector<std::string>{"virtual void KavelEventHandler::RespondToEvent(KavelEvent, KavelThread*)"});
  EXPECT_EQ(caller.Caller(), "Unknown function") << "the batch left the mutex locked";
  EXPECT_EQ(DrainCodes(handler), (std::vector<int>{99, 100, 1, 2, 3, 4, 5}));

  // A batch of nothing, as an event thread has when every event it took was
  // dropped, changes nothing.
  handler.RespondToEvents(batch.data(), 0, &caller);
  EXPECT_EQ(handler.condition.SignalCount() - signals, 5);
  EXPECT_FALSE(handler.HasEvent(nullptr));
}

TEST(KavelEventHandlerBatchTest, EachEventIsPassedOnAfterItsOwnSignalWithTheMutexReleased) {
  BatchingHandler handler;
  ASSERT_TRUE(handler.Create());
  FakeThread caller("event thread");
  RecordingListener listener;
  listener.ListenTo(&handler);
  std::vector<int> signals_seen;
  std::vector<int> states_seen;
  listener.on_event = [&](const KavelEvent&, KavelThread*) {
    signals_seen.push_back(handler.condition.SignalCount());
    states_seen.push_back(handler.Mutex()->GetMutexState());
  };
  const int signals = handler.condition.SignalCount();

  const std::vector<KavelEvent> batch = Numbered(4);
  handler.RespondToEvents(batch.data(), batch.size(), &caller);

  std::vector<KavelEvent> forwarded;
  for (const RecordingListener::Received& r : listener.Events()) {
    forwarded.push_back(r.event);
    EXPECT_EQ(r.thread, &caller);
  }
  EXPECT_EQ(Codes(forwarded), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(signals_seen, (std::vector<int>{signals + 1, signals + 2, signals + 3, signals + 4}));
  EXPECT_EQ(states_seen, std::vector<int>(4, MTX_UNLOCKED));
  EXPECT_EQ(DrainCodes(handler), (std::vector<int>{1, 2, 3, 4}));
  listener.StopListening();
}

TEST(KavelEventHandlerBatchTest, ADelayedHandlerQueuesAndSignalsABatchAndPassesEachEventOnWhenTaken) {
  BatchingHandler handler(true);
  ASSERT_TRUE(handler.Create());
  RecordingListener listener;
  listener.ListenTo(&handler);
  const int signals = handler.condition.SignalCount();

  const std::vector<KavelEvent> batch = Numbered(3);
  handler.RespondToEvents(batch.data(), batch.size(), nullptr);
  EXPECT_EQ(handler.condition.SignalCount() - signals, 3);
  EXPECT_EQ(listener.Count(), 0u);

  EXPECT_EQ(DrainCodes(handler), (std::vector<int>{1, 2, 3}));
  std::vector<KavelEvent> forwarded;
  for (const RecordingListener::Received& r : listener.Events()) forwarded.push_back(r.event);
  EXPECT_EQ(Codes(forwarded), (std::vector<int>{1, 2, 3}));
  listener.StopListening();
}

// Each consumer takes one event and leaves; the fake condition variable never
// wakes a waiter without a signal. A batch that announced fewer events than it
// queued would leave a consumer asleep beside an event until its wait runs out.
TEST(KavelEventHandlerBatchTest, EverySleepingConsumerIsWokenByABatchOfAsManyEvents) {
  Watchdog watchdog(60, "consumers woken by a batch");
  for (const int consumers : {2, 3, 5}) {
    BatchingHandler handler;
    ASSERT_TRUE(handler.Create());
    std::vector<KavelEvent> taken(consumers);
    std::vector<std::thread> threads;
    for (int c = 0; c < consumers; ++c) {
      threads.emplace_back([&, c] {
        // Only a wake-up meant for an event another consumer took ends a wait
        // empty-handed; a lost one sleeps out the whole wait.
        taken[c] = handler.WaitForEvent(5.0, nullptr);
      });
    }
    while (handler.condition.Waiters() != consumers) std::this_thread::yield();
    const std::vector<KavelEvent> batch = Numbered(consumers);
    handler.RespondToEvents(batch.data(), batch.size(), nullptr);
    for (std::thread& thread : threads) thread.join();
    std::vector<int> codes = Codes(taken);
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, Codes(batch)) << consumers << " consumers";
  }
}
