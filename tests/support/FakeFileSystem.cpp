/*
 * Implements the test file system over POSIX calls, along with a temporary directory and
 * whole-file byte helpers. Install registers a factory and then checks that FileSystem's instance
 * is this fake. GetFileInfo stats the joined path, turns the owner permission bits, a leading dot
 * and the non-directory case into FS_MODE flags, and applies a per-path override. ReadFolder,
 * ReadFile and ReadDirectoryContents all classify entries through it. Name and extension parsing
 * accept both '/' and '\\' whatever separator is set.
 */
#include "FakeFileSystem.hpp"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <ftw.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "File.hpp"
#include "Folder.hpp"

namespace {

FileSystem* CreateFakeFileSystem() { return new FakeFileSystem(); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string WorkingDirectory() {
  char buffer[4096];
  // If the working directory is longer than the buffer or cannot be read, the root is used
  // instead.
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

// nftw calls this for each entry, children before their directory because of FTW_DEPTH; a nonzero
// return stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

}  // namespace

FakeFileSystem& FakeFileSystem::Install() {
  filesystem_creation_function = &CreateFakeFileSystem;
  FakeFileSystem* fs = dynamic_cast<FakeFileSystem*>(FileSystem::Instance());
  // The cast gives null when FileSystem's instance is not a FakeFileSystem.
  if (!fs) throw std::logic_error("another file system is already installed in this process");
  return *fs;
}

FakeFileSystem::FakeFileSystem() : separator('/'), current_directory(WorkingDirectory()) {}

FakeFileSystem::~FakeFileSystem() = default;

void FakeFileSystem::SetSeparator(char s) { separator = s; }

void FakeFileSystem::SetCurrentDirectory(const std::string& path) { current_directory = path; }

void FakeFileSystem::SetModeOverride(const std::string& path, int mode) { mode_overrides[path] = mode; }

void FakeFileSystem::ClearModeOverrides() { mode_overrides.clear(); }

void FakeFileSystem::ReadDirectoryContents(Folder* folder) {
  if (!folder) return;
  const std::string base = folder->info.path.Path();
  DIR* dir = opendir(base.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The joined path uses the set separator, so the stat inside finds the entry only while that
    // separator is '/'.
    const FSInfo info = GetFileInfo(FilePath(base + separator + name));
    if (info.mode & FS_MODE_FILE) {
      AddFile(folder, new File(info));
    } else {
      AddSubFolder(folder, new Folder(info));
    }
  }
  closedir(dir);
}

std::string FakeFileSystem::GetFileName(std::string path) {
  size_t i = path.size();
  while (i > 0 && !IsSeparator(path[i - 1])) --i;
  return path.substr(i);
}

std::string FakeFileSystem::GetFileExt(std::string path) {
  const std::string name = GetFileName(path);
  const size_t dot = name.rfind('.');
  // A name with no dot returns the whole name: "README" gives "README", and "a.tar.gz" gives "gz".
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

FSInfo FakeFileSystem::GetFileInfo(FilePath path) {
  const std::string text = path.Path();
  struct stat status;
  if (stat(text.c_str(), &status) != 0) return FSInfo(path);
  int mode = 0;
  if (status.st_mode & S_IRUSR) mode |= FS_MODE_READ;
  if (status.st_mode & S_IWUSR) mode |= FS_MODE_WRITE;
  if (status.st_mode & S_IXUSR) mode |= FS_MODE_EXECUTE;
  if (!path.file.empty() && path.file[0] == '.') mode |= FS_MODE_HIDDEN;
  if (!S_ISDIR(status.st_mode)) mode |= FS_MODE_FILE;
  auto forced = mode_overrides.find(text);
  // The override replaces the whole mode, FS_MODE_FILE included, so for a file the test has to set
  // that bit itself.
  if (forced != mode_overrides.end()) mode = forced->second;
  return FSInfo(path, true, mode, static_cast<int32_t>(status.st_ctime), static_cast<int32_t>(status.st_mtime),
                static_cast<int32_t>(status.st_atime), static_cast<int64_t>(status.st_size));
}

std::shared_ptr<Folder> FakeFileSystem::ReadFolder(FilePath path) {
  const FSInfo info = GetFileInfo(path);
  if (!info.exists || (info.mode & FS_MODE_FILE)) return nullptr;
  auto folder = std::make_shared<Folder>(info);
  ReadDirectoryContents(folder.get());
  return folder;
}

std::shared_ptr<File> FakeFileSystem::ReadFile(FilePath path) {
  const FSInfo info = GetFileInfo(path);
  if (!info.exists || !(info.mode & FS_MODE_FILE)) return nullptr;
  return std::make_shared<File>(info);
}

char FakeFileSystem::NativePathSeparator() { return separator; }

bool FakeFileSystem::ChangeFSDirectory(std::string path) {
  const std::string absolute = GetAbsolutePath(path);
  struct stat status;
  if (stat(absolute.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) return false;
  // The current directory changes only after stat confirms a directory; otherwise it stays as it
  // was.
  current_directory = absolute;
  return true;
}

std::string FakeFileSystem::CurrentFSDirectory() { return current_directory; }

TempDirectory::TempDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/kavel-test-XXXXXX";
  // mkdtemp replaces the six X's in place, which is why it is given the string's writable buffer.
  if (!mkdtemp(&pattern[0])) throw std::runtime_error("cannot make a temporary directory");
  path = pattern;
}

// FTW_PHYS keeps symbolic links from being followed, and 16 limits the descriptors nftw holds
// open.
TempDirectory::~TempDirectory() { nftw(path.c_str(), &RemoveEntry, 16, FTW_DEPTH | FTW_PHYS); }

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}
