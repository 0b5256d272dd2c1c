#ifndef KAVEL_FILE_PATH_HPP
#define KAVEL_FILE_PATH_HPP

#include <string>
#include <vector>

// An absolute path split into its first component (a drive such as C:, or the
// empty text for a path that starts at the root separator), the folders between
// and its last component.
class FilePath {
 public:
  // Makes the path absolute against the current directory and splits it; the
  // exceptions of the path arithmetic pass through.
  explicit FilePath(const std::string& path);
  FilePath(const FilePath&) = default;
  FilePath& operator=(const FilePath&) = default;
  ~FilePath() = default;

  // With one component, drive and file both hold it. Throws on an empty list.
  void SetPath(const std::vector<std::string>& components);

  // The drive and each folder, every one followed by the native separator.
  std::string FolderPath() const;
  std::string Path() const;
  std::string File() const { return file; }

  std::string drive;
  std::vector<std::string> folders;
  std::string file;
};

#endif
