#ifndef KAVEL_TEST_FAKE_FILE_SYSTEM_HPP
#define KAVEL_TEST_FAKE_FILE_SYSTEM_HPP

#include <map>
#include <memory>
#include <string>

#include "FileSystem.hpp"

// A file system for tests. Its separator and current directory are whatever the
// test sets (by default '/' and the process's working directory), so path
// arithmetic can be checked against Windows-shaped paths. Entries are looked up
// on the real POSIX file system under their joined path, which only finds
// anything while the separator is '/'. As the process runs as root, permission
// bits do not stop writing; a test that needs a read-only file says so with
// SetModeOverride.
class FakeFileSystem : public FileSystem {
 public:
  // Registers the fake as the process's file system and returns the instance.
  // The file system lives once per process: a test file that installs it runs in
  // an executable of its own.
  static FakeFileSystem& Install();

  FakeFileSystem();
  ~FakeFileSystem() override;

  void SetSeparator(char separator);
  void SetCurrentDirectory(const std::string& path);
  // The mode reported for an existing entry at this joined path, in place of the
  // one derived from its permission bits.
  void SetModeOverride(const std::string& path, int mode);
  void ClearModeOverrides();

  void ReadDirectoryContents(Folder* folder) override;
  std::string GetFileName(std::string path) override;
  std::string GetFileExt(std::string path) override;
  FSInfo GetFileInfo(FilePath path) override;
  std::shared_ptr<Folder> ReadFolder(FilePath path) override;
  std::shared_ptr<File> ReadFile(FilePath path) override;
  char NativePathSeparator() override;
  bool ChangeFSDirectory(std::string path) override;
  std::string CurrentFSDirectory() override;

 private:
  char separator;
  std::string current_directory;
  std::map<std::string, int> mode_overrides;
};

// A fresh directory under the system's temporary directory, removed with all it
// holds when the object goes.
class TempDirectory {
 public:
  TempDirectory();
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& Path() const { return path; }
  // The path of a name inside the directory.
  std::string operator/(const std::string& name) const { return path + "/" + name; }

 private:
  std::string path;
};

// Writes bytes to a file, replacing it; reads a whole file back ("" when missing).
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

#endif
