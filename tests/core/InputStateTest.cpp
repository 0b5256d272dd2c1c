/*
 * Drives the input state one event at a time through UpdateInputState and checks the key, mouse
 * and joystick tables and their query helpers after each step. The fixture resets the global
 * state, then creates a fake timer whose ticks go through a fake event queue, and names that timer
 * as the input timer, so a tick reaches the state as an ordinary timer event. A state changes on
 * its own input event, and the next event of any kind usually ages it: PRESS becomes HELD and
 * RELEASE becomes OPEN. Held and elapsed times grow by kTick per timer event.
 */
#include <gtest/gtest.h>

#include <vector>

#include "FakeEventHandler.hpp"
#include "FakeTimer.hpp"
#include "Input.hpp"
#include "InputChecks.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"

namespace {

// A tick of 1/8 s keeps every sum of ticks exact, so the strict comparisons with
// the half-second double-click delay can be tested at the boundary.
const double kTick = 0.125;

// The input timer's ticks reach the state the way the system's do: through a
// queue that listens to the timer, taken one event at a time.
class InputStateTest : public ::testing::Test {
 protected:
  // ResetInputState comes first so every test starts from default tables. The timer must be
  // created and registered with the queue before Ticks can take its events, and SetInputTimer
  // names the timer whose events add time.
  void SetUp() override {
    ResetInputState();
    ASSERT_TRUE(timer.Create(kTick));
    ASSERT_TRUE(queue.Create());
    timer.RegisterTimerInput(&queue);
    SetInputTimer(&timer);
  }
  // Unsets the input timer, since the state would otherwise keep a pointer to this fixture's timer
  // after the fixture is gone.
  void TearDown() override { SetInputTimer(nullptr); }

  void Feed(const KavelEvent& event) { UpdateInputState(event); }
  // Each step advances the fake timer once and takes exactly one event from the queue. The type
  // check catches any other event, which would make the time counts come out wrong.
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) {
      timer.Advance();
      const KavelEvent event = queue.TakeNextEvent(nullptr);
      ASSERT_EQ(event.type, KAVEL_EVENT_TIMER);
      Feed(event);
    }
  }
  // Past the start-up window in which a first press counts as a double click.
  void SettleClock() { Ticks(4); }

  FakeTimer timer{"input timer"};
  FakeEventHandler queue{"system queue"};
};

// The clock is settled first, so the press is never a double click. A char event changes nothing
// while the key is HELD, and each query helper must agree with the single expected state.
TEST_F(InputStateTest, KeyGoesThroughPressHeldReleaseOpen) {
  SettleClock();
  struct Step {
    const char* what;
    int expected_state;
  };
  // For example, "down" gives PRESS and the next tick turns it into HELD; "up" gives RELEASE, and
  // only the tick after that gives OPEN.
  const std::vector<Step> steps = {{"down", PRESS}, {"tick", HELD}, {"char", HELD}, {"tick", HELD},
                                   {"up", RELEASE}, {"tick", OPEN}, {"tick", OPEN}};
  for (const Step& step : steps) {
    const std::string what = step.what;
    if (what == "down") Feed(KeyDownEvent(KEY_A));
    if (what == "up") Feed(KeyUpEvent(KEY_A));
    if (what == "char") Feed(KeyCharEvent(KEY_A));
    if (what == "tick") Ticks(1);
    EXPECT_EQ(key_states[KEY_A], step.expected_state) << "after " << what;
    EXPECT_EQ(kb_press(KEY_A), step.expected_state == PRESS);
    EXPECT_EQ(kb_held(KEY_A), step.expected_state == HELD);
    EXPECT_EQ(kb_release(KEY_A), step.expected_state == RELEASE);
    EXPECT_EQ(kb_open(KEY_A), step.expected_state == OPEN);
    EXPECT_FALSE(kb_dblclick(KEY_A));
  }
  EXPECT_FALSE(key_down[KEY_A]);
}

// With three ticks while the key is down, both times are 0.375. After the release, two more ticks
// leave the held time at 0.375 but take the elapsed time to 0.625. A new press zeroes only the
// elapsed time, so the held time reaches 0.5 after one more tick.
TEST_F(InputStateTest, HeldTimeGrowsOnlyWhileHeldAndSurvivesANewPress) {
  SettleClock();
  Feed(KeyDownEvent(KEY_H));
  EXPECT_TRUE(key_down[KEY_H]);
  Ticks(3);
  EXPECT_DOUBLE_EQ(key_held_duration[KEY_H], 3 * kTick);
  EXPECT_DOUBLE_EQ(key_press_elapsed[KEY_H], 3 * kTick);
  Feed(KeyUpEvent(KEY_H));
  Ticks(2);
  EXPECT_DOUBLE_EQ(key_held_duration[KEY_H], 3 * kTick);
  EXPECT_DOUBLE_EQ(key_press_elapsed[KEY_H], 5 * kTick);
  Feed(KeyDownEvent(KEY_H));
  EXPECT_DOUBLE_EQ(key_press_elapsed[KEY_H], 0.0);
  Ticks(1);
  EXPECT_DOUBLE_EQ(key_held_duration[KEY_H], 4 * kTick) << "a new press does not reset the held time";
  // ClearKeyState zeroes the held times, the down flags and the states, but keeps press_elapsed,
  // which is 0.125 here.
  ClearKeyState();
  EXPECT_DOUBLE_EQ(key_held_duration[KEY_H], 0.0);
  EXPECT_DOUBLE_EQ(key_press_elapsed[KEY_H], kTick) << "the elapsed time is not cleared";
  EXPECT_FALSE(key_down[KEY_H]);
  EXPECT_EQ(key_states[KEY_H], OPEN);
}

// The second press counts as a double click only when the time since the first press is strictly
// under 0.5 s. Three ticks give 0.375 and count; four ticks give exactly 0.5 and do not.
TEST_F(InputStateTest, SecondPressWithinTheDelayIsADoubleClick) {
  const struct {
    int ticks_between;
    int second_state;
  } cases[] = {{0, PRESS | DBLCLICK}, {2, PRESS | DBLCLICK}, {3, PRESS | DBLCLICK},
               {4, PRESS} /* exactly 0.5 s */, {5, PRESS}};
  for (const auto& c : cases) {
    // Repeats SetUp's order of reset first and timer second, so each case starts like a fresh
    // test.
    ResetInputState();
    SetInputTimer(&timer);
    SettleClock();
    Feed(KeyDownEvent(KEY_D));
    ASSERT_EQ(key_states[KEY_D], PRESS);
    Feed(KeyUpEvent(KEY_D));
    Ticks(c.ticks_between);
    Feed(KeyDownEvent(KEY_D));
    EXPECT_EQ(key_states[KEY_D], c.second_state) << c.ticks_between << " ticks apart";
    EXPECT_TRUE(kb_press(KEY_D));
    EXPECT_EQ(kb_dblclick(KEY_D), c.second_state != PRESS);
    // For keys, one tick takes PRESS|DBLCLICK straight to plain HELD.
    Ticks(1);
    EXPECT_EQ(key_states[KEY_D], HELD);
  }
}

// Without SettleClock, the elapsed times at the first press are only three ticks, 0.375 s, which
// is under the delay. Keys, mouse buttons and joystick buttons all report a double click.
TEST_F(InputStateTest, FirstPressSoonAfterTheStartCountsAsADoubleClick) {
  // The elapsed times start at 0: callers rely on this.
  Ticks(3);
  Feed(KeyDownEvent(KEY_E));
  EXPECT_EQ(key_states[KEY_E], PRESS | DBLCLICK);
  Feed(MouseButtonEvent(true, MOUSE_LMB));
  EXPECT_TRUE(ms_dblclick(MOUSE_LMB));
  Feed(JoystickButtonEvent(true, 0, 0));
  EXPECT_EQ(joystick_data[0].button_state[0], PRESS | DBLCLICK);
}

// A button event also moves the pointer to its coordinates. mouse_down keeps one bit per button
// that is down, and equals 2 when only the right button is down.
TEST_F(InputStateTest, MouseButtonStates) {
  SettleClock();
  Feed(MouseButtonEvent(true, MOUSE_RMB, 5, 6));
  EXPECT_TRUE(ms_press(MOUSE_RMB));
  EXPECT_FALSE(ms_dblclick(MOUSE_RMB));
  EXPECT_FALSE(ms_open(MOUSE_RMB));
  EXPECT_TRUE(ms_open(MOUSE_LMB));
  EXPECT_EQ(mouse_down, 2u);
  EXPECT_EQ(mouse_x, 5);
  EXPECT_EQ(mouse_y, 6);
  Ticks(2);
  EXPECT_FALSE(ms_press(MOUSE_RMB));
  EXPECT_TRUE(ms_held(MOUSE_RMB));
  // The per-button time arrays are indexed by the button number minus one.
  EXPECT_DOUBLE_EQ(mouse_held_duration[MOUSE_RMB - 1], 2 * kTick);
  EXPECT_DOUBLE_EQ(mouse_press_elapsed[MOUSE_RMB - 1], 2 * kTick);
  Feed(MouseButtonEvent(false, MOUSE_RMB, 7, 8));
  EXPECT_TRUE(ms_release(MOUSE_RMB));
  EXPECT_FALSE(ms_held(MOUSE_RMB));
  EXPECT_FALSE(ms_open(MOUSE_RMB)) << "OPEN comes with the next event";
  EXPECT_EQ(mouse_down, 0u);
  EXPECT_EQ(mouse_x, 7);
  Ticks(1);
  EXPECT_FALSE(ms_release(MOUSE_RMB));
  EXPECT_TRUE(ms_open(MOUSE_RMB));
  EXPECT_DOUBLE_EQ(mouse_held_duration[MOUSE_RMB - 1], 2 * kTick);
}

// For the mouse, the double-click bit outlives the tick that turns PRESS into HELD. It clears only
// on the following event, so it reads true for the press and one tick, then false.
TEST_F(InputStateTest, MouseDoubleClickOutlivesThePressByOneEvent) {
  SettleClock();
  Feed(MouseButtonEvent(true, MOUSE_LMB));
  Feed(MouseButtonEvent(false, MOUSE_LMB));
  Ticks(2);
  Feed(MouseButtonEvent(true, MOUSE_LMB));
  EXPECT_TRUE(ms_press(MOUSE_LMB));
  EXPECT_TRUE(ms_dblclick(MOUSE_LMB));
  Ticks(1);
  EXPECT_FALSE(ms_press(MOUSE_LMB));
  EXPECT_TRUE(ms_dblclick(MOUSE_LMB));
  EXPECT_TRUE(ms_held(MOUSE_LMB));
  Ticks(1);
  EXPECT_FALSE(ms_dblclick(MOUSE_LMB));
  EXPECT_TRUE(ms_held(MOUSE_LMB));
}

// A release during a double click ends it at once. The button then goes RELEASE and OPEN and never
// returns to HELD, whether it is asked through ms_held or through an Input condition.
TEST_F(InputStateTest, ReleasingADoubleClickEndsItAtOnceAndTheButtonIsNotHeldAfterwards) {
  // The condition the player's cannon fires on while the button is held.
  const Input lmb_held(INPUT_MS, HELD, MOUSE_LMB);
  SettleClock();
  Feed(MouseButtonEvent(true, MOUSE_LMB));
  Feed(MouseButtonEvent(false, MOUSE_LMB));
  Ticks(1);
  Feed(MouseButtonEvent(true, MOUSE_LMB));
  ASSERT_TRUE(ms_dblclick(MOUSE_LMB));
  Feed(MouseButtonEvent(false, MOUSE_LMB));
  EXPECT_TRUE(ms_release(MOUSE_LMB));
  EXPECT_FALSE(ms_dblclick(MOUSE_LMB));
  // Three ticks check several following events, so a stray double-click bit could not age into
  // HELD on any of them.
  for (int event = 0; event < 3; ++event) {
    Ticks(1);
    EXPECT_FALSE(ms_held(MOUSE_LMB)) << "event " << event << " after the release";
    EXPECT_FALSE(lmb_held()) << "event " << event << " after the release";
    EXPECT_TRUE(ms_open(MOUSE_LMB));
  }
}

TEST_F(InputStateTest, ModifierPseudoKeys) {
  EXPECT_EQ(key_states[NO_MOD], OPEN) << "before the first key event";
  SettleClock();
  Feed(KeyDownEvent(KEY_A));
  // Every modifier is OPEN, so each NO_ bit but OPEN is set: PRESS, RELEASE, HELD, DBLCLICK.
  EXPECT_EQ(key_states[NO_MOD], 23);
  EXPECT_EQ(key_states[ANY_SHIFT], OPEN);
  Ticks(1);
  EXPECT_EQ(key_states[NO_MOD], HELD);
  EXPECT_TRUE(kb_held(NO_MOD));

  // A shift press recomputes the pseudo keys, so both the exact and the any-shift combination read
  // PRESS.
  Feed(KeyDownEvent(KEY_LSHIFT));
  EXPECT_TRUE(kb_press(ONLY_SHIFT));
  EXPECT_TRUE(kb_press(ANY_SHIFT));
  // No modifier is held yet (shift is only pressed), so NO_MOD keeps its held bit,
  // and its double-click bit ages into HELD until the next key event.
  EXPECT_EQ(key_states[NO_MOD], RELEASE | HELD | DBLCLICK);
  Ticks(1);
  EXPECT_TRUE(kb_held(ONLY_SHIFT));
  EXPECT_EQ(key_states[NO_MOD], HELD);
  Feed(KeyDownEvent(KEY_RCTRL));
  // Control has only just gone down, so it is not held yet; shift is no longer
  // pressed, so no bit has both.
  EXPECT_TRUE(kb_held(ONLY_SHIFT));
  EXPECT_FALSE(kb_held(NO_MOD));
  EXPECT_EQ(key_states[ONLY_SHIFT_CTRL], 0);
  // On this key event, control's earlier PRESS counts as HELD. The recomputed pseudo keys then
  // show shift and control held together, and only-shift no longer holds.
  Feed(KeyDownEvent(KEY_Z));
  EXPECT_FALSE(kb_held(ONLY_SHIFT));
  EXPECT_TRUE(kb_held(ONLY_SHIFT_CTRL));
  EXPECT_TRUE(kb_held(ANY_CTRL));
  EXPECT_FALSE(kb_held(NO_CTRL));
  Ticks(2);
  // A pseudo key gains held time per tick like a real key: two ticks give 0.25.
  EXPECT_DOUBLE_EQ(key_held_duration[ONLY_SHIFT_CTRL], 2 * kTick);
}

TEST_F(InputStateTest, PseudoKeysAgeBetweenKeyEventsWithoutBeingRecomputed) {
  SettleClock();
  Feed(KeyDownEvent(KEY_LSHIFT));
  Ticks(1);
  ASSERT_EQ(key_states[ONLY_SHIFT], HELD);
  Feed(MouseButtonEvent(true, MOUSE_LMB));
  Feed(KeyUpEvent(KEY_LSHIFT));
  EXPECT_EQ(key_states[ANY_SHIFT], RELEASE | OPEN);
  Ticks(1);
  // RELEASE together with OPEN is not exactly RELEASE, so the aging keeps it.
  EXPECT_EQ(key_states[ANY_SHIFT], RELEASE | OPEN);
  // The real key ages to OPEN on the tick, while the pseudo key keeps its combined bits.
  EXPECT_EQ(key_states[KEY_LSHIFT], OPEN);
}

// An axes event sets the absolute positions and the deltas. The next event of any kind zeroes the
// deltas and keeps the positions. Display events set the on-display flag along with the position.
TEST_F(InputStateTest, MouseMovementLastsOneEvent) {
  Feed(MouseAxesEvent(100, 200, 3, 4, 10, -20, 1, -1));
  EXPECT_EQ(mouse_x, 100);
  EXPECT_EQ(mouse_y, 200);
  EXPECT_EQ(mouse_z, 3);
  EXPECT_EQ(mouse_w, 4);
  EXPECT_EQ(mouse_dx, 10);
  EXPECT_EQ(mouse_dy, -20);
  EXPECT_EQ(mouse_dz, 1);
  EXPECT_EQ(mouse_dw, -1);
  Feed(KeyDownEvent(KEY_A));
  EXPECT_EQ(mouse_dx, 0);
  EXPECT_EQ(mouse_dy, 0);
  EXPECT_EQ(mouse_dz, 0);
  EXPECT_EQ(mouse_dw, 0);
  EXPECT_EQ(mouse_x, 100);

  Feed(MouseDisplayEvent(false, 300, 400));
  EXPECT_FALSE(mouse_on_display);
  EXPECT_EQ(mouse_x, 300);
  Feed(MouseDisplayEvent(true, 1, 2));
  EXPECT_TRUE(mouse_on_display);
  EXPECT_EQ(mouse_y, 2);
}

// The second axes event ages KEY_A from PRESS to HELD. The default-constructed event neither ages
// states nor zeroes the deltas.
TEST_F(InputStateTest, TheEmptyEventChangesNothing) {
  Feed(MouseAxesEvent(1, 1, 0, 0, 5, 5, 0, 0));
  Feed(KeyDownEvent(KEY_A));
  Feed(MouseAxesEvent(1, 1, 0, 0, 5, 5, 0, 0));
  Feed(KavelEvent());
  EXPECT_EQ(mouse_dx, 5);
  EXPECT_TRUE(kb_press(KEY_A) || kb_held(KEY_A));
  EXPECT_EQ(key_states[KEY_A], HELD);
}

// Ticks from a timer that is not the input timer still age PRESS into HELD but add no time. With
// no input timer set, even this fixture's own ticks add nothing.
TEST_F(InputStateTest, TicksOfAnotherTimerAgeButAddNoTime) {
  FakeTimer other("other timer");
  ASSERT_TRUE(other.Create(kTick));
  SettleClock();
  Feed(KeyDownEvent(KEY_O));
  Feed(RawTimerEvent(other.NativeSource()));
  EXPECT_EQ(key_states[KEY_O], HELD);
  EXPECT_DOUBLE_EQ(key_held_duration[KEY_O], 0.0);
  EXPECT_DOUBLE_EQ(key_press_elapsed[KEY_O], 0.0);

  SetInputTimer(nullptr);
  Ticks(1);
  EXPECT_DOUBLE_EQ(key_held_duration[KEY_O], 0.0);
}

// The event's count field is ignored: one timer event adds a single kTick to times that start at
// zero after the reset.
TEST_F(InputStateTest, EachTimerEventAddsOneStepWhateverItsCount) {
  KavelEvent event = RawTimerEvent(timer.NativeSource());
  event.timer.count = 50;
  Feed(event);
  EXPECT_DOUBLE_EQ(key_press_elapsed[KEY_A], kTick);
  EXPECT_DOUBLE_EQ(mouse_press_elapsed[0], kTick);
}

// The second record is filled in by hand: active, four buttons, and one stick with two axes. js2_*
// and joy_held(1, …) both read record 1. Joystick times are floats, hence the float comparisons.
TEST_F(InputStateTest, JoystickButtonsAndAxes) {
  joystick_count = 2;
  JoystickData& pad = joystick_data[1];
  pad.active = true;
  pad.num_buttons = 4;
  pad.num_sticks = 1;
  pad.num_axes[0] = 2;
  SettleClock();
  Feed(JoystickButtonEvent(true, 1, 2));
  EXPECT_TRUE(js2_press(2));
  EXPECT_FALSE(js1_press(2));
  Ticks(2);
  EXPECT_TRUE(js2_held(2));
  EXPECT_TRUE(joy_held(1, 2));
  EXPECT_FLOAT_EQ(pad.button_held_duration[2], 2 * kTick);
  EXPECT_FLOAT_EQ(pad.button_press_elapsed[2], 2 * kTick);
  Feed(JoystickButtonEvent(false, 1, 2));
  EXPECT_TRUE(js2_release(2));
  Ticks(1);
  EXPECT_TRUE(js2_open(2));
  Feed(JoystickAxisEvent(1, 0, 1, -0.75f));
  EXPECT_FLOAT_EQ(pad.axis_position[0][1], -0.75f);
  Feed(JoystickButtonEvent(true, 1, 2));
  EXPECT_TRUE(js2_press(2));
  EXPECT_TRUE(js2_dblclick(2));

  // An inactive record is not aged and gains no time.
  pad.active = false;
  Ticks(1);
  EXPECT_EQ(pad.button_state[2], PRESS | DBLCLICK);
}

// Only the first joystick_count records are searched. With the count at 99, a null handle matches
// record 2, the first whose handle was never set. An address that no record holds gives -1.
TEST_F(InputStateTest, FindJoystickIndexLooksAtTheCountedRecords) {
  int a = 0, b = 0;
  joystick_data[0].handle = &a;
  joystick_data[1].handle = &b;
  EXPECT_EQ(FindJoystickIndex(&a), -1) << "no joysticks counted";
  joystick_count = 1;
  EXPECT_EQ(FindJoystickIndex(&a), 0);
  EXPECT_EQ(FindJoystickIndex(&b), -1);
  joystick_count = 2;
  EXPECT_EQ(FindJoystickIndex(&b), 1);
  joystick_count = 99;
  EXPECT_EQ(FindJoystickIndex(nullptr), 2);
  EXPECT_EQ(FindJoystickIndex(&joystick_count), -1);
}

// Numbers outside the fixed arrays must not write past them; each case would
// otherwise land in a neighbouring array (or outside the program's data).
TEST_F(InputStateTest, EventsOutsideTheTablesChangeNothing) {
  SettleClock();
  const uint8_t saved_pseudo = key_states[ANY_SHIFT];
  // The pseudo-key codes are refused just like codes outside the table, so key events can change
  // real keys only; ANY_SHIFT is checked as one of them.
  const int codes[] = {-1, KEY_COUNT, ANY_SHIFT, ONLY_CTRL_ALT, KEY_STATE_COUNT, 100000};
  for (int code : codes) {
    Feed(KeyDownEvent(code));
    Feed(KeyUpEvent(code));
  }
  EXPECT_EQ(key_states[ANY_SHIFT], saved_pseudo);

  // Button 0 and numbers beyond the mask change no button bits, yet the position is still taken
  // from the event, and mouse_open keeps every bit.
  for (unsigned button : {0u, 9u, 33u, 0xFFFFFFFFu}) {
    Feed(MouseButtonEvent(true, button, 11, 12));
    EXPECT_EQ(mouse_press, 0u) << button;
    EXPECT_EQ(mouse_down, 0u) << button;
    EXPECT_EQ(mouse_x, 11) << "the position is still taken";
    Feed(MouseButtonEvent(false, button, 13, 14));
    EXPECT_EQ(mouse_release, 0u) << button;
    EXPECT_EQ(mouse_y, 14);
  }
  EXPECT_EQ(mouse_open, 0xFFFFFFFFu);

  joystick_count = 1;
  joystick_data[0].active = true;
  joystick_data[0].num_buttons = 16;
  // Indexes, buttons, sticks and axes that the records cannot hold must leave every button OPEN
  // and every axis at 0 in every record.
  for (int index : {-1, 8, 1000}) {
    Feed(JoystickButtonEvent(true, index, 0));
    Feed(JoystickAxisEvent(index, 0, 0, 1.0f));
  }
  for (int button : {-1, 16, 1000}) Feed(JoystickButtonEvent(true, 0, button));
  for (int stick_axis : {-1, 8, 1000}) {
    Feed(JoystickAxisEvent(0, stick_axis, 0, 1.0f));
    Feed(JoystickAxisEvent(0, 0, stick_axis == 8 ? 4 : stick_axis, 1.0f));
  }
  for (const JoystickData& data : joystick_data) {
    for (int b = 0; b < JOYSTICK_MAX_BUTTONS; ++b) EXPECT_EQ(data.button_state[b], OPEN);
    for (int s = 0; s < JOYSTICK_MAX_STICKS; ++s) {
      for (int a = 0; a < JOYSTICK_MAX_AXES; ++a) EXPECT_EQ(data.axis_position[s][a], 0.0f);
    }
  }
}

TEST_F(InputStateTest, CountsAboveTheArraysAreClamped) {
  joystick_count = 1000;
  for (JoystickData& data : joystick_data) {
    data.active = true;
    data.num_buttons = 1000;
  }
  Feed(JoystickButtonEvent(true, 7, 15));
  Ticks(2);
  EXPECT_EQ(joystick_data[7].button_state[15], HELD);
  EXPECT_FLOAT_EQ(joystick_data[7].button_held_duration[15], 2 * kTick);
  joystick_data[3].num_buttons = -5;
  Ticks(1);
  EXPECT_EQ(joystick_data[3].ButtonCount(), 0);
  EXPECT_EQ(joystick_data[3].StickCount(), 0);
}

}  // namespace
