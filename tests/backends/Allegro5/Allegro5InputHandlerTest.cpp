/*
 * Drives an Allegro5InputHandler inside a started Allegro and watches what reaches a
 * RecordingListener attached to it. Events arrive by two paths. On the first, fake sources
 * registered on a device handler's queue deliver their events from that handler's own thread. On
 * the second, events emitted on the input handler's InputSource are converted and routed by its
 * input thread. Each fixture test gets a fresh handler from SetUp and must leave it either alive
 * or deleted and nulled, because TearDown deletes it. The data tests call the thread process and
 * the joystick record filler directly, with no handler.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <cstring>
#include <string>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5InputHandler.hpp"
#include "Allegro5Workers.hpp"
#include "InputState.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"
#include "RecordingListener.hpp"

namespace {

// A user event source registered with one of the device handlers' Allegro queues,
// standing in for the device.
class FakeDevice {
 public:
  // The source is zeroed, initialised and registered at construction, so every event it emits
  // lands in that handler's queue from the start; the destructor undoes the two steps in reverse
  // order.
  explicit FakeDevice(Allegro5EventHandler* handler) : handler(handler) {
    std::memset(&source, 0, sizeof(source));
    al_init_user_event_source(&source);
    handler->RegisterNativeSource(&source);
  }
  ~FakeDevice() {
    handler->UnregisterNativeSource(&source);
    al_destroy_user_event_source(&source);
  }
  void Emit(unsigned type, int code = 0) { EmitOn(&source, type, code); }

  // Only the field that the event type's range reads is set to code, so a test can find its own
  // value after conversion; a mouse event also gets button 1. All other fields stay zero, and with
  // a nullptr destructor nothing runs when the event is released.
  static void EmitOn(ALLEGRO_EVENT_SOURCE* source, unsigned type, int code) {
    ALLEGRO_EVENT event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    if (type >= ALLEGRO_EVENT_KEY_DOWN && type <= ALLEGRO_EVENT_KEY_UP) event.keyboard.keycode = code;
    if (type >= ALLEGRO_EVENT_MOUSE_AXES && type <= ALLEGRO_EVENT_MOUSE_WARPED) {
      event.mouse.x = code;
      event.mouse.button = 1;
    }
    if (type >= ALLEGRO_EVENT_TOUCH_BEGIN && type <= ALLEGRO_EVENT_TOUCH_CANCEL) event.touch.id = code;
    if (type >= ALLEGRO_EVENT_JOYSTICK_AXIS && type <= ALLEGRO_EVENT_JOYSTICK_CONFIGURATION)
      event.joystick.button = code;
    al_emit_user_event(source, &event, nullptr);
  }

 private:
  Allegro5EventHandler* handler;
  ALLEGRO_EVENT_SOURCE source;
};

// True only when the record is inactive with no handle and every count, axis, duration and button
// is zero or OPEN; it shows that filling the record before this one wrote nothing into it.
bool IsNewRecord(const JoystickData& record) {
  if (record.active || record.handle || record.num_sticks != 0 || record.num_buttons != 0) return false;
  for (int s = 0; s < JOYSTICK_MAX_STICKS; ++s) {
    if (record.num_axes[s] != 0) return false;
    for (int a = 0; a < JOYSTICK_MAX_AXES; ++a) {
      if (record.axis_position[s][a] != 0.0f) return false;
    }
  }
  for (int b = 0; b < JOYSTICK_MAX_BUTTONS; ++b) {
    if (record.button_state[b] != OPEN || record.button_held_duration[b] != 0.0f) return false;
    if (record.button_press_elapsed[b] != 0.0f) return false;
  }
  return true;
}

// Requires both texts on one captured line; two separate Contains checks could match them on
// different lines.
bool HasLineWith(const LogCapture& log, const std::string& a, const std::string& b) {
  for (const std::string& line : log.Lines()) {
    if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
  }
  return false;
}

class Allegro5InputHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAllegro();
    handler = new Allegro5InputHandler("input handler under test");
    listener.ListenTo(handler);
  }
  void TearDown() override {
    // Deleting the handler must end its threads, so Within bounds it at 10 seconds; tests that
    // delete the handler themselves set it to nullptr, which makes this delete do nothing.
    Within(10, "input handler destruction", [&] { delete handler; });
  }

  Allegro5InputHandler* handler = nullptr;
  RecordingListener listener;
};

TEST_F(Allegro5InputHandlerTest, BuildsItsThreadAndFourDeviceHandlersAndListensToThem) {
  EXPECT_STREQ(handler->ClassName(), "Allegro5InputHandler");
  EXPECT_STREQ(handler->InputThread()->ShortName(), "A5 Input Thread");
  EXPECT_TRUE(handler->InputThread()->Running());
  // The accessor order here differs from the order Sources reports below, so each list is checked
  // against its own order.
  Allegro5EventHandler* devices[] = {handler->KeyboardHandler(), handler->JoystickHandler(), handler->MouseHandler(),
                                     handler->TouchHandler()};
  const char* names[] = {"A5 KeyboardEventHandler", "A5 JoystickEventHandler", "A5 MouseEventHandler",
                         "A5 TouchEventHandler"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(devices[i]->ShortName(), names[i]);
    EXPECT_TRUE(devices[i]->Running()) << names[i];
    EXPECT_FALSE(devices[i]->DelayEmit()) << names[i];
  }
  // The listener hears keyboard, mouse, joystick, touch in that order; comparing whole vectors
  // also requires exactly four sources.
  const std::vector<KavelEventSource*> expected = {handler->KeyboardHandler(), handler->MouseHandler(),
                                                   handler->JoystickHandler(), handler->TouchHandler()};
  EXPECT_EQ(handler->Sources(), expected);
  EXPECT_TRUE(Allegro5Workers::Enlisted(handler));
}

// Each device's events come out of the input handler unchanged: the source is the
// device handler and no log line is written for them.
TEST_F(Allegro5InputHandlerTest, DeviceEventsPassThroughUnchangedWithTheDeviceHandlerAsSource) {
  struct Case {
    Allegro5EventHandler* device;
    unsigned type;
  };
  const Case cases[] = {{handler->KeyboardHandler(), ALLEGRO_EVENT_KEY_DOWN},
                        {handler->KeyboardHandler(), ALLEGRO_EVENT_KEY_UP},
                        {handler->MouseHandler(), ALLEGRO_EVENT_MOUSE_BUTTON_DOWN},
                        {handler->JoystickHandler(), ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN},
                        {handler->TouchHandler(), ALLEGRO_EVENT_TOUCH_BEGIN}};
  LogCapture log;
  int expected = 0;
  for (const Case& c : cases) {
    // A fresh source per case, registered on that case's device handler and destroyed at the end
    // of the iteration, so each event comes only from the device under test.
    FakeDevice device(c.device);
    device.Emit(c.type, 7);
    ++expected;
    // Waiting for exactly one more recorded event per case keeps Events().back() on this case's
    // event.
    ASSERT_TRUE(Eventually([&] { return static_cast<int>(listener.Count()) == expected; })) << c.type;
    const KavelEvent got = listener.Events().back().event;
    // The cast holds only because a passed-through event keeps Allegro's type number.
    EXPECT_EQ(got.type, static_cast<KAVEL_EVENT_TYPE>(c.type));
    EXPECT_EQ(got.source, static_cast<KavelEventSource*>(c.device));
    EXPECT_EQ(got.window, nullptr);
    EXPECT_GT(got.timestamp, 0.0);  // Allegro stamps emitted events itself
    // The listener is called on the device handler's own event thread, not on the input thread.
    EXPECT_EQ(listener.Events().back().thread, c.device->EventThread());
  }
  // Indices follow the case order: 0 key down, 1 key up, 2 mouse, 3 joystick, 4 touch; the key-up
  // value is not checked.
  EXPECT_EQ(listener.Events()[0].event.keyboard.keycode, 7);
  EXPECT_EQ(listener.Events()[2].event.mouse.x, 7);
  EXPECT_EQ(listener.Events()[3].event.joystick.button, 7);
  // EmitOn left the index at zero, so -1 here shows the pass-through sets that field itself.
  EXPECT_EQ(listener.Events()[3].event.joystick.index, -1);
  EXPECT_EQ(listener.Events()[4].event.touch.id, 7);
  // Only the input thread's path writes these lines.
  EXPECT_FALSE(log.Contains("Input Event #"));
}

// Nothing takes events from the device handlers' own queues; left alone they would
// grow with every key and mouse movement of a long run.
TEST_F(Allegro5InputHandlerTest, DeviceHandlerQueuesStayEmptyWhileEventsStream) {
  FakeDevice mouse(handler->MouseHandler());
  const int kEvents = 5000;
  // All 5000 are emitted before any wait, with x carrying the index.
  for (int i = 0; i < kEvents; ++i) mouse.Emit(ALLEGRO_EVENT_MOUSE_AXES, i);
  // Thirty seconds allows every one of the 5000 to be delivered one by one.
  ASSERT_TRUE(Eventually([&] { return static_cast<int>(listener.Count()) == kEvents; }, 30.0));
  // HasEvent(nullptr) returning false means the mouse handler's queue was drained as events were
  // handed on.
  EXPECT_TRUE(Eventually([&] { return !handler->MouseHandler()->HasEvent(nullptr); }));
  // The last recorded x being 4999 shows the stream kept its order to the end.
  EXPECT_EQ(listener.Events().back().event.mouse.x, kEvents - 1);
}

// The input thread's own path: whatever reaches its mailbox is converted without a
// display lookup, logged, sent through the matching device handler and taken back
// out of that handler's queue; kinds without a device handler are dropped.
TEST_F(Allegro5InputHandlerTest, InputThreadRoutesMailboxEventsThroughTheDeviceHandlers) {
  LogCapture log;
  // Emitting on InputSource reaches the input thread's mailbox rather than any device handler's
  // queue.
  FakeDevice::EmitOn(handler->InputSource(), ALLEGRO_EVENT_KEY_DOWN, 42);
  ASSERT_TRUE(Eventually([&] { return listener.Count() == 1; }));
  const RecordingListener::Received got = listener.Events()[0];
  EXPECT_EQ(got.event.type, KAVEL_EVENT_KEY_DOWN);
  EXPECT_EQ(got.event.keyboard.keycode, 42);
  // Unlike the device path, the source is the input handler itself and the listener runs on the
  // input thread.
  EXPECT_EQ(got.event.source, static_cast<KavelEventSource*>(handler));
  EXPECT_EQ(got.thread, handler->InputThread());
  EXPECT_TRUE(Eventually([&] { return log.Contains("Input Event #10 received."); }));
  // The event went through the keyboard handler on its way out, so its queue must end empty again.
  EXPECT_TRUE(Eventually([&] { return !handler->KeyboardHandler()->HasEvent(nullptr); }));

  // The expose has no device handler. Had it been passed on, it would be element 1 and the type
  // check below would fail.
  FakeDevice::EmitOn(handler->InputSource(), ALLEGRO_EVENT_DISPLAY_EXPOSE, 0);
  FakeDevice::EmitOn(handler->InputSource(), ALLEGRO_EVENT_TOUCH_END, 3);
  ASSERT_TRUE(Eventually([&] { return listener.Count() == 2; }));
  EXPECT_EQ(listener.Events()[1].event.type, KAVEL_EVENT_TOUCH_END);
  // The expose still gets its log line. It was read before the touch end that has already arrived,
  // so no wait is needed.
  EXPECT_TRUE(log.Contains("Input Event #40 received."));
}

TEST_F(Allegro5InputHandlerTest, DestructionEndsTheInputThreadBlockedOnItsQueue) {
  ASSERT_TRUE(handler->InputThread()->Running());
  // The address serves only as a key for Enlisted after the object is gone; it is never
  // dereferenced.
  const void* owner = handler;
  LogCapture log;
  Within(10, "input handler destruction", [&] { delete handler; });
  // Nulled so that TearDown's delete does nothing.
  handler = nullptr;
  EXPECT_FALSE(Allegro5Workers::Enlisted(owner));
  // The thread wrapper's finish line naming the input thread shows the thread left its blocking
  // wait and its process returned.
  EXPECT_TRUE(HasLineWith(log, "A5ThreadWrapperProcess : Finished process", "A5 Input Thread"));
}

TEST_F(Allegro5InputHandlerTest, StateGettersAlwaysThrowWithTheirTexts) {
  struct Case {
    void (Allegro5InputHandler::*getter)();
    const char* text;
  };
  const Case cases[] = {
      {&Allegro5InputHandler::GetKeyboardState,
       "Allegro5InputHandler::GetKeyboardState : Sorry, not implemented yet. Keystates are up to date anyway, as long "
       "as you feed it your events"},
      {&Allegro5InputHandler::GetMouseState,
       "Allegro5InputHandler::GetMouseState : Sorry, not implemented yet. Mousestates are up to date anyway, as long "
       "as you feed it your events"},
      {&Allegro5InputHandler::GetTouchState, "Allegro5InputHandler::GetTouchState : Sorry, not implemented yet."}};
  for (const Case& c : cases) {
    // Two rounds show that a throw leaves the getter able to throw the same text again.
    for (int round = 0; round < 2; ++round) {
      try {
        (handler->*c.getter)();
        ADD_FAILURE() << "no exception: " << c.text;
      } catch (const KavelException& e) {
        EXPECT_STREQ(e.what(), c.text);
      }
    }
  }
}

// A device that is not installed has no event source to register, and Allegro
// asserts on asking for it.
TEST_F(Allegro5InputHandlerTest, RegisteringADeviceThatIsNotInstalledDoesNothing) {
  // Touch is not installed in this process, so the call must return without asking Allegro for the
  // source.
  ASSERT_FALSE(al_is_touch_input_installed());
  handler->RegisterTouchInput();
  // The keyboard, by contrast, is installed here, so it has a real source to register.
  ASSERT_TRUE(al_install_keyboard());
  handler->RegisterKeyboardInput();
  // Keyboard events travel on the keyboard handler's own thread; the input thread
  // only ever hears the command that ends it.
  EXPECT_TRUE(al_is_event_source_registered(handler->KeyboardHandler()->EventQueue(), al_get_keyboard_event_source()));
  EXPECT_FALSE(al_is_event_source_registered(handler->InputQueue(), al_get_keyboard_event_source()));
}

TEST_F(Allegro5InputHandlerTest, JoysticksCountAsNoneWhileTheDriverIsNotInstalled) {
  if (al_is_joystick_installed()) GTEST_SKIP() << "the joystick driver is installed in this process";
  // A stale nonzero global count must be reset to 0 by CountJoysticks while the driver is absent.
  joystick_count = 5;
  EXPECT_EQ(handler->CountJoysticks(), 0);
  EXPECT_EQ(joystick_count, 0);
  // Without a driver, neither call may mark the first record active.
  handler->GetJoystickStates();
  handler->PrivateInitializeJoystickInput();
  EXPECT_FALSE(joystick_data[0].active);
}

TEST(Allegro5InputHandlerDataTest, ThreadProcessRefusesAnythingButALiveInputHandler) {
  int not_a_handler = 0;
  // Null and a pointer to an unrelated int must both be refused with the same text.
  for (void* data : {static_cast<void*>(nullptr), static_cast<void*>(&not_a_handler)}) {
    try {
      A5InputThreadProcess(nullptr, data);
      ADD_FAILURE() << "no exception";
    } catch (const KavelException& e) {
      EXPECT_STREQ(e.what(), "A5InputThreadProcess : Input handler is invalid.");
    }
  }
}

// Allegro reports up to 16 sticks of 3 axes and 32 buttons; a record takes 8 sticks
// of 4 axes and 16 buttons, and nothing past them may be written.
TEST(Allegro5InputHandlerDataTest, JoystickRecordTakesOnlyWhatItHolds) {
  // record and next sit side by side in one struct, so a write past record's arrays lands in next,
  // which IsNewRecord then catches.
  struct Guarded {
    JoystickData record;
    JoystickData next;
  } data;
  // active, handle and one held duration are set beforehand to show which fields the fill keeps
  // and which it resets.
  data.record.active = true;
  int dummy = 0;
  data.record.handle = &dummy;
  data.record.button_held_duration[0] = 3.0f;
  ALLEGRO_JOYSTICK_STATE state;
  std::memset(&state, 0, sizeof(state));
  for (int s = 0; s < _AL_MAX_JOYSTICK_STICKS; ++s) {
    // Each slot gets a unique value, for example stick 2 axis 1 holds 0.21, so a shifted copy
    // would show.
    for (int a = 0; a < _AL_MAX_JOYSTICK_AXES; ++a) state.stick[s].axis[a] = 0.01f * (s * 10 + a);
  }
  // Odd buttons are pressed at 32767 and even ones are at 0, expected as HELD and OPEN.
  for (int b = 0; b < _AL_MAX_JOYSTICK_BUTTONS; ++b) state.button[b] = (b % 2) ? 32767 : 0;
  int axes[_AL_MAX_JOYSTICK_STICKS];
  // Each stick claims 9 axes, more than the state holds, to test the axis clamp.
  for (int& a : axes) a = 9;

  FillJoystickRecord(_AL_MAX_JOYSTICK_STICKS, axes, _AL_MAX_JOYSTICK_BUTTONS, state, &data.record);

  EXPECT_EQ(data.record.num_sticks, JOYSTICK_MAX_STICKS);
  for (int s = 0; s < JOYSTICK_MAX_STICKS; ++s) {
    // num_axes is capped at Allegro's 3 per stick, not at the record's larger limit, and the
    // fourth slot stays 0.
    EXPECT_EQ(data.record.num_axes[s], _AL_MAX_JOYSTICK_AXES) << s;
    for (int a = 0; a < _AL_MAX_JOYSTICK_AXES; ++a)
      EXPECT_FLOAT_EQ(data.record.axis_position[s][a], 0.01f * (s * 10 + a));
    EXPECT_FLOAT_EQ(data.record.axis_position[s][_AL_MAX_JOYSTICK_AXES], 0.0f);
  }
  EXPECT_EQ(data.record.num_buttons, JOYSTICK_MAX_BUTTONS);
  for (int b = 0; b < JOYSTICK_MAX_BUTTONS; ++b) {
    EXPECT_EQ(data.record.button_state[b], (b % 2) ? HELD : OPEN) << b;
    // Button 0's duration, set to 3 before the fill, is reset to 0.
    EXPECT_FLOAT_EQ(data.record.button_held_duration[b], 0.0f);
  }
  // The fill leaves active and handle as they were.
  EXPECT_TRUE(data.record.active);
  EXPECT_EQ(data.record.handle, &dummy);
  EXPECT_TRUE(IsNewRecord(data.next));

  JoystickData small;
  const int two_axes[] = {2, -4};
  // Negative counts clamp to 0: stick 1 claims -4 axes and the button count is -1.
  FillJoystickRecord(2, two_axes, -1, state, &small);
  EXPECT_EQ(small.num_sticks, 2);
  EXPECT_EQ(small.num_axes[0], 2);
  EXPECT_EQ(small.num_axes[1], 0);
  EXPECT_EQ(small.num_buttons, 0);
  EXPECT_EQ(small.button_state[0], OPEN);
}

}  // namespace
