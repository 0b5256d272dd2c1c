#ifndef KAVEL_FILE_HPP
#define KAVEL_FILE_HPP

#include <string>

#include "FSInfo.hpp"

// A file entry: its information, its name and its extension (the whole name when
// the name holds no '.').
class File {
 public:
  explicit File(const FSInfo& info);
  // Files are held and deleted through base pointers (folders, MemFile).
  virtual ~File() = default;

  FSInfo info;
  std::string name;
  std::string ext;
};

#endif
