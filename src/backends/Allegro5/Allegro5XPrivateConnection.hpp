#ifndef KAVEL_ALLEGRO5_X_PRIVATE_CONNECTION_HPP
#define KAVEL_ALLEGRO5_X_PRIVATE_CONNECTION_HPP

#include <string>

struct _XDisplay;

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

// For Xlib's error handler: whether the display is a private connection, whose
// error is then kept for its owner.
bool KeepPrivateXConnectionError(_XDisplay* display, const std::string& text);

#endif
