#ifndef KAVEL_INPUT_STATE_HPP
#define KAVEL_INPUT_STATE_HPP

#include <cstdint>

#include "InputCodes.hpp"
#include "JoystickData.hpp"

class KavelTimer;
class KavelEventHandler;
struct KavelEvent;

// The process-wide picture of the input devices. Plain data without a lock: only
// the thread that takes system events writes it (through UpdateInputState), and
// the checks are meant for that same thread, between two events.

extern uint8_t key_states[KEY_STATE_COUNT];   // 0 until ClearKeyState, then OPEN
extern bool key_down[KEY_COUNT];              // physically down; written, never read
extern float key_held_duration[KEY_STATE_COUNT];
extern float key_press_elapsed[KEY_COUNT];

// Mouse button b (1 to 8) is bit b - 1 of each mask.
extern uint32_t mouse_press;
extern uint32_t mouse_release;
extern uint32_t mouse_held;
extern uint32_t mouse_open;
extern uint32_t mouse_dblclick;
extern uint32_t mouse_down;
extern float mouse_held_duration[MOUSE_BUTTON_COUNT];
extern float mouse_press_elapsed[MOUSE_BUTTON_COUNT];

extern int mouse_x;
extern int mouse_y;
extern int mouse_z;
extern int mouse_w;
// The movement carried by the current event only.
extern int mouse_dx;
extern int mouse_dy;
extern int mouse_dz;
extern int mouse_dw;
extern bool mouse_on_display;

// What the backend reports; readers clamp it to JOYSTICK_COUNT.
extern int joystick_count;
extern JoystickData joystick_data[JOYSTICK_COUNT];

// Its ticks advance the held and elapsed times; null until the system sets it.
extern KavelTimer* input_timer;
extern float double_click_delay;

// Every key state becomes OPEN; key_down and the held times of the real keys are
// cleared. Elapsed times and the pseudo-keys' held times stay.
void ClearKeyState();
void UpdateModifierKeys();
// Index of the first of the first joystick_count records with this handle, or -1.
int FindJoystickIndex(void* handle);
void SetInputTimer(KavelTimer* timer);
// Ages the picture by one event and applies the event. An event of type 0 changes
// nothing. A joystick configuration event changes nothing here: the input handler
// answers it (KavelInputHandler::HandleInputEvent).
void UpdateInputState(const KavelEvent& event);
// Takes events from the queue until a key goes down and returns its key code. The
// picture is not updated. Returns KEY_NONE when the queue is missing or not valid.
int WaitForKeypress(KavelEventHandler* queue);

#endif
