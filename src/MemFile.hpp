#ifndef KAVEL_MEM_FILE_HPP
#define KAVEL_MEM_FILE_HPP

#include <vector>

#include "File.hpp"

// One whole file in memory. The path and the number of bytes to read are those
// recorded in its information when it was made; reading asks the file system
// nothing more.
class MemFile : public File {
 public:
  explicit MemFile(const FSInfo& info);
  ~MemFile() override = default;

  // False, with an ERROR line, when the file cannot be opened or is not a regular
  // file (a folder, a FIFO, a device: the line says which); throws when fewer
  // bytes than recorded could be read.
  bool ReadFileIntoMemory();
  // True, or a KavelException when the file cannot be opened or fully written.
  bool WriteFileToDisk();

  // Both null while no byte is held.
  char* Begin();
  char* End();

  std::vector<char> bytes;
};

#endif
