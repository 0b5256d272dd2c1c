#ifndef KAVEL_TEST_X11_CLOSE_REQUEST_HPP
#define KAVEL_TEST_X11_CLOSE_REQUEST_HPP

// Include after the framework's headers: Xlib's macros would clash with their names.
#include <X11/Xlib.h>

// A window manager's close request: the WM_DELETE_WINDOW message of the
// WM_PROTOCOLS a client takes part in, as the user's click on the close button
// sends it.
inline void RequestClose(Display* x, unsigned long window) {
  XEvent event = {};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(x, window, False, NoEventMask, &event);
  XFlush(x);
}

#endif
