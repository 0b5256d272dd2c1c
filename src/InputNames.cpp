/*
 * Maps input numbers to fixed display names. Pseudo-keys, mouse buttons, sources and state types
 * come from constant arrays. Key and joystick button names are formatted once into a
 * function-local static table. Each lookup checks its range first, so the pointers it returns
 * point only into static storage.
 */
#include "InputNames.hpp"

#include <string>

#include "InputCodes.hpp"
#include "StringUtils.hpp"

namespace {

// Indexed by code - KEY_COUNT in the pseudo-keys' enum order, so ANY_SHIFT (227) is index 0.
const char* const pseudo_key_names[PSEUDO_KEY_COUNT] = {
    "ANY_SHIFT",  "ANY_CTRL",  "ANY_ALT",  "NO_SHIFT",        "NO_CTRL",        "NO_ALT",       "NO_MOD",
    "ONLY_SHIFT", "ONLY_CTRL", "ONLY_ALT", "ONLY_SHIFT_CTRL", "ONLY_SHIFT_ALT", "ONLY_CTRL_ALT"};

// Indexed by the button number itself, so index 0 is NONE and the array holds one more entry than
// there are buttons.
const char* const mouse_button_names[MOUSE_BUTTON_COUNT + 1] = {"NONE", "LMB",  "RMB",  "MMB", "EMB1",
                                                                 "EMB2", "EMB3", "EMB4", "EMB5"};

const char* const source_names[INPUT_SOURCE_COUNT] = {"KB",  "MS",  "JS1", "JS2", "JS3",
                                                      "JS4", "JS5", "JS6", "JS7", "JS8"};

// Indexed by bit number, not state value: InputTypeName first maps HELD (4) to bit 2.
const char* const type_names[INPUT_STATE_BITS] = {"PRESS", "RELEASE", "HELD", "OPEN", "DBLCLICK"};

// The key table holds a name for every code; keys without a name of their own are
// "KEY" and their number.
class KeyNameTable {
 public:
  // Generic KEY<n> names are written first and then overwritten, so any code not named below keeps
  // one: KEY_MINUS (61) reads "KEY61".
  KeyNameTable() {
    for (int k = 0; k < KEY_COUNT; ++k) names[k] = StringPrintF("KEY%d", k);
    names[KEY_NONE] = "(none)";
    // Letters and digits rely on consecutive codes: KEY_A + 2 is C, code 3.
    for (int k = 0; k < 26; ++k) names[KEY_A + k] = std::string(1, static_cast<char>('A' + k));
    for (int k = 0; k < 10; ++k) {
      names[KEY_0 + k] = std::string(1, static_cast<char>('0' + k));
      names[KEY_PAD_0 + k] = StringPrintF("PAD %d", k);
    }
    for (int k = 0; k < 12; ++k) names[KEY_F1 + k] = StringPrintF("F%d", k + 1);
    const struct {
      int code;
      const char* name;
    } named[] = {{KEY_ESCAPE, "ESCAPE"},       {KEY_BACKSPACE, "BACKSPACE"},   {KEY_TAB, "TAB"},
                 {KEY_ENTER, "ENTER"},         {KEY_BACKSLASH, "BACKSLASH"},   {KEY_SPACE, "SPACE"},
                 {KEY_INSERT, "INSERT"},       {KEY_DELETE, "DELETE"},         {KEY_HOME, "HOME"},
                 {KEY_END, "END"},             {KEY_PGUP, "PGUP"},             {KEY_PGDN, "PGDN"},
                 {KEY_LEFT, "LEFT"},           {KEY_RIGHT, "RIGHT"},           {KEY_UP, "UP"},
                 {KEY_DOWN, "DOWN"},           {KEY_PAD_SLASH, "PAD /"},       {KEY_PAD_ASTERISK, "PAD *"},
                 {KEY_PAD_MINUS, "PAD -"},     {KEY_PAD_PLUS, "PAD +"},        {KEY_PAD_DELETE, "PAD DELETE"},
                 {KEY_PAD_ENTER, "PAD ENTER"}, {KEY_PRINTSCREEN, "PRINTSCREEN"}, {KEY_PAUSE, "PAUSE"},
                 {KEY_PAD_EQUALS, "PAD ="},    {KEY_LSHIFT, "LSHIFT"},         {KEY_RSHIFT, "RSHIFT"},
                 {KEY_LCTRL, "LCTRL"},         {KEY_RCTRL, "RCTRL"},           {KEY_ALT, "ALT"},
                 {KEY_ALTGR, "ALTGR"},         {KEY_LWIN, "LWIN"},             {KEY_RWIN, "RWIN"},
                 {KEY_MENU, "MENU"},           {KEY_SCROLLLOCK, "SCROLLLOCK"}, {KEY_NUMLOCK, "NUMLOCK"},
                 {KEY_CAPSLOCK, "CAPSLOCK"}};
    // Each code appears once in the list, so no name overwrites another.
    for (const auto& entry : named) names[entry.code] = entry.name;
    // Joystick buttons are indexed from 0 but named from 1: button 0 is "JSBTN1".
    for (int b = 0; b < JOYSTICK_MAX_BUTTONS; ++b) joystick_button_names[b] = StringPrintF("JSBTN%d", b + 1);
  }

  std::string names[KEY_COUNT];
  std::string joystick_button_names[JOYSTICK_MAX_BUTTONS];
};

// Built on first use, so names may be asked for from static initialisers.
const KeyNameTable& Tables() {
  static const KeyNameTable tables;
  return tables;
}

}  // namespace

const char* KeyName(int code) {
  // KEY_NONE is answered before the table, whose own entry 0, "(none)", only RawKeyName returns.
  if (code == KEY_NONE) return "KEY_NONE";
  if (code > 0 && code < KEY_COUNT) return Tables().names[code].c_str();
  // Pseudo-keys continue the code space above the real keys: 230 gives pseudo_key_names[3],
  // "NO_SHIFT".
  if (code >= KEY_COUNT && code < KEY_STATE_COUNT) return pseudo_key_names[code - KEY_COUNT];
  return nullptr;
}

const char* RawKeyName(int code) {
  if (code < 0 || code >= KEY_COUNT) return nullptr;
  return Tables().names[code].c_str();
}

const char* MouseButtonName(int button) {
  if (button < 0 || button > MOUSE_BUTTON_COUNT) return nullptr;
  return mouse_button_names[button];
}

const char* JoystickButtonName(int button) {
  if (button < 0 || button >= JOYSTICK_MAX_BUTTONS) return nullptr;
  return Tables().joystick_button_names[button].c_str();
}

const char* InputSourceName(int source) {
  if (source < 0 || source >= INPUT_SOURCE_COUNT) return nullptr;
  return source_names[source];
}

// The state values are single bits, so the bit number is their base-two logarithm: DBLCLICK 16
// gives 4.
int InputTypeBit(int type) {
  switch (type) {
    case PRESS: return 0;
    case RELEASE: return 1;
    case HELD: return 2;
    case OPEN: return 3;
    case DBLCLICK: return 4;
    default: return -1;
  }
}

const char* InputTypeName(int type) {
  const int bit = InputTypeBit(type);
  return bit < 0 ? nullptr : type_names[bit];
}

// All joystick sources share one button table, so the joystick's number plays no part in the name.
const char* InputValueName(int source, int value) {
  if (source == INPUT_KB) return KeyName(value);
  if (source == INPUT_MS) return MouseButtonName(value);
  if (source >= INPUT_JS1 && source <= INPUT_JS8) return JoystickButtonName(value);
  return nullptr;
}
