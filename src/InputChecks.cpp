/*
 * Implements one bit test for each source and state, covering keys, mouse buttons and eight
 * joysticks over the shared input state. The tests and their names are then laid out in two
 * parallel tables indexed by source and state bit. The named wrappers only fix the source and the
 * bit; all range checks sit in three helpers, so an out-of-range value reads false without
 * touching the arrays.
 */
#include "InputChecks.hpp"

#include "InputNames.hpp"
#include "InputState.hpp"

namespace {

// Each key_states entry is a set of state bits; a code outside 0 to KEY_STATE_COUNT-1 reads false
// before the array is indexed.
bool KeyBit(int code, int bit) { return code >= 0 && code < KEY_STATE_COUNT && (key_states[code] & bit) != 0; }

bool MouseBit(uint32_t mask, int button) {
  // Mouse buttons count from 1, so button n is bit n-1 of the mask: button 3 tests 1u << 2, which
  // is 4. Button 0 and buttons past MOUSE_BUTTON_COUNT read false.
  return button >= 1 && button <= MOUSE_BUTTON_COUNT && (mask & (1u << (button - 1))) != 0;
}

bool JoystickBit(int joystick, int button, int bit) {
  // Joystick buttons count from 0 and are tested against the same state bits as keys; the joystick
  // index and the button are both range-checked first.
  if (joystick < 0 || joystick >= JOYSTICK_COUNT || button < 0 || button >= JOYSTICK_MAX_BUTTONS) return false;
  return (joystick_data[joystick].button_state[button] & bit) != 0;
}

}  // namespace

// The state constant itself is the mask ANDed with the key's state byte, so PRESS and the others
// must each be a distinct bit.
bool kb_press(int value) { return KeyBit(value, PRESS); }
bool kb_release(int value) { return KeyBit(value, RELEASE); }
bool kb_held(int value) { return KeyBit(value, HELD); }
bool kb_open(int value) { return KeyBit(value, OPEN); }
bool kb_dblclick(int value) { return KeyBit(value, DBLCLICK); }
// Each mouse state has its own mask, and the button chooses the bit within it.
bool ms_press(int value) { return MouseBit(mouse_press, value); }
bool ms_release(int value) { return MouseBit(mouse_release, value); }
bool ms_held(int value) { return MouseBit(mouse_held, value); }
bool ms_open(int value) { return MouseBit(mouse_open, value); }
bool ms_dblclick(int value) { return MouseBit(mouse_dblclick, value); }
// The joystick names count from 1 but pass index 0 to 7: js1 reads joystick_data[0].
bool js1_press(int value) { return JoystickBit(0, value, PRESS); }
bool js1_release(int value) { return JoystickBit(0, value, RELEASE); }
bool js1_held(int value) { return JoystickBit(0, value, HELD); }
bool js1_open(int value) { return JoystickBit(0, value, OPEN); }
bool js1_dblclick(int value) { return JoystickBit(0, value, DBLCLICK); }
bool js2_press(int value) { return JoystickBit(1, value, PRESS); }
bool js2_release(int value) { return JoystickBit(1, value, RELEASE); }
bool js2_held(int value) { return JoystickBit(1, value, HELD); }
bool js2_open(int value) { return JoystickBit(1, value, OPEN); }
bool js2_dblclick(int value) { return JoystickBit(1, value, DBLCLICK); }
bool js3_press(int value) { return JoystickBit(2, value, PRESS); }
bool js3_release(int value) { return JoystickBit(2, value, RELEASE); }
bool js3_held(int value) { return JoystickBit(2, value, HELD); }
bool js3_open(int value) { return JoystickBit(2, value, OPEN); }
bool js3_dblclick(int value) { return JoystickBit(2, value, DBLCLICK); }
bool js4_press(int value) { return JoystickBit(3, value, PRESS); }
bool js4_release(int value) { return JoystickBit(3, value, RELEASE); }
bool js4_held(int value) { return JoystickBit(3, value, HELD); }
bool js4_open(int value) { return JoystickBit(3, value, OPEN); }
bool js4_dblclick(int value) { return JoystickBit(3, value, DBLCLICK); }
bool js5_press(int value) { return JoystickBit(4, value, PRESS); }
bool js5_release(int value) { return JoystickBit(4, value, RELEASE); }
bool js5_held(int value) { return JoystickBit(4, value, HELD); }
bool js5_open(int value) { return JoystickBit(4, value, OPEN); }
bool js5_dblclick(int value) { return JoystickBit(4, value, DBLCLICK); }
bool js6_press(int value) { return JoystickBit(5, value, PRESS); }
bool js6_release(int value) { return JoystickBit(5, value, RELEASE); }
bool js6_held(int value) { return JoystickBit(5, value, HELD); }
bool js6_open(int value) { return JoystickBit(5, value, OPEN); }
bool js6_dblclick(int value) { return JoystickBit(5, value, DBLCLICK); }
bool js7_press(int value) { return JoystickBit(6, value, PRESS); }
bool js7_release(int value) { return JoystickBit(6, value, RELEASE); }
bool js7_held(int value) { return JoystickBit(6, value, HELD); }
bool js7_open(int value) { return JoystickBit(6, value, OPEN); }
bool js7_dblclick(int value) { return JoystickBit(6, value, DBLCLICK); }
bool js8_press(int value) { return JoystickBit(7, value, PRESS); }
bool js8_release(int value) { return JoystickBit(7, value, RELEASE); }
bool js8_held(int value) { return JoystickBit(7, value, HELD); }
bool js8_open(int value) { return JoystickBit(7, value, OPEN); }
bool js8_dblclick(int value) { return JoystickBit(7, value, DBLCLICK); }
// These take the index directly, so joy_press(0, b) reads the same bit as js1_press(b).
bool joy_press(int joystick, int button) { return JoystickBit(joystick, button, PRESS); }
bool joy_release(int joystick, int button) { return JoystickBit(joystick, button, RELEASE); }
bool joy_held(int joystick, int button) { return JoystickBit(joystick, button, HELD); }
bool joy_open(int joystick, int button) { return JoystickBit(joystick, button, OPEN); }
bool joy_dblclick(int joystick, int button) { return JoystickBit(joystick, button, DBLCLICK); }

namespace {

// There are rows of five, one per source. Both the row order and the order within each row must
// follow the source numbers and the bit numbers InputTypeBit returns, because CheckIndex computes
// the position from them.
const InputCheck check_functions[INPUT_SOURCE_COUNT * INPUT_STATE_BITS] = {
    kb_press, kb_release, kb_held, kb_open, kb_dblclick,
    ms_press, ms_release, ms_held, ms_open, ms_dblclick,
    js1_press, js1_release, js1_held, js1_open, js1_dblclick,
    js2_press, js2_release, js2_held, js2_open, js2_dblclick,
    js3_press, js3_release, js3_held, js3_open, js3_dblclick,
    js4_press, js4_release, js4_held, js4_open, js4_dblclick,
    js5_press, js5_release, js5_held, js5_open, js5_dblclick,
    js6_press, js6_release, js6_held, js6_open, js6_dblclick,
    js7_press, js7_release, js7_held, js7_open, js7_dblclick,
    js8_press, js8_release, js8_held, js8_open, js8_dblclick,
};

// Must stay parallel to check_functions, entry for entry, since both are read at the same index.
const char* const check_names[INPUT_SOURCE_COUNT * INPUT_STATE_BITS] = {
    "kb_press", "kb_release", "kb_held", "kb_open", "kb_dblclick",
    "ms_press", "ms_release", "ms_held", "ms_open", "ms_dblclick",
    "js1_press", "js1_release", "js1_held", "js1_open", "js1_dblclick",
    "js2_press", "js2_release", "js2_held", "js2_open", "js2_dblclick",
    "js3_press", "js3_release", "js3_held", "js3_open", "js3_dblclick",
    "js4_press", "js4_release", "js4_held", "js4_open", "js4_dblclick",
    "js5_press", "js5_release", "js5_held", "js5_open", "js5_dblclick",
    "js6_press", "js6_release", "js6_held", "js6_open", "js6_dblclick",
    "js7_press", "js7_release", "js7_held", "js7_open", "js7_dblclick",
    "js8_press", "js8_release", "js8_held", "js8_open", "js8_dblclick",
};

// Example: source 1 and a type whose bit number is 2 give 1 * 5 + 2 = 7, which is ms_held. A
// source outside 0 to INPUT_SOURCE_COUNT-1, or a type with a negative bit number, gives -1.
int CheckIndex(int source, int type) {
  const int bit = InputTypeBit(type);
  if (source < 0 || source >= INPUT_SOURCE_COUNT || bit < 0) return -1;
  return source * INPUT_STATE_BITS + bit;
}

}  // namespace

InputCheck InputCheckFunction(int source, int type) {
  const int index = CheckIndex(source, type);
  // A null check makes Input an always-false condition.
  return index < 0 ? nullptr : check_functions[index];
}

const char* InputCheckName(int source, int type) {
  const int index = CheckIndex(source, type);
  // On null, Input's short description prints the source and type as numbers instead.
  return index < 0 ? nullptr : check_names[index];
}
