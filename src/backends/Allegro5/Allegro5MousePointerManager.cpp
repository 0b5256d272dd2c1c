/*
 * Maps pointer types onto Allegro system cursors and shows pointers on one window's display.
 * SetMousePointer takes a system cursor or a custom Allegro cursor, as the pointer's info says,
 * and records the slot only when the pointer was shown. Every call that touches the display
 * returns false when the manager has none, without calling Allegro.
 */
#include "Allegro5MousePointerManager.hpp"

#include <map>

#include "Allegro5GraphicsContext.hpp"
#include "Allegro5MousePointer.hpp"
#include "MousePointerInfo.hpp"

namespace {

// Built on first use (the static's initialisation runs once however many threads
// arrive together) and freed at exit. CUSTOM has no row. The row for the value 12,
// one past the types, is reached only by a direct SetSystemMousePointer(12).
const std::map<int, ALLEGRO_SYSTEM_MOUSE_CURSOR>& SystemCursorTable() {
  // POINTER_GRAB and POINTER_GRABBED share the MOVE cursor, so the two look alike.
  static const std::map<int, ALLEGRO_SYSTEM_MOUSE_CURSOR> table = {
      {POINTER_NORMAL, ALLEGRO_SYSTEM_MOUSE_CURSOR_DEFAULT},
      {POINTER_ARROW, ALLEGRO_SYSTEM_MOUSE_CURSOR_ARROW},
      {POINTER_BUSY, ALLEGRO_SYSTEM_MOUSE_CURSOR_BUSY},
      {POINTER_QUESTION, ALLEGRO_SYSTEM_MOUSE_CURSOR_QUESTION},
      {POINTER_EDIT, ALLEGRO_SYSTEM_MOUSE_CURSOR_EDIT},
      {POINTER_GRAB, ALLEGRO_SYSTEM_MOUSE_CURSOR_MOVE},
      {POINTER_GRABBED, ALLEGRO_SYSTEM_MOUSE_CURSOR_MOVE},
      {POINTER_NWSE, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_NW},
      {POINTER_NS, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_N},
      {POINTER_NESW, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_NE},
      {POINTER_EW, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_E},
      {NUM_MOUSE_POINTER_TYPES, ALLEGRO_SYSTEM_MOUSE_CURSOR_UNAVAILABLE},
  };
  return table;
}

}  // namespace

ALLEGRO_SYSTEM_MOUSE_CURSOR Allegro5SystemCursor(int type) {
  const auto& table = SystemCursorTable();
  auto it = table.find(type);
  // A type with no row, CUSTOM among them, gives NONE, which SetSystemMousePointer refuses.
  return it == table.end() ? ALLEGRO_SYSTEM_MOUSE_CURSOR_NONE : it->second;
}

// display is declared after a5window, so its initialiser can read the cast. A window that is not
// an Allegro5GraphicsContext casts to null and leaves the display null.
Allegro5MousePointerManager::Allegro5MousePointerManager(KavelGraphicsContext* window)
    : MousePointerManager(window),
      a5window(dynamic_cast<Allegro5GraphicsContext*>(window)),
      display(a5window ? a5window->display : nullptr) {
  AcquireMousePointer(this, POINTER_NORMAL, true);
}

MousePointer* Allegro5MousePointerManager::CreateMousePointer(int type, bool system, KavelImage* image, int focus_x,
                                                              int focus_y) {
  return new Allegro5MousePointer(type, system, image, focus_x, focus_y);
}

bool Allegro5MousePointerManager::SetMousePointer(MousePointer** slot) {
  if (!slot || !*slot) return false;
  MousePointer* pointer = *slot;
  bool shown = false;
  if (pointer->Info().system) {
    shown = SetSystemMousePointer(pointer->Info().type);
  } else {
    // A custom pointer of another backend casts to null, which SetAllegroCursor refuses.
    shown = SetAllegroCursor(dynamic_cast<Allegro5MousePointer*>(pointer));
  }
  // On failure the recorded slot stays on whatever was shown before.
  if (shown) current_slot = slot;
  return shown;
}

bool Allegro5MousePointerManager::SetSystemMousePointer(int type) {
  const ALLEGRO_SYSTEM_MOUSE_CURSOR cursor = Allegro5SystemCursor(type);
  // Allegro asserts on the NONE cursor rather than refusing it.
  if (!display || cursor == ALLEGRO_SYSTEM_MOUSE_CURSOR_NONE) return false;
  return al_set_system_mouse_cursor(display, cursor);
}

bool Allegro5MousePointerManager::SetAllegroCursor(Allegro5MousePointer* pointer) {
  // A pointer whose Create failed has no cursor and is refused here.
  if (!display || !pointer || !pointer->AllegroCursor()) return false;
  return al_set_mouse_cursor(display, pointer->AllegroCursor());
}

bool Allegro5MousePointerManager::ShowMouse() { return display && al_show_mouse_cursor(display); }

bool Allegro5MousePointerManager::HideMouse() { return display && al_hide_mouse_cursor(display); }

bool Allegro5MousePointerManager::SetMousePosition(int x, int y) {
  // Short-circuits, so Allegro is asked to warp only with both a display and its mouse driver.
  return display && al_is_mouse_installed() && al_set_mouse_xy(display, x, y);
}
