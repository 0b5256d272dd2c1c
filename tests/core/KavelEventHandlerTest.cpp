/*
 * Unit tests of KavelEventHandler through FakeEventHandler: the queue order of arrivals and front
 * inserts, peeking, clearing, filtering by type and source, forgetting a window, passing events on
 * at arrival or, for a delayed handler, when taken, timed and untimed waits woken from other
 * threads, behaviour without a condition variable, subscription links and their teardown, and the
 * order of queue, signal and pass-on. Make writes a tag into each event, and DrainTags and Tags
 * read it back as the event's identity. Several tests reuse one handler across table rows, which
 * relies on every row leaving the queue empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FakeThreading.hpp"
#include "KavelMutex.hpp"
#include "ProgramTime.hpp"

namespace {
// The tag goes into both timestamp and timer.count; the tests compare timer.count.
KavelEvent Make(KAVEL_EVENT_TYPE type, KavelEventSource* source = nullptr, int64_t tag = 0) {
  KavelEvent event;
  event.type = type;
  event.source = source;
  event.timestamp = static_cast<double>(tag);
  event.timer.count = tag;
  return event;
}

// The empty event is what a take or peek of an empty queue and a timed-out wait return: no type,
// no source, no window, timestamp -1.
void ExpectEmpty(const KavelEvent& event) {
  EXPECT_EQ(event.type, KAVEL_EVENT_NONE);
  EXPECT_EQ(event.source, nullptr);
  EXPECT_EQ(event.window, nullptr);
  EXPECT_EQ(event.timestamp, -1.0);
}

std::vector<int64_t> Tags(const std::vector<KavelEvent>& events) {
  std::vector<int64_t> tags;
  for (const KavelEvent& e : events) tags.push_back(e.timer.count);
  return tags;
}

// Loops until HasEvent is false, so the queue is always empty afterwards; the table tests rely on
// this between rows.
std::vector<int64_t> DrainTags(KavelEventHandler& handler) {
  std::vector<int64_t> tags;
  while (handler.HasEvent(nullptr)) tags.push_back(handler.TakeNextEvent(nullptr).timer.count);
  return tags;
}

template <typename Condition>
bool Eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class KavelEventHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(handler.Create()); }
  FakeEventHandler handler{"queue"};
};
}  // namespace

// Example row "latest insert is frontmost": F1 gives [1], R2 appends to give [1, 2], F3 puts
// itself in front to give [3, 1, 2].
TEST_F(KavelEventHandlerTest, QueueOrderTable) {
  // 'R' arrives through RespondToEvent, 'F' through InsertEventFront; the tag is
  // the event's identity.
  const struct {
    const char* name;
    std::vector<std::pair<char, int64_t>> puts;
    std::vector<int64_t> taken;
  } cases[] = {
      {"arrival order", {{'R', 1}, {'R', 2}, {'R', 3}}, {1, 2, 3}},
      {"inserted goes first", {{'R', 1}, {'R', 2}, {'F', 3}}, {3, 1, 2}},
      {"latest insert is frontmost", {{'F', 1}, {'R', 2}, {'F', 3}}, {3, 1, 2}},
      {"insert into empty", {{'F', 7}}, {7}},
      {"nothing", {}, {}},
  };
  for (const auto& c : cases) {
    for (const auto& put : c.puts) {
      if (put.first == 'R') {
        handler.RespondToEvent(Make(KAVEL_EVENT_TIMER, nullptr, put.second), nullptr);
      } else {
        handler.InsertEventFront(Make(KAVEL_EVENT_TIMER, nullptr, put.second), nullptr);
      }
    }
    // The "nothing" row skips the peek because front() of an empty vector is undefined.
    if (!c.taken.empty()) {
      EXPECT_EQ(handler.PeekNextEvent(nullptr).timer.count, c.taken.front()) << c.name;
    }
    EXPECT_EQ(DrainTags(handler), c.taken) << c.name;
    ExpectEmpty(handler.TakeNextEvent(nullptr));
    ExpectEmpty(handler.PeekNextEvent(nullptr));
  }
}

TEST_F(KavelEventHandlerTest, PeekLeavesTheQueueAndClearEmptiesIt) {
  handler.RespondToEvent(Make(KAVEL_EVENT_KEY_DOWN, nullptr, 1), nullptr);
  handler.RespondToEvent(Make(KAVEL_EVENT_KEY_UP, nullptr, 2), nullptr);
  EXPECT_EQ(handler.PeekNextEvent(nullptr).timer.count, 1);
  EXPECT_EQ(handler.PeekNextEvent(nullptr).timer.count, 1);
  EXPECT_TRUE(handler.HasEvent(nullptr));
  handler.Clear(nullptr);
  EXPECT_FALSE(handler.HasEvent(nullptr));
}

// Every row refills the same five events and drains what is left, so rows do not affect each
// other.
TEST_F(KavelEventHandlerTest, FilterTable) {
  KavelEventSource a, b;
  const struct {
    const char* name;
    int form;  // 0 by type, 1 by source, 2 by both
    KAVEL_EVENT_TYPE type;
    KavelEventSource* source;
    std::vector<int64_t> moved;
    std::vector<int64_t> left;
  } cases[] = {
      {"type 30", 0, 30, nullptr, {1, 3, 5}, {2, 4}},
      {"type absent", 0, 42, nullptr, {}, {1, 2, 3, 4, 5}},
      {"source a", 1, 0, &a, {1, 2}, {3, 4, 5}},
      {"source b", 1, 0, &b, {3, 4}, {1, 2, 5}},
      {"null source", 1, 0, nullptr, {5}, {1, 2, 3, 4}},
      {"type 30 from b", 2, 30, &b, {3}, {1, 2, 4, 5}},
      {"type 10 from a", 2, 10, &a, {2}, {1, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    // The queue holds the types 30, 10, 30, 20 and 30 with tags 1 to 5.
    handler.RespondToEvent(Make(30, &a, 1), nullptr);
    handler.RespondToEvent(Make(10, &a, 2), nullptr);
    handler.RespondToEvent(Make(30, &b, 3), nullptr);
    handler.RespondToEvent(Make(20, &b, 4), nullptr);
    handler.RespondToEvent(Make(30, nullptr, 5), nullptr);
    std::vector<KavelEvent> moved;
    if (c.form == 0) moved = handler.FilterEvents(c.type, nullptr);
    if (c.form == 1) moved = handler.FilterEvents(c.source, nullptr);
    if (c.form == 2) moved = handler.FilterEvents(c.type, c.source, nullptr);
    EXPECT_EQ(Tags(moved), c.moved) << c.name;
    EXPECT_EQ(DrainTags(handler), c.left) << c.name;
  }
}

// Tags 0, 3 and 4 name the gone window, so ForgetWindow returns 3; each event stays in its place
// with its source, and only its window is set to null.
TEST_F(KavelEventHandlerTest, ForgetWindowClearsOnlyThatWindowAndKeepsEveryEventInPlace) {
  // Only compared, never used: a window that is gone is what the operation is for.
  KavelGraphicsContext* gone = reinterpret_cast<KavelGraphicsContext*>(0x1000);
  KavelGraphicsContext* open = reinterpret_cast<KavelGraphicsContext*>(0x2000);
  KavelEventSource device;
  KavelGraphicsContext* const windows[] = {gone, open, nullptr, gone, gone};
  for (int tag = 0; tag < 5; ++tag) {
    KavelEvent event = Make(KAVEL_EVENT_KEY_DOWN, &device, tag);
    event.window = windows[tag];
    handler.RespondToEvent(event, nullptr);
  }

  EXPECT_EQ(handler.ForgetWindow(gone, nullptr), 3);

  const KavelGraphicsContext* const left[] = {nullptr, open, nullptr, nullptr, nullptr};
  for (int tag = 0; tag < 5; ++tag) {
    const KavelEvent event = handler.TakeNextEvent(nullptr);
    EXPECT_EQ(event.timer.count, tag);
    EXPECT_EQ(event.source, &device) << tag;
    EXPECT_EQ(event.window, left[tag]) << tag;
  }
  EXPECT_FALSE(handler.HasEvent(nullptr));
}

// The chain is handler to next to end: the event reaches end during RespondToEvent itself,
// carrying the producer thread pointer given to the first handler.
TEST_F(KavelEventHandlerTest, ArrivalIsForwardedAtOnceOnTheEmittingThread) {
  FakeEventHandler next("next");
  ASSERT_TRUE(next.Create());
  RecordingListener end;
  next.ListenTo(&handler);
  end.ListenTo(&next);
  FakeThread producer("producer");
  handler.RespondToEvent(Make(KAVEL_EVENT_TIMER, nullptr, 9), &producer);
  ASSERT_EQ(end.Count(), 1u);
  EXPECT_EQ(end.Events()[0].event.timer.count, 9);
  EXPECT_EQ(end.Events()[0].thread, &producer);
  EXPECT_TRUE(handler.HasEvent(nullptr));
  // Passing on does not replace queueing: each handler in the chain keeps a copy.
  EXPECT_TRUE(next.HasEvent(nullptr)) << "every handler of a chain queues its copy";
  EXPECT_EQ(producer.Caller(), "Unknown function") << "the locks name the thread given";
}

// A delayed handler passes an event on when a take or wait removes it, never when it arrives or is
// peeked, but it still signals on every arrival.
TEST(KavelEventHandlerDelayTest, DelayedHandlerForwardsEachEventOnceWhenTaken) {
  FakeEventHandler handler("delayed", true);
  ASSERT_TRUE(handler.Create());
  RecordingListener after;
  after.ListenTo(&handler);
  const int signals_before = handler.FakeCondition()->SignalCount();
  for (int64_t tag = 1; tag <= 4; ++tag) handler.RespondToEvent(Make(KAVEL_EVENT_TIMER, nullptr, tag), nullptr);
  EXPECT_EQ(after.Count(), 0u) << "a delayed handler forwards nothing on arrival";
  EXPECT_EQ(handler.FakeCondition()->SignalCount(), signals_before + 4) << "but it still signals";

  EXPECT_EQ(handler.TakeNextEvent(nullptr).timer.count, 1);
  EXPECT_EQ(handler.WaitForEvent(nullptr).timer.count, 2);
  EXPECT_EQ(handler.WaitForEvent(5.0, nullptr).timer.count, 3);
  EXPECT_EQ(handler.PeekNextEvent(nullptr).timer.count, 4);
  EXPECT_EQ(Tags([&] {
              std::vector<KavelEvent> v;
              for (const auto& r : after.Events()) v.push_back(r.event);
              return v;
            }()),
            (std::vector<int64_t>{1, 2, 3}))
      << "peeking forwards nothing";

  // After Clear the take finds nothing, and still passes the empty event on, making the fourth
  // received event.
  handler.Clear(nullptr);
  ExpectEmpty(handler.TakeNextEvent(nullptr));
  ASSERT_EQ(after.Count(), 4u);
  EXPECT_EQ(after.Events()[3].event.type, KAVEL_EVENT_NONE) << "a take of nothing passes the empty event on";

  ExpectEmpty(handler.WaitForEvent(0.05, nullptr));
  EXPECT_EQ(after.Count(), 4u) << "a wait that times out passes nothing on";

  // Woken for an event: forwarded once, by the take after the wake-up.
  std::thread producer([&] {
    ASSERT_TRUE(Eventually([&] { return handler.FakeCondition()->Waiters() == 1; }));
    handler.RespondToEvent(Make(KAVEL_EVENT_TIMER, nullptr, 5), nullptr);
  });
  EXPECT_EQ(handler.WaitForEvent(30.0, nullptr).timer.count, 5);
  producer.join();
  std::thread producer2([&] {
    ASSERT_TRUE(Eventually([&] { return handler.FakeCondition()->Waiters() == 1; }));
    handler.RespondToEvent(Make(KAVEL_EVENT_TIMER, nullptr, 6), nullptr);
  });
  EXPECT_EQ(handler.WaitForEvent(nullptr).timer.count, 6);
  producer2.join();
  ASSERT_EQ(after.Count(), 6u);
  EXPECT_EQ(after.Events()[4].event.timer.count, 5);
  EXPECT_EQ(after.Events()[5].event.timer.count, 6);
}

TEST_F(KavelEventHandlerTest, TimedWaitOnAnEmptyQueueReturnsTheEmptyEventAfterItsTime) {
  const ProgramTime start = ProgramTime::Now();
  ExpectEmpty(handler.WaitForEvent(0.5, nullptr));
  const double waited = ProgramTime::Now() - start;
  // The lower bound leaves 0.05 s slack for the clock; the upper one only catches a wait that
  // ignores its time.
  EXPECT_GE(waited, 0.45);
  EXPECT_LT(waited, 10.0);
}

TEST_F(KavelEventHandlerTest, WaitsAreWokenByAnotherThread) {
  std::thread producer([&] {
    ASSERT_TRUE(Eventually([&] { return handler.FakeCondition()->Waiters() == 1; }));
    handler.RespondToEvent(Make(KAVEL_EVENT_KEY_CHAR, nullptr, 1), nullptr);
    // The second check makes sure WaitForEventType is asleep before 2 and 3 arrive; it takes and
    // drops the KEY_DOWN with tag 2 while looking for KEY_UP.
    ASSERT_TRUE(Eventually([&] { return handler.FakeCondition()->Waiters() == 1; }));
    handler.RespondToEvent(Make(KAVEL_EVENT_KEY_DOWN, nullptr, 2), nullptr);
    handler.RespondToEvent(Make(KAVEL_EVENT_KEY_UP, nullptr, 3), nullptr);
  });
  EXPECT_EQ(handler.WaitForEvent(nullptr).timer.count, 1);
  const KavelEvent up = handler.WaitForEventType(KAVEL_EVENT_KEY_UP, nullptr);
  producer.join();
  EXPECT_EQ(up.timer.count, 3);
  EXPECT_FALSE(handler.HasEvent(nullptr)) << "events of other types taken meanwhile are gone";
}

// With no condition variable, before Create and again after Destroy, an arrival is neither queued
// nor passed on and every wait returns the empty event at once; the 10 s bound catches a wait that
// sleeps.
TEST(KavelEventHandlerNoConditionTest, WithoutAConditionVariableNothingQueuesAndWaitsReturnAtOnce) {
  FakeEventHandler handler("not made");
  RecordingListener after;
  after.ListenTo(&handler);
  for (int stage = 0; stage < 2; ++stage) {
    SCOPED_TRACE(stage == 0 ? "before Create" : "after Destroy");
    const ProgramTime start = ProgramTime::Now();
    handler.RespondToEvent(Make(KAVEL_EVENT_TIMER), nullptr);
    ExpectEmpty(handler.WaitForEvent(nullptr));
    ExpectEmpty(handler.WaitForEvent(30.0, nullptr));
    ExpectEmpty(handler.WaitForEventType(KAVEL_EVENT_TIMER, nullptr));
    EXPECT_LT(ProgramTime::Now() - start, 10.0);
    EXPECT_FALSE(handler.HasEvent(nullptr));
    EXPECT_EQ(after.Count(), 0u);
    ExpectEmpty(handler.TakeNextEvent(nullptr));
    ASSERT_TRUE(handler.Create());
    // The listener subscribes again while the handler exists, so the second stage also covers a
    // listener that was linked before Destroy.
    after.ListenTo(&handler);
    handler.Destroy();
  }
}

// A second ListenTo of the same source, with or without a thread, keeps one link, and a second
// StopListeningTo is harmless; destroying middle then removes its links to timer, upstream and
// end, and destroying upstream removes its link to its listener.
TEST(KavelEventHandlerLinksTest, ListenToIsIdempotentAndDestructionCutsEveryLink) {
  KavelEventSource timer;
  auto upstream = std::make_unique<FakeEventHandler>("upstream");
  ASSERT_TRUE(upstream->Create());
  RecordingListener end;
  {
    FakeThread owner("owner");  // outlives the handler that names it
    FakeEventHandler middle("middle");
    ASSERT_TRUE(middle.Create());
    middle.SetOwnerThread(&owner);
    middle.ListenTo(&timer);
    middle.ListenTo(&timer, &owner);
    middle.ListenTo(upstream.get());
    end.ListenTo(&middle);
    EXPECT_EQ(timer.ListenerCount(), 1u);
    EXPECT_EQ(middle.SourceCount(), 2u);
    EXPECT_EQ(upstream->ListenerCount(), 1u);
    middle.StopListeningTo(&timer, &owner);
    middle.StopListeningTo(&timer, &owner);
    EXPECT_EQ(timer.ListenerCount(), 0u);
    middle.ListenTo(&timer);
  }
  EXPECT_EQ(timer.ListenerCount(), 0u);
  EXPECT_EQ(upstream->ListenerCount(), 0u);
  EXPECT_EQ(end.SourceCount(), 0u);

  FakeEventHandler listener_of_upstream("listener");
  ASSERT_TRUE(listener_of_upstream.Create());
  listener_of_upstream.ListenTo(upstream.get());
  upstream.reset();
  EXPECT_EQ(listener_of_upstream.SourceCount(), 0u);
}

// A listener that subscribes while an emission is under way is not served by it, yet stays
// subscribed for the next.
TEST(KavelEventHandlerLinksTest, EmissionUsesTheListAsItWasWhenItStarted) {
  FakeEventHandler handler("emitter");
  ASSERT_TRUE(handler.Create());
  RecordingListener first, late;
  first.on_event = [&](const KavelEvent&, KavelThread*) { late.ListenTo(&handler); };
  first.ListenTo(&handler);
  handler.EmitEvent(Make(KAVEL_EVENT_TIMER), nullptr);
  EXPECT_EQ(first.Count(), 1u);
  EXPECT_EQ(late.Count(), 0u);
  EXPECT_TRUE(handler.HasListener(&late));
}

TEST(KavelEventHandlerLinksTest, TwoHandlersTearDownAcrossThreadsWithoutDeadlock) {
  // Each round links two handlers both ways and has two threads cut the links at
  // once from opposite ends: a lock held across into the other handler would
  // deadlock (and ThreadSanitizer reports the inverted order).
  for (int round = 0; round < 200; ++round) {
    FakeEventHandler a("a"), b("b");
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    a.ListenTo(&b);
    b.ListenTo(&a);
    std::thread t1([&] { a.StopBroadcasting(); });
    std::thread t2([&] { b.StopAll(); });
    t1.join();
    t2.join();
    // The sum is zero whichever thread finished first: all four links are gone.
    EXPECT_EQ(a.ListenerCount() + b.ListenerCount() + a.SourceCount() + b.SourceCount(), 0u);
  }
}

// Of tags 0 to 999, the multiples of 3 are timers: (1000 + 2) / 3 = 334 of them, tags 0, 3, 6 and
// so on. The 666 key events remain, the inserted -1 makes 667, and 333 of those are taken by waits
// before the drain.
TEST_F(KavelEventHandlerTest, BlocksGivenBackByADrainedQueueCarryTheNextEventsInOrder) {
  // Long enough to span many of the queue's blocks, which a drained queue keeps
  // and hands out again; a block given back twice or still in use would show
  // here as a lost, doubled or reordered event.
  const int64_t count = 1000;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<int64_t> expected;
    for (int64_t tag = 0; tag < count; ++tag) {
      const KAVEL_EVENT_TYPE type = tag % 3 == 0 ? KAVEL_EVENT_TIMER : KAVEL_EVENT_KEY_DOWN;
      handler.RespondToEvent(Make(type, nullptr, tag), nullptr);
      if (type == KAVEL_EVENT_KEY_DOWN) expected.push_back(tag);
    }
    // The filter rebuilds the queue from blocks of the same keep.
    const std::vector<KavelEvent> timers = handler.FilterEvents(KAVEL_EVENT_TIMER, nullptr);
    ASSERT_EQ(timers.size(), static_cast<size_t>((count + 2) / 3));
    for (size_t i = 0; i < timers.size(); ++i) EXPECT_EQ(timers[i].timer.count, static_cast<int64_t>(3 * i));
    handler.InsertEventFront(Make(KAVEL_EVENT_KEY_UP, nullptr, -1), nullptr);
    expected.insert(expected.begin(), -1);
    // Half taken by waits, the rest drained, so both ends of the queue move.
    std::vector<int64_t> got;
    for (size_t i = 0; i < expected.size() / 2; ++i) got.push_back(handler.WaitForEvent(nullptr).timer.count);
    for (int64_t tag : DrainTags(handler)) got.push_back(tag);
    EXPECT_EQ(got, expected);
  }
}

// state() reports "locked" while the handler's mutex is held, so "signal, queued" shows the event
// is queued and the lock released before the signal, and the event is passed on after both.
TEST_F(KavelEventHandlerTest, AnArrivalIsQueuedThenSignalledThenPassedOnWithTheLockReleased) {
  // How the queue looks from outside at the moment of each step.
  const auto state = [&] {
    if (handler.Mutex()->LockCount() != 0) return std::string("locked");
    return std::string(handler.HasEvent(nullptr) ? "queued" : "empty");
  };
  std::vector<std::string> journal;
  handler.FakeCondition()->on_signal = [&] { journal.push_back("signal, " + state()); };
  RecordingListener after;
  after.on_event = [&](const KavelEvent&, KavelThread*) { journal.push_back("passed on, " + state()); };
  after.ListenTo(&handler);

  handler.RespondToEvent(Make(KAVEL_EVENT_TIMER, nullptr, 1), nullptr);
  handler.FakeCondition()->on_signal = nullptr;
  EXPECT_EQ(journal, (std::vector<std::string>{"signal, queued", "passed on, queued"}));
}

// A front insert neither signals nor passes the event on. A consumer asleep on the empty queue is
// woken only by the next arrival, tag 3, and then takes the inserted tag 2 first; only tag 3 is
// passed on.
TEST_F(KavelEventHandlerTest, InsertEventFrontNeitherSignalsNorPassesTheEventOn) {
  RecordingListener after;
  after.ListenTo(&handler);
  FakeConditionVar* condition = handler.FakeCondition();
  const int signals = condition->SignalCount();
  handler.InsertEventFront(Make(KAVEL_EVENT_TIMER, nullptr, 1), nullptr);
  EXPECT_EQ(condition->SignalCount(), signals);
  EXPECT_EQ(after.Count(), 0u);
  handler.Clear(nullptr);

  // Nor does it wake a consumer asleep on the empty queue: the next arrival does,
  // and the consumer then takes the inserted event first.
  KavelEvent woken_with;
  std::thread consumer([&] { woken_with = handler.WaitForEvent(nullptr); });
  ASSERT_TRUE(Eventually([&] { return condition->Waiters() == 1; }));
  handler.InsertEventFront(Make(KAVEL_EVENT_TIMER, nullptr, 2), nullptr);
  EXPECT_EQ(condition->SignalCount(), signals) << "a sleeping consumer was signalled";
  handler.RespondToEvent(Make(KAVEL_EVENT_TIMER, nullptr, 3), nullptr);
  consumer.join();
  EXPECT_EQ(woken_with.timer.count, 2);
  EXPECT_EQ(DrainTags(handler), std::vector<int64_t>{3});
  ASSERT_EQ(after.Count(), 1u);
  EXPECT_EQ(after.Events()[0].event.timer.count, 3) << "only the arrival is passed on";
}

// StopBroadcasting lets the listeners go in the reverse of their subscription order and leaves no
// link on either side.
TEST(KavelEventHandlerLinksTest, StopBroadcastingLetsTheListenersGoLastFirst) {
  std::vector<std::string> order;
  OrderListener first(&order, "first"), second(&order, "second"), third(&order, "third");
  FakeEventHandler handler("broadcaster");
  ASSERT_TRUE(handler.Create());
  first.ListenTo(&handler);
  second.ListenTo(&handler);
  third.ListenTo(&handler);
  handler.StopBroadcasting();
  EXPECT_EQ(order, (std::vector<std::string>{"third", "second", "first"}));
  EXPECT_EQ(handler.ListenerCount(), 0u);
  EXPECT_EQ(first.SourceCount() + second.SourceCount() + third.SourceCount(), 0u);
}
