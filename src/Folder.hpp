#ifndef KAVEL_FOLDER_HPP
#define KAVEL_FOLDER_HPP

#include <map>
#include <memory>
#include <string>

#include "FSInfo.hpp"

class File;

// A directory with the entries read into it, keyed by their full path text. The
// folder shares ownership of its children, so a tree goes with its root.
class Folder {
 public:
  explicit Folder(const FSInfo& info);

  // Both take ownership at once; an entry under the same path is replaced. A null
  // pointer is ignored.
  void AddFile(File* file);
  void AddSubFolder(Folder* folder);

  FSInfo info;
  std::string name;
  std::map<std::string, std::shared_ptr<File>> files;
  std::map<std::string, std::shared_ptr<Folder>> subfolders;
};

#endif
