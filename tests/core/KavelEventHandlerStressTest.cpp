/*
 * Four producer threads each emit 10000 numbered events from their own source into one
 * FakeEventHandler, while one or two consumer threads take them with untimed or timed waits. A
 * Tally records which producer and sequence number each taken event carries, and a
 * RecordingListener on the handler counts what it passed on. The run checks that no event is lost,
 * doubled or foreign, that a lone consumer sees each producer's events in order, and that every
 * event is passed on exactly once, for an immediate and a delayed handler. A Watchdog thread
 * bounds the run: past its limit it wakes the consumers with empty events and aborts the process
 * if they still do not finish.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "FakeThreading.hpp"

namespace {
constexpr int kProducers = 4;
constexpr int kEventsPerProducer = 10000;
// 4 × 10000 = 40000; the consumer whose count reaches this number ends the run.
constexpr int kTotal = kProducers * kEventsPerProducer;

// Fails the test with a message when the run takes longer than it could on a
// loaded machine; first by waking the consumers so they can report, then, if they
// are stuck on a lock, by ending the process rather than hanging the suite.
class Watchdog {
 public:
  // The thread starts in the initializer, so it relies on `thread` being declared last: mutex,
  // wake, done and fired are built before Run can touch them.
  Watchdog(KavelEventHandler* handler, std::atomic<int>* received, std::chrono::seconds limit)
      : thread([=] { Run(handler, received, limit); }) {}
  // Setting done under the mutex before notifying means Run's predicate sees it whether Run is
  // already waiting or not yet there.
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      done = true;
    }
    wake.notify_all();
    thread.join();
  }
  bool Fired() const { return fired.load(); }

 private:
  void Run(KavelEventHandler* handler, std::atomic<int>* received, std::chrono::seconds limit) {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate form returns true as soon as done is set, so a run that finishes in time
    // leaves fired false.
    if (wake.wait_for(lock, limit, [this] { return done; })) return;
    fired.store(true);
    std::fprintf(stderr, "watchdog: no end after %lld s, %d of %d events received\n",
                 static_cast<long long>(limit.count()), received->load(), kTotal);
    // Each empty event signals the condition variable, so up to eight waiting consumers wake, get
    // KAVEL_EVENT_NONE, and leave their loop on Fired().
    for (int i = 0; i < 8; ++i) handler->RespondToEvent(KavelEvent(), nullptr);
    // If the destructor has not set done within ten more seconds, the consumers are stuck, and
    // aborting keeps the suite from hanging.
    if (!wake.wait_for(lock, std::chrono::seconds(10), [this] { return done; })) {
      std::fprintf(stderr, "watchdog: the consumers are stuck; ending the test process\n");
      std::abort();
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  bool done = false;
  std::atomic<bool> fired{false};
  std::thread thread;
};

struct Producer {
  KavelEventSource source;
  FakeThread thread{"producer"};
  int index = 0;
};

// The producer's index becomes the offset of the event type from KAVEL_EVENT_USER_START and the
// sequence number goes into timer.count, 0 to 9999; yielding every 1000 events lets the producers
// interleave. The index is also the thread's result, checked after FinishThread.
intptr_t Produce(KavelThread* thread, void* data) {
  auto* producer = static_cast<Producer*>(data);
  for (int i = 0; i < kEventsPerProducer; ++i) {
    KavelEvent event;
    event.type = KAVEL_EVENT_USER_START + producer->index;
    event.source = &producer->source;
    event.timestamp = i;
    event.timer.count = i;
    producer->source.EmitEvent(event, thread);
    if (i % 1000 == 0) std::this_thread::yield();
  }
  return producer->index;
}

struct Tally {
  std::mutex mutex;
  std::vector<std::vector<int>> seen = std::vector<std::vector<int>>(kProducers, std::vector<int>(kEventsPerProducer));
  std::vector<int64_t> last = std::vector<int64_t>(kProducers, -1);
  int out_of_order = 0;
  int foreign = 0;

  // An event whose producer or sequence number is out of range counts as foreign. last starts at
  // -1, so sequence 0 is never out of order, and a repeat or step back from the last number seen
  // for that producer is.
  void Note(const KavelEvent& event) {
    const int p = event.type - KAVEL_EVENT_USER_START;
    std::lock_guard<std::mutex> lock(mutex);
    if (p < 0 || p >= kProducers || event.timer.count < 0 || event.timer.count >= kEventsPerProducer) {
      ++foreign;
      return;
    }
    ++seen[p][event.timer.count];
    if (event.timer.count <= last[p]) ++out_of_order;
    last[p] = event.timer.count;
  }
  // Each of the 40000 slots must have been seen exactly once.
  void Check() {
    int missing = 0, doubled = 0;
    for (const auto& per_producer : seen) {
      for (int n : per_producer) {
        missing += n == 0;
        doubled += n > 1;
      }
    }
    EXPECT_EQ(missing, 0) << "events lost";
    EXPECT_EQ(doubled, 0) << "events delivered twice";
    EXPECT_EQ(foreign, 0);
  }
};

// The handler listens to every producer source before any producer starts, so no emitted event
// finds it unsubscribed.
void RunStress(int consumers, bool timed, bool delay_emit) {
  FakeEventHandler handler("stress queue", delay_emit);
  ASSERT_TRUE(handler.Create());
  RecordingListener forwarded;
  forwarded.ListenTo(&handler);

  std::vector<std::unique_ptr<Producer>> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.push_back(std::make_unique<Producer>());
    producers.back()->index = p;
    handler.ListenTo(&producers.back()->source);
    ASSERT_TRUE(producers.back()->thread.Create(&Produce, producers.back().get()));
  }

  Tally tally;
  std::atomic<int> received{0};
  std::atomic<bool> stop{false};
  std::vector<std::thread> consumer_threads;
  std::vector<std::unique_ptr<FakeThread>> consumer_names;
  for (int c = 0; c < consumers; ++c) consumer_names.push_back(std::make_unique<FakeThread>("consumer"));
  {
    Watchdog watchdog(&handler, &received, std::chrono::seconds(120));
    for (int c = 0; c < consumers; ++c) {
      consumer_threads.emplace_back([&, self = consumer_names[c].get()] {
        while (!stop.load() && !watchdog.Fired()) {
          // A timed wait returns the empty event after 0.05 s, which the loop skips, so the stop
          // flags are checked between waits.
          const KavelEvent event = timed ? handler.WaitForEvent(0.05, self) : handler.WaitForEvent(self);
          if (event.type == KAVEL_EVENT_NONE) continue;
          tally.Note(event);
          if (++received == kTotal) stop.store(true);
        }
        // Wake the other consumers: a woken wait may find nothing and return.
        for (int i = 0; i < consumers; ++i) handler.RespondToEvent(KavelEvent(), nullptr);
      });
    }
    for (auto& p : producers) p->thread.Start();
    for (auto& p : producers) EXPECT_EQ(p->thread.FinishThread(), p->index);
    for (auto& t : consumer_threads) t.join();
    EXPECT_FALSE(watchdog.Fired()) << "the consumers did not receive every event in time";
  }

  EXPECT_EQ(received.load(), kTotal);
  tally.Check();
  // Order is checked only with one consumer: with two, their Note calls for one producer can run
  // in either order.
  if (consumers == 1) {
    EXPECT_EQ(tally.out_of_order, 0) << "one consumer sees each producer's events in order";
  }

  size_t forwarded_events = 0;
  // Wake-up events from consumers and the watchdog also go through RespondToEvent, so only events
  // with a type count toward the 40000.
  for (const auto& r : forwarded.Events()) forwarded_events += r.event.type != KAVEL_EVENT_NONE;
  EXPECT_EQ(forwarded_events, static_cast<size_t>(kTotal)) << "every event is passed on exactly once";
}
}  // namespace

TEST(KavelEventHandlerStressTest, OneConsumerWaitingGetsEveryEventOnceInOrder) { RunStress(1, false, false); }

TEST(KavelEventHandlerStressTest, TwoConsumersWithTimedWaitsShareEveryEventOnce) { RunStress(2, true, false); }

TEST(KavelEventHandlerStressTest, DelayedHandlerForwardsEveryEventOnceWhenTaken) { RunStress(2, false, true); }
