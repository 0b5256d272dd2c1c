/*
 * Keeps the process-wide input picture up to date, one event at a time. UpdateInputState clears
 * the per-event mouse deltas and ages every state, then applies the new event, so a key PRESS is
 * seen for one event only. Held and elapsed times grow only on ticks of input_timer. Key events
 * refresh the modifier pseudo-keys through UpdateModifierKeys. Mouse buttons keep one bit mask per
 * state rather than a state value per button.
 */
#include "InputState.hpp"

#include "KavelEvent.hpp"
#include "KavelEventHandler.hpp"
#include "KavelTimer.hpp"

uint8_t key_states[KEY_STATE_COUNT] = {};
bool key_down[KEY_COUNT] = {};
float key_held_duration[KEY_STATE_COUNT] = {};
float key_press_elapsed[KEY_COUNT] = {};

uint32_t mouse_press = 0;
uint32_t mouse_release = 0;
uint32_t mouse_held = 0;
// All buttons start OPEN. The bits above button 8 are set too, and nothing here ever clears them.
uint32_t mouse_open = 0xFFFFFFFFu;
uint32_t mouse_dblclick = 0;
uint32_t mouse_down = 0;
float mouse_held_duration[MOUSE_BUTTON_COUNT] = {};
float mouse_press_elapsed[MOUSE_BUTTON_COUNT] = {};

int mouse_x = 0;
int mouse_y = 0;
int mouse_z = 0;
int mouse_w = 0;
int mouse_dx = 0;
int mouse_dy = 0;
int mouse_dz = 0;
int mouse_dw = 0;
bool mouse_on_display = true;

int joystick_count = 0;
JoystickData joystick_data[JOYSTICK_COUNT];

KavelTimer* input_timer = nullptr;
// In seconds. A press counts as a double click when less than this has passed since the previous
// press of the same input.
float double_click_delay = 0.5f;

namespace {

int KnownJoystickCount() {
  return joystick_count < 0 ? 0 : (joystick_count > JOYSTICK_COUNT ? JOYSTICK_COUNT : joystick_count);
}

// A press (or double click) becomes HELD and a release OPEN one event later.
int AgedState(int state) {
  // Any value with the PRESS or DBLCLICK bit becomes HELD, so 17 (PRESS | DBLCLICK) does too. Only
  // an exact RELEASE becomes OPEN; other combinations stay as they are.
  if (state & (PRESS | DBLCLICK)) return HELD;
  if (state == RELEASE) return OPEN;
  return state;
}

void AgeMouseButtons() {
  for (int b = 0; b < MOUSE_BUTTON_COUNT; ++b) {
    const uint32_t bit = 1u << b;
    // The double-click bit outlives the press bit by one event: a double click is
    // seen in the event that carried it and in the next one.
    if (mouse_press & bit) {
      mouse_held |= bit;
      mouse_press &= ~bit;
    } else if (mouse_dblclick & bit) {
      mouse_held |= bit;
      mouse_dblclick &= ~bit;
    } else if (mouse_release & bit) {
      // The release bit is cleared only here, one event after the button went up.
      mouse_open |= bit;
      mouse_release &= ~bit;
    }
  }
}

void AgeState() {
  for (int k = 0; k < KEY_STATE_COUNT; ++k) key_states[k] = static_cast<uint8_t>(AgedState(key_states[k]));
  AgeMouseButtons();
  const int count = KnownJoystickCount();
  for (int j = 0; j < count; ++j) {
    JoystickData& data = joystick_data[j];
    if (!data.active) continue;
    const int buttons = data.ButtonCount();
    for (int b = 0; b < buttons; ++b) data.button_state[b] = AgedState(data.button_state[b]);
  }
}

// dt is the length of one timer tick in seconds. Held time grows only for an exact HELD state,
// while elapsed time grows on every tick, so it measures the time since the last press. The
// pseudo-keys have held times but no elapsed times.
void AdvanceTimes(float dt) {
  for (int k = 0; k < KEY_COUNT; ++k) {
    if (key_states[k] == HELD) key_held_duration[k] += dt;
    key_press_elapsed[k] += dt;
  }
  for (int k = KEY_COUNT; k < KEY_STATE_COUNT; ++k) {
    if (key_states[k] == HELD) key_held_duration[k] += dt;
  }
  for (int b = 0; b < MOUSE_BUTTON_COUNT; ++b) {
    if (mouse_held & (1u << b)) mouse_held_duration[b] += dt;
    mouse_press_elapsed[b] += dt;
  }
  const int count = KnownJoystickCount();
  for (int j = 0; j < count; ++j) {
    JoystickData& data = joystick_data[j];
    if (!data.active) continue;
    const int buttons = data.ButtonCount();
    for (int b = 0; b < buttons; ++b) {
      if (data.button_state[b] == HELD) data.button_held_duration[b] += dt;
      data.button_press_elapsed[b] += dt;
    }
  }
}

// The elapsed times start at 0 and grow only with ticks of the input timer, so a
// first press within the delay of the start counts as a double click: callers
// rely on that.
int PressState(float press_elapsed) { return press_elapsed < double_click_delay ? PRESS | DBLCLICK : PRESS; }

void TakeMousePosition(const KavelEvent& event) {
  mouse_x = event.mouse.x;
  mouse_y = event.mouse.y;
  mouse_z = event.mouse.z;
  mouse_w = event.mouse.w;
}

// Bit of a mouse event's button, or 0 for a button outside 1..8.
uint32_t MouseButtonBit(const KavelEvent& event) {
  const unsigned button = event.mouse.button;
  if (button < 1 || button > MOUSE_BUTTON_COUNT) return 0;
  return 1u << (button - 1);
}

JoystickData* EventJoystick(const KavelEvent& event) {
  const int index = event.joystick.index;
  if (index < 0 || index >= JOYSTICK_COUNT) return nullptr;
  return &joystick_data[index];
}

bool ValidJoystickButton(int button) { return button >= 0 && button < JOYSTICK_MAX_BUTTONS; }

void ApplyTimer(const KavelEvent& event) {
  // Ticks of other timers are ignored. Without a timer no time passes, so press_elapsed stays 0
  // and every press is taken as a double click.
  if (!input_timer || event.timer.raw_source != input_timer->NativeSource()) return;
  AdvanceTimes(static_cast<float>(input_timer->SecondsPerTick()));
}

void ApplyKey(const KavelEvent& event, bool down) {
  const int k = event.keyboard.keycode;
  // Codes outside the real keys, pseudo-key codes included, are dropped, so events never write the
  // computed entries.
  if (k < 0 || k >= KEY_COUNT) return;
  if (down) {
    key_down[k] = true;
    // Example: with the 0.5 s delay, a second press 0.3 s after the first gives PRESS | DBLCLICK,
    // 17, and the elapsed time then restarts from 0.
    key_states[k] = static_cast<uint8_t>(PressState(key_press_elapsed[k]));
    key_press_elapsed[k] = 0.0f;
  } else {
    key_states[k] = RELEASE;
    key_down[k] = false;
  }
  // Recomputed after every key event, modifier or not, so the pseudo-keys carry this event's PRESS
  // and RELEASE bits.
  UpdateModifierKeys();
}

void ApplyMouseButton(const KavelEvent& event, bool down) {
  TakeMousePosition(event);
  const uint32_t bit = MouseButtonBit(event);
  if (!bit) return;
  // b is 0-based, matching the duration arrays and bit b of the masks.
  const int b = static_cast<int>(event.mouse.button) - 1;
  if (down) {
    mouse_press |= bit;
    // The test reads the time since this button's previous press before that time is reset just
    // below.
    if (mouse_press_elapsed[b] < double_click_delay) mouse_dblclick |= bit;
    mouse_down |= bit;
    mouse_open &= ~bit;
    mouse_release &= ~bit;
    mouse_press_elapsed[b] = 0.0f;
  } else {
    // OPEN comes with the aging of the next event.
    mouse_release |= bit;
    mouse_press &= ~bit;
    mouse_held &= ~bit;
    mouse_down &= ~bit;
    mouse_dblclick &= ~bit;
  }
}

void ApplyJoystickButton(const KavelEvent& event, bool down) {
  JoystickData* data = EventJoystick(event);
  const int b = event.joystick.button;
  if (!data || !ValidJoystickButton(b)) return;
  if (down) {
    data->button_state[b] = PressState(data->button_press_elapsed[b]);
    data->button_press_elapsed[b] = 0.0f;
  } else {
    data->button_state[b] = RELEASE;
  }
}

void ApplyJoystickAxis(const KavelEvent& event) {
  JoystickData* data = EventJoystick(event);
  const int stick = event.joystick.stick;
  const int axis = event.joystick.axis;
  // An out-of-range stick or axis drops the event rather than indexing past axis_position.
  if (!data || stick < 0 || stick >= JOYSTICK_MAX_STICKS || axis < 0 || axis >= JOYSTICK_MAX_AXES) return;
  data->axis_position[stick][axis] = event.joystick.pos;
}

}  // namespace

void ClearKeyState() {
  for (int k = 0; k < KEY_STATE_COUNT; ++k) key_states[k] = OPEN;
  for (int k = 0; k < KEY_COUNT; ++k) {
    key_down[k] = false;
    key_held_duration[k] = 0.0f;
  }
}

// Each pseudo-key is built bit by bit from the OR of its modifier's two keys. Example: left shift
// PRESS (1) with every other modifier OPEN (8) gives s = 1, c = a = 8 and nc = na = 23, so
// ONLY_SHIFT = 1 & 23 & 23 = 1, a PRESS.
void UpdateModifierKeys() {
  const int s = key_states[KEY_LSHIFT] | key_states[KEY_RSHIFT];
  const int c = key_states[KEY_LCTRL] | key_states[KEY_RCTRL];
  const int a = key_states[KEY_ALT] | key_states[KEY_ALTGR];
  const int ns = ~s & INPUT_STATE_MASK;
  const int nc = ~c & INPUT_STATE_MASK;
  const int na = ~a & INPUT_STATE_MASK;
  // The order must match the pseudo-key enum from ANY_SHIFT to ONLY_CTRL_ALT.
  const int values[PSEUDO_KEY_COUNT] = {
      s, c, a, ns, nc, na, ns & nc & na, s & nc & na, ns & c & na, ns & nc & a, s & c & na, s & nc & a, ns & c & a};
  for (int i = 0; i < PSEUDO_KEY_COUNT; ++i) key_states[KEY_COUNT + i] = static_cast<uint8_t>(values[i]);
}

int FindJoystickIndex(void* handle) {
  const int count = KnownJoystickCount();
  for (int j = 0; j < count; ++j) {
    // Only handles are compared; the active flag is not checked.
    if (joystick_data[j].handle == handle) return j;
  }
  return -1;
}

void SetInputTimer(KavelTimer* timer) { input_timer = timer; }

void UpdateInputState(const KavelEvent& event) {
  // Returning early stops an empty event from aging the state, which would turn this event's
  // presses into HELD.
  if (event.type == KAVEL_EVENT_NONE) return;
  // Deltas belong to one event, so they are zeroed every time and refilled only by axis and warp
  // events.
  mouse_dx = mouse_dy = mouse_dz = mouse_dw = 0;
  // Aging comes before applying, so a state applied now lasts until the next event ages it.
  AgeState();
  switch (event.type) {
    case KAVEL_EVENT_TIMER:
      ApplyTimer(event);
      break;
    case KAVEL_EVENT_KEY_DOWN:
      ApplyKey(event, true);
      break;
    case KAVEL_EVENT_KEY_UP:
      ApplyKey(event, false);
      break;
    case KAVEL_EVENT_MOUSE_AXES:
    case KAVEL_EVENT_MOUSE_WARPED:
      TakeMousePosition(event);
      mouse_dx = event.mouse.dx;
      mouse_dy = event.mouse.dy;
      mouse_dz = event.mouse.dz;
      mouse_dw = event.mouse.dw;
      break;
    case KAVEL_EVENT_MOUSE_BUTTON_DOWN:
      ApplyMouseButton(event, true);
      break;
    case KAVEL_EVENT_MOUSE_BUTTON_UP:
      ApplyMouseButton(event, false);
      break;
    case KAVEL_EVENT_MOUSE_ENTER_DISPLAY:
    case KAVEL_EVENT_MOUSE_LEAVE_DISPLAY:
      mouse_on_display = event.type == KAVEL_EVENT_MOUSE_ENTER_DISPLAY;
      TakeMousePosition(event);
      break;
    case KAVEL_EVENT_JOYSTICK_BUTTON_DOWN:
      ApplyJoystickButton(event, true);
      break;
    case KAVEL_EVENT_JOYSTICK_BUTTON_UP:
      ApplyJoystickButton(event, false);
      break;
    case KAVEL_EVENT_JOYSTICK_AXIS:
      ApplyJoystickAxis(event);
      break;
    default:
      break;
  }
}

int WaitForKeypress(KavelEventHandler* queue) {
  // A handler without its condition variable returns the empty event at once;
  // waiting on it would spin forever.
  while (queue && queue->Valid()) {
    const KavelEvent event = queue->WaitForEvent(nullptr);
    // Key-up and all other events are dropped without touching the input picture.
    if (event.type == KAVEL_EVENT_KEY_DOWN) return event.keyboard.keycode;
  }
  return KEY_NONE;
}
