#ifndef KAVEL_FS_INFO_HPP
#define KAVEL_FS_INFO_HPP

#include <cstdint>

#include "FilePath.hpp"

enum FS_MODE {
  FS_MODE_READ = 0x01,
  FS_MODE_WRITE = 0x02,
  FS_MODE_EXECUTE = 0x04,
  FS_MODE_HIDDEN = 0x08,
  // Set for every entry that is not a directory.
  FS_MODE_FILE = 0x20
};

// What the file system reports about one entry. An entry that does not exist has
// every member but its path zero.
class FSInfo {
 public:
  explicit FSInfo(const FilePath& path);
  FSInfo(const FilePath& path, bool exists, int mode, int32_t creation_time, int32_t modification_time,
         int32_t access_time, int64_t size);

  FilePath path;
  bool exists;
  int mode;
  int32_t creation_time;
  int32_t modification_time;
  int32_t access_time;
  int64_t size;
};

#endif
