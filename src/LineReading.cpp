/*
 * Reads lines from C++ streams and C FILE handles, ending a line at LF, CR or CR LF, and offers
 * small helpers that skip white space, look one character ahead and read an int. The FILE line
 * readers go through GetLineWithin, which uses PeekNextChar to see whether an LF follows a CR
 * without losing that character.
 */
#include "LineReading.hpp"

std::istream& GetLinePlatformIndependent(std::istream& in, std::string& line) {
  line.clear();
  if (!in.good()) return in;
  char c;
  while (in.get(c)) {
    if (c == '\r') {
      if (in.peek() == '\n') in.get(c);
      return in;
    }
    if (c == '\n') return in;
    line += c;
  }
  return in;
}

FILE* GetLinePlatformIndependent(FILE* file, std::string& line) {
  // With npos as the bound no line can be too long, so GetLineWithin's result carries nothing
  // here.
  GetLineWithin(file, line, std::string::npos);
  return file;
}

bool GetLineWithin(FILE* file, std::string& line, size_t limit) {
  line.clear();
  if (!file || std::feof(file) || std::ferror(file)) return true;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF || c == '\n') return true;
    if (c == '\r') {
      if (PeekNextChar(file) == '\n') std::fgetc(file);
      return true;
    }
    if (line.size() >= limit) {
      std::ungetc(c, file);
      return false;
    }
    line += static_cast<char>(c);
  }
}

int SkipWhiteSpace(FILE* file) {
  if (!file) return EOF;
  for (;;) {
    const int c = std::fgetc(file);
    if (c == EOF) return EOF;
    // ungetc returns the character it pushed back, which is the character this function reports.
    if (c != ' ' && c != '\t' && c != '\n' && c != '\f' && c != '\r') return std::ungetc(c, file);
  }
}

int PeekNextChar(FILE* file) {
  if (!file || std::feof(file) || std::ferror(file)) return -1;
  const int c = std::fgetc(file);
  if (c != EOF) return std::ungetc(c, file);
  // Looking ahead does not move the stream to its end: the next read tries again.
  if (!std::ferror(file)) std::clearerr(file);
  return EOF;
}

bool ReadInt(FILE* file, int* value) {
  if (!file || !value) return false;
  return std::fscanf(file, "%d", value) == 1;
}
