#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5System.hpp"
#include "Allegro5Workers.hpp"
#include "ChildRun.hpp"
#include "KavelEventHandler.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelLibrary.hpp"
#include "KavelTimer.hpp"
#include "LogCapture.hpp"
#include "OnPlainThread.hpp"

// Last: Xlib's macros would clash with names in the headers above.
#include <X11/Xlib.h>

namespace {

const char kOwnerRule[] = "only on the thread that started";

std::vector<std::string> ErrorLines(const LogCapture& log) {
  std::vector<std::string> errors;
  for (const std::string& line : log.Lines()) {
    if (line.find("KAVEL ERROR") != std::string::npos) errors.push_back(line);
  }
  return errors;
}

// A worker's requests: each must be refused with one line, and none may reach a
// platform that is going or gone.
void AskForObjects(KavelSystem* system, std::vector<bool>* made) {
  made->push_back(system->CreateEventHandler("worker's queue", false) != nullptr);
  made->push_back(system->CreateTimer("worker's timer") != nullptr);
  made->push_back(system->CreateThread("worker's thread", nullptr, nullptr) != nullptr);
  made->push_back(system->CreateMutex("worker's mutex", false, false) != nullptr);
  made->push_back(system->CreateGraphicsContext("worker's window", 64, 48, 5) != nullptr);
}

// No window is there: a free refused elsewhere must not look at what it is given.
KavelGraphicsContext* const kNoWindow = reinterpret_cast<KavelGraphicsContext*>(uintptr_t{16});

void ExpectEachRefused(const std::vector<std::string>& errors, const std::string& why, size_t count) {
  ASSERT_EQ(errors.size(), count);
  for (const std::string& line : errors) {
    EXPECT_NE(line.find("refusing to"), std::string::npos) << line;
    EXPECT_NE(line.find(why), std::string::npos) << line;
  }
}

// The rule holds from the first moment of a start, before the window manager is
// made: a worker that asks while the owner starts the system is refused every time
// (and reads the platform's state without a race), and so is any step of the
// start or a window asked from there. The owner's start then goes on as ever, and
// a window that goes in its shutdown cannot have a new one made in its place.
// (The first of these tests: the other ends with the library's end.)
TEST(Allegro5ShutdownOwnerTest, TheThreadThatStartsTheSystemOwnsItFromTheStartsFirstStep) {
  RequireDisplay();
  const std::string status = RunInChild(120, [] {
    Allegro5System* system = GetAllegro5System();
    CHILD_CHECK(system != nullptr, "no system");
    if (!system) return;
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::atomic<int> granted{0};
    std::thread worker([&] {
      while (!stop.load()) {
        asked.fetch_add(1);
        if (system->CreateMutex("hammered mutex", false, false)) granted.fetch_add(1);
      }
    });
    while (asked.load() == 0) std::this_thread::yield();
    CHILD_CHECK(system->InitializeSystem(), "the base step failed");
    const int asked_before = asked.load();
    while (asked.load() < asked_before + 20) std::this_thread::yield();
    {
      LogCapture log;
      std::vector<bool> made;
      std::vector<bool> stepped;
      const std::string name = OnPlainThread([&] {
        AskForObjects(system, &made);
        system->FreeGraphicsContext(kNoWindow);
        stepped.push_back(system->InstallKeyboard());
        stepped.push_back(system->InitializeImages());
        stepped.push_back(system->FinalizeSystem());
        stepped.push_back(system->InitializeSystem());
      });
      CHILD_CHECK(made == std::vector<bool>(5, false), "a worker's request was granted during the start");
      CHILD_CHECK(stepped == std::vector<bool>(4, false), "a worker's step of the start ran");
      std::vector<std::string> errors;
      for (const std::string& line : ErrorLines(log)) {
        if (line.find("hammered mutex") == std::string::npos) errors.push_back(line);
      }
      CHILD_CHECK(errors.size() == 10, "%zu ERROR lines for 10 refused requests:\n%s", errors.size(),
                  log.Text().c_str());
      for (const std::string& line : errors) {
        CHILD_CHECK(
            line.find("refusing to") != std::string::npos && line.find(" on " + name + ": ") != std::string::npos,
            "not a refusal naming the worker: %s", line.c_str());
      }
    }
    CHILD_CHECK(system->FinalizeSystem(), "the owner's start did not finish");
    stop.store(true);
    worker.join();
    CHILD_CHECK(granted.load() == 0, "%d of %d mutexes granted to a worker", granted.load(), asked.load());

    // A window's destroy listener asks for a new window while the shutdown closes
    // the first: refused, nothing is made on the manager that goes.
    KavelGraphicsContext* window = system->CreateGraphicsContext("first", 64, 48, 5);
    CHILD_CHECK(window != nullptr, "the owner's window was not made");
    struct Replacer : KavelEventListener {
      KavelSystem* system = nullptr;
      KavelGraphicsContext* made = nullptr;
      void RespondToEvent(KavelEvent event, KavelThread*) override {
        if (event.type == KAVEL_EVENT_DISPLAY_DESTROY) made = system->CreateGraphicsContext("second", 64, 48, 5);
      }
    } replacer;
    replacer.system = system;
    if (window) replacer.ListenTo(window);
    LogCapture log;
    system->Shutdown();
    CHILD_CHECK(replacer.made == nullptr, "a window was made during the shutdown");
    CHILD_CHECK(
        log.Contains("refusing to create the window \"second\"") && log.Contains("the system is shutting down."),
        "no refusal of the window made during the shutdown:\n%s", log.Text().c_str());
    KavelLibrary::ShutDown();
  });
  EXPECT_EQ(status, "exit status 0");
}

// The thread that owns the windows keeps the rule while its own shutdown frees the
// objects and uninstalls Allegro: a worker asking meanwhile is refused as before,
// and so is the owner itself. After the shutdown nothing is made on the
// uninstalled Allegro, the owner is forgotten (the library may then go from
// anywhere), and a new start makes its thread the owner again.
TEST(Allegro5ShutdownOwnerTest, TheOwnerKeepsTheRuleThroughItsShutdownAndANewStartTakesItAgain) {
  RequireDisplay();
  // A client of our own keeps the X server from resetting between the two starts.
  Display* keep_server = XOpenDisplay(nullptr);
  ASSERT_NE(keep_server, nullptr);
  Allegro5System* system = GetAllegro5System();
  ASSERT_NE(system, nullptr);
  // The first start leaves the joystick out: Allegro's joystick driver never frees
  // its hotplug thread, and the second start would drop the only pointer to it.
  ASSERT_TRUE(system->InitializeSystem());
  system->InstallKeyboard();
  system->InstallMouse();
  ASSERT_TRUE(system->FinalizeSystem());
  ASSERT_NE(system->CreateEventHandler("owner's queue", false), nullptr);

  // Run by the shutdown once every object of the system is freed, while Allegro is
  // still installed: the moment the owner used to be forgotten already.
  std::vector<bool> made_meanwhile;
  std::vector<std::string> during_worker_errors;
  std::vector<std::string> during_owner_errors;
  std::string worker_name;
  bool allegro_up_meanwhile = false;
  int token = 0;
  Allegro5Workers::Enlist(&token, [&] {
    allegro_up_meanwhile = al_is_system_installed();
    LogCapture log;
    worker_name = OnPlainThread([&] {
      AskForObjects(system, &made_meanwhile);
      system->FreeGraphicsContext(kNoWindow);
      system->Shutdown();
      KavelLibrary::ShutDown();
    });
    during_worker_errors = ErrorLines(log);
    log.Clear();
    made_meanwhile.push_back(system->CreateEventHandler("owner's late queue", false) != nullptr);
    during_owner_errors = ErrorLines(log);
  });
  Within(30, "the owner's shutdown", [&] { system->Shutdown(); });
  EXPECT_TRUE(allegro_up_meanwhile);
  EXPECT_EQ(made_meanwhile, std::vector<bool>(6, false));
  ExpectEachRefused(during_worker_errors, std::string(" on ") + worker_name + ": ", 8);
  for (const std::string& line : during_worker_errors) EXPECT_NE(line.find(kOwnerRule), std::string::npos) << line;
  ExpectEachRefused(during_owner_errors, "the system is shutting down", 1);
  EXPECT_TRUE(KavelLibrary::Alive());
  ASSERT_FALSE(al_is_system_installed());

  // Uninstalled: one line each, nothing reaches Allegro.
  {
    LogCapture log;
    std::vector<bool> made_after;
    OnPlainThread([&] { AskForObjects(system, &made_after); });
    AskForObjects(system, &made_after);
    EXPECT_EQ(made_after, std::vector<bool>(10, false));
    ExpectEachRefused(ErrorLines(log), "the system is not started", 10);
    EXPECT_FALSE(log.Contains(kOwnerRule)) << log.Text();
  }

  // A new start works as the first did, and the owner is recorded again.
  ASSERT_TRUE(system->Initialize(2047) & KAVEL_SYSTEM);
  {
    LogCapture log;
    std::vector<bool> made;
    const std::string name = OnPlainThread([&] {
      AskForObjects(system, &made);
      system->FreeGraphicsContext(kNoWindow);
      KavelLibrary::ShutDown();
    });
    EXPECT_EQ(made, std::vector<bool>(5, false));
    ExpectEachRefused(ErrorLines(log), std::string(" on ") + name + ": ", 7);
    EXPECT_TRUE(KavelLibrary::Alive());
    KavelEventHandler* queue = system->CreateEventHandler("second start's queue", false);
    ASSERT_NE(queue, nullptr);
    EXPECT_TRUE(queue->Valid());
    KavelTimer* timer = system->CreateTimer("second start's timer");
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->Create(0.01));
  }

  // Once the owner has shut down, nobody owns the windows: the library goes from a
  // worker too.
  Within(30, "the second shutdown", [&] { system->Shutdown(); });
  {
    LogCapture log;
    Within(30, "the library's end on a worker", [] { OnPlainThread([] { KavelLibrary::ShutDown(); }); });
    EXPECT_TRUE(ErrorLines(log).empty()) << log.Text();
    EXPECT_FALSE(KavelLibrary::Alive());
  }
  XCloseDisplay(keep_server);
}

}  // namespace
