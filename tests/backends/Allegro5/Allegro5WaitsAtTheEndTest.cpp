// A thread of the program waits in the library (for an event of a handler, a
// timer's tick, a condition variable's signal) when what it waits on, or the
// whole system, comes to its end on the owning thread: the system's shutdown, a
// free of the handler or timer, the deletion of the condition variable. The end
// must wake the wait, so that a library thread can be joined, and free nothing
// while a thread is still inside it: a hang is the child's watchdog, a read of
// freed memory its crash or its sanitizer's report.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <allegro5/allegro.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "A5TestUtil.hpp"
#include "Allegro5ConditionVar.hpp"
#include "Allegro5System.hpp"
#include "ChildRun.hpp"
#include "KavelEventHandler.hpp"
#include "KavelTimer.hpp"
#include "LogCapture.hpp"

namespace {

const unsigned kWatchdogSeconds = 60;

enum class WaitKind { kEvent, kTimedEvent, kEventType, kTick, kSignal, kTimedSignal };

const char* WaitName(WaitKind kind) {
  switch (kind) {
    case WaitKind::kEvent: return "WaitForEvent";
    case WaitKind::kTimedEvent: return "TimedWaitForEvent";
    case WaitKind::kEventType: return "WaitForEventType";
    case WaitKind::kTick: return "WaitForTick";
    case WaitKind::kSignal: return "ConditionWait";
    case WaitKind::kTimedSignal: return "ConditionWaitFor";
  }
  return "?";
}

// What the waits sleep on. Nothing ever comes: no event is sent, the timer ticks
// once an hour, nobody signals.
struct Waitables {
  KavelEventHandler* handler = nullptr;
  KavelTimer* timer = nullptr;
  Allegro5ConditionVar* condition = nullptr;
};

void WaitOnce(WaitKind kind, const Waitables& on, KavelThread* thread) {
  switch (kind) {
    case WaitKind::kEvent: on.handler->WaitForEvent(thread); break;
    case WaitKind::kTimedEvent: on.handler->WaitForEvent(3600.0, thread); break;
    case WaitKind::kEventType: on.handler->WaitForEventType(KAVEL_EVENT_TIMER, thread); break;
    case WaitKind::kTick: on.timer->WaitForTick(thread); break;
    case WaitKind::kSignal: on.condition->Wait(); break;
    case WaitKind::kTimedSignal: on.condition->WaitFor(3600.0); break;
  }
}

// Whether the thread sleeps in the kernel on a futex: a wait of the library's that
// is under way, once the thread has said it goes to wait.
bool AsleepOnAFutex(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  return (in >> number) && number == SYS_futex;
}

struct Waiter {
  WaitKind kind;
  Waitables on;
  std::atomic<pid_t> tid{0};
  std::atomic<int> rounds{0};
  std::atomic<bool> ended{false};
};

// The program's textbook consumer loop: wait, and look whether it should stop.
// It waits twice a round: the second wait comes after the stop was asked, and
// must not sleep.
intptr_t WaiterLoop(KavelThread* thread, void* data) {
  Waiter* waiter = static_cast<Waiter*>(data);
  waiter->tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
  while (!thread->ShouldStop()) {
    waiter->rounds.fetch_add(1);
    WaitOnce(waiter->kind, waiter->on, thread);
    WaitOnce(waiter->kind, waiter->on, thread);
  }
  waiter->ended.store(true);
  return 7;
}

void AwaitAsleep(const Waiter& waiter) {
  while (waiter.rounds.load() == 0 || waiter.tid.load() == 0) std::this_thread::yield();
  // A timer's wait wakes now and then to look whether ticks can still come.
  while (!AsleepOnAFutex(waiter.tid.load())) std::this_thread::yield();
}

Waitables MakeWaitables(KavelSystem* system) {
  Waitables on;
  on.handler = system->CreateEventHandler("waited-on queue", false);
  on.timer = system->CreateTimer("waited-on timer");
  on.condition = new Allegro5ConditionVar("waited-on condition");
  CHILD_CHECK(on.handler && on.timer, "the system made no handler or timer");
  CHILD_CHECK(on.timer && on.timer->Create(3600.0), "the timer was not made");
  if (on.timer) on.timer->Start();
  CHILD_CHECK(on.condition->Create(), "the condition variable was not made");
  return on;
}

// A child's system, started, with what the case's waiter waits on; false (the
// child failed) when the system did not start.
bool StartSystem(WaitKind kind, KavelSystem** started, Waiter* waiter) {
  Allegro5System* system = GetAllegro5System();
  if (!system || !(system->Initialize(2047) & KAVEL_SYSTEM)) {
    child_run::Fail("the system did not start");
    return false;
  }
  *started = system;
  waiter->kind = kind;
  waiter->on = MakeWaitables(system);
  return true;
}

// A thread of the system's list runs the waiter's loop, and sleeps in its first wait.
KavelThread* StartLibraryWaiter(KavelSystem* system, Waiter* waiter) {
  KavelThread* thread = system->CreateThread("waiter", &WaiterLoop, waiter);
  CHILD_CHECK(thread != nullptr, "the system made no thread");
  if (!thread) return nullptr;
  thread->Start();
  AwaitAsleep(*waiter);
  return thread;
}

// The case in a child of its own, once its system has started; the body ends
// with the system shut down.
void InChild(WaitKind kind, const std::function<void(KavelSystem*, Waiter&)>& body) {
  RequireDisplay();
  const std::string status = RunInChild(kWatchdogSeconds, [&] {
    KavelSystem* system = nullptr;
    Waiter waiter;
    if (StartSystem(kind, &system, &waiter)) body(system, waiter);
  });
  EXPECT_EQ(status, "exit status 0") << WaitName(kind);
}

const WaitKind kEveryWait[] = {WaitKind::kEvent, WaitKind::kTimedEvent, WaitKind::kEventType,
                               WaitKind::kTick,  WaitKind::kSignal,     WaitKind::kTimedSignal};

class WaitsAtTheEnd : public ::testing::TestWithParam<WaitKind> {};

// A thread of the system's own list sleeps in a wait when the system shuts down:
// the shutdown asks it to stop, which wakes it, and joins it before the handler
// and the timer it waits on go.
TEST_P(WaitsAtTheEnd, TheShutdownWakesALibraryThreadAndJoinsItBeforeWhatItWaitsOnGoes) {
  InChild(GetParam(), [](KavelSystem* system, Waiter& waiter) {
    if (!StartLibraryWaiter(system, &waiter)) return;
    system->Shutdown();
    CHILD_CHECK(waiter.ended.load(), "the waiting thread did not end before the shutdown returned");
    CHILD_CHECK(waiter.rounds.load() == 1, "the thread waited %d times, not once", waiter.rounds.load());
    delete waiter.on.condition;
  });
}

// Asked to stop on its own, outside a shutdown, the thread is woken too: its join
// returns its result.
TEST_P(WaitsAtTheEnd, AJoinWakesTheThreadFromItsWait) {
  InChild(GetParam(), [](KavelSystem* system, Waiter& waiter) {
    KavelThread* thread = StartLibraryWaiter(system, &waiter);
    if (!thread) return;
    CHILD_CHECK(thread->Join() == 7, "the join did not give the loop's result");
    system->FreeThread(thread);
    system->Shutdown();
    delete waiter.on.condition;
  });
}

// A plain thread of the program's, which nobody can ask to stop, sleeps in the
// wait when the owner frees what it waits on: the free wakes it and goes on once
// it has left; the wait gives back nothing.
TEST_P(WaitsAtTheEnd, AFreeWakesAWaitUnderWayAndWaitsForItToLeave) {
  InChild(GetParam(), [](KavelSystem* system, Waiter& waiter) {
    std::thread plain([&waiter] {
      waiter.tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
      waiter.rounds.fetch_add(1);
      WaitOnce(waiter.kind, waiter.on, nullptr);
      waiter.ended.store(true);
    });
    AwaitAsleep(waiter);
    const bool condition = waiter.kind == WaitKind::kSignal || waiter.kind == WaitKind::kTimedSignal;
    if (waiter.kind == WaitKind::kTick) {
      system->FreeTimer(waiter.on.timer);
    } else if (condition) {
      delete waiter.on.condition;
    } else {
      system->FreeEventHandler(waiter.on.handler);
    }
    plain.join();
    CHILD_CHECK(waiter.ended.load(), "the wait did not return");
    system->Shutdown();
    if (!condition) delete waiter.on.condition;
  });
}

INSTANTIATE_TEST_SUITE_P(EveryWait, WaitsAtTheEnd, ::testing::ValuesIn(kEveryWait),
                         [](const ::testing::TestParamInfo<WaitKind>& info) { return WaitName(info.param); });

}  // namespace
