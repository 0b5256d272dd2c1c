/*
 * Tests the input handler base class through RecordingInputHandler, whose device hooks only note
 * their names and whose state readers do nothing. What gets checked is the shared logic: the order
 * in which initialisation calls the hooks, and how HandleInputEvent folds events into the global
 * input state. It also checks the blocking waits, which pull events from a FakeEventHandler queue
 * until a press arrives. key_states, mouse_x and mouse_press are globals shared by every test, so
 * each test starts by resetting them and creating a new queue. One test feeds the queue from
 * another thread, with a watchdog so that a missed wake-up fails instead of hanging.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "FakeEventHandler.hpp"
#include "InputGroup.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "KavelInputHandler.hpp"

namespace {

// Records which device hooks ran, in order.
class RecordingInputHandler : public KavelInputHandler {
 public:
  RecordingInputHandler() : KavelInputHandler("RecordingInputHandler", "recorder") {}

  void PrivateInitializeJoystickInput() override { calls.push_back("joystick"); }
  void PrivateInitializeKeyboardInput() override { calls.push_back("keyboard"); }
  void PrivateInitializeMouseInput() override { calls.push_back("mouse"); }
  void PrivateInitializeTouchInput() override { calls.push_back("touch"); }
  int CountJoysticks() override { return joystick_count; }
  void GetKeyboardState() override {}
  void GetMouseState() override {}
  void GetJoystickStates() override {}
  void GetTouchState() override {}
  void RegisterKeyboardInput() override {}
  void RegisterJoystickInput() override {}
  void RegisterMouseInput() override {}
  void RegisterTouchInput() override {}
  // Passes every event straight on to listeners, so the last test can watch a key travel from the
  // handler into the queue.
  void RespondToEvent(KavelEvent event, KavelThread* thread) override { EmitEvent(event, thread); }

  std::vector<std::string> calls;
};

// Renders a group in its short form so that a whole group can be compared as one string.
std::string Short(const InputGroup& group) {
  std::ostringstream os;
  group.ShortDescribeTo(os);
  return os.str();
}

class KavelInputHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    // A wait on a queue that was never created returns false at once, so every other test needs
    // Create to succeed first.
    ASSERT_TRUE(queue.Create());
  }
  void Queue(const KavelEvent& event) { queue.RespondToEvent(event, nullptr); }

  RecordingInputHandler handler;
  FakeEventHandler queue{"input queue"};
};

TEST_F(KavelInputHandlerTest, InitialisationRunsTheHooksInOrder) {
  // Clearing the array first shows that InitializeKeyboardInput itself writes OPEN, both for real
  // keys and for the NO_MOD slot.
  for (int k = 0; k < KEY_STATE_COUNT; ++k) key_states[k] = 0;
  handler.InitializeKeyboardInput();
  EXPECT_EQ(key_states[KEY_A], OPEN);
  EXPECT_EQ(key_states[NO_MOD], OPEN);
  handler.InitializeMouseInput();
  handler.InitializeJoystickInput();
  handler.InitializeTouchInput();
  // InitializeInput runs its hooks as keyboard, joystick, mouse, touch. That differs from the
  // order of the single calls above, and the second half of expected records it.
  handler.InitializeInput();
  const std::vector<std::string> expected = {"keyboard", "mouse",    "joystick", "touch",
                                             "keyboard", "joystick", "mouse",    "touch"};
  EXPECT_EQ(handler.calls, expected);
}

TEST_F(KavelInputHandlerTest, JoystickConfigurationReinitialisesTheJoysticks) {
  KavelEvent event;
  event.type = KAVEL_EVENT_JOYSTICK_CONFIGURATION;
  handler.HandleInputEvent(event);
  EXPECT_EQ(handler.calls, std::vector<std::string>{"joystick"});
  // Neither a default event nor a key press should call a hook, but the key press is still applied
  // to key_states.
  handler.HandleInputEvent(KavelEvent());
  handler.HandleInputEvent(KeyDownEvent(KEY_A));
  EXPECT_EQ(handler.calls.size(), 1u);
  EXPECT_EQ(key_states[KEY_A] & PRESS, PRESS);
}

TEST_F(KavelInputHandlerTest, WaitForInputPressUpdatesTheStateUntilAPress) {
  Queue(MouseAxesEvent(10, 20, 0, 0, 1, 1, 0, 0));
  Queue(KeyUpEvent(KEY_B));
  Queue(MouseButtonEvent(true, MOUSE_RMB, 30, 40));
  Queue(KeyDownEvent(KEY_C));
  Input out;
  ASSERT_TRUE(handler.WaitForInputPress(&queue, &out));
  // The wait applies the mouse move and key-up as it passes them. The key-down queued after the
  // button press stays in the queue.
  EXPECT_EQ(out, Input(INPUT_MS, PRESS, MOUSE_RMB));
  EXPECT_EQ(mouse_x, 30);
  EXPECT_EQ(key_states[KEY_B], OPEN) << "released, then aged by the events after it";
  EXPECT_TRUE(queue.HasEvent(nullptr)) << "the wait ends at the first press";
}

TEST_F(KavelInputHandlerTest, WaitForInputGroupAddsTheHeldModifier) {
  handler.HandleInputEvent(KeyDownEvent(KEY_LSHIFT));
  Queue(KeyDownEvent(KEY_A));
  InputGroup out;
  ASSERT_TRUE(handler.WaitForInputGroup(&queue, &out));
  // The left shift held before the wait is added to the group as the ONLY_SHIFT modifier.
  EXPECT_EQ(Short(out), "(kb_press(A) && kb_held(ONLY_SHIFT))");

  Queue(KeyUpEvent(KEY_LSHIFT));
  Queue(KeyDownEvent(KEY_X));
  ASSERT_TRUE(handler.WaitForInputGroup(&queue, &out));
  // Shift is released during this wait, so no modifier is held when X is pressed.
  EXPECT_EQ(Short(out), "(kb_press(X))");

  // A modifier pressed during the wait is itself the press.
  Queue(KeyDownEvent(KEY_RCTRL));
  ASSERT_TRUE(handler.WaitForInputGroup(&queue, &out));
  EXPECT_EQ(Short(out), "(kb_press(RCTRL))");
}

// Events that arrive from another thread while the wait blocks.
TEST_F(KavelInputHandlerTest, WaitForInputPressBlocksUntilAProducerDeliversAPress) {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::atomic<bool> fired{false};
  // Sends a key after 30 s unless the main thread has reported done. A wait that misses the
  // producer's events then ends in a failed check instead of a hung test.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(mutex);
    if (!finished.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
      std::fprintf(stderr, "watchdog: WaitForInputPress did not return after 30 s; sending a key to end it\n");
      fired.store(true);
      queue.RespondToEvent(KeyDownEvent(KEY_W), nullptr);
    }
  });
  std::thread producer([&] {
    // The sleeps let WaitForInputPress start blocking before each event is delivered.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.RespondToEvent(MouseAxesEvent(3, 4, 0, 0, 0, 0, 0, 0), nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    queue.RespondToEvent(KeyDownEvent(KEY_P), nullptr);
  });
  Input out;
  const bool pressed = handler.WaitForInputPress(&queue, &out);
  producer.join();
  {
    std::lock_guard<std::mutex> lock(mutex);
    // done is set under the mutex before notify_all, so the watchdog's predicate cannot miss it.
    done = true;
  }
  finished.notify_all();
  watchdog.join();
  EXPECT_FALSE(fired.load());
  EXPECT_TRUE(pressed);
  EXPECT_EQ(out, Input(INPUT_KB, PRESS, KEY_P));
  // The mouse move delivered first is applied during the wait, before the key press ends it.
  EXPECT_EQ(mouse_x, 3);
}

TEST_F(KavelInputHandlerTest, WaitsWithoutAUsableQueueReturnAtOnce) {
  Input input;
  InputGroup group;
  EXPECT_FALSE(handler.WaitForInputPress(nullptr, &input));
  EXPECT_FALSE(handler.WaitForInputGroup(nullptr, &group));
  EXPECT_EQ(WaitForKeypress(nullptr), KEY_NONE);
  // A queue that exists but was never created is treated like a null one.
  FakeEventHandler uncreated("uncreated");
  EXPECT_FALSE(handler.WaitForInputPress(&uncreated, &input));
  EXPECT_EQ(WaitForKeypress(&uncreated), KEY_NONE);
}

TEST_F(KavelInputHandlerTest, WaitForKeypressSkipsOtherEventsAndLeavesTheState) {
  Queue(MouseButtonEvent(true, MOUSE_LMB));
  Queue(KeyUpEvent(KEY_Q));
  Queue(KeyDownEvent(KEY_Q));
  EXPECT_EQ(WaitForKeypress(&queue), KEY_Q);
  // WaitForKeypress is expected to leave key_states and mouse_press untouched. WaitForInputPress,
  // by contrast, applies every event it reads.
  EXPECT_EQ(key_states[KEY_Q], OPEN);
  EXPECT_EQ(mouse_press, 0u);
}

TEST_F(KavelInputHandlerTest, ListensAndEmitsAsAnEventSource) {
  // Once the queue listens to the handler, an event the handler emits lands in the queue.
  queue.ListenTo(&handler);
  handler.RespondToEvent(KeyDownEvent(KEY_A), nullptr);
  EXPECT_EQ(queue.TakeNextEvent(nullptr).keyboard.keycode, KEY_A);
}

}  // namespace
