/*
 * Tests the name tables and check functions behind Input: key, mouse button, joystick button,
 * source and type names, the long and short text of an Input, and the per-source checks that read
 * global input state. Lookups outside a table return null, and the text forms print the number
 * instead. Each Input holds a check chosen from its source and type; it is null when either is
 * outside the tables, and such an input evaluates false.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "Input.hpp"
#include "InputNames.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"

namespace {

std::string Long(const Input& input) {
  std::ostringstream os;
  os << input;
  return os.str();
}

std::string Short(const Input& input) {
  std::ostringstream os;
  input.ShortDescribeTo(os);
  return os.str();
}

// KeyName returns null outside 0 to 239; codes in range without a name read "KEY" plus the number,
// e.g. 60. RawKeyName gives "(none)" for 0 and null for 227, which KeyName names ANY_SHIFT.
TEST(InputNamesTest, KeyNames) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{KEY_NONE, "KEY_NONE"}, {KEY_A, "A"},         {KEY_Z, "Z"},           {KEY_0, "0"},
               {KEY_9, "9"},           {KEY_PAD_0, "PAD 0"}, {KEY_PAD_9, "PAD 9"},   {KEY_F1, "F1"},
               {KEY_F12, "F12"},       {59, "ESCAPE"},       {60, "KEY60"},          {62, "KEY62"},
               {63, "BACKSPACE"},      {75, "SPACE"},        {86, "PAD /"},          {91, "PAD ENTER"},
               {93, "PAUSE"},          {94, "KEY94"},        {103, "PAD ="},         {104, "KEY104"},
               {214, "KEY214"},        {215, "LSHIFT"},      {220, "ALTGR"},         {226, "CAPSLOCK"},
               {227, "ANY_SHIFT"},     {233, "NO_MOD"},      {239, "ONLY_CTRL_ALT"}};
  for (const auto& c : cases) {
    ASSERT_NE(KeyName(c.code), nullptr) << c.code;
    EXPECT_STREQ(KeyName(c.code), c.name) << c.code;
  }
  EXPECT_EQ(KeyName(240), nullptr);
  EXPECT_EQ(KeyName(-1), nullptr);
  EXPECT_STREQ(RawKeyName(0), "(none)");
  EXPECT_STREQ(RawKeyName(104), "KEY104");
  EXPECT_EQ(RawKeyName(227), nullptr);
}

// Mouse names cover 0 to 8, joystick buttons 0 to 15 shown one-based, sources 0 to 9.
// InputTypeName takes single type flags, and 3 gets null; InputCheckName joins source and type in
// lower case.
TEST(InputNamesTest, ButtonSourceAndTypeNames) {
  EXPECT_STREQ(MouseButtonName(0), "NONE");
  EXPECT_STREQ(MouseButtonName(1), "LMB");
  EXPECT_STREQ(MouseButtonName(3), "MMB");
  EXPECT_STREQ(MouseButtonName(8), "EMB5");
  EXPECT_EQ(MouseButtonName(9), nullptr);
  EXPECT_STREQ(JoystickButtonName(0), "JSBTN1");
  EXPECT_STREQ(JoystickButtonName(15), "JSBTN16");
  EXPECT_EQ(JoystickButtonName(16), nullptr);
  EXPECT_STREQ(InputSourceName(0), "KB");
  EXPECT_STREQ(InputSourceName(9), "JS8");
  EXPECT_EQ(InputSourceName(10), nullptr);
  EXPECT_STREQ(InputTypeName(DBLCLICK), "DBLCLICK");
  EXPECT_STREQ(InputTypeName(HELD), "HELD");
  EXPECT_EQ(InputTypeName(3), nullptr);
  EXPECT_STREQ(InputCheckName(INPUT_JS8, DBLCLICK), "js8_dblclick");
  EXPECT_STREQ(InputCheckName(INPUT_MS, OPEN), "ms_open");
}

// The long form quotes source, type and value, and the value's name depends on the source:
// joystick value 4 shows as JSBTN5. A default Input is a keyboard press of KEY_NONE.
TEST(InputNamesTest, ConditionDescriptions) {
  const struct {
    Input input;
    const char* text;
    const char* short_text;
  } cases[] = {
      {Input(INPUT_KB, PRESS, KEY_A), "Input <src = \"KB\" type = \"PRESS\" value = \"A\" >", "kb_press(A)"},
      {Input(INPUT_MS, HELD, MOUSE_LMB), "Input <src = \"MS\" type = \"HELD\" value = \"LMB\" >", "ms_held(LMB)"},
      {Input(INPUT_JS3, DBLCLICK, 4), "Input <src = \"JS3\" type = \"DBLCLICK\" value = \"JSBTN5\" >",
       "js3_dblclick(JSBTN5)"},
      {Input(INPUT_KB, RELEASE, ONLY_SHIFT), "Input <src = \"KB\" type = \"RELEASE\" value = \"ONLY_SHIFT\" >",
       "kb_release(ONLY_SHIFT)"},
      {Input(), "Input <src = \"KB\" type = \"PRESS\" value = \"KEY_NONE\" >", "kb_press(KEY_NONE)"},
      // Values without a name are written as their number, never as a null text.
      {Input(INPUT_KB, OPEN, 300), "Input <src = \"KB\" type = \"OPEN\" value = \"300\" >", "kb_open(300)"},
      {Input(INPUT_MS, PRESS, 12), "Input <src = \"MS\" type = \"PRESS\" value = \"12\" >", "ms_press(12)"},
      {Input(INPUT_JS1, PRESS, 16), "Input <src = \"JS1\" type = \"PRESS\" value = \"16\" >", "js1_press(16)"},
      {Input(12, 3, 7), "Input <src = \"12\" type = \"3\" value = \"7\" >", "12_3(7)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Long(c.input), c.text);
    EXPECT_EQ(Short(c.input), c.short_text);
  }
  // One increment of the Indenter gives three leading spaces, and DescribeTo writes no trailing
  // newline.
  std::ostringstream os;
  Indenter indent;
  ++indent;
  Input(INPUT_MS, OPEN, MOUSE_RMB).DescribeTo(os, indent);
  EXPECT_EQ(os.str(), "   Input <src = \"MS\" type = \"OPEN\" value = \"RMB\" >");
}

// Sources 10 and -1 and types 0, 3 and 32 have no check, so calling the input gives false;
// equality still tells two such inputs apart by source.
TEST(InputNamesTest, ConditionsOutsideTheTablesHaveNoCheckAndAreFalse) {
  ResetInputState();
  for (const Input& input : {Input(10, PRESS, 0), Input(-1, PRESS, 0), Input(INPUT_KB, 0, 0),
                             Input(INPUT_KB, 3, 0), Input(INPUT_KB, 32, 0)}) {
    EXPECT_EQ(input.check, nullptr);
    EXPECT_FALSE(input());
  }
  EXPECT_NE(Input(10, PRESS, 0), Input(11, PRESS, 0));
  EXPECT_EQ(Input(10, PRESS, 0), Input(10, PRESS, 0));
}

TEST(InputNamesTest, EqualityComparesValueAndCheck) {
  EXPECT_EQ(Input(INPUT_KB, PRESS, KEY_A), Input(INPUT_KB, PRESS, KEY_A));
  EXPECT_NE(Input(INPUT_KB, PRESS, KEY_A), Input(INPUT_KB, HELD, KEY_A));
  EXPECT_NE(Input(INPUT_KB, PRESS, KEY_A), Input(INPUT_MS, PRESS, KEY_A));
  EXPECT_NE(Input(INPUT_KB, PRESS, KEY_A), Input(INPUT_KB, PRESS, KEY_B));
}

// Each check reads exactly its own bit of its own source.
TEST(InputNamesTest, ChecksReadTheirOwnBitOnly) {
  // For every source and each type, only that one state is set, and every source and type
  // combination must be true only where both match.
  const int types[] = {PRESS, RELEASE, HELD, OPEN, DBLCLICK};
  for (int source = 0; source < INPUT_SOURCE_COUNT; ++source) {
    for (int set : types) {
      ResetInputState();
      // Clearing key_states and mouse_open here leaves the single state set below as the only
      // nonzero one.
      for (int k = 0; k < KEY_STATE_COUNT; ++k) key_states[k] = 0;
      mouse_open = 0;
      for (JoystickData& data : joystick_data) {
        for (int& state : data.button_state) state = 0;
      }
      // A value valid in every table: key M, the middle mouse button, joystick button 5.
      const int value = source == INPUT_KB ? KEY_M : (source == INPUT_MS ? MOUSE_MMB : 5);
      if (source == INPUT_KB) key_states[value] = static_cast<uint8_t>(set);
      if (source == INPUT_MS) {
        // The masks are listed in type-bit order, so InputTypeBit of the type picks the mask to
        // set.
        uint32_t* masks[] = {&mouse_press, &mouse_release, &mouse_held, &mouse_open, &mouse_dblclick};
        *masks[InputTypeBit(set)] = 1u << (value - 1);
      }
      // Joystick sources start at INPUT_JS1, so the difference indexes joystick_data.
      if (source >= INPUT_JS1) joystick_data[source - INPUT_JS1].button_state[value] = set;
      for (int other = 0; other < INPUT_SOURCE_COUNT; ++other) {
        for (int type : types) {
          const bool expected = other == source && type == set;
          EXPECT_EQ(Input(other, type, value)(), expected)
              << InputCheckName(other, type) << " with " << InputCheckName(source, set) << " set";
        }
      }
    }
  }
}

// With every state open, only in-range arguments read true: keys 0 to 239, mouse buttons 1 to 8,
// joystick buttons 0 to 15, and joystick index 0 to 7 for joy_open.
TEST(InputNamesTest, ChecksOutsideTheirRangeAreFalse) {
  ResetInputState();
  mouse_open = 0xFFFFFFFFu;
  EXPECT_FALSE(kb_open(-1));
  EXPECT_FALSE(kb_open(240));
  EXPECT_TRUE(kb_open(239));
  EXPECT_FALSE(ms_open(0));
  EXPECT_FALSE(ms_open(9));
  EXPECT_TRUE(ms_open(8));
  EXPECT_FALSE(js1_open(-1));
  EXPECT_FALSE(js1_open(16));
  EXPECT_TRUE(js8_open(15));
  EXPECT_TRUE(joy_open(7, 15));
  EXPECT_FALSE(joy_open(8, 0));
  EXPECT_FALSE(joy_open(-1, 0));
}

}  // namespace
