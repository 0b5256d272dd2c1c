#ifndef KAVEL_ALLEGRO5_EVENT_CONVERSION_HPP
#define KAVEL_ALLEGRO5_EVENT_CONVERSION_HPP

#include <allegro5/allegro.h>

#include "KavelEvent.hpp"

class KavelGraphicsContext;

// Where the conversion finds windows. The window manager installs both when it
// starts and removes them (null) when it goes; without them every window is null.
// The display lookup gives the window of a native display, or null (the window
// manager warns about a display it does not know).
typedef KavelGraphicsContext* (*Allegro5ActiveWindowLookup)();
typedef KavelGraphicsContext* (*Allegro5DisplayWindowLookup)(ALLEGRO_DISPLAY* display);
void SetAllegro5WindowLookups(Allegro5ActiveWindowLookup active, Allegro5DisplayWindowLookup display);

// Where the conversion finds a native joystick among the framework's joystick
// blocks: the index, or -1, and the block of an index. Without them every joystick
// is outside the table.
typedef int (*Allegro5JoystickIndexLookup)(void* handle);
typedef JoystickData* (*Allegro5JoystickBlockLookup)(int index);
void SetAllegro5JoystickLookups(Allegro5JoystickIndexLookup index, Allegro5JoystickBlockLookup block);

// Native display events 60 and 61 (a display connected or disconnected) carry the
// numbers of the framework's animation events: they have no framework event.
bool HasKavelEvent(const ALLEGRO_EVENT& native);

// Fills a framework event from a native one: the type number and timestamp
// unchanged, a null source, the payload of the type's family and, when
// look_up_windows is set, the window (the active window, or for keyboard, mouse,
// display and touch events the window of the event's display). Returns false,
// with a warning and the empty event, for an event that has no framework event.
bool ConvertAllegroEvent(const ALLEGRO_EVENT& native, KavelEvent* out, bool look_up_windows);

// The event handlers' conversion, with windows: the empty event for an event that
// has no framework event.
KavelEvent GetKavelEvent(const ALLEGRO_EVENT& native);

// An event whose window was looked up is on its way until it has been delivered,
// and a window that closes meanwhile must not stay named by it. A thread holds a
// section from before its first window lookup for a batch of events until the
// batch has been delivered; AwaitWindowLookupSections returns once every section
// that was under way when it was called has ended. So once a window has left the
// manager's map and active slot and the wait has returned, every event that was
// given that window is in a queue, and every later lookup gives another window or
// none.
//
// A section costs its thread two plain stores. The mark needs no fence of its own:
// the lookups read the map and the active window under the manager's mutex, under
// which the window is also removed, so a lookup that still found the window is
// ordered before the removal, and the mark before the waiter's look at it.
//
// Sections of one thread nest; the outermost one is waited for. No thread waits
// inside a section of its own, which could only end after the wait: the wait is
// the closing window's, and windows close only on the thread that owns them,
// which delivers no device events.
class Allegro5WindowLookupSection {
 public:
  Allegro5WindowLookupSection();
  ~Allegro5WindowLookupSection();
  Allegro5WindowLookupSection(const Allegro5WindowLookupSection&) = delete;
  Allegro5WindowLookupSection& operator=(const Allegro5WindowLookupSection&) = delete;

  struct Slot;

 private:
  Slot* const slot;
};

// Returns once every window lookup section under way at the call has ended. Takes
// no lock; must not be called with a lock held that a delivery takes, nor inside
// a section.
void AwaitWindowLookupSections();

#endif
