#ifndef KAVEL_ALLEGRO5_X_CONNECTION_LOSS_HPP
#define KAVEL_ALLEGRO5_X_CONNECTION_LOSS_HPP

#include <string>

struct _XDisplay;

// Makes the end of the X connection (the server gone, or the program's client
// killed) and any X protocol error but a private connection's end the process once:
// one CRITICAL line naming the display, then an exit with a failure status, from
// whichever thread meets the failure first and however it meets it:
// - through Xlib's I/O and protocol error handlers. Xlib's own handlers call exit
//   from each thread that meets the failure, and Allegro's X thread and the
//   drawing thread meet it together, so their exit handlers ran twice at once and
//   the process died of a signal;
// - through a write to the dead socket, which would end the process by SIGPIPE
//   before Xlib could report anything: a handler that does nothing makes the write
//   fail with EPIPE instead. This is process-wide, and is set only when SIGPIPE
//   still has its default action; unlike an ignored signal it does not pass to the
//   programs the process executes;
// - through a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) or std::terminate
//   after the connection died, as when OpenGL's X calls meet the dead connection
//   while a window is being made: when one of Allegro's X sockets is found closed
//   by the server, the line is written and the process ends as above. Any other
//   crash goes on to the handler installed before, or to the default action, with
//   its own signal and core.
// Call it before Allegro's system is installed, so that a loss while Allegro opens
// its connections is met too, and WatchAllegroXConnections once it is. Allegro
// installs no handler of its own (OpenGL's X code swaps one in only for a moment),
// so these stay in force.
void InstallXConnectionLossHandlers();
// Takes the sockets opened since InstallXConnectionLossHandlers as Allegro's X
// connections, whose closing tells a crash that follows the loss from any other.
void WatchAllegroXConnections();
// Before Allegro's system is uninstalled: its sockets close, and their numbers may
// be reused by anything.
void ForgetAllegroXConnections();
// Whether Allegro's system opened an X connection when it was installed. When its
// first connection fails Allegro goes on without one, and its touch driver then
// crashes on the missing connection, though a connection opened a moment later
// may well succeed.
bool AllegroHasXConnection();

// An X connection of the backend's own beside Allegro's, for a short errand (the
// focus of a window). A protocol error on it fails the errand instead of ending
// the program: the window it names may change under it at any moment, through
// other clients. Xlib's error handler is one for the whole process, so its errors
// are told apart by their connection; a handler swapped in for the errand's time
// would also take the errors of Allegro's connections, met meanwhile on other
// threads. Losing it still ends the program: its server is the game's.
class PrivateXConnection {
 public:
  // Opens a connection to the display Allegro uses; Get is null when that fails.
  PrivateXConnection();
  ~PrivateXConnection();
  PrivateXConnection(const PrivateXConnection&) = delete;
  PrivateXConnection& operator=(const PrivateXConnection&) = delete;

  _XDisplay* Get() const { return display; }
  // Waits until the server has handled every request sent so far, then returns the
  // first protocol error since the last call, as a text, or "" when there was none.
  std::string TakeError();

 private:
  friend struct PrivateXConnectionRegistry;
  _XDisplay* display;
  std::string error;
};

#endif
