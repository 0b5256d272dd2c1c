#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <atomic>
#include <cstdlib>

#include "A5TestUtil.hpp"
#include "Allegro5System.hpp"
#include "Allegro5Workers.hpp"
#include "InputState.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "KavelMutex.hpp"
#include "KavelThread.hpp"
#include "KavelTimer.hpp"
#include "LogCapture.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// A worker of the program's own that keeps using a mutex and an event handler the
// system made, until it is told to stop.
struct Busy {
  KavelMutex* mutex;
  KavelEventHandler* handler;
  std::atomic<int> rounds{0};
};

intptr_t BusyProcess(KavelThread* thread, void* data) {
  Busy* busy = static_cast<Busy*>(data);
  while (!thread->ShouldStop()) {
    LockMutex(busy->mutex, "intptr_t BusyProcess(KavelThread*, void*)");
    UnLockMutex(busy->mutex, "intptr_t BusyProcess(KavelThread*, void*)");
    busy->handler->HasEvent(thread);
    busy->rounds.fetch_add(1);
    al_rest(0.001);
  }
  return 0;
}

// Everything the system made is running when it shuts down: timers ticking into
// queues, event threads, the input thread, the window manager's thread and a
// thread of the program's own. Each is ended and joined before what it uses goes;
// the sanitizer builds catch a worker touching a deleted object.
TEST(Allegro5SystemShutdownTest, ShutdownEndsEveryWorkerBeforeItsObjectsGoAndUninstallsAllegro) {
  RequireDisplay();
  Allegro5System* system = GetAllegro5System();
  ASSERT_NE(system, nullptr);
  const int states = system->Initialize(2047);
  ASSERT_TRUE(states & KAVEL_KEYBOARD);
  system->GetSystemTimer()->Start();

  KavelEventHandler* extra_queue = system->CreateEventHandler("extra queue", false);
  ASSERT_NE(extra_queue, nullptr);
  KavelTimer* fast = system->CreateTimer("fast timer");
  ASSERT_TRUE(fast->Create(0.001));
  fast->RegisterTimerInput(extra_queue);
  fast->RegisterTimerInput(system->GetSystemQueue());
  fast->Start();
  Busy busy;
  busy.mutex = system->CreateMutex("busy mutex", false, false);
  busy.handler = extra_queue;
  KavelThread* worker = system->CreateThread("busy thread", &BusyProcess, &busy);
  worker->Start();
  ASSERT_TRUE(Eventually([&] { return busy.rounds.load() > 10 && fast->Count() > 10; }));
  ASSERT_GT(Allegro5Workers::Count(), 0u);

  LogCapture log;
  Within(30, "system shutdown", [&] { system->Shutdown(); });
  EXPECT_TRUE(log.Contains("KavelSystem::Shutdown called"));
  EXPECT_EQ(Allegro5Workers::Count(), 0u);
  EXPECT_FALSE(al_is_system_installed());
  EXPECT_EQ(system->GetWindowManager(), nullptr);
  EXPECT_EQ(system->GetSystemClipboard(), nullptr);
  EXPECT_EQ(input_timer, nullptr);

  // With Allegro gone every step fails without reaching Allegro, and every factory
  // is refused with one line of its own instead of tripping Allegro's assertions.
  log.Clear();
  EXPECT_FALSE(system->InitializeImages());
  EXPECT_TRUE(log.Contains("Kavel : Failed to initialize images."));
  EXPECT_FALSE(system->InstallKeyboard());
  EXPECT_TRUE(log.Contains("Kavel : Failed to install keyboard."));
  log.Clear();
  EXPECT_EQ(system->CreateEventHandler("late queue", false), nullptr);
  EXPECT_EQ(system->CreateTimer("late timer"), nullptr);
  EXPECT_EQ(system->CreateThread("late thread", &BusyProcess, &busy), nullptr);
  EXPECT_EQ(system->CreateMutex("late mutex", false, false), nullptr);
  EXPECT_EQ(system->GetSystemQueue(), nullptr);
  EXPECT_EQ(log.Count("refusing to create"), 4) << log.Text();
  for (const char* name : {"\"late queue\"", "\"late timer\"", "\"late thread\"", "\"late mutex\""}) {
    EXPECT_TRUE(log.Contains(std::string(name) + ": the system is not started")) << name << "\n" << log.Text();
  }
  EXPECT_EQ(log.Count("KAVEL ERROR"), 4) << log.Text();

  // Calling it again deletes nothing twice, and neither does the destructor, which
  // runs it once more when the library goes.
  Within(10, "second shutdown", [&] { system->Shutdown(); });
  log.Clear();
  Within(10, "library shutdown", [] { KavelLibrary::ShutDown(); });
  EXPECT_EQ(log.Count("KavelSystem::Shutdown called"), 1);
  EXPECT_TRUE(log.Contains("A5SYS"));

#if defined(__SANITIZE_ADDRESS__)
  // Everything the start-up made has been freed, the system itself included.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks; its report is above";
#endif
}

// A program whose main returns while timers tick and the workers wait on their
// queues, without shutting the system down, ends normally.
TEST(Allegro5SystemExitTest, ReturningFromMainWithRunningTimersExitsCleanly) {
  RequireDisplay();
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Allegro5System* system = GetAllegro5System();
        system->Initialize(2047);
        system->GetSystemTimer()->Start();
        KavelTimer* fast = system->CreateTimer("fast timer");
        fast->Create(0.001);
        fast->RegisterTimerInput(system->GetSystemQueue());
        fast->Start();
        system->Rest(0.05);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
