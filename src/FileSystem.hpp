#ifndef KAVEL_FILE_SYSTEM_HPP
#define KAVEL_FILE_SYSTEM_HPP

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "FSInfo.hpp"

class File;
class Folder;
class FileSystem;

using FileSystemCreationFunction = FileSystem* (*)();

// Stored by the backend when its system starts; the first use of the file system
// calls it. Null until then.
extern FileSystemCreationFunction filesystem_creation_function;

// The process's one file system, made on first use and deleted at exit. The rest
// of the framework reaches it through the free functions below.
class FileSystem {
 public:
  // Adds the folder's entries, one level deep: files as File, directories as
  // empty Folder.
  virtual void ReadDirectoryContents(Folder* folder) = 0;
  virtual ~FileSystem();
  virtual std::string GetFileName(std::string path) = 0;
  virtual std::string GetFileExt(std::string path) = 0;
  // A missing entry comes back with `exists` false.
  virtual FSInfo GetFileInfo(FilePath path) = 0;
  virtual std::shared_ptr<Folder> ReadFolder(FilePath path) = 0;
  virtual std::shared_ptr<File> ReadFile(FilePath path) = 0;
  virtual char NativePathSeparator() = 0;
  virtual bool ChangeFSDirectory(std::string path) = 0;
  virtual std::string CurrentFSDirectory() = 0;

  // Throws when no creation function is registered; returns null (and tries
  // again next time) when the creation function gives none.
  static FileSystem* Instance();

  void AddFile(Folder* folder, File* file);
  void AddSubFolder(Folder* folder, Folder* sub);
};

// The exit handler that deletes the instance.
void DestroyFileSystem();

std::string GetFileName(const std::string& path);
std::string GetExtension(const std::string& path);
char PathSeparator();
bool ChangeDirectory(const std::string& path);
std::string CurrentDirectory();
FSInfo GetFileInfo(const FilePath& path);
FSInfo GetFileInfo(const std::string& path);
// A null path is refused with a KavelException.
FSInfo GetFileInfo(const char* path);
std::shared_ptr<File> ReadFile(const FilePath& path);
std::shared_ptr<Folder> ReadFolder(const FilePath& path);

std::string AppendSeparator(const std::string& text);

// Path arithmetic. Slash and backslash both separate; a run of them counts as one.
// A path that starts with a separator has an empty first component. Each
// component found is logged at INFO level as "Component : " and the component.
std::vector<std::string> SplitPathComponents(const std::string& path);
size_t SkipSeparators(const std::string& text, size_t index);
// The components of the absolute form of path: "." removed, the current
// directory put in front of a path that has no root (an empty first component or
// one holding ':'), and each ".." cancelling the component before it. Throws a
// KavelException for a ".." that cannot be resolved (one after another "..", or
// one directly after the root) and for a path that resolves to no component.
std::vector<std::string> GetAbsolutePathComponents(const std::string& path);
std::string GetAbsolutePath(const std::string& path);

#endif
