#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Timer.hpp"
#include "Allegro5Workers.hpp"

namespace {

TEST(Allegro5WorkersTest, EndAllRunsEveryActionOnceNewestFirst) {
  std::vector<int> ran;
  int a = 0, b = 0, c = 0;
  Allegro5Workers::Enlist(&a, [&] { ran.push_back(1); });
  Allegro5Workers::Enlist(&b, [&] { ran.push_back(2); });
  Allegro5Workers::Enlist(&c, [&] { ran.push_back(3); });
  // Enlisting an owner again replaces its action; a discharged owner is not ended.
  Allegro5Workers::Enlist(&a, [&] { ran.push_back(10); });
  Allegro5Workers::Discharge(&b);
  Allegro5Workers::Enlist(nullptr, [&] { ran.push_back(99); });
  EXPECT_TRUE(Allegro5Workers::Enlisted(&a));
  EXPECT_FALSE(Allegro5Workers::Enlisted(&b));
  EXPECT_EQ(Allegro5Workers::Count(), 2u);
  Allegro5Workers::EndAll();
  EXPECT_EQ(ran, (std::vector<int>{3, 10}));
  EXPECT_EQ(Allegro5Workers::Count(), 0u);
  Allegro5Workers::EndAll();
  EXPECT_EQ(ran.size(), 2u);
}

// An exit on one thread runs the actions there while the owner frees an object on
// its own: the free must wait for the object's action under way, which still uses it.
TEST(Allegro5WorkersTest, AnOwnerDischargedWhileItsActionRunsElsewhereWaitsUntilTheActionHasRun) {
  struct Owner {
    std::atomic<bool> discharged{false};
    std::atomic<bool> seen_discharged{false};
    std::atomic<int> uses{0};
  };
  auto owner = std::make_unique<Owner>();
  std::atomic<bool> action_running{false};
  Owner* const used = owner.get();
  Allegro5Workers::Enlist(used, [used, &action_running] {
    action_running.store(true);
    // Time enough for a Discharge that does not wait to return meanwhile.
    Eventually([used] { return used->discharged.load(); }, 0.5);
    used->seen_discharged.store(used->discharged.load());
    used->uses.fetch_add(1);
  });
  std::thread ending([] { Allegro5Workers::EndAll(); });
  ASSERT_TRUE(Eventually([&] { return action_running.load(); }));
  Within(10, "Discharge while the action runs", [&] { Allegro5Workers::Discharge(used); });
  used->discharged.store(true);
  EXPECT_EQ(used->uses.load(), 1) << "Discharge returned before the owner's action had run";
  ending.join();
  EXPECT_FALSE(used->seen_discharged.load()) << "the action ran on after its owner was discharged";
  EXPECT_FALSE(Allegro5Workers::Enlisted(used));
}

TEST(Allegro5WorkersTest, EndAllStopsLiveWorkersAndTheirOwnersCanStillBeDestroyed) {
  StartAllegro();
  Allegro5EventHandler queue("queue", false);
  Allegro5Timer timer("timer");
  ASSERT_TRUE(queue.Create());
  ASSERT_TRUE(timer.Create(0.005));
  timer.RegisterTimerInput(&queue);
  timer.Start();
  ASSERT_TRUE(Eventually([&] { return timer.Count() >= 3; }));
  Within(10, "EndAll", [] { Allegro5Workers::EndAll(); });
  EXPECT_FALSE(queue.Running());
  EXPECT_FALSE(timer.Worker()->Running());
  EXPECT_FALSE(queue.Valid());
  EXPECT_FALSE(timer.Valid());
  Within(10, "Destroy after EndAll", [&] {
    timer.Destroy();
    queue.Destroy();
  });
}

// Workers still running when the program ends: the exit must neither crash nor
// hang, though Allegro's own exit handler frees the queues they wait on.
TEST(Allegro5WorkersDeathTest, WorkersAliveAtExitAreEndedBeforeAllegroGoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        StartAllegro();
        static Allegro5EventHandler* queue = new Allegro5EventHandler("queue alive at exit", false);
        static Allegro5Timer* timer = new Allegro5Timer("timer alive at exit");
        queue->Create();
        timer->Create(0.001);
        timer->RegisterTimerInput(queue);
        timer->Start();
        Eventually([&] { return timer->Count() >= 5; });
        Watchdog watchdog(10, "exit with live workers");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
