#ifndef KAVEL_CRASH_LINE_HPP
#define KAVEL_CRASH_LINE_HPP

#include <cstddef>
#include <string>

// For the last line of a process that ends where the logger cannot be used (a
// handler of a fatal signal, whose thread may hold the logger's mutex or the
// allocator's): the log file is kept open on a descriptor of its own, so that a
// line can reach it with write(2) alone. The logger names its file here whenever
// it opens one.
void KeepCrashLogFile(const std::string& path);
// Writes the text to the log file named last, then to standard output as far as
// it takes the text without waiting. Safe in a signal handler.
void WriteCrashLine(const char* text, size_t length);

#endif
