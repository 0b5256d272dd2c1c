/*
 * Scans the shared input state for the first input that went down in this event, in a fixed order:
 * keys, then mouse buttons, then joysticks. A separate scan finds a held modifier-only pseudo-key.
 * The scans read key_states, mouse_press and joystick_data as UpdateInputState left them and
 * report a match through Found.
 */
#include "InputPolls.hpp"

#include "Input.hpp"
#include "InputState.hpp"

namespace {

// LSHIFT to ALTGR covers the two shifts, the two controls, ALT and ALTGR; the Windows and menu
// keys count as ordinary keys.
bool IsModifierKey(int code) { return code >= KEY_LSHIFT && code <= KEY_ALTGR; }

// Writes only when out is given, and always reports a hit to end the caller's scan.
bool Found(Input* out, int source, int type, int value) {
  if (out) *out = Input(source, type, value);
  return true;
}

bool FindPressedKey(Input* out, bool skip_modifiers) {
  for (int k = 0; k < KEY_COUNT; ++k) {
    if (skip_modifiers && IsModifierKey(k)) continue;
    if (key_states[k] & PRESS) return Found(out, INPUT_KB, PRESS, k);
  }
  return false;
}

bool FindPressedInput(Input* out, bool skip_modifiers) {
  if (FindPressedKey(out, skip_modifiers)) return true;
  for (int b = 1; b <= MOUSE_BUTTON_COUNT; ++b) {
    if (mouse_press & (1u << (b - 1))) return Found(out, INPUT_MS, PRESS, b);
  }
  // joystick_count comes from the backend, so it is clamped into 0..JOYSTICK_COUNT before indexing
  // joystick_data.
  const int count = joystick_count < 0 ? 0 : (joystick_count > JOYSTICK_COUNT ? JOYSTICK_COUNT : joystick_count);
  for (int j = 0; j < count; ++j) {
    const int buttons = joystick_data[j].ButtonCount();
    for (int b = 0; b < buttons; ++b) {
      if (joystick_data[j].button_state[b] & PRESS) return Found(out, INPUT_JS1 + j, PRESS, b);
    }
  }
  return false;
}

}  // namespace

bool AnyInputPressed(Input* out) { return FindPressedInput(out, false); }

bool AnyKeyPressed(Input* out) { return FindPressedKey(out, false); }

bool AnyNonModifierInputPressed(Input* out) {
  if (!out) return false;
  return FindPressedInput(out, true);
}

bool OnlyModifierHeld(Input* out) {
  // Scanned in enum order, so ONLY_SHIFT is tried before the two-modifier combinations.
  for (int k = ONLY_SHIFT; k <= ONLY_CTRL_ALT; ++k) {
    if (key_states[k] & HELD) return Found(out, INPUT_KB, HELD, k);
  }
  return false;
}
