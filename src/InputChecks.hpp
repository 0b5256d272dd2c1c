#ifndef KAVEL_INPUT_CHECKS_HPP
#define KAVEL_INPUT_CHECKS_HPP

// One-bit reads of the input state for the current event, named source_type. They
// change nothing, and a value outside the source's range reads false.

typedef bool (*InputCheck)(int value);

// key code 0..239
bool kb_press(int value);
bool kb_release(int value);
bool kb_held(int value);
bool kb_open(int value);
bool kb_dblclick(int value);

// mouse button 1..8
bool ms_press(int value);
bool ms_release(int value);
bool ms_held(int value);
bool ms_open(int value);
bool ms_dblclick(int value);

// button 0..15 of joystick 1
bool js1_press(int value);
bool js1_release(int value);
bool js1_held(int value);
bool js1_open(int value);
bool js1_dblclick(int value);

// button 0..15 of joystick 2
bool js2_press(int value);
bool js2_release(int value);
bool js2_held(int value);
bool js2_open(int value);
bool js2_dblclick(int value);

// button 0..15 of joystick 3
bool js3_press(int value);
bool js3_release(int value);
bool js3_held(int value);
bool js3_open(int value);
bool js3_dblclick(int value);

// button 0..15 of joystick 4
bool js4_press(int value);
bool js4_release(int value);
bool js4_held(int value);
bool js4_open(int value);
bool js4_dblclick(int value);

// button 0..15 of joystick 5
bool js5_press(int value);
bool js5_release(int value);
bool js5_held(int value);
bool js5_open(int value);
bool js5_dblclick(int value);

// button 0..15 of joystick 6
bool js6_press(int value);
bool js6_release(int value);
bool js6_held(int value);
bool js6_open(int value);
bool js6_dblclick(int value);

// button 0..15 of joystick 7
bool js7_press(int value);
bool js7_release(int value);
bool js7_held(int value);
bool js7_open(int value);
bool js7_dblclick(int value);

// button 0..15 of joystick 8
bool js8_press(int value);
bool js8_release(int value);
bool js8_held(int value);
bool js8_open(int value);
bool js8_dblclick(int value);

// The same reads by joystick index (0 to 7) and button; nothing in the framework
// calls them.
bool joy_press(int joystick, int button);
bool joy_release(int joystick, int button);
bool joy_held(int joystick, int button);
bool joy_open(int joystick, int button);
bool joy_dblclick(int joystick, int button);

// The check table at index source * 5 + bit number of the type: the function and
// its name ("kb_press" .. "js8_dblclick"). Null outside the table.
InputCheck InputCheckFunction(int source, int type);
const char* InputCheckName(int source, int type);

#endif
