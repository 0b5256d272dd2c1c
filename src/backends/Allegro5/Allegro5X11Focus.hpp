#ifndef KAVEL_ALLEGRO5_X11_FOCUS_HPP
#define KAVEL_ALLEGRO5_X11_FOCUS_HPP

#include <allegro5/allegro.h>

// Gives the display's X window the keyboard focus, through a connection of its own
// to the display Allegro uses. False when there is no X server, no window, or the
// window is not viewable; and, after a WARN line, when the server refuses the
// request: another client may unmap or destroy the window between the look and the
// request.
bool GiveX11InputFocus(ALLEGRO_DISPLAY* display);

#endif
