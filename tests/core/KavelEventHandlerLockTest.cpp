#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeThreading.hpp"
#include "HandlerOver.hpp"

namespace {
// A condition variable whose signal takes no lock, as a native one's does, and
// that lingers between a waiter's last look at the queue and the start of its
// wait, holding its lock: a producer that signals in that gap without having
// passed through the lock wakes nobody.
class SlowToSleepConditionVar : public KavelConditionVar {
 public:
  SlowToSleepConditionVar() : KavelConditionVar("SlowToSleepConditionVar", "slow to sleep") {}
  bool Create() override { return true; }
  void Destroy() override {}
  bool Valid() override { return true; }
  void Wait() override {
    Lock();
    WaitLocked();
    Unlock();
  }
  int WaitFor(double seconds) override {
    Lock();
    const int timed_out = WaitForLocked(seconds);
    Unlock();
    return timed_out;
  }
  void Signal() override { cond.notify_one(); }
  void Broadcast() override { cond.notify_all(); }
  void Lock() override { mutex.lock(); }
  void Unlock() override { mutex.unlock(); }
  void WaitLocked() override { WaitForLocked(3600.0); }
  int WaitForLocked(double seconds) override {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::unique_lock<std::mutex> held(mutex, std::adopt_lock);
    const bool woken =
        cond.wait_for(held, std::chrono::duration<double>(seconds)) == std::cv_status::no_timeout;
    held.release();
    return woken ? 0 : 1;
  }

 private:
  std::mutex mutex;
  std::condition_variable cond;
};

}  // namespace

TEST(KavelEventHandlerLockTest, EachOperationLocksInTheNamedThreadWithItsSignature) {
  FakeThread caller("caller"), owner("owner");
  KavelEventSource source;
  RecordingListener listener;
  HandlerOver<FakeConditionVar> handler;
  ASSERT_TRUE(handler.Create());
  handler.SetOwnerThread(&owner);
  KavelEvent event;
  event.type = KAVEL_EVENT_TIMER;

  const struct {
    KavelThread* named;
    std::function<void()> run;
    const char* site;
  } cases[] = {
      {&owner, [&] { handler.SubscribeListener(&listener); },
       "virtual void KavelEventHandler::SubscribeListener(KavelEventListener*)"},
      {&owner, [&] { handler.UnsubscribeListener(&listener); },
       "virtual void KavelEventHandler::UnsubscribeListener(KavelEventListener*)"},
      {&owner, [&] { handler.StopBroadcasting(); }, "virtual void KavelEventHandler::StopBroadcasting()"},
      {&caller, [&] { handler.ListenTo(&source, &caller); },
       "void KavelEventHandler::ListenTo(KavelEventSource*, KavelThread*)"},
      {&caller, [&] { handler.StopListeningTo(&source, &caller); },
       "void KavelEventHandler::StopListeningTo(KavelEventSource*, KavelThread*)"},
      {&caller, [&] { handler.RespondToEvent(event, &caller); },
       "virtual void KavelEventHandler::RespondToEvent(KavelEvent, KavelThread*)"},
      {&caller, [&] { handler.InsertEventFront(event, &caller); },
       "void KavelEventHandler::InsertEventFront(KavelEvent, KavelThread*)"},
      {&caller, [&] { handler.HasEvent(&caller); }, "bool KavelEventHandler::HasEvent(KavelThread*)"},
      {&caller, [&] { handler.PeekNextEvent(&caller); }, "KavelEvent KavelEventHandler::PeekNextEvent(KavelThread*)"},
      {&caller, [&] { handler.TakeNextEvent(&caller); }, "KavelEvent KavelEventHandler::TakeNextEvent(KavelThread*)"},
      {&caller, [&] { handler.WaitForEvent(&caller); }, "KavelEvent KavelEventHandler::WaitForEvent(KavelThread*)"},
      {&caller, [&] { handler.WaitForEvent(0.01, &caller); },
       "KavelEvent KavelEventHandler::WaitForEvent(double, KavelThread*)"},
      {&caller, [&] { handler.FilterEvents(KAVEL_EVENT_TIMER, &caller); },
       "std::vector<KavelEvent> KavelEventHandler::FilterEvents(KAVEL_EVENT_TYPE, KavelThread*)"},
      {&caller, [&] { handler.FilterEvents(&source, &caller); },
       "std::vector<KavelEvent> KavelEventHandler::FilterEvents(KavelEventSource*, KavelThread*)"},
      {&caller, [&] { handler.FilterEvents(KAVEL_EVENT_TIMER, &source, &caller); },
       "std::vector<KavelEvent> KavelEventHandler::FilterEvents(KAVEL_EVENT_TYPE, KavelEventSource*, KavelThread*)"},
      {&caller, [&] { handler.ForgetWindow(reinterpret_cast<KavelGraphicsContext*>(&source), &caller); },
       "int KavelEventHandler::ForgetWindow(KavelGraphicsContext*, KavelThread*)"},
      {&caller, [&] { handler.Clear(&caller); }, "void KavelEventHandler::Clear(KavelThread*)"},
  };
  for (const auto& c : cases) {
    // Both waits find an event queued, so neither sleeps.
    handler.InsertEventFront(event, nullptr);
    handler.recorder.watched = c.named;
    handler.recorder.sites.clear();
    c.run();
    handler.recorder.watched = nullptr;
    ASSERT_FALSE(handler.recorder.sites.empty()) << c.site;
    EXPECT_EQ(handler.recorder.sites.front(), c.site);
    EXPECT_EQ(c.named->Caller(), "Unknown function") << c.site << " left the mutex locked";
  }
}

TEST(KavelEventHandlerLockTest, AnEventPushedWhileTheConsumerGoesToSleepIsNeverMissed) {
  // Every round races one push against a wait that starts on an empty queue.
  // Had the wait looked at the queue and started sleeping with a gap between, a
  // push in the gap would leave it asleep for the full ten seconds.
  for (int round = 0; round < 300; ++round) {
    FakeEventHandler handler("race");
    ASSERT_TRUE(handler.Create());
    KavelEvent event;
    event.type = KAVEL_EVENT_KEY_DOWN;
    std::thread producer([&] {
      for (int spin = 0; spin < round % 50; ++spin) std::this_thread::yield();
      handler.RespondToEvent(event, nullptr);
    });
    const KavelEvent got = handler.WaitForEvent(10.0, nullptr);
    producer.join();
    ASSERT_EQ(got.type, KAVEL_EVENT_KEY_DOWN) << "round " << round << ": the wake-up was lost";
  }
}

TEST(KavelEventHandlerLockTest, EachOfTwoConsumersGoingToSleepIsWokenByOneOfTwoProducers) {
  // Only the first producer after a consumer counts itself in as asleep passes
  // through the condition variable's lock; a later one signals without it. Each
  // consumer takes one event and leaves, so one whose wake-up was lost has no
  // other consumer to take its event for it: it is still asleep beside its event
  // once both producers are done. Both waits clear the mark of that first pass as
  // they count themselves in.
  const struct {
    const char* wait;
    bool timed;
  } waits[] = {{"timed", true}, {"untimed", false}};
  for (const auto& w : waits) {
    for (int round = 0; round < 200; ++round) {
      HandlerOver<SlowToSleepConditionVar> handler;
      ASSERT_TRUE(handler.Create());
      std::mutex done_mutex;
      std::condition_variable done_cv;
      int done = 0;
      auto consume = [&] {
        for (;;) {
          const KavelEvent got = w.timed ? handler.WaitForEvent(10.0, nullptr) : handler.WaitForEvent(nullptr);
          if (got.type == KAVEL_EVENT_KEY_DOWN) break;
        }
        std::lock_guard<std::mutex> lock(done_mutex);
        ++done;
        done_cv.notify_all();
      };
      KavelEvent event;
      event.type = KAVEL_EVENT_KEY_DOWN;
      auto produce = [&](int delay_us) {
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        handler.RespondToEvent(event, nullptr);
      };
      auto both_done_within = [&](std::chrono::milliseconds limit) {
        std::unique_lock<std::mutex> lock(done_mutex);
        return done_cv.wait_for(lock, limit, [&] { return done == 2; });
      };
      std::thread first(consume), second(consume);
      std::thread one(produce, round % 5 * 100), other(produce, round % 3 * 150 + 50);
      one.join();
      other.join();
      const bool woken = both_done_within(std::chrono::milliseconds(5000));
      // A consumer left asleep is woken by events of its own, so that the round ends.
      while (!both_done_within(std::chrono::milliseconds(10))) handler.RespondToEvent(event, nullptr);
      first.join();
      second.join();
      ASSERT_TRUE(woken) << w.wait << " waits, round " << round << ": a consumer slept through its event";
    }
  }
}
