#ifndef KAVEL_CRASH_LINE_HPP
#define KAVEL_CRASH_LINE_HPP

#include <cstddef>

// For the last line of a process that ends where the logger cannot be used (a
// handler of a fatal signal, whose thread may hold the logger's mutex or the
// allocator's, or the end of a lost display, which must not wait for a terminal
// that the logger's writes wait for): the log file is kept open on a descriptor of
// its own, so that a line can reach it with write(2) alone. The logger hands its
// file's descriptor here whenever it opens one (-1 when it has none); the
// descriptor stays the caller's, and what is kept is a duplicate of it: the very
// file that was judged, never one opened again by its name.
void KeepCrashLogFile(int log_fd);
// Writes the text to the log file named last, then to standard output as far as
// it takes the text without waiting. Safe in a signal handler.
void WriteCrashLine(const char* text, size_t length);

#endif
