#ifndef KAVEL_JOYSTICK_DATA_HPP
#define KAVEL_JOYSTICK_DATA_HPP

#include "InputCodes.hpp"

// The input state of one joystick slot. The counts are what the driver reports;
// readers clamp them to the arrays, since a driver may report more than fit.
class JoystickData {
 public:
  JoystickData();

  // Clears the record back to a new one: no device, every button OPEN.
  void Reset();

  bool active;   // belongs to an installed joystick; aging and timer steps skip it otherwise
  void* handle;  // the backend's joystick handle, compared by FindJoystickIndex
  int num_sticks;
  int num_axes[JOYSTICK_MAX_STICKS];
  int num_buttons;
  int button_state[JOYSTICK_MAX_BUTTONS];
  float button_press_elapsed[JOYSTICK_MAX_BUTTONS];
  float button_held_duration[JOYSTICK_MAX_BUTTONS];
  float axis_position[JOYSTICK_MAX_STICKS][JOYSTICK_MAX_AXES];

  // The counts limited to the arrays (negative counts read as 0).
  int StickCount() const;
  int AxisCount(int stick) const;
  int ButtonCount() const;
};

#endif
