#include "Allegro5X11Focus.hpp"

#include <allegro5/allegro_x.h>

#include <string>

#include "Allegro5XPrivateConnection.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

bool GiveX11InputFocus(ALLEGRO_DISPLAY* display) {
  if (!display) return false;
  const XID window = al_get_x_window_id(display);
  if (!window) return false;
  // Allegro's own connection is private to it; a short-lived one of ours keeps its
  // event thread out of this, and its errors from ending the program.
  PrivateXConnection connection;
  Display* x = connection.Get();
  if (!x) return false;
  XWindowAttributes attributes;
  // X refuses the focus for a window that is not viewable.
  const bool viewable = XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable;
  if (viewable) XSetInputFocus(x, window, RevertToParent, CurrentTime);
  const std::string error = connection.TakeError();
  if (!error.empty()) {
    KavelWarn() << StringPrintF("GiveX11InputFocus - the X server refused the focus for window 0x%lx: %s",
                                static_cast<unsigned long>(window), error.c_str())
                << std::endl;
    return false;
  }
  return viewable;
}
