#ifndef KAVEL_ALLEGRO5_X_SOCKETS_HPP
#define KAVEL_ALLEGRO5_X_SOCKETS_HPP

#include <string>

// Allegro's X connections, known by their sockets: Allegro keeps its connections
// to itself, and a crash after the server has gone is told from any other by
// those sockets being closed by their peer.

// Before Allegro's system is installed: the sockets open now are not Allegro's.
void NoteSocketsBeforeAllegro();
// Once it is: the sockets opened since that are connections to the X display
// named by DISPLAY are Allegro's. Any other (a socket pair of the program's, a
// sound server's) says nothing about the display when its peer goes.
void WatchAllegroXConnections();
// Before Allegro's system is uninstalled: its sockets close, and their numbers may
// be reused by anything.
void ForgetAllegroXConnections();
// Whether Allegro's system opened an X connection when it was installed. When its
// first connection fails Allegro goes on without one, and its touch driver then
// crashes on the missing connection, though a connection opened a moment later
// may well succeed.
bool AllegroHasXConnection();
// Whether the server has closed one of them. Safe in a signal handler.
bool AllegroXSocketClosed();

// Whether the socket is connected to the X display of that name (as DISPLAY
// names it: a local display's socket, in the abstract namespace or the file
// system, or a display's TCP port).
bool IsConnectionToXDisplay(int fd, const std::string& display_name);

#endif
