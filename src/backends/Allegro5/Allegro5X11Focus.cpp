#include "Allegro5X11Focus.hpp"

#include <allegro5/allegro_x.h>

#include <X11/Xlib.h>

bool GiveX11InputFocus(ALLEGRO_DISPLAY* display) {
  if (!display) return false;
  const XID window = al_get_x_window_id(display);
  if (!window) return false;
  // Allegro's own connection is private to it; a short-lived one of ours keeps its
  // event thread out of this.
  Display* x = XOpenDisplay(nullptr);
  if (!x) return false;
  XWindowAttributes attributes;
  const bool viewable = XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
  if (viewable) {
    XSetInputFocus(x, window, RevertToParent, CurrentTime);
    XSync(x, False);
  }
  XCloseDisplay(x);
  return viewable;
}
