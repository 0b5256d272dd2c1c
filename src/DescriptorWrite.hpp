#ifndef KAVEL_DESCRIPTOR_WRITE_HPP
#define KAVEL_DESCRIPTOR_WRITE_HPP

#include <cstddef>

// Writes all of the bytes to the descriptor, going on after a partial write and
// after an interrupted one. Uses nothing but write(2), so a signal handler may
// call it. On failure returns false with errno saying why (EIO when the
// descriptor takes no byte without saying why), and the bytes before the failure
// may have been written.
bool WriteAllToDescriptor(int fd, const char* data, size_t size);

// Writes what the descriptor takes without waiting for anyone: a pipe or a
// terminal whose reader has stopped, or a full socket, gets what fits at once and
// no more; a pipe whose reader is gone is not written to, as a write would raise
// SIGPIPE, and a socket never raises it. A file on disk takes it all. The
// descriptor's own flags are left as they are: other processes may share them.
// True when every byte was written. Safe in a signal handler.
bool WriteToDescriptorWithoutWaiting(int fd, const char* data, size_t size);

// Polls one descriptor for the events asked in `events` without waiting, again
// after an interrupted call; the poll's result, with the events seen in *seen.
// Safe in a signal handler.
int PollNow(int fd, short events, short* seen);

// Moves a descriptor that the library opened for itself above 0, 1 and 2. A
// program started with a standard descriptor closed would otherwise find its
// terminal's lines going into the library's file (or the library's lines into its
// input). Returns the descriptor to use, close-on-exec, or -1 with errno and fd
// closed. Safe in a signal handler.
int AboveStandardDescriptors(int fd);

// Puts /dev/null in the place of each standard descriptor that is closed, so that
// what is opened later (Allegro's connection to the X server among it) cannot take
// one: a closed standard output would otherwise hand every line meant for the
// terminal to whatever took its number.
void FillClosedStandardDescriptors();

// Makes a write to a pipe or socket whose reader has gone fail with EPIPE instead
// of ending the process: a program whose terminal went away (its output piped to a
// pager that was closed) plays on, and Xlib reports a closed connection as the
// lost connection it is. A handler that does nothing rather than an ignored
// signal, so that the choice does not pass to programs the process starts; a
// choice the process made or was started with stands.
void MakeBrokenPipesFailWrites();

#endif
