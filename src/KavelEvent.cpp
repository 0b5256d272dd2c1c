/*
 * Names event types for logs, hands out ids for user-defined types, and sorts events into
 * categories. Each category test compares the type against a fixed numeric range rather than named
 * constants. KavelEventGroup ORs those tests into a bitmask in which display and widget events
 * also count as system events, and any match adds the any-group bit.
 */
#include "KavelEvent.hpp"

#include "StringUtils.hpp"

// A payload larger than the mouse payload fails the build here instead of leaving bytes of an
// empty event uncleared.
static_assert(sizeof(KavelMousePayload) >= sizeof(KavelJoystickPayload) &&
                  sizeof(KavelMousePayload) >= sizeof(KavelKeyboardPayload) &&
                  sizeof(KavelMousePayload) >= sizeof(KavelTimerPayload) &&
                  sizeof(KavelMousePayload) >= sizeof(KavelDisplayPayload) &&
                  sizeof(KavelMousePayload) >= sizeof(KavelTouchPayload),
              "the empty event clears its payload through the mouse payload");

namespace {
// Constant-initialised, so a static initialiser of another unit may take types
// before this unit's dynamic initialisation has run.
int user_event_counter = KAVEL_EVENT_USER_START;

struct EventTypeName {
  KAVEL_EVENT_TYPE type;
  const char* name;
};

// Stringizes the enumerator, so each entry's name is exactly the constant's spelling and cannot
// drift from it.
#define KAVEL_EVENT_TYPE_NAME(t) {t, #t}
const EventTypeName event_type_names[] = {
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_NONE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_JOYSTICK_AXIS),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_JOYSTICK_BUTTON_DOWN),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_JOYSTICK_BUTTON_UP),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_JOYSTICK_CONFIGURATION),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_KEY_DOWN),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_KEY_CHAR),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_KEY_UP),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_MOUSE_AXES),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_MOUSE_BUTTON_DOWN),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_MOUSE_BUTTON_UP),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_MOUSE_ENTER_DISPLAY),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_MOUSE_LEAVE_DISPLAY),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_MOUSE_WARPED),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_TIMER),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_CREATE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_DESTROY),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_EXPOSE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_RESIZE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_CLOSE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_LOST),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_FOUND),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_SWITCH_IN),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_SWITCH_OUT),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_ORIENTATION),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_HALT_DRAWING),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_DISPLAY_RESUME_DRAWING),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_TOUCH_BEGIN),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_TOUCH_END),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_TOUCH_MOVE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_TOUCH_CANCEL),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_ANIMATION_LOOP_COMPLETE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_ANIMATION_COMPLETE),
    KAVEL_EVENT_TYPE_NAME(KAVEL_EVENT_WIDGET),
};
#undef KAVEL_EVENT_TYPE_NAME

bool InRange(KAVEL_EVENT_TYPE type, KAVEL_EVENT_TYPE low, KAVEL_EVENT_TYPE high) { return type >= low && type <= high; }
}  // namespace

std::string KavelEventName(KAVEL_EVENT_TYPE type) {
  // User types have no table entry and print as an offset: a type three above the start prints
  // "KAVEL_EVENT_USER_START + 3".
  if (type >= KAVEL_EVENT_USER_START) return StringPrintF("KAVEL_EVENT_USER_START + %d", type - KAVEL_EVENT_USER_START);
  for (const EventTypeName& entry : event_type_names) {
    if (entry.type == type) return entry.name;
  }
  // Reached by a type below the user start that the table lacks, such as a gap between ranges.
  return "KAVEL_EVENT_UNDEFINED";
}

// Post-increment: the first call returns KAVEL_EVENT_USER_START itself and each later call the
// next id.
int NextFreeUserEventId() { return user_event_counter++; }

bool IsJoystickEvent(KavelEvent event) { return InRange(event.type, 1, 4); }
bool IsKeyboardEvent(KavelEvent event) { return InRange(event.type, 10, 12); }
bool IsMouseEvent(KavelEvent event) { return InRange(event.type, 20, 25); }
bool IsTouchEvent(KavelEvent event) { return InRange(event.type, 50, 53); }
bool IsDisplayEvent(KavelEvent event) { return InRange(event.type, 37, 49); }
bool IsWidgetEvent(KavelEvent event) { return event.type == KAVEL_EVENT_WIDGET; }
// The unsigned cast makes a negative type fail this test, and IsUserEvent rejects it too, so such
// a type is in neither category.
bool IsSystemEvent(KavelEvent event) { return static_cast<uint32_t>(event.type) < 1024u; }
bool IsUserEvent(KavelEvent event) { return event.type > 1023; }

int KavelEventGroup(KavelEvent event) {
  if (event.type == KAVEL_EVENT_NONE) return 0;
  int group = 0;
  if (IsMouseEvent(event)) group |= KAVEL_MOUSE_EVENT_GROUP;
  if (IsKeyboardEvent(event)) group |= KAVEL_KEYBOARD_EVENT_GROUP;
  if (IsJoystickEvent(event)) group |= KAVEL_JOYSTICK_EVENT_GROUP;
  if (IsTouchEvent(event)) group |= KAVEL_TOUCH_EVENT_GROUP;
  // The else chain keeps a display or widget event from reaching the plain 1..1023 system branch,
  // though both already carry the system bit.
  if (IsDisplayEvent(event)) {
    group |= KAVEL_DISPLAY_EVENT_GROUP | KAVEL_SYSTEM_EVENT_GROUP;
  } else if (IsWidgetEvent(event)) {
    group |= KAVEL_WIDGET_EVENT_GROUP | KAVEL_SYSTEM_EVENT_GROUP;
  } else if (InRange(event.type, 1, 1023)) {
    group |= KAVEL_SYSTEM_EVENT_GROUP;
  } else if (event.type >= KAVEL_EVENT_USER_START) {
    group |= KAVEL_USER_EVENT_GROUP;
  }
  // Type 20, for example, gets the mouse bit, then the system bit from the 1..1023 branch, then
  // the any bit; a negative type gets no bit and returns the undefined group.
  return group ? group | KAVEL_ANY_EVENT_GROUP : KAVEL_UNDEFINED_EVENT_GROUP;
}
