#ifndef KAVEL_ALLEGRO5_MOUSE_POINTER_MANAGER_HPP
#define KAVEL_ALLEGRO5_MOUSE_POINTER_MANAGER_HPP

#include <allegro5/allegro.h>

#include "MousePointerManager.hpp"

class Allegro5GraphicsContext;
class Allegro5MousePointer;
class KavelGraphicsContext;
class KavelImage;

// The pointer manager of one Allegro window: system pointers through Allegro's
// system cursors, custom pointers through their own cursors, on the window's
// display. Made once the display exists, it starts by acquiring the NORMAL system
// pointer under its own address; it must be deleted before the display is. The
// display is the window's at construction: without an Allegro window that has one,
// the manager refuses everything.
class Allegro5MousePointerManager : public MousePointerManager {
 public:
  explicit Allegro5MousePointerManager(KavelGraphicsContext* window);

  // The pointer is returned even when it could not be made; it is then not valid.
  MousePointer* CreateMousePointer(int type, bool system, KavelImage* image, int focus_x, int focus_y) override;
  bool SetMousePointer(MousePointer** slot) override;
  bool ShowMouse() override;
  bool HideMouse() override;
  // Needs Allegro's mouse driver.
  bool SetMousePosition(int x, int y) override;

  // False for a type without a system cursor (CUSTOM among them) or without a
  // display; what was shown stays.
  bool SetSystemMousePointer(int type);
  bool SetAllegroCursor(Allegro5MousePointer* pointer);

  Allegro5GraphicsContext* AllegroWindow() const { return a5window; }
  ALLEGRO_DISPLAY* Display() const { return display; }

 private:
  Allegro5GraphicsContext* a5window;
  ALLEGRO_DISPLAY* display;
};

// The Allegro system cursor a pointer type is shown with;
// ALLEGRO_SYSTEM_MOUSE_CURSOR_NONE for a type that has none.
ALLEGRO_SYSTEM_MOUSE_CURSOR Allegro5SystemCursor(int type);

#endif
