/*
 * Holds an absolute path as drive, folders and file, built from the path arithmetic and joined
 * back with the native separator.
 */
#include "FilePath.hpp"

#include "FileSystem.hpp"
#include "KavelException.hpp"

FilePath::FilePath(const std::string& path) { SetPath(GetAbsolutePathComponents(path)); }

void FilePath::SetPath(const std::vector<std::string>& components) {
  if (components.empty()) throw KavelException("FilePath::SetPath - a path needs at least one component!\n");
  drive = components.front();
  file = components.back();
  // Two components leave no folders: {"C:", "x"} gives drive C: and file x.
  if (components.size() > 2) {
    folders.assign(components.begin() + 1, components.end() - 1);
  } else {
    folders.clear();
  }
}

std::string FilePath::FolderPath() const {
  std::string text = drive;
  text += PathSeparator();
  for (const std::string& folder : folders) {
    text += folder;
    text += PathSeparator();
  }
  return text;
}

// With '/' as separator, drive "", folder "home" and file "a" give "/home/a": the empty drive
// becomes the leading separator.
std::string FilePath::Path() const { return FolderPath() + file; }
