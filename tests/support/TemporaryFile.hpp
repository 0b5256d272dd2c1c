#ifndef KAVEL_TEST_TEMPORARY_FILE_HPP
#define KAVEL_TEST_TEMPORARY_FILE_HPP

#include <cstdio>
#include <string>

// A file on disk holding the bytes, open for reading from its start, as the game
// opens the files a player edits; null when none can be made. Closing it removes it.
inline FILE* TemporaryFileWith(const std::string& bytes) {
  FILE* file = std::tmpfile();
  if (!file) return nullptr;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    std::fclose(file);
    return nullptr;
  }
  std::rewind(file);
  return file;
}

#endif
