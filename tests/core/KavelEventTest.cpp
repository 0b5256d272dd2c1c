/*
 * These tests treat KavelEvent as a value type. They cover its default state, whether a copy
 * carries the payload, the fixed numbers of the event types, the names printed for them, and the
 * category predicates and group codes derived from a type number.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "KavelEvent.hpp"

namespace {
KavelEvent OfType(KAVEL_EVENT_TYPE type) {
  KavelEvent event;
  event.type = type;
  return event;
}
}  // namespace

// A default event is the empty event: type NONE, all pointers null, timestamp -1.0, timer count 0
// and mouse button 0.
TEST(KavelEventTest, DefaultMadeEventIsTheEmptyEvent) {
  KavelEvent event;
  EXPECT_EQ(event.type, KAVEL_EVENT_NONE);
  EXPECT_EQ(event.source, nullptr);
  EXPECT_EQ(event.window, nullptr);
  EXPECT_EQ(event.timestamp, -1.0);
  EXPECT_EQ(event.timer.timer, nullptr);
  EXPECT_EQ(event.timer.raw_source, nullptr);
  EXPECT_EQ(event.timer.count, 0);
  EXPECT_EQ(event.mouse.button, 0u);
}

TEST(KavelEventTest, CopiesCarryThePayload) {
  KavelEvent event = OfType(KAVEL_EVENT_TIMER);
  event.timestamp = 2.5;
  // raw_source points at the original event. The copy must hold the same pointer value.
  event.timer.raw_source = &event;
  // The value 2^40 needs more than 32 bits, so this checks the count survives copying without
  // truncation.
  event.timer.count = int64_t(1) << 40;
  KavelEvent copy = event;
  EXPECT_EQ(copy.type, KAVEL_EVENT_TIMER);
  EXPECT_EQ(copy.timestamp, 2.5);
  EXPECT_EQ(copy.timer.raw_source, &event);
  EXPECT_EQ(copy.timer.count, int64_t(1) << 40);
}

TEST(KavelEventTest, NumbersOfThePlatformTypes) {
  const struct {
    KAVEL_EVENT_TYPE type;
    int number;
  } cases[] = {
      {KAVEL_EVENT_JOYSTICK_AXIS, 1},       {KAVEL_EVENT_JOYSTICK_CONFIGURATION, 4},
      {KAVEL_EVENT_KEY_DOWN, 10},           {KAVEL_EVENT_KEY_UP, 12},
      {KAVEL_EVENT_MOUSE_AXES, 20},         {KAVEL_EVENT_MOUSE_WARPED, 25},
      {KAVEL_EVENT_TIMER, 30},              {KAVEL_EVENT_DISPLAY_CREATE, 37},
      {KAVEL_EVENT_DISPLAY_DESTROY, 38},    {KAVEL_EVENT_DISPLAY_EXPOSE, 40},
      {KAVEL_EVENT_DISPLAY_CLOSE, 42},      {KAVEL_EVENT_DISPLAY_SWITCH_IN, 45},
      {KAVEL_EVENT_DISPLAY_SWITCH_OUT, 46}, {KAVEL_EVENT_DISPLAY_RESUME_DRAWING, 49},
      {KAVEL_EVENT_TOUCH_BEGIN, 50},        {KAVEL_EVENT_TOUCH_CANCEL, 53},
      {KAVEL_EVENT_ANIMATION_LOOP_COMPLETE, 60}, {KAVEL_EVENT_ANIMATION_COMPLETE, 61},
      {KAVEL_EVENT_WIDGET, 70},             {KAVEL_EVENT_USER_START, 1024},
  };
  // The enumerators are compared with fixed integers, so renumbering any of these types fails
  // here.
  for (const auto& c : cases) EXPECT_EQ(c.type, c.number);
}

TEST(KavelEventTest, Names) {
  const struct {
    KAVEL_EVENT_TYPE type;
    const char* name;
  } cases[] = {
      {0, "KAVEL_EVENT_NONE"},
      {1, "KAVEL_EVENT_JOYSTICK_AXIS"},
      {11, "KAVEL_EVENT_KEY_CHAR"},
      {21, "KAVEL_EVENT_MOUSE_BUTTON_DOWN"},
      {30, "KAVEL_EVENT_TIMER"},
      {37, "KAVEL_EVENT_DISPLAY_CREATE"},
      {42, "KAVEL_EVENT_DISPLAY_CLOSE"},
      {49, "KAVEL_EVENT_DISPLAY_RESUME_DRAWING"},
      {52, "KAVEL_EVENT_TOUCH_MOVE"},
      {60, "KAVEL_EVENT_ANIMATION_LOOP_COMPLETE"},
      {61, "KAVEL_EVENT_ANIMATION_COMPLETE"},
      {70, "KAVEL_EVENT_WIDGET"},
      {1024, "KAVEL_EVENT_USER_START + 0"},
      {1026, "KAVEL_EVENT_USER_START + 2"},
      {39, "KAVEL_EVENT_UNDEFINED"},
      {5, "KAVEL_EVENT_UNDEFINED"},
      {62, "KAVEL_EVENT_UNDEFINED"},
      {1023, "KAVEL_EVENT_UNDEFINED"},
      {-1, "KAVEL_EVENT_UNDEFINED"},
  };
  // Types at or above 1024 print as an offset from USER_START; for example 1026 gives "+ 2". Gaps
  // between defined numbers (5, 39, 62), the range up to 1023, and negative numbers all print as
  // UNDEFINED.
  for (const auto& c : cases) EXPECT_EQ(KavelEventName(c.type), c.name) << "type " << c.type;
}

TEST(KavelEventTest, PredicatesAndGroups) {
  // One bit per predicate lets each case pack all eight expected answers into one int.
  enum { J = 1, K = 2, M = 4, T = 8, D = 16, W = 32, S = 64, U = 128 };
  const struct {
    KAVEL_EVENT_TYPE type;
    int predicates;
    int group;
  } cases[] = {
      {0, S, 0},           {1, J | S, 0x144},   {3, J | S, 0x144},  {4, J | S, 0x144},     {5, S, 0x140},
      {10, K | S, 0x142},  {12, K | S, 0x142},  {20, M | S, 0x141}, {25, M | S, 0x141},    {30, S, 0x140},
      {36, S, 0x140},      {37, D | S, 0x150},  {39, D | S, 0x150}, {45, D | S, 0x150},    {49, D | S, 0x150},
      {50, T | S, 0x148},  {52, T | S, 0x148},  {60, S, 0x140},     {70, W | S, 0x160},    {1023, S, 0x140},
      {1024, U, 0x180},    {100000, U, 0x180},  {-1, 0, 0x200},     {INT32_MIN, 0, 0x200},
  };
  // Reading the table: system types share group 0x140 plus one category bit (mouse 0x1, keyboard
  // 0x2, joystick 0x4, touch 0x8, display 0x10, widget 0x20). Key down (10), for example, gives
  // 0x142. Type 0 gives 0, user types give 0x180, and negative types give 0x200 with no predicate
  // true.
  for (const auto& c : cases) {
    const KavelEvent e = OfType(c.type);
    EXPECT_EQ(IsJoystickEvent(e), (c.predicates & J) != 0) << "type " << c.type;
    EXPECT_EQ(IsKeyboardEvent(e), (c.predicates & K) != 0) << "type " << c.type;
    EXPECT_EQ(IsMouseEvent(e), (c.predicates & M) != 0) << "type " << c.type;
    EXPECT_EQ(IsTouchEvent(e), (c.predicates & T) != 0) << "type " << c.type;
    EXPECT_EQ(IsDisplayEvent(e), (c.predicates & D) != 0) << "type " << c.type;
    EXPECT_EQ(IsWidgetEvent(e), (c.predicates & W) != 0) << "type " << c.type;
    EXPECT_EQ(IsSystemEvent(e), (c.predicates & S) != 0) << "type " << c.type;
    EXPECT_EQ(IsUserEvent(e), (c.predicates & U) != 0) << "type " << c.type;
    EXPECT_EQ(KavelEventGroup(e), c.group) << "type " << c.type;
  }
}
