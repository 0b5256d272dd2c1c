#ifndef KAVEL_ALLEGRO5_X_CONNECTION_LOSS_HPP
#define KAVEL_ALLEGRO5_X_CONNECTION_LOSS_HPP

// Makes the end of the X connection (the server gone, or the program's client
// killed) and any X protocol error end the process once: one CRITICAL line naming
// the display, then an exit with a failure status. Xlib's own handlers call exit
// from whichever thread meets the failure, and Allegro's X thread and the drawing
// thread meet it together, so their exit handlers ran twice at once and the
// process died of a signal. Allegro installs no handler of its own, so these stay
// in force; call it once Allegro's system is installed.
void InstallXConnectionLossHandlers();

#endif
