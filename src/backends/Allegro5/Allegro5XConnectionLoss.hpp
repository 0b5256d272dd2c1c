#ifndef KAVEL_ALLEGRO5_X_CONNECTION_LOSS_HPP
#define KAVEL_ALLEGRO5_X_CONNECTION_LOSS_HPP

// Makes the end of the X connection (the server gone, or the program's client
// killed) and any X protocol error but a private connection's end the process once:
// one CRITICAL line naming the display (to the log file, then to the terminal only
// as far as it takes it at once: a paused pager does not hold the end), then an
// exit with a failure status, from whichever thread meets the failure first and
// however it meets it:
// - through Xlib's I/O and protocol error handlers. Xlib's own handlers call exit
//   from each thread that meets the failure, and Allegro's X thread and the
//   drawing thread meet it together, so their exit handlers ran twice at once and
//   the process died of a signal;
// - through a write to the dead socket, which would end the process by SIGPIPE
//   before Xlib could report anything: a handler that does nothing makes the write
//   fail with EPIPE instead. This is process-wide, and is set only when SIGPIPE
//   still has its default action; unlike an ignored signal it does not pass to the
//   programs the process executes;
// - through a crash or std::terminate after the connection died, as when OpenGL's
//   X calls meet the dead connection while a window is being made: the core's
//   crash hooks ask this unit first, and when one of Allegro's X sockets is found
//   closed by the server, the line is written and the process ends as above. Any
//   other crash takes the course it would have taken without it;
// - through a window that Allegro cannot make, since OpenGL's X calls find the
//   connection dead without Xlib's knowing (EndIfAllegroXConnectionLost).
// It first puts /dev/null in the place of a closed standard descriptor, so that
// none of Allegro's X connections takes it and gets the terminal's lines.
// Call it before Allegro's system is installed, so that a loss while Allegro opens
// its connections is met too, and WatchAllegroXConnections (Allegro5XSockets.hpp)
// once it is. Allegro
// installs no handler of its own (OpenGL's X code swaps one in only for a moment),
// so these stay in force.
void InstallXConnectionLossHandlers();
// For a window that Allegro could not make: ends the process as above when
// Allegro's X connection turns out gone, asking the server itself, and returns
// when it is not. A server on its way out may fail the window before it closes
// Allegro's sockets.
void EndIfAllegroXConnectionLost();

#endif
