#ifndef KAVEL_ALLEGRO5_FILE_SYSTEM_HPP
#define KAVEL_ALLEGRO5_FILE_SYSTEM_HPP

#include <cstdint>
#include <memory>
#include <string>

#include "FSInfo.hpp"
#include "FileSystem.hpp"

struct ALLEGRO_FS_ENTRY;

// The file system over Allegro's file-system entries. Paths are joined with '/',
// and names split at '/' and '\' alike, as the core's path arithmetic does.
// Used from the main thread only; holds no state of its own.
class Allegro5FileSystem : public FileSystem {
 public:
  Allegro5FileSystem();
  ~Allegro5FileSystem() override;

  // Throws a KavelException for a null folder, for one whose information says it
  // is a file, and when Allegro cannot make an entry for its path. A directory
  // that cannot be listed adds nothing.
  void ReadDirectoryContents(Folder* folder) override;
  // The text after the last '/' or '\'; the whole path when it holds neither.
  std::string GetFileName(std::string path) override;
  // The text after the last '.' anywhere in the path; the whole path without one.
  std::string GetFileExt(std::string path) override;
  FSInfo GetFileInfo(FilePath path) override;
  // Both log a WARN line and give an empty pointer for a missing entry.
  std::shared_ptr<Folder> ReadFolder(FilePath path) override;
  std::shared_ptr<File> ReadFile(FilePath path) override;
  char NativePathSeparator() override;
  bool ChangeFSDirectory(std::string path) override;
  // Throws a KavelException when the current directory cannot be told (it was
  // removed, for one): an empty text would turn relative paths into rooted ones.
  std::string CurrentFSDirectory() override;
};

// The creation function the backend's system start-up stores in
// filesystem_creation_function.
FileSystem* CreateAllegro5FileSystem();

// Allegro's mode bits as FS_MODE_* bits: read, write, execute and hidden kept,
// the is-file bit dropped, and FS_MODE_FILE set for every entry that is not a
// directory.
int ConvertFileMode(uint32_t allegro_mode);

// The information of an existing entry, its path the name Allegro gives it.
// Throws a KavelException for a null entry or one Allegro cannot name.
FSInfo ReadFileInfo(ALLEGRO_FS_ENTRY* entry);
// Empty for a null entry or one that does not exist; what kind of entry it is
// is not looked at.
std::shared_ptr<Folder> CreateFolderFromEntry(ALLEGRO_FS_ENTRY* entry);
std::shared_ptr<File> CreateFileFromEntry(ALLEGRO_FS_ENTRY* entry);

#endif
