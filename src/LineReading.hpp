#ifndef KAVEL_LINE_READING_HPP
#define KAVEL_LINE_READING_HPP

#include <cstddef>
#include <cstdio>
#include <istream>
#include <string>

// Read the next line into `line` without its line end; LF, CR and CR LF all end a
// line. A stream that is already at its end or in error gives an empty line at
// once.
std::istream& GetLinePlatformIndependent(std::istream& in, std::string& line);
FILE* GetLinePlatformIndependent(FILE* file, std::string& line);
// The same, keeping no more than limit bytes of a line: false for a line that holds
// more, with its first limit bytes in line and the rest of it left unread, so that
// a line of any length is never held whole.
bool GetLineWithin(FILE* file, std::string& line, size_t limit);

// Skips space, tab, LF, FF and CR (not VT); returns the next character, left
// unread, or EOF.
int SkipWhiteSpace(FILE* file);
// The next character without consuming it, also on a stream that cannot seek; -1
// for a null stream or one at its end or in error.
int PeekNextChar(FILE* file);
bool ReadInt(FILE* file, int* value);

#endif
