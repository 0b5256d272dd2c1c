/*
 * Exercises one Allegro5System, initialised with every flag (2047) and shared across the tests
 * through a function-local static. The start-up log is captured once and read later to check which
 * steps ran, their order and their failure texts. The fixture only hands each test the shared
 * system pointer, so a test that starts the system timer stops it again itself. Further tests
 * check the shared objects' backend types and names, what the factories make, the system timer's
 * rate into the system queue, and the clock.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <string>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5Clipboard.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5InputHandler.hpp"
#include "Allegro5System.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Timer.hpp"
#include "InputState.hpp"
#include "KavelClipboard.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "KavelMutex.hpp"
#include "KavelTimer.hpp"
#include "KavelWindowManager.hpp"
#include "LogCapture.hpp"

namespace {

// One system for the whole process, as in a program: made and initialised once,
// with everything the start-up logged kept for the tests to read.
struct Started {
  // The system GetAllegro5System gave, or null when it could not be made.
  Allegro5System* system = nullptr;
  // What the library returns for the same name, compared with system to show there is one
  // instance.
  KavelSystem* from_library = nullptr;
  // Bit set of the states Initialize reported; stays 0 when the system was null.
  int states = 0;
  // Everything logged while the system was looked up and initialised.
  std::string log;
};

const Started& StartedSystem() {
  // The lambda runs once, on the first call, and the language makes that initialisation
  // thread-safe; later calls return the same record, so Initialize never runs twice.
  static const Started started = [] {
    RequireDisplay();
    Started s;
    LogCapture log;
    s.system = GetAllegro5System();
    s.from_library = KavelLibrary::System("Allegro5");
    // Initialize is skipped on a null system, leaving states at 0; SetUp then fails every test on
    // the null pointer.
    if (s.system) s.states = s.system->Initialize(2047);
    s.log = log.Text();
    return s;
  }();
  return started;
}

// Where the first of the texts stands in the log, in order; -1 when one is missing
// or out of order.
bool InOrder(const std::string& log, const std::vector<std::string>& texts) {
  // Each search starts just past the previous match. For texts {"a","b"} in a log reading "b a",
  // "a" is found at 2, the search for "b" starts at 3 and fails, so the result is false.
  size_t from = 0;
  for (const std::string& text : texts) {
    const size_t at = log.find(text, from);
    if (at == std::string::npos) return false;
    // Skipping the whole match, not one character, keeps two equal texts from both matching one
    // occurrence.
    from = at + text.size();
  }
  return true;
}

class Allegro5SystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(StartedSystem().system, nullptr);
    system = StartedSystem().system;
  }
  Allegro5System* system = nullptr;
};

TEST_F(Allegro5SystemTest, GetAllegro5SystemAndTheLibraryGiveTheOneSystemMadeOnce) {
  EXPECT_EQ(StartedSystem().from_library, system);
  EXPECT_EQ(GetAllegro5System(), system);
  std::string log = StartedSystem().log;
  size_t count = 0;
  // Counting every occurrence in the start-up log shows the library created the driver only once,
  // although both GetAllegro5System and KavelLibrary::System asked for it.
  for (size_t at = log.find("Failed to find Allegro5 driver"); at != std::string::npos;
       at = log.find("Failed to find Allegro5 driver", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 1u);
  EXPECT_STREQ(system->ShortName(), "A5SYS");
  EXPECT_STREQ(system->GetSystemName(), "Allegro5");
}

// The test machine has neither a sound card nor a touch device: those two steps
// fail with their texts and everything else goes on. Flag by flag, so that a
// machine with either device passes too.
TEST_F(Allegro5SystemTest, InitializeStartsEveryStepAndReportsEachFailureWithItsTexts) {
  const int states = StartedSystem().states;
  const std::string& log = StartedSystem().log;
  EXPECT_EQ(states, system->InitializedStates());
  for (int state : {KAVEL_SYSTEM, KAVEL_IMAGES, KAVEL_FONTS, KAVEL_TTF_FONTS, KAVEL_SHADERS, KAVEL_PRIMITIVES,
                    KAVEL_KEYBOARD, KAVEL_MOUSE, KAVEL_JOYSTICK}) {
    // On failure the message names the missing flag and every requested flag that did not come up.
    EXPECT_TRUE(states & state) << PrintKavelStates(state) << " in " << PrintFailedKavelInitStates(2047, states);
  }
  // Audio and touch depend on the machine, so each branch checks the text that matches the outcome
  // the system reported.
  if (states & KAVEL_AUDIO) {
    EXPECT_TRUE(log.find("Kavel : Initialized audio.") != std::string::npos);
  } else {
    EXPECT_TRUE(InOrder(log, {"Allegro failed to initialize audio addon.", "Kavel : Failed to initialize audio."}));
    // The first and last positions being equal means the failure text was logged exactly once.
    EXPECT_EQ(log.find("Allegro failed to initialize audio addon."),
              log.rfind("Allegro failed to initialize audio addon."));
  }
  if (states & KAVEL_TOUCH) {
    EXPECT_TRUE(log.find("Kavel : Installed touch input.") != std::string::npos);
  } else {
    EXPECT_TRUE(InOrder(log, {"Allegro 5 failed to install touch.", "Kavel : Failed to install touch input."}));
  }
  // The successful steps must appear in this order, ending with the line for the final state.
  EXPECT_TRUE(
      InOrder(log, {"Kavel : Initialized system.", "Kavel : Initialized images.", "Kavel : Initialized fonts.",
                    "Kavel : Initialized TTF fonts.", "Kavel : Initialized shaders.", "Kavel : Initialized primitives.",
                    "Kavel : Installed keyboard.", "Kavel : Installed mouse.", "Kavel : Installed joystick.",
                    "Kavel : Finalized the system state."}));
  EXPECT_TRUE(al_is_keyboard_installed());
  EXPECT_TRUE(al_is_mouse_installed());
  EXPECT_TRUE(al_is_joystick_installed());
}

TEST_F(Allegro5SystemTest, SharedObjectsAreTheBackendsWithTheirNames) {
  KavelInputHandler* input = system->GetInputHandler();
  ASSERT_NE(dynamic_cast<Allegro5InputHandler*>(input), nullptr);
  EXPECT_STREQ(input->ShortName(), "Allegro5System::input_handler");
  KavelEventHandler* queue = system->GetSystemQueue();
  ASSERT_NE(dynamic_cast<Allegro5EventHandler*>(queue), nullptr);
  EXPECT_STREQ(queue->ShortName(), "Allegro5System::system_queue");
  EXPECT_TRUE(queue->Valid());
  EXPECT_FALSE(queue->DelayEmit());
  KavelTimer* timer = system->GetSystemTimer();
  ASSERT_NE(dynamic_cast<Allegro5Timer*>(timer), nullptr);
  EXPECT_STREQ(timer->ShortName(), "Allegro5System::system_timer");
  EXPECT_TRUE(timer->Valid());
  // The period is the float 1/60 widened to double, so it matches a value stored at float
  // precision rather than 1.0/60.0.
  EXPECT_DOUBLE_EQ(timer->SecondsPerTick(), static_cast<double>(1.0f / 60.0f));
  // The global input_timer must be the very object the system uses as its timer.
  EXPECT_EQ(input_timer, timer);
  ASSERT_NE(dynamic_cast<Allegro5Clipboard*>(system->GetSystemClipboard()), nullptr);
  EXPECT_STREQ(system->GetSystemClipboard()->ShortName(), "Nemo");
  ASSERT_NE(system->GetWindowManager(), nullptr);
  EXPECT_STREQ(system->GetWindowManager()->ShortName(), "A5WindowManager");
  EXPECT_STREQ(system->GetWindowManager()->ClassName(), "Allegro5WindowManager");

  // The system queue hears the input handler and the timer.
  EXPECT_TRUE(queue->ListensTo(input));
  EXPECT_TRUE(queue->ListensTo(timer));
}

TEST_F(Allegro5SystemTest, FactoriesMakeTheBackendsObjects) {
  // The second argument, true, shows up as DelayEmit; the shared queue, checked above, reports
  // false.
  KavelEventHandler* handler = system->CreateEventHandler("extra queue", true);
  ASSERT_NE(dynamic_cast<Allegro5EventHandler*>(handler), nullptr);
  EXPECT_TRUE(handler->Valid());
  EXPECT_TRUE(handler->DelayEmit());
  system->FreeEventHandler(handler);

  // The caller creates a timer with its period.
  KavelTimer* timer = system->CreateTimer("extra timer");
  ASSERT_NE(dynamic_cast<Allegro5Timer*>(timer), nullptr);
  // A timer the factory makes has no period yet and becomes valid only through Create.
  EXPECT_FALSE(timer->Valid());
  EXPECT_TRUE(timer->Create(0.5));
  system->FreeTimer(timer);

  // With a null process the factory still returns an Allegro5Thread that is not valid, and
  // FreeThread must accept it.
  KavelThread* idle = system->CreateThread("idle thread", nullptr, nullptr);
  ASSERT_NE(dynamic_cast<Allegro5Thread*>(idle), nullptr);
  EXPECT_FALSE(idle->Valid());
  system->FreeThread(idle);

  int ran = 0;
  KavelThread* worker = system->CreateThread(
      "worker",
      [](KavelThread*, void* data) -> intptr_t {
        ++*static_cast<int*>(data);
        return 7;
      },
      &ran);
  ASSERT_NE(worker, nullptr);
  EXPECT_TRUE(worker->Valid());
  EXPECT_FALSE(worker->Running());
  worker->Start();
  // FinishThread waits for the run and gives back the process's return value, 7; ran shows the
  // process ran exactly once.
  EXPECT_EQ(worker->FinishThread(), 7);
  EXPECT_EQ(ran, 1);
  system->FreeThread(worker);

  struct Case {
    bool recursive;
    bool timed;
  };
  // All four combinations of recursive and timed give the same mutex class, with both flags kept.
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    KavelMutex* mutex = system->CreateMutex("extra mutex", c.recursive, c.timed);
    ASSERT_NE(mutex, nullptr);
    EXPECT_STREQ(mutex->ClassName(), "CXX11Mutex");
    EXPECT_EQ(mutex->Recursive(), c.recursive);
    EXPECT_EQ(mutex->Timed(), c.timed);
    system->FreeMutex(mutex);
  }

  KavelClipboard* clipboard = system->CreateClipboard("extra clipboard");
  ASSERT_NE(dynamic_cast<Allegro5Clipboard*>(clipboard), nullptr);
  system->FreeClipboard(clipboard);
}

// About 60 ticks a second, each reaching the system queue as a timer event of the
// system timer; wide bands for a loaded machine.
TEST_F(Allegro5SystemTest, SystemTimerTicksIntoTheSystemQueueAtAboutSixtyHertz) {
  Watchdog watchdog(30, "system timer ticks");
  KavelTimer* timer = system->GetSystemTimer();
  timer->Start();
  const double start = GetAllegroTime();
  int ticks = 0;
  double first = -1.0;
  double last = -1.0;
  // The loop lasts 1.5 s of Allegro time, and each wait gives up after 0.1 s, so the loop checks
  // the clock even when no event arrives.
  while (GetAllegroTime() - start < 1.5) {
    KavelEvent event = system->TimedWaitForSystemEventAndUpdateState(0.1);
    // Other events on the shared queue, such as input or other timers, are skipped; only ticks
    // from this timer's native source count.
    if (event.type != KAVEL_EVENT_TIMER || event.timer.raw_source != timer->NativeSource()) continue;
    EXPECT_EQ(event.source, static_cast<KavelEventSource*>(timer));
    if (first < 0.0) first = event.timestamp;
    last = event.timestamp;
    ++ticks;
  }
  timer->Stop();
  ASSERT_GT(ticks, 10);
  // The rate counts intervals between the first and last tick, so start-up delay is left out: 61
  // ticks spanning 1.0 s give 60 / 1.0 = 60 per second.
  const double rate = (ticks - 1) / (last - first);
  EXPECT_GT(rate, 45.0);
  EXPECT_LT(rate, 75.0);
  // The last event the system recorded is expected to be a timer tick.
  EXPECT_EQ(last_system_event.type, KAVEL_EVENT_TIMER);
}

TEST_F(Allegro5SystemTest, AllegroTimeRunsAndRestSleeps) {
  const double before = GetAllegroTime();
  system->Rest(0.02);
  // Requiring 0.015 s rather than 0.02 s leaves room for the clock's granularity.
  EXPECT_GE(GetAllegroTime() - before, 0.015);
}

}  // namespace
