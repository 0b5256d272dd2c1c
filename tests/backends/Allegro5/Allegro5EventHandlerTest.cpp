#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "A5DeviceTestUtil.hpp"
#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Timer.hpp"
#include "Allegro5Workers.hpp"
#include "BookkeepingThread.hpp"
#include "KavelMutex.hpp"
#include "LogCapture.hpp"
#include "RecordingListener.hpp"
#include "StringUtils.hpp"

namespace {

void EmitOn(ALLEGRO_EVENT_SOURCE* source, intptr_t data1) {
  ALLEGRO_EVENT event;
  std::memset(&event, 0, sizeof(event));
  event.user.type = KAVEL_EVENT_USER_START;
  event.user.data1 = data1;
  al_emit_user_event(source, &event, nullptr);
}

// Emits the event numbered 0 and holds the thread in its delivery, then emits the
// numbers 1 to `last` behind it, running `after_each` (if given) after each one.
bool HoldBehindBacklog(HoldingListener& listener, NativeSource& device, int last,
                       const std::function<void(int)>& after_each = nullptr) {
  listener.HoldAt(0);
  device.EmitNumberedKey(0);
  if (!listener.HeldAt(0)) return false;
  for (int n = 1; n <= last; ++n) {
    device.EmitNumberedKey(n);
    if (after_each) after_each(n);
  }
  return true;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

class Allegro5EventHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAllegro();
    ASSERT_TRUE(handler.Create());
  }
  void TearDown() override {
    Within(10, "handler Destroy", [&] { handler.Destroy(); });
  }
  Allegro5EventHandler handler{"handler under test", false};
};

TEST_F(Allegro5EventHandlerTest, CreateMakesAndOwnsTheNamedParts) {
  EXPECT_TRUE(handler.Valid());
  EXPECT_TRUE(handler.Running());
  ASSERT_NE(handler.EventThread(), nullptr);
  EXPECT_EQ(handler.OwnerThread(), handler.EventThread());
  EXPECT_STREQ(handler.EventThread()->ShortName(), "A5EH::event_thread");
  ASSERT_NE(handler.Mutex(), nullptr);
  EXPECT_STREQ(handler.Mutex()->ShortName(), "A5EH::mutex");
  EXPECT_FALSE(handler.Mutex()->Recursive());
  EXPECT_FALSE(handler.Mutex()->Timed());
  ASSERT_NE(handler.ConditionVar(), nullptr);
  EXPECT_STREQ(handler.ConditionVar()->ShortName(), "A5EH::cond_var");
  EXPECT_TRUE(Allegro5Workers::Enlisted(&handler));
}

TEST_F(Allegro5EventHandlerTest, NativeEventsArriveConvertedFromTheHandlerOnItsThread) {
  RecordingListener listener;
  listener.ListenTo(&handler);
  NativeSource device(handler);
  const double before = al_get_time();
  device.EmitKey(ALLEGRO_KEY_SPACE);
  const KavelEvent event = handler.WaitForEvent(5.0, nullptr);
  EXPECT_EQ(event.type, KAVEL_EVENT_KEY_DOWN);
  EXPECT_EQ(event.keyboard.keycode, ALLEGRO_KEY_SPACE);
  EXPECT_EQ(event.source, static_cast<KavelEventSource*>(&handler));
  // Allegro stamps an emitted event with the time of the emission.
  EXPECT_GE(event.timestamp, before);
  EXPECT_LE(event.timestamp, al_get_time());
  ASSERT_TRUE(Eventually([&] { return listener.Count() == 1; }));
  EXPECT_EQ(listener.Events()[0].thread, handler.EventThread());
  EXPECT_EQ(listener.Events()[0].event.type, KAVEL_EVENT_KEY_DOWN);
  listener.StopListening();
}

TEST_F(Allegro5EventHandlerTest, ForeignCommandsAndDisplayConnectionEventsAreDropped) {
  NativeSource device(handler);
  LogCapture log;
  // The first user type from another source is another mailbox's command: dropped
  // without a word. Display connected and disconnected: dropped with a warning.
  device.Emit(KAVEL_EVENT_USER_START, 0);
  device.Emit(ALLEGRO_EVENT_DISPLAY_CONNECTED);
  device.Emit(ALLEGRO_EVENT_DISPLAY_DISCONNECTED);
  // An unknown command on the handler's own control source: a warning, and the
  // thread goes on.
  EmitOn(handler.ControlSource(), 5);
  device.Emit(1030, 8);
  const KavelEvent event = handler.WaitForEvent(5.0, nullptr);
  EXPECT_EQ(event.type, 1030);
  EXPECT_FALSE(handler.HasEvent(nullptr));
  EXPECT_TRUE(handler.Running());
  EXPECT_EQ(log.Count("KAVEL WARN     : Event not recognized by event thread process."), 1);
  EXPECT_EQ(log.Count("KAVEL WARN     : GetKavelEvent : Allegro event type 60"), 1);
  EXPECT_EQ(log.Count("KAVEL WARN     : GetKavelEvent : Allegro event type 61"), 1);
  EXPECT_EQ(log.Count("KAVEL WARN"), 3);
}

TEST_F(Allegro5EventHandlerTest, DestroyEndsTheThreadThroughTheMailboxAndCreateStartsAfresh) {
  LogCapture log;
  Allegro5Thread* thread = handler.EventThread();
  const std::string self = StringPrintF("%p", static_cast<void*>(&handler));
  const std::string on = StringPrintF("%p", static_cast<void*>(thread));
  Within(10, "Destroy", [&] { handler.Destroy(); });
  EXPECT_FALSE(handler.Valid());
  EXPECT_FALSE(handler.Running());
  EXPECT_EQ(handler.EventThread(), nullptr);
  EXPECT_EQ(handler.OwnerThread(), nullptr);
  EXPECT_EQ(handler.Mutex(), nullptr);
  EXPECT_EQ(handler.ConditionVar(), nullptr);
  EXPECT_FALSE(Allegro5Workers::Enlisted(&handler));
  EXPECT_TRUE(log.Contains("Allegro5EventHandler::Destroy (this = " + self +
                           ") - on entrance : Running = true , on KavelThread " + on));
  EXPECT_TRUE(
      log.Contains("Allegro5EventHandler::Destroy (this = " + self + ") - emitting close event to KavelThread " + on));
  EXPECT_TRUE(log.Contains("Allegro5EventThreadProcess signaled to close thread " + on + "."));
  EXPECT_TRUE(log.Contains("Allegro5EventThreadProcess process stopping on KavelThread " + on));

  ASSERT_TRUE(handler.Create());
  EXPECT_TRUE(handler.Valid());
  EXPECT_TRUE(handler.Running());
  NativeSource device(handler);
  device.EmitKey(ALLEGRO_KEY_Q);
  EXPECT_EQ(handler.WaitForEvent(5.0, nullptr).keyboard.keycode, ALLEGRO_KEY_Q);
}

// Create begins with a Destroy, which is refused where the call runs on the
// handler's own event thread or inside its delivery: so is the Create, which would
// otherwise start a second event thread on the queue that the first still serves.
TEST_F(Allegro5EventHandlerTest, CreateOnItsOwnEventThreadOrInsideItsDeliveryIsRefusedAndChangesNothing) {
  NativeSource device(handler);
  for (const bool on_event_thread : {true, false}) {
    SCOPED_TRACE(on_event_thread ? "on its event thread" : "inside its delivery on the owning thread");
    Allegro5Thread* const thread = handler.EventThread();
    RecordingListener listener;
    std::atomic<int> created{-1};
    const KAVEL_EVENT_TYPE trigger = on_event_thread ? KAVEL_EVENT_KEY_DOWN : static_cast<KAVEL_EVENT_TYPE>(1100);
    listener.on_event = [&](const KavelEvent& event, KavelThread*) {
      if (event.type == trigger && created.load() == -1) created.store(handler.Create() ? 1 : 0);
    };
    listener.ListenTo(&handler);
    LogCapture log;
    if (on_event_thread) {
      device.EmitKey(ALLEGRO_KEY_SPACE);
    } else {
      KavelEvent event;
      event.type = trigger;
      handler.RespondToEvent(event, nullptr);
    }
    ASSERT_TRUE(Eventually([&] { return created.load() != -1; }));
    listener.StopListening();
    EXPECT_EQ(created.load(), 0);
    EXPECT_EQ(log.Count("KAVEL ERROR"), 1);
    EXPECT_EQ(log.Count("Allegro5EventHandler::Create - refusing to create"), 1);
    EXPECT_EQ(handler.EventThread(), thread);
    EXPECT_TRUE(handler.Valid());
    EXPECT_TRUE(handler.Running());
    // The one event thread still serves the queue and still ends through it.
    device.Emit(1101);
    EXPECT_TRUE(Eventually([&] { return handler.HasEvent(nullptr); }));
    handler.Clear(nullptr);
  }
}

TEST(Allegro5EventHandlerLifecycleTest, DestroyWithoutCreateOnlyCutsLinks) {
  StartAllegro();
  Allegro5EventHandler handler("never created", false);
  RecordingListener listener;
  listener.ListenTo(&handler);
  LogCapture log;
  Within(5, "Destroy without Create", [&] { handler.Destroy(); });
  EXPECT_EQ(listener.SourceCount(), 0u);
  EXPECT_FALSE(handler.Valid());
  EXPECT_FALSE(log.Contains("Allegro5EventHandler::Destroy"));
}

// A producer posts one event at a random moment while the consumer blocks. Every
// wait must return promptly, and the consumer must get the event: a lost wake-up
// would leave a wait asleep until its time runs out (or for ever, untimed). A wait
// may return empty-handed when a wake-up meant for an earlier event (the event
// thread broadcasts after each delivery) finds the queue empty; it waits again.
TEST_F(Allegro5EventHandlerTest, NoWakeUpIsLostWhateverTheMomentOfThePost) {
  Watchdog watchdog(240, "3000 posts with a blocked consumer");
  std::mt19937 random(42);
  std::uniform_int_distribution<int> pause_us(0, 300);
  KavelEvent posted;
  posted.type = KAVEL_EVENT_USER_START + 3;
  NativeSource device(handler);
  int empty_wakes = 0;
  for (int i = 0; i < 3000; ++i) {
    const int pause = pause_us(random);
    const bool through_thread = (i % 2) == 1;
    const bool timed = (i % 3) != 0;
    std::thread producer([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(pause));
      if (through_thread) {
        device.EmitKey(ALLEGRO_KEY_Z);
      } else {
        handler.RespondToEvent(posted, nullptr);
      }
    });
    KavelEvent event;
    for (int attempt = 0; event.type == KAVEL_EVENT_NONE; ++attempt) {
      ASSERT_LT(attempt, 100) << "the event never arrived in iteration " << i;
      const auto start = std::chrono::steady_clock::now();
      event = timed ? handler.WaitForEvent(5.0, nullptr) : handler.WaitForEvent(nullptr);
      const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      ASSERT_LT(waited, 2.0) << "a wake-up was lost in iteration " << i;
      if (event.type == KAVEL_EVENT_NONE) ++empty_wakes;
    }
    producer.join();
    EXPECT_EQ(event.type, through_thread ? KAVEL_EVENT_KEY_DOWN : posted.type);
  }
  EXPECT_LT(empty_wakes, 3000);
}

// Two consumers asleep in untimed waits and one native event: the event's signal
// wakes one, and the event thread's broadcast after the delivery must wake the
// other, which finds the queue empty and returns the empty event. A consumer's
// look at the queue under the condition variable's lock is its first lock in its
// thread's name (the lock bookkeeping then reads "Unknown function"); it holds that
// lock until it sleeps, and the delivery passes through the lock before signalling,
// so both are asleep when the event comes.
TEST_F(Allegro5EventHandlerTest, OneNativeEventWakesBothConsumersAsleepInUntimedWaits) {
  NativeSource device(handler);
  for (int round = 0; round < 20; ++round) {
    BookkeepingThread first("first consumer"), second("second consumer");
    BookkeepingThread* const consumers[] = {&first, &second};
    KavelEvent got[2];
    std::mutex returned_mutex;
    std::condition_variable returned_cv;
    int returned = 0;
    std::vector<std::thread> threads;
    for (int c = 0; c < 2; ++c) {
      threads.emplace_back([&, c] {
        got[c] = handler.WaitForEvent(consumers[c]);
        std::lock_guard<std::mutex> lock(returned_mutex);
        ++returned;
        returned_cv.notify_all();
      });
    }
    for (BookkeepingThread* consumer : consumers) {
      ASSERT_TRUE(Eventually([&] { return consumer->Caller() == "Unknown function"; }));
    }
    device.EmitKey(ALLEGRO_KEY_B);
    bool both_woken;
    {
      std::unique_lock<std::mutex> lock(returned_mutex);
      both_woken = returned_cv.wait_for(lock, std::chrono::seconds(5), [&] { return returned == 2; });
    }
    // A consumer left asleep is woken by events of its own, so that the round ends.
    KavelEvent spare;
    spare.type = KAVEL_EVENT_USER_START + 4;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(returned_mutex);
        if (returned_cv.wait_for(lock, std::chrono::milliseconds(10), [&] { return returned == 2; })) break;
      }
      handler.RespondToEvent(spare, nullptr);
    }
    for (std::thread& thread : threads) thread.join();
    handler.Clear(nullptr);
    ASSERT_TRUE(both_woken) << "round " << round << ": a consumer slept on after the event";
    std::vector<int> types = {got[0].type, got[1].type};
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{KAVEL_EVENT_NONE, KAVEL_EVENT_KEY_DOWN})) << "round " << round;
  }
}

// Producers that hold the handler without a source's list (direct calls) go on
// calling it while Destroy runs, and the timer's worker goes on ticking into it:
// each must find a handler that refuses the event, never the mutex and condition
// variable Destroy is freeing, whether one producer calls or forty at once.
TEST(Allegro5EventHandlerTeardownTest, DestroyWaitsOutDeliveriesUnderWay) {
  StartAllegro();
  Watchdog watchdog(120, "destroying handlers under delivery");
  Allegro5Timer timer("fast timer");
  ASSERT_TRUE(timer.Create(0.001));
  const struct { int producers, rounds; } cases[] = {{1, 20}, {40, 4}};
  for (const auto& c : cases) {
    const int producers = c.producers;
    for (int round = 0; round < c.rounds; ++round) {
      Allegro5EventHandler handler("handler under delivery", false);
      ASSERT_TRUE(handler.Create());
      timer.RegisterTimerInput(&handler);
      timer.Start();
      std::atomic<bool> stop{false};
      std::vector<std::thread> stale_producers;
      for (int p = 0; p < producers; ++p) {
        stale_producers.emplace_back([&] {
          KavelEvent event;
          event.type = KAVEL_EVENT_USER_START + 9;
          while (!stop.load()) {
            handler.RespondToEvent(event, nullptr);
            if (producers > 1) std::this_thread::yield();
          }
        });
      }
      ASSERT_TRUE(Eventually([&] { return handler.HasEvent(nullptr); }));
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      handler.Destroy();
      EXPECT_FALSE(handler.Valid()) << producers << " producers";
      stop.store(true);
      for (std::thread& producer : stale_producers) producer.join();
      // The handler goes at the end of the round while the timer still ticks.
    }
  }
  timer.Destroy();
}

// The thread takes what waits in its Allegro queue when it wakes as one batch (or
// several, when there is more than a batch's worth). Among the waiting events
// are some that are dropped and a command to act on mid-batch: every other event
// still comes out converted, from the handler, in the order it was emitted, to
// the queue and to the listener on the event thread.
TEST_F(Allegro5EventHandlerTest, EventsWaitingWhenTheThreadWakesArriveConvertedAndInOrder) {
  Watchdog watchdog(60, "a held event thread's backlog");
  NativeSource device(handler);
  HoldingListener listener;
  listener.ListenTo(&handler);
  LogCapture log;
  const int last = 299;
  ASSERT_TRUE(HoldBehindBacklog(listener, device, last, [&](int n) {
    if (n == 40) device.Emit(KAVEL_EVENT_USER_START, 0);
    if (n == 41) device.Emit(ALLEGRO_EVENT_DISPLAY_CONNECTED);
    if (n == 42) EmitOn(handler.ControlSource(), 7);
  }));
  listener.Release(0);

  std::vector<int> numbers;
  while (numbers.size() < static_cast<size_t>(last + 1)) {
    const auto start = std::chrono::steady_clock::now();
    const KavelEvent event = handler.WaitForEvent(2.0, nullptr);
    if (event.type == KAVEL_EVENT_NONE) {
      // A broadcast's wake-up for an event already taken returns at once; a wait
      // that runs out means the rest is not coming.
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(1900)) break;
      continue;
    }
    EXPECT_EQ(event.type, KAVEL_EVENT_KEY_CHAR);
    EXPECT_EQ(event.keyboard.keycode, ALLEGRO_KEY_A + event.keyboard.unicode % 26);
    EXPECT_EQ(event.source, static_cast<KavelEventSource*>(&handler));
    if (HasFailure()) break;
    numbers.push_back(event.keyboard.unicode);
  }
  EXPECT_EQ(numbers, Range(0, last));
  ASSERT_TRUE(Eventually([&] { return listener.Count() == static_cast<size_t>(last + 1); }));
  EXPECT_EQ(listener.Numbers(), Range(0, last));
  for (const RecordingListener::Received& r : listener.Events()) EXPECT_EQ(r.thread, handler.EventThread());
  EXPECT_FALSE(handler.HasEvent(nullptr));
  EXPECT_EQ(log.Count("KAVEL WARN     : Event not recognized by event thread process."), 1);
  EXPECT_EQ(log.Count("KAVEL WARN     : GetKavelEvent : Allegro event type 60"), 1);
  listener.StopListening();
}

// While the thread is held in the delivery of the first event of a wake-up, the
// queue holds what that wake-up queued: the events behind it up to the limit.
TEST_F(Allegro5EventHandlerTest, TheBatchLimitBoundsWhatOneWakeUpQueues) {
  Watchdog watchdog(60, "batches of a set limit");
  NativeSource device(handler);
  HoldingListener listener;
  listener.ListenTo(&handler);
  const struct {
    std::size_t limit;
    int last_queued;
  } cases[] = {{1, 1}, {3, 3}, {64, 9}};
  int first = 0;
  for (const auto& c : cases) {
    handler.SetBatchLimit(c.limit);
    listener.HoldAt(first);
    device.EmitNumberedKey(first);
    ASSERT_TRUE(listener.HeldAt(first)) << "limit " << c.limit;
    for (int n = first + 1; n <= first + 9; ++n) device.EmitNumberedKey(n);
    listener.HoldAt(first + 1);
    listener.Release(first);
    ASSERT_TRUE(listener.HeldAt(first + 1)) << "limit " << c.limit;
    std::vector<int> queued;
    while (handler.HasEvent(nullptr)) queued.push_back(handler.TakeNextEvent(nullptr).keyboard.unicode);
    EXPECT_EQ(queued, Range(first, first + c.last_queued)) << "limit " << c.limit;
    listener.Release(first + 9);
    ASSERT_TRUE(Eventually([&] { return listener.Count() == static_cast<size_t>(first + 10); }));
    handler.Clear(nullptr);
    first += 10;
  }
  listener.StopListening();
}

// Destroy comes while the thread is inside the delivery of a batch: it waits for
// that delivery to end before it frees what the delivery uses, the batch under
// way is queued whole and in order, and what the thread takes after Destroy began
// is refused.
TEST_F(Allegro5EventHandlerTest, DestroyWhileABatchIsInFlightWaitsForItAndTakesNothingAfter) {
  Watchdog watchdog(60, "Destroy during a batch");
  NativeSource device(handler);
  HoldingListener listener;
  listener.ListenTo(&handler);
  const int last = 199;
  ASSERT_TRUE(HoldBehindBacklog(listener, device, last));
  // The next batch starts at 1: hold the thread at its tenth event.
  listener.HoldAt(10);
  listener.Release(0);
  ASSERT_TRUE(listener.HeldAt(10));

  std::atomic<bool> destroyed{false};
  std::thread destroyer([&] {
    handler.Destroy();
    destroyed.store(true);
  });
  // Destroy cuts the listener's link first, then waits for the delivery.
  ASSERT_TRUE(Eventually([&] { return listener.SourceCount() == 0; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(destroyed.load()) << "Destroy did not wait for the delivery under way";
  listener.Release(10);
  destroyer.join();
  EXPECT_FALSE(handler.Valid());

  // Without its mutex the queue is read unlocked: the handler is down.
  std::vector<int> numbers;
  while (handler.HasEvent(nullptr)) numbers.push_back(handler.TakeNextEvent(nullptr).keyboard.unicode);
  ASSERT_GT(numbers.size(), 11u) << "the batch under way was not queued whole";
  EXPECT_LT(numbers.size(), static_cast<size_t>(last + 1)) << "events taken after Destroy began were queued";
  EXPECT_EQ(numbers, Range(0, static_cast<int>(numbers.size()) - 1));
  EXPECT_EQ(listener.Numbers(), Range(0, 10));
}

}  // namespace
