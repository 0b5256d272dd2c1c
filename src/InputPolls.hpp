#ifndef KAVEL_INPUT_POLLS_HPP
#define KAVEL_INPUT_POLLS_HPP

class Input;

// Questions about the current event's input state. Each gives the condition it
// found through `out`, which may be null unless said otherwise.

// Keys 0 to 226, then mouse buttons 1 to 8, then each joystick's buttons: the first
// with its press bit.
bool AnyInputPressed(Input* out);
// A key among 0 to 226 went down in this event.
bool AnyKeyPressed(Input* out);
// As AnyInputPressed, skipping the six modifier keys. Without `out` it is false
// and searches nothing.
bool AnyNonModifierInputPressed(Input* out);
// The first of the pseudo-keys ONLY_SHIFT to ONLY_CTRL_ALT that is held, as a
// keyboard HELD condition.
bool OnlyModifierHeld(Input* out);

#endif
