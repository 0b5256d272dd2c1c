#include "Folder.hpp"

#include "File.hpp"
#include "FileSystem.hpp"

Folder::Folder(const FSInfo& i) : info(i), name(GetFileName(i.path.Path())) {}

void Folder::AddFile(File* file) {
  // Owned before the key is built, so a throwing step cannot leak it.
  std::shared_ptr<File> owned(file);
  if (!owned) return;
  files[owned->info.path.Path()] = owned;
}

void Folder::AddSubFolder(Folder* folder) {
  std::shared_ptr<Folder> owned(folder);
  if (!owned) return;
  subfolders[owned->info.path.Path()] = owned;
}
