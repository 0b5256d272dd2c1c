#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>

#include <unistd.h>

#include "A5TestUtil.hpp"
#include "Allegro5Thread.hpp"
#include "ChildRun.hpp"
#include "KavelCrashHooks.hpp"
#include "KavelEventSource.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "LogCapture.hpp"
#include "RecordingListener.hpp"
#include "StringUtils.hpp"

namespace {

intptr_t ReturnData(KavelThread*, void* data) { return reinterpret_cast<intptr_t>(data); }

// Runs until its gate opens.
intptr_t WaitAtGate(KavelThread*, void* data) {
  static_cast<Gate*>(data)->Pass();
  return 11;
}

intptr_t SpinUntilStopped(KavelThread* thread, void*) {
  while (!thread->ShouldStop()) std::this_thread::yield();
  return 22;
}

intptr_t CountRuns(KavelThread*, void* data) {
  static_cast<std::atomic<int>*>(data)->fetch_add(1);
  return 33;
}

// Gives the thread object that the process found itself run by.
intptr_t CurrentThread(KavelThread*, void*) { return reinterpret_cast<intptr_t>(KavelThread::Current()); }

intptr_t Throw(KavelThread*, void*) { throw std::runtime_error("worker gave up"); }

intptr_t ThrowKavelException(KavelThread*, void*) { throw KavelException("framework worker gave up"); }

intptr_t ThrowInt(KavelThread*, void*) { throw 7; }

class Allegro5ThreadTest : public ::testing::Test {
 protected:
  void SetUp() override { StartAllegro(); }
};

TEST_F(Allegro5ThreadTest, ProcessThatReturnsAtOnceStillStartsAndFinishes) {
  LogCapture log;
  Allegro5Thread thread("quick");
  EXPECT_FALSE(thread.Valid());
  ASSERT_TRUE(thread.Create(&ReturnData, reinterpret_cast<void*>(intptr_t{-5})));
  EXPECT_TRUE(thread.Valid());
  EXPECT_FALSE(thread.Running());
  Within(10, "Start of a process that returns at once", [&] { thread.Start(); });
  intptr_t result = 0;
  Within(10, "FinishThread", [&] { result = thread.FinishThread(); });
  EXPECT_EQ(result, -5);
  EXPECT_TRUE(thread.Complete());
  EXPECT_FALSE(thread.Running());

  const void* address = reinterpret_cast<void*>(&ReturnData);
  EXPECT_TRUE(log.Contains("Allegro5Thread::Start() : Starting thread."));
  EXPECT_TRUE(
      log.Contains(StringPrintF("A5ThreadWrapperProcess : Starting process %p on %s.", address, thread.FullName())));
  EXPECT_TRUE(
      log.Contains(StringPrintF("A5ThreadWrapperProcess : Finished process %p on %s.", address, thread.FullName())));
  EXPECT_TRUE(log.Contains(
      StringPrintF("Allegro5Thread::FinishThread() : waiting for thread %s to finish.", thread.FullName())));
}

TEST_F(Allegro5ThreadTest, TheProcessRunsAsItsThreadObject) {
  Allegro5Thread thread("self-aware");
  ASSERT_TRUE(thread.Create(&CurrentThread, nullptr));
  Within(10, "Start", [&] { thread.Start(); });
  intptr_t seen = 0;
  Within(10, "FinishThread", [&] { seen = thread.FinishThread(); });
  EXPECT_EQ(seen, reinterpret_cast<intptr_t>(static_cast<KavelThread*>(&thread)));
  EXPECT_EQ(KavelThread::Current(), nullptr);
}

TEST_F(Allegro5ThreadTest, StartOnARunningThreadWarnsAndChangesNothing) {
  Gate gate;
  Allegro5Thread thread("gated");
  thread.Create(&WaitAtGate, &gate);
  Within(10, "first Start", [&] { thread.Start(); });
  EXPECT_TRUE(thread.Running());
  {
    LogCapture log;
    Within(10, "second Start", [&] { thread.Start(); });
    EXPECT_TRUE(log.Contains("KAVEL WARN     : Allegro5Thread::Start() : Already running!"));
    EXPECT_FALSE(log.Contains("Starting thread."));
  }
  EXPECT_TRUE(thread.Running());
  EXPECT_FALSE(thread.Complete());
  gate.Open();
  Within(10, "FinishThread", [&] { EXPECT_EQ(thread.FinishThread(), 11); });
}

TEST_F(Allegro5ThreadTest, CallsThatHaveNoRunToWaitForReturnAtOnce) {
  std::atomic<int> runs{0};
  Allegro5Thread never_created("never created");
  Within(5, "FinishThread without a native thread", [&] { EXPECT_EQ(never_created.FinishThread(), -1); });
  Within(5, "Join without a native thread", [&] { EXPECT_EQ(never_created.Join(), -1); });
  Within(5, "Start without a native thread", [&] { never_created.Start(); });
  EXPECT_FALSE(never_created.Running());

  Allegro5Thread never_started("never started");
  never_started.Create(&CountRuns, &runs);
  Within(5, "FinishThread before Start", [&] { EXPECT_EQ(never_started.FinishThread(), -1); });

  Allegro5Thread ran("ran");
  ran.Create(&CountRuns, &runs);
  ran.Start();
  EXPECT_EQ(ran.FinishThread(), 33);
  {
    LogCapture log;
    Within(5, "second FinishThread of one run", [&] { EXPECT_EQ(ran.FinishThread(), -1); });
    Within(5, "Start after the process returned", [&] { ran.Start(); });
    EXPECT_TRUE(log.Contains("has no run to finish"));
    EXPECT_TRUE(log.Contains("Allegro5Thread::Start() : The process has already run on this thread"));
  }
  EXPECT_EQ(runs.load(), 1);

  // A fresh native thread runs the process again.
  ran.Create(&CountRuns, &runs);
  ran.Start();
  EXPECT_EQ(ran.FinishThread(), 33);
  EXPECT_EQ(runs.load(), 2);
}

TEST_F(Allegro5ThreadTest, SignalToStopOnlyReachesARunningProcess) {
  Allegro5Thread thread("spinner");
  thread.Create(&SpinUntilStopped, nullptr);
  thread.SignalToStop();
  EXPECT_FALSE(thread.ShouldStop());
  thread.Start();
  EXPECT_FALSE(thread.ShouldStop());
  intptr_t result = 0;
  Within(10, "Join of a process that polls ShouldStop", [&] { result = thread.Join(); });
  EXPECT_EQ(result, 22);
  EXPECT_TRUE(thread.Complete());
}

// A thread cannot wait for its own end, whatever it is doing: its Destroy on
// itself is refused with one line and leaves its native parts, also once its
// process has returned and only the wrapper's last lines still run on it. The
// program's own log output acts there, on the line that tells the process has
// finished. A Destroy that went on would join the native thread from itself and
// free what the wrapper still uses: a hang or a crash, so in a process of its own
// (a new one: a fork would share this process's X connection) under a watchdog.
TEST(Allegro5ThreadDeathTest, DestroyOnTheThreadItselfIsRefusedAlsoAfterItsProcessReturned) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto body = [] {
    alarm(30);
    CHILD_CHECK(al_init(), "al_init failed");
    Allegro5Thread thread("destroys itself");
    // Acts once, on the thread's own finish line; written with the logger's
    // mutex held, so one writer at a time.
    class DestroyOnFinish : public std::streambuf {
     public:
      explicit DestroyOnFinish(KavelThread* target) : target(target) {}
      bool acted = false;
      bool valid_after = false;

     protected:
      int_type overflow(int_type c) override {
        if (c != traits_type::eof()) Take(std::string(1, static_cast<char>(c)));
        return c;
      }
      std::streamsize xsputn(const char* text, std::streamsize size) override {
        Take(std::string(text, static_cast<size_t>(size)));
        return size;
      }

     private:
      void Take(const std::string& piece) {
        line += piece;
        if (line.find('\n') == std::string::npos) return;
        const bool finish_here = line.find("Finished process") != std::string::npos && KavelThread::Current() == target;
        line.clear();
        if (!finish_here || acted) return;
        acted = true;
        target->Destroy();
        valid_after = target->Valid();
      }
      KavelThread* const target;
      std::string line;
    } acting(&thread);
    std::ostream output(&acting);
    LogCapture log;
    KavelLogger::Instance().AddOutput(output);
    std::atomic<int> runs{0};
    thread.Create(&CountRuns, &runs);
    thread.Start();
    const intptr_t result = thread.FinishThread();
    KavelLogger::Instance().RemoveOutput(output);
    CHILD_CHECK(acting.acted, "the output never saw the finish line on the thread");
    CHILD_CHECK(acting.valid_after, "the refused destroy took the thread's native parts");
    CHILD_CHECK(result == 33, "the run gave %ld", static_cast<long>(result));
    CHILD_CHECK(log.Count("KAVEL ERROR") == 1 && log.Contains("refusing to destroy"), "not one refusal:\n%s",
                log.Text().c_str());
    thread.Destroy();
    CHILD_CHECK(!thread.Valid(), "the owner's destroy left the thread");
    std::exit(child_run::Failed() ? 1 : 0);
  };
  EXPECT_EXIT(body(), ::testing::ExitedWithCode(0), "");
}

TEST_F(Allegro5ThreadTest, DestroyCollectsEveryState) {
  std::atomic<int> runs{0};
  {
    // Never started: destroying it must not run the process.
    Allegro5Thread thread("created only");
    thread.Create(&CountRuns, &runs);
    Within(5, "Destroy of a thread never started", [&] { thread.Destroy(); });
    EXPECT_FALSE(thread.Valid());
  }
  EXPECT_EQ(runs.load(), 0);
  {
    Allegro5Thread thread("returned");
    thread.Create(&CountRuns, &runs);
    thread.Start();
    ASSERT_TRUE(Eventually([&] { return thread.Complete(); }));
    Within(5, "Destroy of a thread whose process returned", [&] { thread.Destroy(); });
    EXPECT_FALSE(thread.Valid());
  }
  EXPECT_EQ(runs.load(), 1);
  {
    LogCapture log;
    Allegro5Thread thread("running");
    thread.Create(&SpinUntilStopped, nullptr);
    thread.Start();
    Within(10, "Destroy of a running thread", [&] { thread.Destroy(); });
    EXPECT_FALSE(thread.Valid());
    EXPECT_FALSE(thread.Running());
    EXPECT_TRUE(log.Contains("waiting for thread"));
  }
}

// What escapes a worker's process cannot be caught by anyone, and the owner would
// wait for a result that never comes: the program ends through the crash hook with
// the exception's text in the log, as the main thread's uncaught exceptions do.
// A thread whose process frees a listener waits for the deliveries into it, so an
// end of that thread asked from inside one would never come: it is refused, and
// the run is still there to collect once the delivery has returned.
TEST_F(Allegro5ThreadTest, AnEndAskedFromADeliveryIntoTheListenerTheThreadFreesIsRefused) {
  struct Freeing {
    std::atomic<bool> delivering{false};
    std::atomic<bool> freeing{false};
    RecordingListener* doomed = new RecordingListener();
  } shared;
  Allegro5Thread thread("thread that frees a listener");
  ASSERT_TRUE(thread.Create(
      [](KavelThread*, void* data) -> intptr_t {
        Freeing* const freeing = static_cast<Freeing*>(data);
        while (!freeing->delivering.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        freeing->freeing.store(true);
        delete freeing->doomed;
        return 44;
      },
      &shared));
  LogCapture log;
  intptr_t joined = 0;
  shared.doomed->on_event = [&](const KavelEvent&, KavelThread*) {
    shared.delivering.store(true);
    while (!shared.freeing.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the free now waits for this delivery
    joined = thread.Join();
  };
  KavelEventSource source;
  shared.doomed->ListenTo(&source);
  thread.Start();
  Within(20, "an end asked from a delivery into the listener the thread frees", [&] {
    KavelEvent event;
    event.type = KAVEL_EVENT_USER_START;
    source.EmitEvent(event, nullptr);
    EXPECT_EQ(joined, -1);
    EXPECT_TRUE(log.Contains("refusing to wait for Allegro5Thread thread that frees a listener")) << log.Text();
    EXPECT_EQ(thread.FinishThread(), 44);
    thread.Destroy();
  });
}

TEST(Allegro5ThreadDeathTest, AnExceptionEscapingAProcessEndsTheProgramThroughTheCrashHook) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* what;
    KavelThreadProcess process;
    const char* logged;
  };
  const Case cases[] = {
      {"a standard exception", &Throw, "KAVEL CRITICAL : A5ThreadWrapperProcess : process .* ended with an "
                                       "exception: worker gave up"},
      {"a framework exception", &ThrowKavelException,
       "KAVEL ERROR    : framework worker gave up.*KAVEL CRITICAL : A5ThreadWrapperProcess : process .* ended with "
       "an exception: framework worker gave up"},
      {"something that is no exception", &ThrowInt,
       "KAVEL CRITICAL : A5ThreadWrapperProcess : process .* ended with an exception\\."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          StartAllegro();
          InstallCrashHooks();
          TurnLogOn();
          KavelLogger::Instance().AddOutput(std::cerr);
          Allegro5Thread thread("thrower");
          thread.Create(c.process, nullptr);
          thread.Start();
          Watchdog watchdog(10, "the end of a process that threw");
          thread.FinishThread();
          // Reached only when the worker's failure was swallowed.
          std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), c.logged);
  }
}

}  // namespace
