/*
 * Resets one joystick slot to empty and reads its reported counts limited to the array sizes, so
 * loops over sticks, axes and buttons stay inside the fixed arrays.
 */
#include "JoystickData.hpp"

namespace {

// Maps a count into 0..limit: with a limit of 16, a reported 20 reads as 16 and -1 as 0.
int Clamp(int count, int limit) { return count < 0 ? 0 : (count > limit ? limit : count); }

}  // namespace

JoystickData::JoystickData() { Reset(); }

void JoystickData::Reset() {
  active = false;
  handle = nullptr;
  num_sticks = 0;
  num_buttons = 0;
  for (int s = 0; s < JOYSTICK_MAX_STICKS; ++s) {
    num_axes[s] = 0;
    for (int a = 0; a < JOYSTICK_MAX_AXES; ++a) axis_position[s][a] = 0.0f;
  }
  for (int b = 0; b < JOYSTICK_MAX_BUTTONS; ++b) {
    button_state[b] = OPEN;
    button_press_elapsed[b] = 0.0f;
    button_held_duration[b] = 0.0f;
  }
}

int JoystickData::StickCount() const { return Clamp(num_sticks, JOYSTICK_MAX_STICKS); }

int JoystickData::AxisCount(int stick) const {
  // An out-of-range stick index reads as zero axes.
  if (stick < 0 || stick >= JOYSTICK_MAX_STICKS) return 0;
  return Clamp(num_axes[stick], JOYSTICK_MAX_AXES);
}

int JoystickData::ButtonCount() const { return Clamp(num_buttons, JOYSTICK_MAX_BUTTONS); }
