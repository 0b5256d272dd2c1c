/*
 * Keeps the process's single file system, made lazily by the registered creation function and
 * deleted by an exit handler, and forwards the free path and file functions to it. Use() turns a
 * null instance into an exception, so the forwarding functions throw rather than dereference null.
 * AddFile and AddSubFolder hand each entry to its folder, or delete it when there is no folder.
 */
#include "FileSystem.hpp"

#include <cstdlib>

#include "File.hpp"
#include "Folder.hpp"
#include "KavelException.hpp"

FileSystemCreationFunction filesystem_creation_function = nullptr;

namespace {
FileSystem* filesystem_instance = nullptr;
}  // namespace

FileSystem::~FileSystem() = default;

FileSystem* FileSystem::Instance() {
  if (filesystem_instance) return filesystem_instance;
  if (!filesystem_creation_function) {
    throw KavelException("FileSystem::Instance - no filesystem creation function registered!\n");
  }
  filesystem_instance = filesystem_creation_function();
  // A null result leaves the instance unset, so the next call asks the creation function again.
  if (!filesystem_instance) return nullptr;
  // The exit handler is registered only after a creation succeeds, once for each instance made.
  std::atexit(&DestroyFileSystem);
  return filesystem_instance;
}

void FileSystem::AddFile(Folder* folder, File* file) {
  if (!folder) {
    // With no folder to take ownership, the entry is deleted here, so the caller never keeps it.
    delete file;
    return;
  }
  folder->AddFile(file);
}

void FileSystem::AddSubFolder(Folder* folder, Folder* sub) {
  if (!folder) {
    delete sub;
    return;
  }
  folder->AddSubFolder(sub);
}

void DestroyFileSystem() {
  FileSystem* instance = filesystem_instance;
  // The pointer is cleared before the delete, so it never points at a destroyed object.
  filesystem_instance = nullptr;
  delete instance;
}

namespace {
// A creation function that delivers nothing leaves the callers nothing to forward
// to; that is refused rather than dereferenced.
FileSystem& Use() {
  FileSystem* fs = FileSystem::Instance();
  if (!fs) throw KavelException("FileSystem::Instance - the filesystem creation function returned no filesystem!\n");
  return *fs;
}
}  // namespace

std::string GetFileName(const std::string& path) { return Use().GetFileName(path); }

std::string GetExtension(const std::string& path) { return Use().GetFileExt(path); }

char PathSeparator() { return Use().NativePathSeparator(); }

bool ChangeDirectory(const std::string& path) { return Use().ChangeFSDirectory(path); }

std::string CurrentDirectory() { return Use().CurrentFSDirectory(); }

FSInfo GetFileInfo(const FilePath& path) { return Use().GetFileInfo(path); }

FSInfo GetFileInfo(const std::string& path) { return Use().GetFileInfo(FilePath(path)); }

FSInfo GetFileInfo(const char* path) {
  if (!path) throw KavelException("GetFileInfo - null path!\n");
  return Use().GetFileInfo(FilePath(path));
}

std::shared_ptr<File> ReadFile(const FilePath& path) { return Use().ReadFile(path); }

std::shared_ptr<Folder> ReadFolder(const FilePath& path) { return Use().ReadFolder(path); }

// Needs the file system for its separator, so it creates the instance if none exists yet.
std::string AppendSeparator(const std::string& text) { return text + PathSeparator(); }
