// Splits and resolves arbitrary paths against a Windows-shaped and a POSIX-shaped
// current directory. A path either resolves to components free of separators,
// "." and "..", with its root kept in front, or is refused with a KavelException.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FakeFileSystem.hpp"
#include "FileSystem.hpp"
#include "KavelException.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool HasSeparator(const std::string& text) { return text.find_first_of("/\\") != std::string::npos; }

bool IsRoot(const std::string& component) { return component.empty() || component.find(':') != std::string::npos; }

FakeFileSystem& Fs() {
  static FakeFileSystem& fs = FakeFileSystem::Install();
  return fs;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the shape of the file system and, with it, the root the
  // current directory starts at.
  const bool windows = data[0] & 1;
  FakeFileSystem& fs = Fs();
  fs.SetSeparator(windows ? '\\' : '/');
  fs.SetCurrentDirectory(windows ? "D:\\games\\run" : "/home/player/run");
  const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::vector<std::string> split = SplitPathComponents(path);
  for (size_t i = 0; i < split.size(); ++i) {
    Require(!HasSeparator(split[i]));
    Require(i == 0 || !split[i].empty());
  }
  Require(split.empty() == path.empty());

  for (size_t i = 0; i + 1 < path.size(); ++i) {
    Require(SkipSeparators(path, i) >= i && SkipSeparators(path, i) <= path.size());
  }

  std::vector<std::string> components;
  try {
    components = GetAbsolutePathComponents(path);
  } catch (const KavelException&) {
    return 0;
  }
  Require(!components.empty());
  Require(IsRoot(components.front()));
  if (!split.empty() && IsRoot(split.front())) Require(components.front() == split.front());
  for (size_t i = 0; i < components.size(); ++i) {
    Require(components[i] != "." && components[i] != "..");
    Require(!HasSeparator(components[i]));
    Require(i == 0 || !components[i].empty());
  }

  const FilePath file(path);
  Require(file.drive == components.front());
  Require(file.file == components.back());
  const std::string joined = GetAbsolutePath(path);
  Require(file.Path() == (components.size() == 1 ? file.drive + fs.NativePathSeparator() + file.file : joined));

  // The absolute form resolves to itself, but for the bare root, whose joined form
  // is the empty text.
  if (components.size() > 1 || !components.front().empty()) {
    Require(GetAbsolutePathComponents(joined) == components);
  }
  return 0;
}
