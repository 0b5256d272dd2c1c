/*
 * Tests the system base class through TestSystem, a backend whose hooks record their names in
 * calls. Each hook's result is set per step with SetStepResult or the make_* switches. Initialize
 * takes a bitmask of wanted states and returns the ones that succeeded. The tests check the hook
 * order, each step's log line, and which flag a failure clears. They also check how the device
 * installs make the input handler and system queue on demand, which FinalizeSystem then completes
 * with the timer, clipboard and window manager. Other tests cover the factories and their lists,
 * Shutdown's deletion order, the event calls that update the global input state, and the text
 * forms of state masks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "FakeTimer.hpp"
#include "InputChecks.hpp"
#include "InputState.hpp"
#include "KavelClipboard.hpp"
#include "KavelCrashHooks.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelInputHandler.hpp"
#include "KavelMutex.hpp"
#include "KavelSystem.hpp"
#include "KavelTimer.hpp"
#include "KavelWindowManager.hpp"
#include "LogCapture.hpp"
#include "TestSystem.hpp"
#include "TestWindowManager.hpp"

namespace {

// The prefixes the log puts on captured info and error lines. Their padding is part of the
// expected text.
const std::string kInfo = "KAVEL INFO     : ";
const std::string kError = "KAVEL ERROR    : ";

// The system's own lines ("Kavel : ..."), in order.
std::vector<std::string> StepLines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines()) {
    if (line.find("Kavel : ") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The short names of the objects destroyed, in order, from the registry's lines.
std::vector<std::string> DestroyedNames(const LogCapture& log) {
  const std::string marker = "Destroying kavel object ";
  std::vector<std::string> names;
  for (const std::string& line : log.Lines()) {
    size_t at = line.find(marker);
    if (at == std::string::npos) continue;
    // The name starts one past the first space after the marker. For "Destroying kavel object
    // TestSystem FIRST" that skips "TestSystem" and lands on "FIRST". It ends at the last " : (".
    // If that is absent, rfind gives npos and substr takes the rest of the line.
    size_t name_start = line.find(' ', at + marker.size()) + 1;
    size_t name_end = line.rfind(" : (");
    names.push_back(line.substr(name_start, name_end - name_start));
  }
  return names;
}

// Filters names down to the wanted set, keeping their order and any repeats, so order checks
// ignore objects not under test.
std::vector<std::string> Only(const std::vector<std::string>& names, const std::set<std::string>& wanted) {
  std::vector<std::string> kept;
  for (const std::string& name : names) {
    if (wanted.count(name)) kept.push_back(name);
  }
  return kept;
}

KavelEvent KeyDown(int keycode) {
  KavelEvent event;
  event.type = KAVEL_EVENT_KEY_DOWN;
  event.timestamp = 1.0;
  event.keyboard.keycode = keycode;
  return event;
}

bool Called(const TestSystem& system, const std::string& call) {
  return std::find(system.calls.begin(), system.calls.end(), call) != system.calls.end();
}

TEST(KavelSystemInitializeTest, EveryStepSucceedingGivesAllStatesAndTheStepLinesInOrder) {
  TestSystem system;
  LogCapture log;
  // 2047 sets all eleven state bits, as StateSetsAsText shows, so every step is requested and
  // every step is expected to succeed.
  EXPECT_EQ(system.Initialize(2047), 2047);
  EXPECT_EQ(StepLines(log), std::vector<std::string>({
                                kInfo + "Kavel : Initialized system.",
                                kInfo + "Kavel : Initialized images.",
                                kInfo + "Kavel : Initialized fonts.",
                                kInfo + "Kavel : Initialized TTF fonts.",
                                kInfo + "Kavel : Initialized audio.",
                                kInfo + "Kavel : Initialized shaders.",
                                kInfo + "Kavel : Initialized primitives.",
                                kInfo + "Kavel : Installed keyboard.",
                                kInfo + "Kavel : Installed mouse.",
                                kInfo + "Kavel : Installed joystick.",
                                kInfo + "Kavel : Installed touch input.",
                                kInfo + "Kavel : Finalized the system state.",
                            }));
}

// One middle step or device: its state bit and the exact success and failure lines it logs.
struct StepCase {
  int state;
  const char* success;
  const char* failure;
};

// The texts are the system's own, misspellings included.
const StepCase kStepCases[] = {
    {KAVEL_IMAGES, "Kavel : Initialized images.", "Kavel : Failed to initialize images."},
    {KAVEL_FONTS, "Kavel : Initialized fonts.", "Kavel : Failed to initialize fonts."},
    {KAVEL_TTF_FONTS, "Kavel : Initialized TTF fonts.", "Kavel : Failed to initialize ttf fonts."},
    {KAVEL_AUDIO, "Kavel : Initialized audio.", "Kavel : Failed to initialize audio."},
    {KAVEL_SHADERS, "Kavel : Initialized shaders.", "Kavel : Failed to initialize shaders."},
    {KAVEL_PRIMITIVES, "Kavel : Initialized primitives.", "Kavel : Failed to initilialize primitives."},
    {KAVEL_KEYBOARD, "Kavel : Installed keyboard.", "Kavel : Failed to install keyboard."},
    {KAVEL_MOUSE, "Kavel : Installed mouse.", "Kavel : Failed to install mouse."},
    {KAVEL_JOYSTICK, "Kavel : Installed joystick.", "Kavel : Failed to install joystick."},
    {KAVEL_TOUCH, "Kavel : Installed touch input.", "Kavel : Failed to install touch input."},
};

TEST(KavelSystemInitializeTest, AFailingStepClearsOnlyItsOwnFlagAndLogsItsErrorText) {
  for (const StepCase& c : kStepCases) {
    SCOPED_TRACE(c.failure);
    TestSystem system;
    system.SetStepResult(c.state, false);
    LogCapture log;
    // Only the failing step's bit should drop out of the result. The later steps still run and the
    // system still finalizes.
    EXPECT_EQ(system.Initialize(2047), 2047 & ~c.state);
    EXPECT_FALSE(system.Flag(c.state));
    EXPECT_EQ(log.Count(kError + c.failure), 1);
    EXPECT_FALSE(log.Contains(c.success));
    EXPECT_TRUE(log.Contains(kInfo + "Kavel : Finalized the system state."));
  }
}

TEST(KavelSystemInitializeTest, ZeroStillStartsTheBaseInstallsEveryDeviceAndFinalizes) {
  TestSystem system;
  const int devices = KAVEL_KEYBOARD | KAVEL_MOUSE | KAVEL_JOYSTICK | KAVEL_TOUCH;
  // Even with no bits asked for, the base step runs, all four devices are installed and the system
  // finalizes. Only the middle steps are skipped.
  EXPECT_EQ(system.Initialize(0), KAVEL_SYSTEM | devices);
  // The keyboard makes the input handler, then the queue, before the device is set
  // up; the later devices find both made.
  EXPECT_EQ(system.calls, std::vector<std::string>({
                              "PrivateInitializeSystem",
                              "PrivateInstallKeyboard",
                              "PrivateCreateInputHandler TestSystem::input_handler",
                              "PrivateCreateEventHandler TestSystem::system_queue",
                              "PrivateInitializeKeyboardInput",
                              "RegisterKeyboardInput",
                              "PrivateInstallMouse",
                              "PrivateInitializeMouseInput",
                              "RegisterMouseInput",
                              "PrivateInstallJoystick",
                              "PrivateInitializeJoystickInput",
                              "RegisterJoystickInput",
                              "PrivateInstallTouch",
                              "PrivateInitializeTouchInput",
                              "RegisterTouchInput",
                              "PrivateCreateTimer TestSystem::system_timer",
                              "PrivateCreateClipboard Nemo",
                              "PrivateCreateWindowManager",
                          }));
}

TEST(KavelSystemInitializeTest, OnlyTheRequestedMiddleStepsRunAndTheDeviceBitsAreNotConsulted) {
  TestSystem system;
  // The keyboard bit asked for here changes nothing, because the result shows all four devices
  // installed anyway.
  const int result = system.Initialize(KAVEL_IMAGES | KAVEL_AUDIO | KAVEL_KEYBOARD);
  EXPECT_EQ(result, KAVEL_SYSTEM | KAVEL_IMAGES | KAVEL_AUDIO | KAVEL_KEYBOARD | KAVEL_MOUSE | KAVEL_JOYSTICK |
                        KAVEL_TOUCH);
  EXPECT_TRUE(Called(system, "PrivateInitializeImages"));
  EXPECT_TRUE(Called(system, "PrivateInitializeAudio"));
  for (const char* skipped : {"PrivateInitializeFonts", "PrivateInitializeTTFFonts", "PrivateInitializeShaders",
                              "PrivateInitializePrimitives"}) {
    EXPECT_FALSE(Called(system, skipped)) << skipped;
  }
}

TEST(KavelSystemInitializeTest, AFailedKeyboardLeavesTheMouseToMakeTheInputHandlerAndThenTheQueue) {
  TestSystem system;
  system.SetStepResult(KAVEL_KEYBOARD, false);
  system.Initialize(KAVEL_SYSTEM);
  // Only the first seven calls matter. With the keyboard refused, the mouse is the first device to
  // need the input handler, and the queue is made only after mouse input is registered.
  const std::vector<std::string> first(system.calls.begin(), system.calls.begin() + 7);
  EXPECT_EQ(first, std::vector<std::string>({
                       "PrivateInitializeSystem",
                       "PrivateInstallKeyboard",
                       "PrivateInstallMouse",
                       "PrivateCreateInputHandler TestSystem::input_handler",
                       "PrivateInitializeMouseInput",
                       "RegisterMouseInput",
                       "PrivateCreateEventHandler TestSystem::system_queue",
                   }));
}

TEST(KavelSystemInitializeTest, WithEveryDeviceFailingTheQueueListensOnlyToTheSystemTimer) {
  TestSystem system;
  for (int device : {KAVEL_KEYBOARD, KAVEL_MOUSE, KAVEL_JOYSTICK, KAVEL_TOUCH}) system.SetStepResult(device, false);
  // 127 keeps the base and the six middle steps, the same value InitializeAll gives, and drops the
  // four device bits.
  EXPECT_EQ(system.Initialize(2047), 127);
  ASSERT_NE(system.InputHandlerField(), nullptr);
  ASSERT_NE(system.SystemQueueField(), nullptr);
  // No device registered input, so the input handler exists but the queue is expected to hear only
  // the timer.
  EXPECT_EQ(system.SystemQueueField()->Sources(),
            std::vector<KavelEventSource*>({static_cast<KavelEventSource*>(system.SystemTimerField())}));
  EXPECT_FALSE(Called(system, "RegisterKeyboardInput"));
}

TEST(KavelSystemInitializeTest, AMissingWindowManagerOrClipboardClearsTheSystemFlagButTheTimerIsStillWired) {
  for (int missing = 0; missing < 2; ++missing) {
    SCOPED_TRACE(missing == 0 ? "window manager" : "clipboard");
    TestSystem system;
    (missing == 0 ? system.make_window_manager : system.make_clipboard) = false;
    LogCapture log;
    // 2046 is 2047 with only its lowest bit cleared. Finalizing fails, and the other ten flags
    // keep their values.
    EXPECT_EQ(system.Initialize(2047), 2046);
    EXPECT_TRUE(log.Contains(kError + "Kavel : System state not finalized."));
    EXPECT_FALSE(log.Contains("Kavel : Finalized the system state."));
    KavelTimer* timer = system.SystemTimerField();
    ASSERT_NE(timer, nullptr);
    // The timer is made and wired to the queue and to input_timer before the missing object is
    // noticed.
    EXPECT_TRUE(timer->HasListener(system.SystemQueueField()));
    EXPECT_EQ(input_timer, timer);
  }
}

TEST(KavelSystemInitializeTest, AFailedBaseStepCallsNoFurtherHookAndMakesNothing) {
  TestSystem system;
  system.SetStepResult(KAVEL_SYSTEM, false);
  LogCapture log;
  // A failed base step zeroes the whole result and stops every other hook, yet every step still
  // logs a line.
  EXPECT_EQ(system.Initialize(2047), 0);
  EXPECT_EQ(system.calls, std::vector<std::string>({"PrivateInitializeSystem"}));
  const std::vector<std::string> lines = StepLines(log);
  // Twelve lines: the failed base, six middle steps, four devices and the closing error. The
  // keyboard sits at index 7, after the base and the six middle steps.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines.front(), kError + "Kavel : Failed to initialize the system.");
  EXPECT_EQ(lines[7], kError + "Kavel : Failed to install keyboard.");
  EXPECT_EQ(lines.back(), kError + "Kavel : System state not finalized.");
  EXPECT_EQ(system.GetWindowManager(), nullptr);
  EXPECT_EQ(system.GetSystemQueue(), nullptr);

  // Once the platform does start, the same system comes up whole.
  system.SetStepResult(KAVEL_SYSTEM, true);
  // The same object can be initialized again once the base step succeeds.
  EXPECT_EQ(system.Initialize(2047), 2047);
}

namespace {

// Notes which failure hooks are in place at the moment the platform starts.
class HookWatchingSystem : public TestSystem {
 public:
  bool terminate_hooked = false;
  bool abort_hooked = false;

 protected:
  bool PrivateInitializeSystem() override {
    // Reads the installed terminate handler and SIGABRT action from inside the platform step,
    // before any backend start-up work in TestSystem runs.
    terminate_hooked = std::get_terminate() == &CrashProcess;
    struct sigaction current {};
    // sigaction with a null new action only queries. The hook counts as present only when that
    // query succeeds and returns AbortSignalHandler.
    abort_hooked = sigaction(SIGABRT, nullptr, &current) == 0 && current.sa_handler == &AbortSignalHandler;
    return TestSystem::PrivateInitializeSystem();
  }
};

// A terminate handler other than CrashProcess, so the check cannot pass on something an earlier
// test left installed.
[[noreturn]] void PlainTerminate() { std::abort(); }

}  // namespace

TEST(KavelSystemInitializeTest, TheFailureHooksAreInPlaceBeforeThePlatformStarts) {
  // A crash while the platform starts must already end through the crash hook.
  for (bool platform_starts : {true, false}) {
    SCOPED_TRACE(platform_starts ? "platform starts" : "platform fails");
    // The terminate and SIGABRT handlers are process-wide, so both are reset before the check and
    // restored after it to keep them from leaking into later tests.
    const std::terminate_handler saved_terminate = std::set_terminate(&PlainTerminate);
    void (*const saved_abort)(int) = std::signal(SIGABRT, SIG_DFL);
    HookWatchingSystem system;
    system.SetStepResult(KAVEL_SYSTEM, platform_starts);
    EXPECT_EQ(system.InitializeSystem(), platform_starts);
    EXPECT_TRUE(system.terminate_hooked);
    EXPECT_TRUE(system.abort_hooked);
    std::set_terminate(saved_terminate);
    std::signal(SIGABRT, saved_abort);
  }
}

TEST(KavelSystemInitializeTest, InitializeAllRunsAudioBeforeTTFFontsAndInstallsNothing) {
  TestSystem system;
  // InitializeAll calls fonts before audio and TTF fonts after audio, and it installs no device.
  EXPECT_TRUE(system.InitializeAll());
  EXPECT_EQ(system.calls, std::vector<std::string>({"PrivateInitializeSystem", "PrivateInitializeImages",
                                                    "PrivateInitializeFonts", "PrivateInitializeAudio",
                                                    "PrivateInitializeTTFFonts", "PrivateInitializeShaders",
                                                    "PrivateInitializePrimitives"}));
  EXPECT_EQ(system.InitializedStates(), 127);

  TestSystem failing_fonts;
  failing_fonts.SetStepResult(KAVEL_FONTS, false);
  EXPECT_FALSE(failing_fonts.InitializeAll());
  // A failing fonts step does not stop the rest. All seven hooks still run, but the result is
  // false.
  EXPECT_EQ(failing_fonts.calls.size(), 7u);

  TestSystem failing_base;
  failing_base.SetStepResult(KAVEL_SYSTEM, false);
  EXPECT_FALSE(failing_base.InitializeAll());
  EXPECT_EQ(failing_base.calls, std::vector<std::string>({"PrivateInitializeSystem"}));
}

TEST(KavelSystemInitializeTest, InstallAllInputsIsTrueOnlyWhenEveryDeviceInstalled) {
  TestSystem system;
  system.InitializeSystem();
  EXPECT_TRUE(system.InstallAllInputs());
  EXPECT_EQ(system.InitializedStates(), KAVEL_SYSTEM | KAVEL_KEYBOARD | KAVEL_MOUSE | KAVEL_JOYSTICK | KAVEL_TOUCH);

  TestSystem no_touch;
  no_touch.InitializeSystem();
  no_touch.SetStepResult(KAVEL_TOUCH, false);
  // One failed device makes the result false without undoing the devices that did install.
  EXPECT_FALSE(no_touch.InstallAllInputs());
  EXPECT_TRUE(no_touch.Flag(KAVEL_JOYSTICK));
}

TEST(KavelSystemFinalizeTest, MakesTheSharedObjectsOnceUnderTheDriversNamesAndWiresThem) {
  TestSystem system;
  ASSERT_EQ(system.Initialize(2047), 2047);

  KavelInputHandler* input = system.InputHandlerField();
  KavelEventHandler* queue = system.SystemQueueField();
  KavelTimer* timer = system.SystemTimerField();
  KavelClipboard* clipboard = system.GetSystemClipboard();
  ASSERT_TRUE(input && queue && timer && clipboard && system.GetWindowManager());
  // Each shared object is named after the driver class with a fixed suffix. The clipboard is the
  // exception and takes the name TestSystem gives it.
  EXPECT_STREQ(input->ShortName(), "TestSystem::input_handler");
  EXPECT_STREQ(queue->ShortName(), "TestSystem::system_queue");
  EXPECT_STREQ(timer->ShortName(), "TestSystem::system_timer");
  EXPECT_STREQ(clipboard->ShortName(), "Nemo");
  // The system queue emits at once, unlike a handler made by CreateEventHandler with true, as the
  // factories test shows.
  EXPECT_FALSE(queue->DelayEmit());

  EXPECT_TRUE(timer->Valid());
  // The tick length is the float 1/60 widened to double, so it compares exactly only against that
  // same float expression.
  EXPECT_EQ(timer->SecondsPerTick(), static_cast<double>(1.0f / 60.0f));
  // The timer is made but left stopped.
  EXPECT_FALSE(static_cast<FakeTimer*>(timer)->Running());
  EXPECT_EQ(input_timer, timer);

  EXPECT_TRUE(queue->ListensTo(input));
  EXPECT_TRUE(queue->ListensTo(timer));
  EXPECT_TRUE(system.InputHandlers().Contains(input));
  EXPECT_TRUE(system.EventHandlers().Contains(queue));
  EXPECT_TRUE(system.Timers().Contains(timer));
  EXPECT_TRUE(system.Clipboards().Contains(clipboard));

  // Objects that exist stay as they are.
  const size_t calls_before = system.calls.size();
  LogCapture log;
  // A second FinalizeSystem is expected to call no creation hook and keep every pointer, while
  // still logging success.
  EXPECT_TRUE(system.FinalizeSystem());
  EXPECT_EQ(system.calls.size(), calls_before);
  EXPECT_EQ(system.GetInputHandler(), input);
  EXPECT_EQ(system.GetSystemQueue(), queue);
  EXPECT_EQ(system.GetSystemTimer(), timer);
  EXPECT_EQ(system.GetSystemClipboard(), clipboard);
  EXPECT_TRUE(log.Contains(kInfo + "Kavel : Finalized the system state."));
}

TEST(KavelSystemFinalizeTest, WithNoDeviceInstalledItMakesTheInputHandlerThenTheTimerThenTheQueue) {
  TestSystem system;
  ASSERT_TRUE(system.InitializeSystem());
  // Clearing calls isolates FinalizeSystem's own creation order.
  system.calls.clear();
  EXPECT_TRUE(system.FinalizeSystem());
  // With no device installed, the timer is made before the queue. Initialize(0) gives the reverse
  // order, because there the keyboard makes the queue first.
  EXPECT_EQ(system.calls, std::vector<std::string>({
                              "PrivateCreateInputHandler TestSystem::input_handler",
                              "PrivateCreateTimer TestSystem::system_timer",
                              "PrivateCreateEventHandler TestSystem::system_queue",
                              "PrivateCreateClipboard Nemo",
                              "PrivateCreateWindowManager",
                          }));
}

TEST(KavelSystemFinalizeTest, SharedObjectGettersThrowTheirTextsWhenTheBackendGivesNothing) {
  struct GetterCase {
    // refuse switches a make_* flag off, and get makes the call that must fail. text is both the
    // exception message and the logged error.
    std::function<void(TestSystem&)> refuse;
    std::function<void(TestSystem&)> get;
    const char* text;
  };
  const GetterCase cases[] = {
      {[](TestSystem& s) { s.make_input_handler = false; }, [](TestSystem& s) { s.GetInputHandler(); },
       "Failed to retrieve input handler."},
      {[](TestSystem& s) { s.make_event_handler = false; }, [](TestSystem& s) { s.GetSystemQueue(); },
       "Failed to retrieve system event handler."},
      {[](TestSystem& s) { s.make_timer = false; }, [](TestSystem& s) { s.GetSystemTimer(); },
       "KavelSystem::GetSystemTimer - Failed to retrieve system timer."},
      // The install steps let it pass: the keyboard asks for the queue.
      {[](TestSystem& s) { s.make_event_handler = false; }, [](TestSystem& s) { s.Initialize(2047); },
       "Failed to retrieve system event handler."},
  };
  for (const GetterCase& c : cases) {
    SCOPED_TRACE(c.text);
    TestSystem system;
    // The base step runs first, so the getters reach the backend and fail there instead of
    // returning null as they do before Initialize.
    system.InitializeSystem();
    c.refuse(system);
    LogCapture log;
    try {
      c.get(system);
      ADD_FAILURE() << "no exception";
    } catch (const KavelException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_TRUE(log.Contains(kError + c.text));
  }
}

TEST(KavelSystemObjectsTest, FactoriesKeepWhatTheyMakeAndNothingForANullResult) {
  TestSystem system;
  system.InitializeSystem();

  KavelTimer* timer = system.CreateTimer("timer");
  KavelThread* thread = system.CreateThread("thread", nullptr, nullptr);
  KavelMutex* mutex = system.CreateMutex("mutex", true, false);
  KavelEventHandler* handler = system.CreateEventHandler("handler", true);
  KavelClipboard* clipboard = system.CreateClipboard("clipboard");
  KavelInputHandler* input = system.CreateInputHandler("input");
  ASSERT_TRUE(timer && thread && mutex && handler && clipboard && input);
  EXPECT_TRUE(system.Timers().Contains(timer));
  EXPECT_TRUE(system.Threads().Contains(thread));
  EXPECT_TRUE(system.Mutexes().Contains(mutex));
  // The true argument is expected to make the mutex recursive. The third argument is not checked.
  EXPECT_TRUE(mutex->Recursive());
  EXPECT_TRUE(system.EventHandlers().Contains(handler));
  EXPECT_TRUE(handler->DelayEmit());
  EXPECT_TRUE(system.Clipboards().Contains(clipboard));
  EXPECT_TRUE(system.InputHandlers().Contains(input));

  system.make_timer = system.make_thread = system.make_mutex = false;
  system.make_event_handler = system.make_clipboard = system.make_input_handler = false;
  EXPECT_EQ(system.CreateTimer("none"), nullptr);
  EXPECT_EQ(system.CreateThread("none", nullptr, nullptr), nullptr);
  EXPECT_EQ(system.CreateMutex("none", false, false), nullptr);
  EXPECT_EQ(system.CreateEventHandler("none", false), nullptr);
  EXPECT_EQ(system.CreateClipboard("none"), nullptr);
  EXPECT_EQ(system.CreateInputHandler("none"), nullptr);
  // Six, one per successful factory call, because the null results added nothing to any list.
  EXPECT_EQ(system.Timers().Size() + system.Threads().Size() + system.Mutexes().Size() +
                system.EventHandlers().Size() + system.Clipboards().Size() + system.InputHandlers().Size(),
            6u);

  LogCapture log;
  // Freed objects are destroyed at once, in the order they were freed, as the registry's log lines
  // show.
  system.FreeThread(thread);
  system.FreeMutex(mutex);
  EXPECT_FALSE(system.Threads().Contains(thread));
  EXPECT_FALSE(system.Mutexes().Contains(mutex));
  EXPECT_EQ(Only(DestroyedNames(log), {"thread", "mutex"}), std::vector<std::string>({"thread", "mutex"}));

  // Objects the system did not make are left alone.
  FakeTimer stranger("stranger");
  stranger.Create(0.5);
  // FreeTimer on a timer missing from the system's list leaves it valid and the list at one entry.
  system.FreeTimer(&stranger);
  EXPECT_TRUE(stranger.Valid());
  EXPECT_EQ(system.Timers().Size(), 1u);
}

TEST(KavelSystemObjectsTest, ShutdownDeletesTheWindowsAndManagerFirstThenEachListNewestFirst) {
  TestSystem system;
  ASSERT_EQ(system.Initialize(2047), 2047);
  system.CreateInputHandler("extra_input");
  system.CreateClipboard("extra_clipboard");
  system.CreateTimer("extra_timer");
  system.CreateThread("extra_thread", nullptr, nullptr);
  system.CreateEventHandler("extra_queue", false);
  system.CreateMutex("extra_mutex", false, false);
  // Two windows give the manager something to delete before the manager itself is deleted.
  ASSERT_NE(system.CreateGraphicsContext("window_a", 64, 48, 0), nullptr);
  ASSERT_NE(system.CreateGraphicsContext("window_b", 64, 48, 0), nullptr);

  LogCapture log;
  system.Shutdown();
  EXPECT_EQ(log.Lines().front(), kInfo + "KavelSystem::Shutdown called");
  // Windows go first, then their manager, then input handlers, clipboards, timers, threads, event
  // handlers and mutexes. Within each list the newest goes first, so each extra object comes
  // before the system's own.
  const std::vector<std::string> order = {
      "window_a",        "window_b",  "TestWindowManager",        "extra_input", "TestSystem::input_handler",
      "extra_clipboard", "Nemo",      "extra_timer",              "TestSystem::system_timer", "extra_thread",
      "extra_queue",     "TestSystem::system_queue", "extra_mutex"};
  EXPECT_EQ(Only(DestroyedNames(log), std::set<std::string>(order.begin(), order.end())), order);

  EXPECT_EQ(system.GetWindowManager(), nullptr);
  EXPECT_EQ(system.InputHandlerField(), nullptr);
  EXPECT_EQ(system.SystemTimerField(), nullptr);
  EXPECT_EQ(system.SystemQueueField(), nullptr);
  EXPECT_EQ(system.GetSystemClipboard(), nullptr);
  EXPECT_EQ(input_timer, nullptr);
  EXPECT_TRUE(system.Timers().Empty() && system.Threads().Empty() && system.Mutexes().Empty() &&
              system.EventHandlers().Empty() && system.Clipboards().Empty() && system.InputHandlers().Empty());
  // Shutdown frees the objects but leaves the initialized-state flags as they were.
  EXPECT_EQ(system.InitializedStates(), 2047);

  // A second shutdown logs again and has nothing left to delete.
  log.Clear();
  system.Shutdown();
  EXPECT_EQ(log.Count("KavelSystem::Shutdown called"), 1);
  EXPECT_TRUE(DestroyedNames(log).empty());

  // A later request makes a new queue.
  const size_t made = std::count(system.calls.begin(), system.calls.end(),
                                 "PrivateCreateEventHandler TestSystem::system_queue");
  // GetSystemQueue after shutdown is expected to create exactly one more queue, counted against
  // the creation calls made so far.
  EXPECT_NE(system.GetSystemQueue(), nullptr);
  EXPECT_EQ(std::count(system.calls.begin(), system.calls.end(), "PrivateCreateEventHandler TestSystem::system_queue"),
            static_cast<long>(made + 1));
}

TEST(KavelSystemObjectsTest, FreeingASharedObjectEarlyLeavesNoPointerToIt) {
  {
    SCOPED_TRACE("system timer");
    TestSystem system;
    system.Initialize(2047);
    KavelTimer* timer = system.SystemTimerField();
    // Freeing the system timer must clear both the system's field and the global input_timer.
    // GetSystemTimer then makes a new, valid one.
    system.FreeTimer(timer);
    EXPECT_EQ(system.SystemTimerField(), nullptr);
    EXPECT_EQ(input_timer, nullptr);
    EXPECT_FALSE(system.Timers().Contains(timer));
    KavelTimer* fresh = system.GetSystemTimer();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->Valid());
  }
  {
    SCOPED_TRACE("system queue");
    TestSystem system;
    system.Initialize(2047);
    system.FreeEventHandler(system.SystemQueueField());
    EXPECT_EQ(system.SystemQueueField(), nullptr);
    // With the queue gone, the event calls return a NONE event and do not fail.
    EXPECT_TRUE(system.UpToDate());
    EXPECT_EQ(system.GetSystemEvent().type, KAVEL_EVENT_NONE);
    EXPECT_EQ(system.TimedWaitForSystemEventAndUpdateState(0.01).type, KAVEL_EVENT_NONE);
    // A new window asks for a queue and gets a new one that listens to it.
    KavelGraphicsContext* window = system.CreateGraphicsContext("window", 32, 32, 0);
    ASSERT_NE(system.SystemQueueField(), nullptr);
    EXPECT_TRUE(system.SystemQueueField()->ListensTo(window));
  }
  {
    SCOPED_TRACE("input handler");
    TestSystem system;
    system.Initialize(2047);
    system.FreeInputHandler(system.InputHandlerField());
    EXPECT_EQ(system.InputHandlerField(), nullptr);
    // Without an input handler the queue still delivers, and taking the event still updates
    // last_system_event.
    system.SystemQueueField()->RespondToEvent(KeyDown(5), nullptr);
    EXPECT_EQ(system.GetSystemEvent().type, KAVEL_EVENT_KEY_DOWN);
    EXPECT_EQ(last_system_event.keyboard.keycode, 5);
  }
  {
    SCOPED_TRACE("system clipboard");
    TestSystem system;
    system.Initialize(2047);
    system.FreeClipboard(system.GetSystemClipboard());
    EXPECT_EQ(system.GetSystemClipboard(), nullptr);
    EXPECT_TRUE(system.Clipboards().Empty());
  }
}

TEST(KavelSystemObjectsTest, CallsBeforeInitializeGiveTheirFailureValues) {
  TestSystem system;
  // Before Initialize, every call gives its empty value, no backend hook runs and the flags stay
  // zero.
  EXPECT_TRUE(system.UpToDate());
  EXPECT_EQ(system.GetSystemEvent().type, KAVEL_EVENT_NONE);
  EXPECT_EQ(system.WaitForSystemEventAndUpdateState().type, KAVEL_EVENT_NONE);
  EXPECT_EQ(system.TimedWaitForSystemEventAndUpdateState(0.01).type, KAVEL_EVENT_NONE);
  EXPECT_EQ(system.GetInputHandler(), nullptr);
  EXPECT_EQ(system.GetSystemQueue(), nullptr);
  EXPECT_EQ(system.GetSystemTimer(), nullptr);
  EXPECT_EQ(system.GetActiveWindow(), nullptr);
  EXPECT_EQ(system.CreateGraphicsContext("window", 32, 32, 0), nullptr);
  EXPECT_EQ(system.CreateTimer("timer"), nullptr);
  EXPECT_EQ(system.CreateMutex("mutex", false, false), nullptr);
  system.FreeGraphicsContext(nullptr);
  EXPECT_FALSE(system.InstallKeyboard());
  EXPECT_FALSE(system.FinalizeSystem());
  EXPECT_TRUE(system.calls.empty());
  EXPECT_EQ(system.InitializedStates(), 0);
}

TEST(KavelSystemEventsTest, TakingAnEventCopiesItAndUpdatesTheInputStateFirst) {
  TestSystem system;
  ASSERT_EQ(system.Initialize(2047), 2047);
  KavelEvent marker;
  // An unused type value marks last_system_event, to show that a call finding no event leaves it
  // alone.
  marker.type = 999;
  last_system_event = marker;

  EXPECT_TRUE(system.UpToDate());
  EXPECT_EQ(system.GetSystemEvent().type, KAVEL_EVENT_NONE);
  EXPECT_EQ(last_system_event.type, 999);

  // A device event travels from the input handler's source into the queue.
  system.InputHandlerField()->RespondToEvent(KeyDown(7), nullptr);
  // UpToDate turns false once an event is waiting in the queue.
  EXPECT_FALSE(system.UpToDate());
  KavelEvent taken = system.GetSystemEvent();
  EXPECT_EQ(taken.type, KAVEL_EVENT_KEY_DOWN);
  EXPECT_EQ(taken.keyboard.keycode, 7);
  EXPECT_EQ(last_system_event.type, KAVEL_EVENT_KEY_DOWN);
  // The event is applied to the key state as it is taken.
  EXPECT_TRUE(kb_press(7));
  EXPECT_TRUE(system.UpToDate());

  // A timed wait that runs out touches neither the last event nor the input state.
  EXPECT_EQ(system.TimedWaitForSystemEventAndUpdateState(0.02).type, KAVEL_EVENT_NONE);
  EXPECT_EQ(last_system_event.type, KAVEL_EVENT_KEY_DOWN);
  EXPECT_TRUE(kb_press(7));

  // A tick of the system timer reaches the queue; taking it ages the key.
  static_cast<FakeTimer*>(system.SystemTimerField())->Advance();
  // Advance makes the fake timer fire once. Taking that tick ages key 7 from pressed to held.
  KavelEvent tick = system.WaitForSystemEventAndUpdateState();
  EXPECT_EQ(tick.type, KAVEL_EVENT_TIMER);
  EXPECT_EQ(tick.timer.timer, system.SystemTimerField());
  EXPECT_EQ(last_system_event.type, KAVEL_EVENT_TIMER);
  EXPECT_FALSE(kb_press(7));
  EXPECT_TRUE(kb_held(7));

  system.SystemQueueField()->RespondToEvent(KeyDown(8), nullptr);
  // A long timeout returns as soon as the queued event is there.
  EXPECT_EQ(system.TimedWaitForSystemEventAndUpdateState(5.0).keyboard.keycode, 8);
  EXPECT_TRUE(kb_press(8));
}

TEST(KavelSystemObjectsTest, AWindowBelongsToTheManagerAndIsHeardByTheQueue) {
  TestSystem system;
  ASSERT_EQ(system.Initialize(2047), 2047);
  KavelGraphicsContext* window = system.CreateGraphicsContext("main", 640, 480, 5);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(Called(system, "PrivateCreateGraphicsContext main"));
  EXPECT_EQ(system.GetActiveWindow(), window);
  EXPECT_TRUE(system.SystemQueueField()->ListensTo(window));
  EXPECT_EQ(system.GetWindowManager()->WindowCount(), 1);

  system.FreeGraphicsContext(window);
  EXPECT_EQ(system.GetWindowManager()->WindowCount(), 0);
  EXPECT_EQ(system.GetActiveWindow(), nullptr);
  // With the window freed, the queue is back to two sources: the input handler and the timer.
  EXPECT_TRUE(system.SystemQueueField()->Sources().size() == 2u);
}

TEST(KavelSystemStatesTest, StateSetsAsText) {
  struct Case {
    int states;
    const char* text;
  };
  // Each state is listed in bit order, with + if set and - if not. Zero has its own text.
  const Case states[] = {
      {0, "KAVEL_NOT_INSTALLED"},
      {2047,
       "+KAVEL_SYSTEM | +KAVEL_IMAGES | +KAVEL_FONTS | +KAVEL_TTF_FONTS | +KAVEL_AUDIO | +KAVEL_SHADERS | "
       "+KAVEL_PRIMITIVES | +KAVEL_KEYBOARD | +KAVEL_MOUSE | +KAVEL_JOYSTICK | +KAVEL_TOUCH"},
      {KAVEL_SYSTEM | KAVEL_TOUCH,
       "+KAVEL_SYSTEM | -KAVEL_IMAGES | -KAVEL_FONTS | -KAVEL_TTF_FONTS | -KAVEL_AUDIO | -KAVEL_SHADERS | "
       "-KAVEL_PRIMITIVES | -KAVEL_KEYBOARD | -KAVEL_MOUSE | -KAVEL_JOYSTICK | +KAVEL_TOUCH"},
  };
  for (const Case& c : states) EXPECT_EQ(PrintKavelStates(c.states), c.text);

  struct FailedCase {
    int desired;
    int achieved;
    const char* text;
  };
  // Desired bits missing from achieved are listed as failed. In 3 against 5 the EXTRA prefix
  // appears, but 1 against 3 counts as all succeeded, so extra bits alone are not reported. 1663
  // lacks only the keyboard and mouse bits of 2047.
  const FailedCase failed[] = {
      {0, 5, "KAVEL_NOT_INSTALLED"},
      {1, 3, "ALL DESIRED STATES SUCCEEDED TO INITIALIZE"},
      {2047, 2047, "ALL DESIRED STATES SUCCEEDED TO INITIALIZE"},
      {3, 5, "EXTRA STATES TURNED ON!FAILED STATES = -KAVEL_IMAGES-"},
      {2047, 1663, "FAILED STATES = -KAVEL_KEYBOARD- | -KAVEL_MOUSE-"},
      {2047, 0,
       "FAILED STATES = -KAVEL_SYSTEM- | -KAVEL_IMAGES- | -KAVEL_FONTS- | -KAVEL_TTF_FONTS- | -KAVEL_AUDIO- | "
       "-KAVEL_SHADERS- | -KAVEL_PRIMITIVES- | -KAVEL_KEYBOARD- | -KAVEL_MOUSE- | -KAVEL_JOYSTICK- | -KAVEL_TOUCH-"},
  };
  for (const FailedCase& c : failed) {
    EXPECT_EQ(PrintFailedKavelInitStates(c.desired, c.achieved), c.text) << c.desired << " " << c.achieved;
  }
}

TEST(KavelSystemStatesTest, TheExitHookOnlyLogsItsLine) {
  LogCapture log;
  KavelSystemAtExit();
  // The hook's message carries its own INFO tag after the log prefix, so the expected line has
  // both.
  EXPECT_EQ(log.Lines(), std::vector<std::string>({kInfo + "KAVEL INFO : Shutting down Kavel DLL during atexit."}));
}

}  // namespace
