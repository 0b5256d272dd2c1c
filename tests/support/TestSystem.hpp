#ifndef KAVEL_TEST_TEST_SYSTEM_HPP
#define KAVEL_TEST_TEST_SYSTEM_HPP

#include <string>
#include <vector>

#include "KavelSystem.hpp"

class TestWindowManager;

// A system over the test doubles: FakeEventHandler queues, FakeTimers driven by
// the test, FakeThreads, real mutexes, plain clipboards, TestInputHandlers and a
// TestWindowManager whose windows are RecordingGraphicsContexts. Every step
// succeeds and every factory makes its object until the test says otherwise.
// `calls` holds every hook call in order (with the object name for factories),
// and the input handlers' device operations between them.
class TestSystem : public KavelSystem {
 public:
  explicit TestSystem(std::string object_name = "TESTSYS");
  // As a backend must: the shutdown runs while this is still a TestSystem.
  ~TestSystem() override;

  void Rest(double seconds) override;
  const char* GetSystemName() override { return "Test"; }

  // The answer of the hook of one state (a KAVEL_* value).
  void SetStepResult(int state, bool result);
  bool make_input_handler = true;
  bool make_event_handler = true;
  bool make_timer = true;
  bool make_thread = true;
  bool make_mutex = true;
  bool make_clipboard = true;
  bool make_window_manager = true;

  std::vector<std::string> calls;
  std::vector<double> rests;

  // The fields as they stand, without making anything.
  KavelInputHandler* InputHandlerField() const { return input_handler; }
  KavelTimer* SystemTimerField() const { return system_timer; }
  KavelEventHandler* SystemQueueField() const { return system_queue; }
  TestWindowManager* TestManager() const;
  bool Flag(int state) const;

  const ObjectPointerList<KavelEventHandler>& EventHandlers() const { return event_handler_list; }
  const ObjectPointerList<KavelInputHandler>& InputHandlers() const { return input_handler_list; }
  const ObjectPointerList<KavelTimer>& Timers() const { return timer_list; }
  const ObjectPointerList<KavelThread>& Threads() const { return thread_list; }
  const ObjectPointerList<KavelMutex>& Mutexes() const { return mutex_list; }
  const ObjectPointerList<KavelClipboard>& Clipboards() const { return clipboard_list; }

 protected:
  bool PrivateInitializeSystem() override { return Step("PrivateInitializeSystem", KAVEL_SYSTEM); }
  bool PrivateInitializeImages() override { return Step("PrivateInitializeImages", KAVEL_IMAGES); }
  bool PrivateInitializeFonts() override { return Step("PrivateInitializeFonts", KAVEL_FONTS); }
  bool PrivateInitializeTTFFonts() override { return Step("PrivateInitializeTTFFonts", KAVEL_TTF_FONTS); }
  bool PrivateInitializeAudio() override { return Step("PrivateInitializeAudio", KAVEL_AUDIO); }
  bool PrivateInitializeShaders() override { return Step("PrivateInitializeShaders", KAVEL_SHADERS); }
  bool PrivateInitializePrimitives() override { return Step("PrivateInitializePrimitives", KAVEL_PRIMITIVES); }
  bool PrivateInstallKeyboard() override { return Step("PrivateInstallKeyboard", KAVEL_KEYBOARD); }
  bool PrivateInstallMouse() override { return Step("PrivateInstallMouse", KAVEL_MOUSE); }
  bool PrivateInstallJoystick() override { return Step("PrivateInstallJoystick", KAVEL_JOYSTICK); }
  bool PrivateInstallTouch() override { return Step("PrivateInstallTouch", KAVEL_TOUCH); }
  KavelInputHandler* PrivateCreateInputHandler(std::string name) override;
  KavelEventHandler* PrivateCreateEventHandler(std::string name, bool delay_emit) override;
  KavelTimer* PrivateCreateTimer(std::string name) override;
  KavelGraphicsContext* PrivateCreateGraphicsContext(std::string name, int width, int height, int flags) override;
  KavelThread* PrivateCreateThread(std::string name, KavelThreadProcess process, void* data) override;
  KavelMutex* PrivateCreateMutex(std::string name, bool recursive, bool timed) override;
  KavelClipboard* PrivateCreateClipboard(std::string name) override;
  KavelWindowManager* PrivateCreateWindowManager() override;

 private:
  bool Step(const char* hook, int state);
  bool step_results[KAVEL_SYSTEM_STATE_COUNT];
};

#endif
