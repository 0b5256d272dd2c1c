#ifndef KAVEL_TEST_INPUT_TEST_SUPPORT_HPP
#define KAVEL_TEST_INPUT_TEST_SUPPORT_HPP

#include "KavelEvent.hpp"

// Puts the global input state back to its start values, with the keyboard
// installed (every key OPEN) and no input timer.
void ResetInputState();

// Hand-made device events as the backend would deliver them.
KavelEvent KeyDownEvent(int keycode);
KavelEvent KeyUpEvent(int keycode);
KavelEvent KeyCharEvent(int keycode);
KavelEvent MouseButtonEvent(bool down, unsigned int button, int x = 0, int y = 0);
KavelEvent MouseAxesEvent(int x, int y, int z, int w, int dx, int dy, int dz, int dw);
KavelEvent MouseDisplayEvent(bool enter, int x, int y);
KavelEvent JoystickButtonEvent(bool down, int index, int button);
KavelEvent JoystickAxisEvent(int index, int stick, int axis, float pos);
// A timer event carrying the native handle `raw_source`.
KavelEvent RawTimerEvent(void* raw_source);

#endif
