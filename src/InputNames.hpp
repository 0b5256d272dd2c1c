#ifndef KAVEL_INPUT_NAMES_HPP
#define KAVEL_INPUT_NAMES_HPP

// Fixed names of the input state's values, for descriptions. Every function
// returns null for a value outside its table; callers that print a name write the
// number instead.

// "KEY_NONE" for 0, the key's name for 1 to 226, the pseudo-key's for 227 to 239.
const char* KeyName(int code);
// The key table itself: "(none)" for 0, defined for 0 to 226.
const char* RawKeyName(int code);
// "NONE", "LMB", "RMB", "MMB", "EMB1" to "EMB5" for 0 to 8.
const char* MouseButtonName(int button);
// "JSBTN1" to "JSBTN16" for the buttons 0 to 15.
const char* JoystickButtonName(int button);
// "KB", "MS", "JS1" to "JS8" for the sources 0 to 9.
const char* InputSourceName(int source);
// "PRESS", "RELEASE", "HELD", "OPEN" or "DBLCLICK" for one of the five state values.
const char* InputTypeName(int type);
// The bit number of one of the five state values (PRESS 0 to DBLCLICK 4), else -1.
int InputTypeBit(int type);
// The name of a value of the source: KeyName, MouseButtonName or JoystickButtonName.
const char* InputValueName(int source, int value);

#endif
