#ifndef KAVEL_EVENT_HPP
#define KAVEL_EVENT_HPP

#include <cstdint>
#include <string>

class KavelEventSource;
class KavelGraphicsContext;
class KavelTimer;
class JoystickData;

// An event type number: the device, timer, display (40-49) and touch numbers equal
// the platform's own, so a native event's number is copied unchanged.
typedef int32_t KAVEL_EVENT_TYPE;

enum : KAVEL_EVENT_TYPE {
  KAVEL_EVENT_NONE = 0,

  KAVEL_EVENT_JOYSTICK_AXIS = 1,
  KAVEL_EVENT_JOYSTICK_BUTTON_DOWN = 2,
  KAVEL_EVENT_JOYSTICK_BUTTON_UP = 3,
  KAVEL_EVENT_JOYSTICK_CONFIGURATION = 4,

  KAVEL_EVENT_KEY_DOWN = 10,
  KAVEL_EVENT_KEY_CHAR = 11,
  KAVEL_EVENT_KEY_UP = 12,

  KAVEL_EVENT_MOUSE_AXES = 20,
  KAVEL_EVENT_MOUSE_BUTTON_DOWN = 21,
  KAVEL_EVENT_MOUSE_BUTTON_UP = 22,
  KAVEL_EVENT_MOUSE_ENTER_DISPLAY = 23,
  KAVEL_EVENT_MOUSE_LEAVE_DISPLAY = 24,
  KAVEL_EVENT_MOUSE_WARPED = 25,

  KAVEL_EVENT_TIMER = 30,

  // 37 and 38 are the framework's own: the graphics context emits them when a
  // window is made and when it is about to go.
  KAVEL_EVENT_DISPLAY_CREATE = 37,
  KAVEL_EVENT_DISPLAY_DESTROY = 38,
  // There is no 39, but the display range of the predicates and groups covers it.
  KAVEL_EVENT_DISPLAY_EXPOSE = 40,
  KAVEL_EVENT_DISPLAY_RESIZE = 41,
  KAVEL_EVENT_DISPLAY_CLOSE = 42,
  KAVEL_EVENT_DISPLAY_LOST = 43,
  KAVEL_EVENT_DISPLAY_FOUND = 44,
  KAVEL_EVENT_DISPLAY_SWITCH_IN = 45,
  KAVEL_EVENT_DISPLAY_SWITCH_OUT = 46,
  KAVEL_EVENT_DISPLAY_ORIENTATION = 47,
  KAVEL_EVENT_DISPLAY_HALT_DRAWING = 48,
  KAVEL_EVENT_DISPLAY_RESUME_DRAWING = 49,

  KAVEL_EVENT_TOUCH_BEGIN = 50,
  KAVEL_EVENT_TOUCH_END = 51,
  KAVEL_EVENT_TOUCH_MOVE = 52,
  KAVEL_EVENT_TOUCH_CANCEL = 53,

  // 60 and 61 are the framework's own animation events. The platform uses the same
  // two numbers for a display being connected and disconnected: those native
  // events must be dropped by the backend, never copied through as these types.
  KAVEL_EVENT_ANIMATION_LOOP_COMPLETE = 60,
  KAVEL_EVENT_ANIMATION_COMPLETE = 61,

  KAVEL_EVENT_WIDGET = 70,

  // The first user type. The first number NextFreeUserEventId hands out is this
  // one too; events that carry it are told apart by their source.
  KAVEL_EVENT_USER_START = 1024
};

// Group bits of an event type.
enum : int {
  KAVEL_MOUSE_EVENT_GROUP = 0x01,
  KAVEL_KEYBOARD_EVENT_GROUP = 0x02,
  KAVEL_JOYSTICK_EVENT_GROUP = 0x04,
  KAVEL_TOUCH_EVENT_GROUP = 0x08,
  KAVEL_DISPLAY_EVENT_GROUP = 0x10,
  KAVEL_WIDGET_EVENT_GROUP = 0x20,
  KAVEL_SYSTEM_EVENT_GROUP = 0x40,
  KAVEL_USER_EVENT_GROUP = 0x80,
  KAVEL_ANY_EVENT_GROUP = 0x100,
  KAVEL_UNDEFINED_EVENT_GROUP = 0x200
};

// Types 1-4.
struct KavelJoystickPayload {
  JoystickData* joystick;  // null when the native joystick is not in the table
  int index;               // -1 when it is not in the table
  int stick;
  int axis;
  int button;
  float pos;
};

// Types 10-12.
struct KavelKeyboardPayload {
  int keycode;
  int unicode;
  int modifiers;
  bool repeat;
};

// Types 20-25.
struct KavelMousePayload {
  int x, y, z, w;
  int dx, dy, dz, dw;
  unsigned int button;  // counted from 1
};

// Type 30.
struct KavelTimerPayload {
  KavelTimer* timer;  // null when converted from a native timer event
  void* raw_source;   // the native timer handle, as KavelTimer::NativeSource gives it
  int64_t count;
};

// Types 37-49, and the window manager's close command.
struct KavelDisplayPayload {
  int x, y, width, height, orientation;
};

// Types 50-53.
struct KavelTouchPayload {
  int id;
  float x, y, dx, dy;
  bool primary;
};

// One event, copied whole wherever it goes. A default-made event is the empty
// event: type 0, no source, no window, timestamp -1.0. Only the payload member
// that the type names is meaningful.
struct KavelEvent {
  KAVEL_EVENT_TYPE type = KAVEL_EVENT_NONE;
  KavelEventSource* source = nullptr;
  KavelGraphicsContext* window = nullptr;
  double timestamp = -1.0;
  union {
    // The mouse payload is the largest, so initialising it clears the whole payload.
    KavelMousePayload mouse{};
    KavelJoystickPayload joystick;
    KavelKeyboardPayload keyboard;
    KavelTimerPayload timer;
    KavelDisplayPayload display;
    KavelTouchPayload touch;
  };
};

// The constant's name for a listed type, "KAVEL_EVENT_USER_START + n" above 1023,
// "KAVEL_EVENT_UNDEFINED" for anything else.
std::string KavelEventName(KAVEL_EVENT_TYPE type);

// Hands out the user types from 1024 up, never reused. Safe to call from static
// initialisers: the counter is constant-initialised. Takes no lock.
int NextFreeUserEventId();

bool IsJoystickEvent(KavelEvent event);
bool IsKeyboardEvent(KavelEvent event);
bool IsMouseEvent(KavelEvent event);
bool IsTouchEvent(KavelEvent event);
bool IsDisplayEvent(KavelEvent event);
bool IsWidgetEvent(KavelEvent event);
// 0 to 1023: KAVEL_EVENT_NONE is a system event, a negative type is not.
bool IsSystemEvent(KavelEvent event);
bool IsUserEvent(KavelEvent event);

// The group bits of the event's type: 0 for KAVEL_EVENT_NONE, the matching bits
// plus KAVEL_ANY_EVENT_GROUP, or KAVEL_UNDEFINED_EVENT_GROUP alone.
int KavelEventGroup(KavelEvent event);

#endif
