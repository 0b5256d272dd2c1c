/*
 * Resets the global input state between tests and builds device events by hand. Each builder
 * starts from an event with its type and a zero timestamp, then fills only the fields of its own
 * kind. Every other member keeps what a default-constructed KavelEvent holds. No builder reads or
 * changes the input state, so events can be made before or after ResetInputState.
 */
#include "InputTestSupport.hpp"

#include "InputState.hpp"

// Each array is cleared over its own bound: KEY_STATE_COUNT for the state and held time, KEY_COUNT
// for the down flags and press times.
void ResetInputState() {
  for (int k = 0; k < KEY_STATE_COUNT; ++k) {
    key_states[k] = 0;
    key_held_duration[k] = 0.0f;
  }
  for (int k = 0; k < KEY_COUNT; ++k) {
    key_down[k] = false;
    key_press_elapsed[k] = 0.0f;
  }
  mouse_press = mouse_release = mouse_held = mouse_dblclick = mouse_down = 0;
  // mouse_open gets every bit set, unlike the other mouse masks, which are zeroed.
  mouse_open = 0xFFFFFFFFu;
  for (int b = 0; b < MOUSE_BUTTON_COUNT; ++b) {
    mouse_held_duration[b] = 0.0f;
    mouse_press_elapsed[b] = 0.0f;
  }
  mouse_x = mouse_y = mouse_z = mouse_w = 0;
  mouse_dx = mouse_dy = mouse_dz = mouse_dw = 0;
  mouse_on_display = true;
  joystick_count = 0;
  for (JoystickData& data : joystick_data) data.Reset();
  input_timer = nullptr;
  double_click_delay = 0.5f;
  // ClearKeyState runs after every global above is back at its start value.
  ClearKeyState();
}

namespace {

// A zero timestamp keeps events from different tests alike, so a test never depends on the clock.
KavelEvent Typed(KAVEL_EVENT_TYPE type) {
  KavelEvent event;
  event.type = type;
  event.timestamp = 0.0;
  return event;
}

KavelEvent KeyEvent(KAVEL_EVENT_TYPE type, int keycode) {
  KavelEvent event = Typed(type);
  event.keyboard.keycode = keycode;
  return event;
}

}  // namespace

KavelEvent KeyDownEvent(int keycode) { return KeyEvent(KAVEL_EVENT_KEY_DOWN, keycode); }
KavelEvent KeyUpEvent(int keycode) { return KeyEvent(KAVEL_EVENT_KEY_UP, keycode); }
KavelEvent KeyCharEvent(int keycode) { return KeyEvent(KAVEL_EVENT_KEY_CHAR, keycode); }

KavelEvent MouseButtonEvent(bool down, unsigned int button, int x, int y) {
  KavelEvent event = Typed(down ? KAVEL_EVENT_MOUSE_BUTTON_DOWN : KAVEL_EVENT_MOUSE_BUTTON_UP);
  event.mouse.button = button;
  event.mouse.x = x;
  event.mouse.y = y;
  return event;
}

KavelEvent MouseAxesEvent(int x, int y, int z, int w, int dx, int dy, int dz, int dw) {
  KavelEvent event = Typed(KAVEL_EVENT_MOUSE_AXES);
  event.mouse.x = x;
  event.mouse.y = y;
  event.mouse.z = z;
  event.mouse.w = w;
  event.mouse.dx = dx;
  event.mouse.dy = dy;
  event.mouse.dz = dz;
  event.mouse.dw = dw;
  return event;
}

KavelEvent MouseDisplayEvent(bool enter, int x, int y) {
  KavelEvent event = Typed(enter ? KAVEL_EVENT_MOUSE_ENTER_DISPLAY : KAVEL_EVENT_MOUSE_LEAVE_DISPLAY);
  event.mouse.x = x;
  event.mouse.y = y;
  return event;
}

KavelEvent JoystickButtonEvent(bool down, int index, int button) {
  KavelEvent event = Typed(down ? KAVEL_EVENT_JOYSTICK_BUTTON_DOWN : KAVEL_EVENT_JOYSTICK_BUTTON_UP);
  event.joystick.index = index;
  // An index outside 0..JOYSTICK_COUNT-1, such as -1 or JOYSTICK_COUNT, leaves the pointer null
  // rather than reaching past joystick_data. A test can therefore send an event for a joystick
  // that does not exist.
  event.joystick.joystick = index >= 0 && index < JOYSTICK_COUNT ? &joystick_data[index] : nullptr;
  event.joystick.button = button;
  return event;
}

KavelEvent JoystickAxisEvent(int index, int stick, int axis, float pos) {
  KavelEvent event = Typed(KAVEL_EVENT_JOYSTICK_AXIS);
  event.joystick.index = index;
  event.joystick.joystick = index >= 0 && index < JOYSTICK_COUNT ? &joystick_data[index] : nullptr;
  event.joystick.stick = stick;
  event.joystick.axis = axis;
  event.joystick.pos = pos;
  return event;
}

KavelEvent RawTimerEvent(void* raw_source) {
  KavelEvent event = Typed(KAVEL_EVENT_TIMER);
  event.timer.raw_source = raw_source;
  // Each event stands for a single tick of the timer.
  event.timer.count = 1;
  return event;
}
