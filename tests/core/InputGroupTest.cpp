/*
 * Tests InputGroup, a tree of Input conditions joined by AND or OR and optionally negated, along
 * with InputMap lookups and the polling helpers. Evaluation reads global input state, which
 * ResetInputState clears before each test and the fixture helpers then set directly. Combining
 * with && and || flattens unnegated operands of the same operator into one member list and nests
 * the others as subgroups one level deeper. Tests check truth values and structure: member order,
 * the all flag for AND, the is flag for not negated, levels and description text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "InputGroup.hpp"
#include "InputMap.hpp"
#include "InputPolls.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "KavelException.hpp"

namespace {

// Three key presses, two mouse presses and one mouse hold; only their source, type and value
// matter to the tests.
const Input kbA(INPUT_KB, PRESS, KEY_A);
const Input kbB(INPUT_KB, PRESS, KEY_B);
const Input kbC(INPUT_KB, PRESS, KEY_C);
const Input lmbPress(INPUT_MS, PRESS, MOUSE_LMB);
const Input rmbPress(INPUT_MS, PRESS, MOUSE_RMB);
const Input lmbHeld(INPUT_MS, HELD, MOUSE_LMB);

std::string Short(const InputGroup& group) {
  std::ostringstream os;
  group.ShortDescribeTo(os);
  return os.str();
}

std::string Text(const InputGroup& group) {
  std::ostringstream os;
  os << group;
  return os.str();
}

class InputGroupTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInputState(); }
  void PressKey(int key) { key_states[key] = PRESS; }
  // Mouse buttons are numbered from 1, so button n uses bit n-1 of each mask; a press sets that
  // bit in mouse_press and clears it in mouse_open.
  void PressMouse(int mouse_button) {
    mouse_press |= 1u << (mouse_button - 1);
    mouse_open &= ~(1u << (mouse_button - 1));
  }
};

// An empty group is false, and negating it does not make it true.
TEST_F(InputGroupTest, EmptyGroupIsFalseNegatedOrNot) {
  EXPECT_FALSE(static_cast<bool>(InputGroup()));
  EXPECT_FALSE(static_cast<bool>(!InputGroup()));
}

// notA stays true while only B is pressed and turns false once A is.
TEST_F(InputGroupTest, NegatedInputIsTrueWheneverTheKeyWasNotPressed) {
  const InputGroup notA = !kbA;
  EXPECT_TRUE(static_cast<bool>(notA));
  PressKey(KEY_B);
  EXPECT_TRUE(static_cast<bool>(notA));
  PressKey(KEY_A);
  EXPECT_FALSE(static_cast<bool>(notA));
}

// Trees of and/or with negation against every combination of three keys.
TEST_F(InputGroupTest, TreesEvaluateTheirLogicForEveryState) {
  // Each case pairs a built group with a lambda giving the expected truth. The loop runs bits 0 to
  // 7, bit 0 meaning A, bit 1 B and bit 2 C, so bits 5 presses A and C.
  struct Case {
    const char* name;
    InputGroup group;
    bool (*expected)(bool a, bool b, bool c);
  };
  const Case cases[] = {
      {"a && b", kbA && kbB, [](bool a, bool b, bool) { return a && b; }},
      {"a || b", kbA || kbB, [](bool a, bool b, bool) { return a || b; }},
      {"!(a && b)", !(kbA && kbB), [](bool a, bool b, bool) { return !(a && b); }},
      {"!(a || b)", !(kbA || kbB), [](bool a, bool b, bool) { return !(a || b); }},
      {"(a || b) && c", (kbA || kbB) && InputGroup(kbC), [](bool a, bool b, bool c) { return (a || b) && c; }},
      {"a || (b && c)", kbA || (kbB && kbC), [](bool a, bool b, bool c) { return a || (b && c); }},
      {"!a && !(b || c)", (!kbA) && !(kbB || kbC), [](bool a, bool b, bool c) { return !a && !(b || c); }},
      {"!(a && b) && c", !(kbA && kbB) && InputGroup(kbC), [](bool a, bool b, bool c) { return !(a && b) && c; }},
      {"!(a || b) || c", !(kbA || kbB) || InputGroup(kbC), [](bool a, bool b, bool c) { return !(a || b) || c; }},
      {"!(!(a && b) && c)", !(!(kbA && kbB) && InputGroup(kbC)),
       [](bool a, bool b, bool c) { return !(!(a && b) && c); }},
  };
  for (const Case& test : cases) {
    for (int bits = 0; bits < 8; ++bits) {
      // Without the reset, presses from the previous combination would still be set.
      ResetInputState();
      const bool a = bits & 1, b = bits & 2, c = bits & 4;
      if (a) PressKey(KEY_A);
      if (b) PressKey(KEY_B);
      if (c) PressKey(KEY_C);
      EXPECT_EQ(static_cast<bool>(test.group), test.expected(a, b, c))
          << test.name << " with a=" << a << " b=" << b << " c=" << c << "\n"
          << Text(test.group);
    }
  }
}

// Trace: nothing set gives false; after the press, lmbPress is true; with the press cleared and
// mouse_held at 1 (the left button's bit), lmbHeld keeps it true; with only the release bit set,
// both parts are false.
TEST_F(InputGroupTest, PressOrHeldHoldsFromThePressOnUntilTheRelease) {
  const InputGroup fire = lmbPress || lmbHeld;
  bool firing = fire;
  EXPECT_FALSE(firing);
  PressMouse(MOUSE_LMB);
  firing = fire;
  EXPECT_TRUE(firing);
  mouse_press = 0;
  mouse_held = 1;
  EXPECT_TRUE(fire);
  mouse_held = 0;
  mouse_release = 1;
  EXPECT_FALSE(fire);
}

// outer is a negated AND holding C, and the added negated AND must stay one subgroup. With only C
// pressed the inner group is true, so C and true is true and the negation gives false; pressing A
// and B makes the inner group false and the whole true.
TEST_F(InputGroupTest, NegatedGroupsOfTheSameOperatorStayNested) {
  // Merging !(a && b) into !(c && ...) member by member would make !(a && b && c).
  InputGroup outer(true, false, kbC);
  outer.AddGroup(!(kbA && kbB));
  ASSERT_EQ(outer.groups.size(), 1u);
  EXPECT_EQ(Short(outer), "!(kb_press(C) && !(kb_press(A) && kb_press(B)))");
  PressKey(KEY_C);
  EXPECT_FALSE(static_cast<bool>(outer));  // C and not both A and B, negated
  PressKey(KEY_A);
  PressKey(KEY_B);
  EXPECT_TRUE(static_cast<bool>(outer));

  const InputGroup viaConstructor(true, false, !(kbA && kbB));
  ASSERT_EQ(viaConstructor.groups.size(), 1u);
  EXPECT_EQ(Short(viaConstructor), "!(!(kb_press(A) && kb_press(B)))");
}

// Two unnegated ANDs merge into four inputs with the right operand's inputs first: C, left button,
// A, B. An OR joined by AND cannot merge, so it becomes a level 1 subgroup next to the held input.
TEST_F(InputGroupTest, CombiningFlattensOnlyWhereTheLogicAllows) {
  const InputGroup andAnd = (kbA && kbB) && (kbC && lmbPress);
  EXPECT_TRUE(andAnd.groups.empty());
  ASSERT_EQ(andAnd.inputs.size(), 4u);
  // The other group's content comes first.
  EXPECT_EQ(andAnd.inputs[0], kbC);
  EXPECT_EQ(andAnd.inputs[2], kbA);

  const InputGroup a = kbA || kbB;
  const InputGroup b(lmbHeld);
  const InputGroup orAnd = a && b;
  EXPECT_TRUE(orAnd.all);
  EXPECT_TRUE(orAnd.is);
  ASSERT_EQ(orAnd.inputs.size(), 1u);
  EXPECT_EQ(orAnd.inputs[0], lmbHeld);
  ASSERT_EQ(orAnd.groups.size(), 1u);
  EXPECT_EQ(orAnd.groups[0].level, 1);
  EXPECT_FALSE(orAnd.groups[0].all);

  // Levels count nesting depth: the OR sits at level 1 and the AND inside it at level 2.
  const InputGroup deeper = (kbA || (kbB && kbC)) && InputGroup(lmbHeld);
  ASSERT_EQ(deeper.groups.size(), 1u);
  ASSERT_EQ(deeper.groups[0].groups.size(), 1u);
  EXPECT_EQ(deeper.groups[0].level, 1);
  EXPECT_EQ(deeper.groups[0].groups[0].level, 2);
}

// A lone Input on the left comes first in the result; an OR of an input and an OR group flattens,
// while mixed operators nest and print with their own parentheses.
TEST_F(InputGroupTest, InputWithGroupPutsTheInputFirst) {
  const InputGroup group = kbB && kbC;
  const InputGroup both = kbA && group;
  ASSERT_EQ(both.inputs.size(), 3u);
  EXPECT_EQ(both.inputs[0], kbA);
  EXPECT_EQ(both.inputs[1], kbB);
  const InputGroup either = kbA || (kbB || kbC);
  EXPECT_EQ(Short(either), "(kb_press(A) || kb_press(B) || kb_press(C))");
  EXPECT_EQ(Short(kbA || (kbB && kbC)), "(kb_press(A) || (kb_press(B) && kb_press(C)))");
  EXPECT_EQ(Short(kbA && (kbB || kbC)), "(kb_press(A) && (kb_press(B) || kb_press(C)))");
}

// SetLevel gives the group the level passed in and each deeper subgroup one more.
TEST_F(InputGroupTest, SetLevelNumbersEachDepth) {
  InputGroup group = kbA || (kbB && (kbC || lmbPress));
  group.SetLevel(5);
  EXPECT_EQ(group.level, 5);
  EXPECT_EQ(group.groups[0].level, 6);
  EXPECT_EQ(group.groups[0].groups[0].level, 7);
}

// The group is a negated OR, so all and is start false; after Clear no members remain and the
// level stays 2.
TEST_F(InputGroupTest, ClearKeepsFlagsAndLevel) {
  InputGroup group = !(kbA || (kbB && kbC));
  group.SetLevel(2);
  group.Clear();
  EXPECT_TRUE(group.inputs.empty());
  EXPECT_TRUE(group.groups.empty());
  EXPECT_FALSE(group.all);
  EXPECT_FALSE(group.is);
  EXPECT_EQ(group.level, 2);
}

// kbHeld and lmbHeld are held inputs, so in the first group the search reaches rmbPress inside the
// nested AND before kbB. HasClickInput is true only when a mouse press is present, and with no
// press input at all FindPressInput returns a default Input.
TEST_F(InputGroupTest, PressInputsAreFoundDepthFirst) {
  const Input kbHeld(INPUT_KB, HELD, KEY_A);
  const InputGroup group = InputGroup(kbHeld) && (lmbHeld || (rmbPress && kbB));
  EXPECT_TRUE(group.HasPressInput());
  EXPECT_TRUE(group.HasClickInput());
  EXPECT_EQ(group.FindPressInput(), rmbPress);

  const InputGroup keys = kbHeld && (lmbHeld || kbB);
  EXPECT_TRUE(keys.HasPressInput());
  EXPECT_FALSE(keys.HasClickInput());
  EXPECT_EQ(keys.FindPressInput(), kbB);

  const InputGroup none = kbHeld && lmbHeld;
  EXPECT_FALSE(none.HasPressInput());
  EXPECT_EQ(none.FindPressInput(), Input());
}

// Each level indents three spaces more; a group writes its header, an opening brace, its members
// and a closing brace. DescribeLines gives the same lines without newlines.
TEST_F(InputGroupTest, DescriptionIndentsEachLevel) {
  InputGroup group(kbA);
  group.AddGroup(InputGroup(false, true, lmbPress));
  EXPECT_EQ(Text(group),
            "InputGroup [Logical AND , IS]\n"
            "{\n"
            "   Input <src = \"KB\" type = \"PRESS\" value = \"A\" >\n"
            "   InputGroup [Logical OR , IS]\n"
            "   {\n"
            "      Input <src = \"MS\" type = \"PRESS\" value = \"LMB\" >\n"
            "   }\n"
            "}\n");

  std::vector<std::string> lines;
  group.DescribeLines(lines);
  const std::vector<std::string> expected = {"InputGroup [Logical AND , IS]",
                                             "{",
                                             "   Input <src = \"KB\" type = \"PRESS\" value = \"A\" >",
                                             "   InputGroup [Logical OR , IS]",
                                             "   {",
                                             "      Input <src = \"MS\" type = \"PRESS\" value = \"LMB\" >",
                                             "   }",
                                             "}"};
  EXPECT_EQ(lines, expected);
}

// The indent follows the group's own level, three spaces at level 1, and lines are appended after
// whatever the vector already holds.
TEST_F(InputGroupTest, DescriptionLinesFollowTheGroupsOwnLevels) {
  InputGroup group = !(kbA);
  group.SetLevel(1);
  std::vector<std::string> lines{"before"};
  group.DescribeLines(lines);
  const std::vector<std::string> expected = {"before", "   InputGroup [Logical AND , NOT]", "   {",
                                             "      Input <src = \"KB\" type = \"PRESS\" value = \"A\" >", "   }"};
  EXPECT_EQ(lines, expected);
}

// The short form writes a leading '!' for negation and joins members with the operator; an empty
// group prints "()".
TEST_F(InputGroupTest, ShortDescriptionJoinsMembers) {
  EXPECT_EQ(Short(!(kbA && (lmbPress || rmbPress))), "!(kb_press(A) && (ms_press(LMB) || ms_press(RMB)))");
  EXPECT_EQ(Short(InputGroup()), "()");
  // A group holding only subgroups writes no joiner before the first.
  EXPECT_EQ(Short(InputGroup(true, true, kbA || kbB)), "((kb_press(A) || kb_press(B)))");
}

// Check returns false for an unknown name, while operator[] throws with the name in the message.
// Check evaluates the stored group against the current state, and Clear removes every group.
TEST(InputMapTest, MissingNamesThrowOrReadFalse) {
  InputMap map;
  map.Groups()["fire"] = InputGroup(lmbPress);
  EXPECT_FALSE(map.Check("jump"));
  try {
    map["jump"];
    FAIL() << "no exception";
  } catch (const KavelException& e) {
    EXPECT_STREQ(e.what(), "Failed to find jump in input map.");
  }
  ResetInputState();
  EXPECT_FALSE(map.Check("fire"));
  // Bit 0 is the left button's bit, so this sets its press.
  mouse_press = 1;
  EXPECT_TRUE(map.Check("fire"));
  EXPECT_EQ(map["fire"].inputs[0], lmbPress);
  map.Clear();
  EXPECT_FALSE(map.Check("fire"));
}

class InputPollTest : public InputGroupTest {};

// Order: with only joystick 2 button 3 set, PRESS combined with DBLCLICK still counts as a press;
// a mouse press then wins over it and a key over the mouse. The non-modifier search skips left
// shift and reports the mouse button; a null out pointer is accepted throughout.
TEST_F(InputPollTest, SearchOrderIsKeysThenMouseThenJoysticks) {
  Input out;
  EXPECT_FALSE(AnyInputPressed(&out));
  EXPECT_FALSE(AnyInputPressed(nullptr));

  joystick_count = 2;
  joystick_data[1].num_buttons = 4;
  joystick_data[1].button_state[3] = PRESS | DBLCLICK;
  ASSERT_TRUE(AnyInputPressed(&out));
  EXPECT_EQ(out, Input(INPUT_JS2, PRESS, 3));

  PressMouse(MOUSE_RMB);
  ASSERT_TRUE(AnyInputPressed(&out));
  EXPECT_EQ(out, rmbPress);
  EXPECT_FALSE(AnyKeyPressed(&out)) << "only a mouse button was pressed";

  PressKey(KEY_LSHIFT);
  ASSERT_TRUE(AnyInputPressed(&out));
  EXPECT_EQ(out, Input(INPUT_KB, PRESS, KEY_LSHIFT));
  ASSERT_TRUE(AnyNonModifierInputPressed(&out));
  EXPECT_EQ(out, rmbPress);
  EXPECT_FALSE(AnyNonModifierInputPressed(nullptr));

  PressKey(KEY_Z);
  ASSERT_TRUE(AnyKeyPressed(&out));
  EXPECT_EQ(out, Input(INPUT_KB, PRESS, KEY_Z)) << "keys are searched from code 0 up";
  EXPECT_TRUE(AnyKeyPressed(nullptr));
}

// Counts far beyond the table are clamped, so after a full false scan the last slot, joystick 8
// button 15, is still found.
TEST_F(InputPollTest, JoystickCountsBeyondTheTableAreClamped) {
  joystick_count = 1000;
  for (JoystickData& data : joystick_data) data.num_buttons = 1000;
  EXPECT_FALSE(AnyInputPressed(nullptr));
  joystick_data[7].button_state[15] = PRESS;
  Input out;
  ASSERT_TRUE(AnyInputPressed(&out));
  EXPECT_EQ(out, Input(INPUT_JS8, PRESS, 15));
}

// key_states alone do not change the result; UpdateModifierKeys must run first. Right control held
// reports the ONLY_CTRL pseudo key, and adding left shift changes it to ONLY_SHIFT_CTRL.
TEST_F(InputPollTest, OnlyModifierHeldNamesThePseudoKey) {
  Input out;
  EXPECT_FALSE(OnlyModifierHeld(&out));
  key_states[KEY_RCTRL] = HELD;
  UpdateModifierKeys();
  ASSERT_TRUE(OnlyModifierHeld(&out));
  EXPECT_EQ(out, Input(INPUT_KB, HELD, ONLY_CTRL));
  key_states[KEY_LSHIFT] = HELD;
  UpdateModifierKeys();
  ASSERT_TRUE(OnlyModifierHeld(nullptr));
  ASSERT_TRUE(OnlyModifierHeld(&out));
  EXPECT_EQ(out, Input(INPUT_KB, HELD, ONLY_SHIFT_CTRL));
}

}  // namespace
