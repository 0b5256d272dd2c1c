#ifndef KAVEL_MEM_FILE_HPP
#define KAVEL_MEM_FILE_HPP

#include <vector>

#include "File.hpp"

// One whole file in memory. The path is the one recorded in its information when
// it was made; the number of bytes read is the size of the file that the read
// opens, which the information then records.
class MemFile : public File {
 public:
  explicit MemFile(const FSInfo& info);
  ~MemFile() override = default;

  // False, with an ERROR line, when the file cannot be opened or is not a regular
  // file (a folder, a FIFO, a device: the line says which); throws when the file
  // shrank while it was read.
  bool ReadFileIntoMemory();
  // The same, but a file of more than max_bytes (a negative max_bytes sets no
  // bound) is not read: false without a line, *too_large set when given, and the
  // information records its size, for the caller to say what it refuses.
  bool ReadFileIntoMemory(long long max_bytes, bool* too_large);
  // True, or a KavelException when the file cannot be opened or fully written.
  bool WriteFileToDisk();

  // Both null while no byte is held.
  char* Begin();
  char* End();

  std::vector<char> bytes;
};

#endif
