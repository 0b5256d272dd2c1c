/*
 * Tests Allegro5Timer. Each timer runs a worker thread that counts ticks and serves the commands
 * Start, Stop, Close and WaitForTick, answering each one. Ticks reach a registered
 * Allegro5EventHandler queue and the timer's listeners. The fixture builds a queue and a 60 Hz
 * timer registered with it, and afterwards destroys the timer, then the queue, each under a
 * watchdog. The lifecycle tests cover counts across Stop and Start, Close, Destroy, stale command
 * echoes and refused periods. The cycle tests have listener deliveries command timers, including
 * one whose tick is freeing that listener, and require that nothing waits forever.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Timer.hpp"
#include "Allegro5Workers.hpp"
#include "KavelEventSource.hpp"
#include "LogCapture.hpp"
#include "RecordingListener.hpp"

namespace {

// The fixture's period, 60 Hz; the tick-count and period tolerances below are derived from it.
const double kPeriod = 1.0 / 60.0;

// Sleeps the calling thread through the standard library; fractional seconds go through
// duration<double>.
void Sleep(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

class Allegro5TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAllegro();
    // The queue must exist before the timer registers its input with it.
    ASSERT_TRUE(queue.Create());
    Within(10, "timer Create", [&] { ASSERT_TRUE(timer.Create(kPeriod)); });
    timer.RegisterTimerInput(&queue);
  }
  void TearDown() override {
    // The timer goes before the queue, so no tick is posted into a queue that is already gone.
    Within(10, "timer Destroy", [&] { timer.Destroy(); });
    Within(10, "queue Destroy", [&] { queue.Destroy(); });
  }

  // Every event queued so far, oldest first.
  std::vector<KavelEvent> Drain() {
    // HasEvent decides whether to take another event, and the loop stops as soon as the queue is
    // empty, so an empty vector means nothing was queued.
    std::vector<KavelEvent> events;
    while (queue.HasEvent(nullptr)) events.push_back(queue.TakeNextEvent(nullptr));
    return events;
  }

  // Declared before the timer, so when the fixture is destroyed the members go in reverse order:
  // the timer first.
  Allegro5EventHandler queue{"listening queue", false};
  Allegro5Timer timer{"timer under test"};
};

TEST_F(Allegro5TimerTest, CreateMakesAStoppedTimerWithARunningWorker) {
  EXPECT_TRUE(timer.Valid());
  EXPECT_DOUBLE_EQ(timer.SecondsPerTick(), kPeriod);
  ASSERT_NE(timer.Worker(), nullptr);
  EXPECT_STREQ(timer.Worker()->ShortName(), "Nemo");
  // Create alone starts the worker, even though the timer is not ticking yet.
  EXPECT_TRUE(timer.Worker()->Running());
  EXPECT_NE(timer.NativeSource(), nullptr);
  // A created timer is listed among the workers Allegro5Workers tracks.
  EXPECT_TRUE(Allegro5Workers::Enlisted(&timer));
  // 0.2 s is about 12 periods, and a timer that was never started must post nothing in that time.
  Sleep(0.2);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(timer.Count(), 0u);
  EXPECT_FALSE(timer.Ticking());
}

TEST_F(Allegro5TimerTest, TicksReachTheQueueWithCountsInOrderAndTheirSource) {
  timer.Start();
  EXPECT_TRUE(timer.Ticking());
  Sleep(0.5);
  timer.Stop();
  // The short pause after Stop lets ticks already on their way reach the queue before it is
  // drained.
  Sleep(0.05);
  const std::vector<KavelEvent> events = Drain();
  // About 30 ticks at 60 Hz; a loaded machine may lose or bunch a few.
  EXPECT_GE(events.size(), 10u);
  // 0.5 s at 60 Hz is 30 ticks; the bounds of 10 and 45 allow for a slow machine.
  EXPECT_LE(events.size(), 45u);
  for (size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].type, KAVEL_EVENT_TIMER);
    EXPECT_EQ(events[i].source, static_cast<KavelEventSource*>(&timer));
    EXPECT_EQ(events[i].window, nullptr);
    EXPECT_EQ(events[i].timer.timer, &timer);
    EXPECT_EQ(events[i].timer.raw_source, timer.NativeSource());
    // Counts start at 1 and rise by one per event with no gaps, so event i carries i + 1.
    EXPECT_EQ(events[i].timer.count, static_cast<int64_t>(i + 1));
    if (i > 0) {
      EXPECT_GE(events[i].timestamp, events[i - 1].timestamp);
    }
  }
  // Every tick the timer counted reached the queue; none was dropped on the way.
  EXPECT_EQ(timer.Count(), events.size());
  if (events.size() > 2) {
    const double span = events.back().timestamp - events.front().timestamp;
    // The mean period is taken over n - 1 gaps: 31 events spanning 0.5 s give 0.5 / 30 ≈ 0.0167 s,
    // and the tolerance is half a period.
    const double period = span / static_cast<double>(events.size() - 1);
    EXPECT_NEAR(period, kPeriod, kPeriod * 0.5);
  }
}

TEST_F(Allegro5TimerTest, StopAndStartAgainContinueTheCount) {
  timer.Start();
  Sleep(0.2);
  timer.Stop();
  Sleep(0.05);
  const std::vector<KavelEvent> first = Drain();
  ASSERT_FALSE(first.empty());
  const int64_t last = first.back().timer.count;
  Sleep(0.2);
  // While the timer is stopped, a further 0.2 s must add nothing to the queue.
  EXPECT_TRUE(Drain().empty()) << "ticks after Stop";
  timer.Start();
  Sleep(0.2);
  timer.Stop();
  Sleep(0.05);
  const std::vector<KavelEvent> second = Drain();
  ASSERT_FALSE(second.empty());
  // The count resumes rather than resets: if the first run ended at 12, the second run's events go
  // from 13 to 12 plus its size.
  EXPECT_EQ(second.front().timer.count, last + 1);
  EXPECT_EQ(second.back().timer.count, last + static_cast<int64_t>(second.size()));
}

TEST_F(Allegro5TimerTest, CloseGivesTheWorkersCountOnceAndLaterCommandsReturn) {
  timer.Start();
  // Waiting for at least 12 ticks makes the count Close returns clearly nonzero.
  ASSERT_TRUE(Eventually([&] { return timer.Count() >= 12; }));
  timer.Stop();
  const uint64_t counted = timer.Count();
  int closed = -1;
  Within(10, "Close", [&] { closed = timer.Close(); });
  // Close returns the worker's final count as an int, equal to the count read after Stop.
  EXPECT_EQ(static_cast<uint64_t>(closed), counted);
  EXPECT_FALSE(timer.Worker()->Running());
  LogCapture log;
  Within(10, "commands after Close", [&] {
    // A second Close has no worker to ask and returns 0.
    EXPECT_EQ(timer.Close(), 0);
    timer.Start();
    timer.Stop();
    timer.WaitForTick(nullptr);
  });
  // Of the calls made after Close, exactly two log this line.
  EXPECT_EQ(log.Count("the timer's worker is not running"), 2);
}

TEST_F(Allegro5TimerTest, DestroyWhileTickingEndsTheWorkerAndKeepsTheCount) {
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return timer.Count() >= 3; }));
  const int id = timer.TimerId();
  Within(10, "Destroy of a ticking timer", [&] { timer.Destroy(); });
  EXPECT_FALSE(timer.Valid());
  EXPECT_EQ(timer.Worker(), nullptr);
  EXPECT_EQ(timer.SecondsPerTick(), 0.0);
  // The id survives Destroy, although the period and the worker are cleared.
  EXPECT_EQ(timer.TimerId(), id);
  EXPECT_GE(timer.Count(), 3u);
  EXPECT_FALSE(Allegro5Workers::Enlisted(&timer));
  // Destroy also unregisters the timer from the queue, leaving the queue with no sources.
  EXPECT_EQ(queue.Sources().size(), 0u);
  Within(10, "Start and Close after Destroy", [&] {
    timer.Start();
    EXPECT_EQ(timer.Close(), 0);
  });
}

TEST_F(Allegro5TimerTest, LeftoverEchoesNeverAnswerALaterCommand) {
  // Posted without waiting: their echoes stay in the reply queue.
  ASSERT_TRUE(timer.PostCommand(Allegro5Timer::kStop));
  ASSERT_TRUE(timer.PostCommand(Allegro5Timer::kStart));
  ASSERT_TRUE(timer.PostCommand(Allegro5Timer::kStop));
  Sleep(0.1);
  // Start must wait for the answer to its own command; taking an earlier echo as that answer would
  // let it return before the worker ticks.
  timer.Start();
  EXPECT_TRUE(timer.Ticking()) << "Start returned on a stale echo before its own command was served";
  ASSERT_TRUE(Eventually([&] { return timer.Count() >= 2; }));
  timer.Stop();
  EXPECT_FALSE(timer.Ticking());
  timer.RefreshTicks(nullptr);
}

TEST_F(Allegro5TimerTest, WaitForTickWaitsForTheWorkersNextTickOnly) {
  // On a stopped timer, WaitForTick must return within the watchdog's 5 s even though no tick
  // comes.
  Within(5, "WaitForTick on a stopped timer", [&] { timer.WaitForTick(nullptr); });
  timer.Start();
  const uint64_t before = timer.Count();
  Within(5, "WaitForTick on a ticking timer", [&] { timer.WaitForTick(nullptr); });
  // The wait ended on a tick that raised the count.
  EXPECT_GT(timer.Count(), before);
  timer.Stop();
}

TEST_F(Allegro5TimerTest, ACommandWaitsForAWorkerBusyWithADeliveryAndIsAnsweredOnceItIsFree) {
  RecordingListener listener;
  Gate release;
  std::atomic<bool> holding{false};
  listener.on_event = [&](const KavelEvent&, KavelThread*) {
    // Only the first delivery is held; the exchange makes every later delivery return at once.
    if (holding.exchange(true)) return;
    // Pass blocks the worker inside its delivery until release opens.
    release.Pass();
  };
  listener.ListenTo(&timer);
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return holding.load(); }));
  std::atomic<bool> stopped{false};
  // Stop runs on a separate thread because it blocks until the held worker answers.
  std::thread owner_side([&] {
    timer.Stop();
    stopped.store(true);
  });
  Sleep(0.2);
  // After 0.2 s with the worker held, Stop must still be waiting, which shows it waits for the
  // worker's own answer.
  EXPECT_FALSE(stopped.load()) << "Stop returned while the worker could not have served it";
  // Once opened, the worker finishes its delivery and serves the pending Stop.
  release.Open();
  Within(10, "Stop once the worker is free", [&] { owner_side.join(); });
  EXPECT_FALSE(timer.Ticking());
  Within(10, "timer Destroy", [&] { timer.Destroy(); });
}

// From a listener of its own tick, Create would start a second worker on the
// queue that the calling worker still serves.
TEST_F(Allegro5TimerTest, CreateFromItsOwnTickIsRefusedAndTheTimerGoesOn) {
  RecordingListener listener;
  std::atomic<int> created{-1};
  LogCapture log;
  // Kept to check that the refused Create did not replace the worker.
  Allegro5Thread* const worker = timer.Worker();
  listener.on_event = [&](const KavelEvent&, KavelThread*) {
    // Create is called on the worker thread inside its own delivery; the result is recorded only
    // once, as 1 or 0.
    if (created.load() == -1) created.store(timer.Create(kPeriod) ? 1 : 0);
  };
  listener.ListenTo(&timer);
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return created.load() != -1; }));
  EXPECT_EQ(created.load(), 0);
  EXPECT_EQ(log.Count("KAVEL ERROR"), 1);
  // Exactly one error is logged, and it is this refusal.
  EXPECT_EQ(log.Count("Allegro5Timer::Create - refusing to create"), 1);
  EXPECT_EQ(timer.Worker(), worker);
  const uint64_t before = timer.Count();
  // Ticks must keep rising after the refusal.
  EXPECT_TRUE(Eventually([&] { return timer.Count() >= before + 3; })) << "the timer stopped ticking";
  Within(10, "timer Destroy", [&] { timer.Destroy(); });
}

// An end that a tick asks of its own worker belongs to that run: the worker that
// a later Create starts must not take it for its own.
TEST_F(Allegro5TimerTest, ANewWorkerRunKeepsNoEndAskedOfThePreviousRun) {
  RecordingListener listener;
  std::atomic<bool> closed{false};
  listener.on_event = [&](const KavelEvent&, KavelThread*) {
    // Close is asked from inside the worker's own delivery, and only once.
    if (!closed.exchange(true)) timer.Close();
  };
  listener.ListenTo(&timer);
  timer.Start();
  // The worker stops running once the Close from its tick has been served.
  ASSERT_TRUE(Eventually([&] { return closed.load() && !timer.Worker()->Running(); }));
  // The listener stops hearing the timer, so the new worker's ticks reach no handler.
  listener.StopListening();
  LogCapture log;
  Within(10, "Create after a Close from a tick", [&] { EXPECT_TRUE(timer.Create(kPeriod)); });
  ASSERT_NE(timer.Worker(), nullptr);
  EXPECT_TRUE(timer.Worker()->Running());
  timer.Start();
  const uint64_t before = timer.Count();
  // If the new run had inherited the earlier end, it would stop at once and the count would not
  // rise.
  EXPECT_TRUE(Eventually([&] { return timer.Count() >= before + 3; })) << "the new worker does not tick";
  EXPECT_EQ(log.Count("KAVEL ERROR"), 0);
}

// Workers whose ticks command each other: a command to a worker that waits on the
// calling thread, itself or through others, never waits for that worker.
TEST(Allegro5TimerCycleTest, TimersWhoseTicksCommandEachOtherNeverWaitOnEachOther) {
  StartAllegro();
  struct Case {
    const char* name;
    // How many timers form the ring.
    int timers;
    // What a tick of one timer asks of the next in the ring; `first` on the tick's
    // first delivery.
    std::function<void(Allegro5Timer& next, bool first)> command;
    // Every timer goes on ticking (else: every worker ends).
    bool ticking;
  };
  const Case cases[] = {
      {"stop and start the next, two timers", 2,
       [](Allegro5Timer& next, bool) {
         next.Stop();
         next.Start();
       },
       true},
      {"stop and start the next, three in a ring", 3,
       [](Allegro5Timer& next, bool) {
         next.Stop();
         next.Start();
       },
       true},
      {"wait for the next one's tick", 2, [](Allegro5Timer& next, bool) { next.WaitForTick(nullptr); }, true},
      {"close the next, two timers", 2,
       [](Allegro5Timer& next, bool first) {
         if (first) next.Close();
       },
       false},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    std::vector<std::unique_ptr<Allegro5Timer>> timers;
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    std::atomic<bool> commanding{true};
    std::atomic<int> inside{0};
    std::atomic<int> arrived{0};
    for (int i = 0; i < one.timers; ++i) {
      timers.push_back(std::make_unique<Allegro5Timer>(std::string("commanding timer ") + std::to_string(i)));
      // A 2 ms period makes ticks, and so commands, come quickly.
      ASSERT_TRUE(timers.back()->Create(0.002));
    }
    for (int i = 0; i < one.timers; ++i) {
      listeners.push_back(std::make_unique<RecordingListener>());
      // Each timer commands the next one in the ring: for three timers, 0 goes to 1, 1 to 2 and 2
      // back to 0.
      Allegro5Timer* const next = timers[(i + 1) % one.timers].get();
      // Shared ownership lets each listener's lambda keep its own first-delivery flag after this
      // loop iteration ends.
      auto first = std::make_shared<std::atomic<bool>>(true);
      // The first deliveries of all the timers meet before any command: each worker
      // then waits on the next at once, and the ring is closed.
      listeners.back()->on_event = [&, first, next](const KavelEvent&, KavelThread*) {
        inside.fetch_add(1);
        // The exchange gives true only on the first delivery to this listener.
        const bool first_delivery = first->exchange(false);
        if (first_delivery) {
          arrived.fetch_add(1);
          // The result is ignored; the call only holds this worker until every timer's first
          // delivery has arrived, or until Eventually returns false.
          Eventually([&] { return arrived.load() == one.timers; });
        }
        // commanding is cleared before teardown, so no command goes to a timer that is being
        // destroyed.
        if (commanding.load()) one.command(*next, first_delivery);
        // inside counts deliveries still running; teardown waits for it to reach zero.
        inside.fetch_sub(1);
      };
      listeners.back()->ListenTo(timers[i].get());
    }
    for (auto& timer : timers) timer->Start();
    Within(20, "ticks that command each other", [&] {
      ASSERT_TRUE(Eventually([&] { return arrived.load() == one.timers; }));
      if (one.ticking) {
        // 20 deliveries per listener show that ticks keep flowing while the timers command each
        // other.
        for (auto& listener : listeners) EXPECT_TRUE(Eventually([&] { return listener->Count() >= 20u; }));
      } else {
        // In the closing case each worker ends, because its predecessor in the ring closed it.
        for (auto& timer : timers) EXPECT_TRUE(Eventually([&] { return !timer->Worker()->Running(); }));
      }
      commanding.store(false);
      ASSERT_TRUE(Eventually([&] { return inside.load() == 0; }));
      for (auto& timer : timers) timer->Destroy();
    });
  }
}

// A delivery that commands a timer whose tick is freeing the delivery's listener:
// the free waits for the delivery to return, so the command gives way instead of
// waiting for that timer. The free begins before the command, or while the command
// already waits for the timer's answer.
TEST(Allegro5TimerCycleTest, ADeliveryNeverWaitsForTheWorkerThatFreesItsListener) {
  StartAllegro();
  struct Command {
    const char* name;
    std::function<void(Allegro5Timer&)> run;
  };
  const Command commands[] = {
      {"Stop", [](Allegro5Timer& timer) { timer.Stop(); }},
      {"Start", [](Allegro5Timer& timer) { timer.Start(); }},
      {"WaitForTick", [](Allegro5Timer& timer) { timer.WaitForTick(nullptr); }},
      {"Close", [](Allegro5Timer& timer) { timer.Close(); }},
  };
  enum class Deliverer { kTimerWorker, kEventThread, kPlainSourceHere };
  const struct {
    Deliverer deliverer;
    const char* name;
  } deliverers[] = {{Deliverer::kTimerWorker, "a timer's worker"},
                    {Deliverer::kEventThread, "an event handler's event thread"},
                    {Deliverer::kPlainSourceHere, "a plain source on this thread"}};
  // Three deliverers, two orders and four commands give 24 runs, each with fresh timers and
  // listeners.
  for (const auto& from : deliverers) {
    for (const bool free_first : {true, false}) {
      for (const Command& command : commands) {
        SCOPED_TRACE(std::string(from.name) +
                     (free_first ? " commands once the free began: " : " commands, then the free begins: ") +
                     command.name);
        Allegro5Timer freeing{"timer whose tick frees the listener"};
        ASSERT_TRUE(freeing.Create(0.002));
        std::atomic<bool> delivering{false};
        std::atomic<bool> freer_inside{false};
        std::atomic<bool> commanding{false};
        std::atomic<bool> commanded{false};
        std::atomic<bool> freed{false};
        // Atomic, so that exactly one freer delivery takes the listener through the exchange and
        // deletes it.
        std::atomic<RecordingListener*> doomed{new RecordingListener()};
        RecordingListener freer;
        freer.on_event = [&](const KavelEvent&, KavelThread*) {
          // The freer acts only once the doomed listener's delivery has begun.
          if (!delivering.load()) return;
          RecordingListener* const listener = doomed.exchange(nullptr);
          if (!listener) return;
          freer_inside.store(true);
          if (!free_first) {
            while (!commanding.load()) Sleep(0.0005);
            Sleep(0.02);  // the command now waits for this worker's answer
          }
          delete listener;
          freed.store(true);
        };
        doomed.load()->on_event = [&](const KavelEvent&, KavelThread*) {
          // Only the first delivery into the doomed listener acts.
          if (delivering.exchange(true)) return;
          while (!freer_inside.load()) Sleep(0.0005);
          // In this order the delivery pauses so that the free is already waiting for it when the
          // command is issued.
          if (free_first) Sleep(0.02);  // the free now waits for this delivery
          commanding.store(true);
          // The command must give way rather than wait for the freeing worker, which is itself
          // waiting for this delivery to return.
          command.run(freeing);
          commanded.store(true);
        };
        freer.ListenTo(&freeing);
        freeing.Start();
        Within(20, "a delivery that commands the timer freeing its listener", [&] {
          switch (from.deliverer) {
            case Deliverer::kTimerWorker: {
              Allegro5Timer timer{"timer delivering to the freed listener"};
              ASSERT_TRUE(timer.Create(0.002));
              doomed.load()->ListenTo(&timer);
              timer.Start();
              EXPECT_TRUE(Eventually([&] { return freed.load() && commanded.load(); }));
              // The delivering timer is destroyed inside its case, before the freeing timer.
              timer.Destroy();
              break;
            }
            case Deliverer::kEventThread: {
              Allegro5EventHandler handler{"handler delivering to the freed listener", false};
              ASSERT_TRUE(handler.Create());
              ALLEGRO_EVENT_SOURCE native;
              // A user event source stands in as a native source that the handler's event thread
              // listens to.
              al_init_user_event_source(&native);
              handler.RegisterNativeSource(&native);
              doomed.load()->ListenTo(&handler);
              ALLEGRO_EVENT event;
              std::memset(&event, 0, sizeof(event));
              event.user.type = 1100;  // a user type of the program's, not the mailboxes' own
              // The handler's event thread, not this thread, delivers the event to the doomed
              // listener.
              al_emit_user_event(&native, &event, nullptr);
              EXPECT_TRUE(Eventually([&] { return freed.load() && commanded.load(); }));
              // The source is unregistered before it is destroyed.
              handler.UnregisterNativeSource(&native);
              al_destroy_user_event_source(&native);
              handler.Destroy();
              break;
            }
            case Deliverer::kPlainSourceHere: {
              KavelEventSource source;
              doomed.load()->ListenTo(&source);
              KavelEvent event;
              event.type = KAVEL_EVENT_USER_START;
              // EmitEvent delivers on this thread, so the command has returned by the time it
              // does; the free may finish later on the timer's worker.
              source.EmitEvent(event, nullptr);
              EXPECT_TRUE(commanded.load());
              EXPECT_TRUE(Eventually([&] { return freed.load(); }));
              break;
            }
          }
          // The freeing timer goes last, once its free and the command are both done.
          freeing.Destroy();
        });
      }
    }
  }
}

TEST(Allegro5TimerLifecycleTest, ATimerWithoutListenersStillCounts) {
  StartAllegro();
  Allegro5Timer timer("alone");
  ASSERT_TRUE(timer.Create(0.005));
  timer.Start();
  // With a 5 ms period, five ticks come quickly even though no queue or listener hears them.
  EXPECT_TRUE(Eventually([&] { return timer.Count() >= 5; }));
  Within(10, "Destroy", [&] { timer.Destroy(); });
}

TEST(Allegro5TimerLifecycleTest, CommandsToATimerNeverCreatedReturn) {
  StartAllegro();
  Allegro5Timer timer("never created");
  EXPECT_FALSE(timer.Valid());
  EXPECT_EQ(timer.NativeSource(), nullptr);
  // The Allegro count reads -1 when there is no Allegro timer.
  EXPECT_EQ(timer.GetAllegroCount(), -1);
  Within(5, "commands to a timer never created", [&] {
    timer.Start();
    timer.Stop();
    timer.WaitForTick(nullptr);
    timer.RefreshTicks(nullptr);
    EXPECT_EQ(timer.Close(), 0);
    // PostCommand reports failure instead of queueing a command no worker will serve.
    EXPECT_FALSE(timer.PostCommand(Allegro5Timer::kStart));
  });
  // Registering a null queue must be tolerated.
  timer.RegisterTimerInput(nullptr);
}

TEST(Allegro5TimerLifecycleTest, APeriodAllegroRefusesFailsCreateWithoutAnAssertion) {
  StartAllegro();
  // Zero, a negative period and NaN are each refused before Allegro is asked, so no Allegro
  // assertion fires.
  for (double period : {0.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(period);
    LogCapture log;
    Allegro5Timer timer("bad period");
    EXPECT_FALSE(timer.Create(period));
    EXPECT_FALSE(timer.Valid());
    // A refused period leaves the period at 0.
    EXPECT_EQ(timer.SecondsPerTick(), 0.0);
    EXPECT_TRUE(log.Contains(
        "Allegro5Timer::Create - Could not create an Allegro 5 Timer - Couldn't create an ALLEGRO_TIMER."));
    EXPECT_TRUE(log.Contains("Allegro5Timer::Create - ethread is not valid."));
    // Creation stops before the step that would log about timer_queue.
    EXPECT_FALSE(log.Contains("Couldn't create timer_queue."));
  }
}

}  // namespace
