#ifndef KAVEL_INPUT_CODES_HPP
#define KAVEL_INPUT_CODES_HPP

// The numbers of the input state: state bits, input sources, key codes and mouse
// buttons. Key codes and mouse buttons equal the platform library's own, so the
// backend passes them through unchanged; the core defines them itself so that it
// never needs the library's headers.

// The state of a key, mouse button or joystick button, as bits.
enum INPUT_STATE {
  PRESS = 1,     // went down in this event
  RELEASE = 2,   // went up in this event
  HELD = 4,      // down since an earlier event
  OPEN = 8,      // up since an earlier event
  DBLCLICK = 16  // went down soon after its previous press; always with PRESS
};

enum { INPUT_STATE_BITS = 5, INPUT_STATE_MASK = 31 };

enum INPUT_SOURCE {
  INPUT_KB = 0,
  INPUT_MS = 1,
  INPUT_JS1 = 2,
  INPUT_JS2 = 3,
  INPUT_JS3 = 4,
  INPUT_JS4 = 5,
  INPUT_JS5 = 6,
  INPUT_JS6 = 7,
  INPUT_JS7 = 8,
  INPUT_JS8 = 9,
  INPUT_SOURCE_COUNT = 10
};

enum KEY_CODE {
  KEY_NONE = 0,
  KEY_A = 1, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
  KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
  KEY_0 = 27, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
  KEY_PAD_0 = 37, KEY_PAD_1, KEY_PAD_2, KEY_PAD_3, KEY_PAD_4, KEY_PAD_5, KEY_PAD_6, KEY_PAD_7, KEY_PAD_8,
  KEY_PAD_9,
  KEY_F1 = 47, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
  KEY_ESCAPE = 59,
  KEY_TILDE = 60,
  KEY_MINUS = 61,
  KEY_EQUALS = 62,
  KEY_BACKSPACE = 63,
  KEY_TAB = 64,
  KEY_OPENBRACE = 65,
  KEY_CLOSEBRACE = 66,
  KEY_ENTER = 67,
  KEY_SEMICOLON = 68,
  KEY_QUOTE = 69,
  KEY_BACKSLASH = 70,
  KEY_BACKSLASH2 = 71,
  KEY_COMMA = 72,
  KEY_FULLSTOP = 73,
  KEY_SLASH = 74,
  KEY_SPACE = 75,
  KEY_INSERT = 76,
  KEY_DELETE = 77,
  KEY_HOME = 78,
  KEY_END = 79,
  KEY_PGUP = 80,
  KEY_PGDN = 81,
  KEY_LEFT = 82,
  KEY_RIGHT = 83,
  KEY_UP = 84,
  KEY_DOWN = 85,
  KEY_PAD_SLASH = 86,
  KEY_PAD_ASTERISK = 87,
  KEY_PAD_MINUS = 88,
  KEY_PAD_PLUS = 89,
  KEY_PAD_DELETE = 90,
  KEY_PAD_ENTER = 91,
  KEY_PRINTSCREEN = 92,
  KEY_PAUSE = 93,
  KEY_PAD_EQUALS = 103,
  KEY_BACKQUOTE = 104,
  KEY_UNKNOWN = 128,
  KEY_LSHIFT = 215,
  KEY_RSHIFT = 216,
  KEY_LCTRL = 217,
  KEY_RCTRL = 218,
  KEY_ALT = 219,
  KEY_ALTGR = 220,
  KEY_LWIN = 221,
  KEY_RWIN = 222,
  KEY_MENU = 223,
  KEY_SCROLLLOCK = 224,
  KEY_NUMLOCK = 225,
  KEY_CAPSLOCK = 226,
  KEY_COUNT = 227,  // the platform's keys are 0 .. KEY_COUNT - 1

  // Pseudo-keys, computed from the modifier keys. Each state bit of one answers
  // its question for that bit alone: kb_held(ONLY_SHIFT) is true while a shift
  // key is held and no control or alt key is.
  ANY_SHIFT = 227,
  ANY_CTRL = 228,
  ANY_ALT = 229,
  NO_SHIFT = 230,
  NO_CTRL = 231,
  NO_ALT = 232,
  NO_MOD = 233,
  ONLY_SHIFT = 234,
  ONLY_CTRL = 235,
  ONLY_ALT = 236,
  ONLY_SHIFT_CTRL = 237,
  ONLY_SHIFT_ALT = 238,
  ONLY_CTRL_ALT = 239,
  KEY_STATE_COUNT = 240,
  PSEUDO_KEY_COUNT = KEY_STATE_COUNT - KEY_COUNT
};

// Mouse buttons count from 1; bit b - 1 of a mouse mask is button b.
enum MOUSE_BUTTON {
  MOUSE_NONE = 0,
  MOUSE_LMB = 1,
  MOUSE_RMB = 2,
  MOUSE_MMB = 3,
  MOUSE_EMB1 = 4,
  MOUSE_EMB2 = 5,
  MOUSE_EMB3 = 6,
  MOUSE_EMB4 = 7,
  MOUSE_EMB5 = 8,
  MOUSE_BUTTON_COUNT = 8
};

enum {
  JOYSTICK_COUNT = 8,
  JOYSTICK_MAX_STICKS = 8,
  JOYSTICK_MAX_AXES = 4,
  JOYSTICK_MAX_BUTTONS = 16
};

#endif
