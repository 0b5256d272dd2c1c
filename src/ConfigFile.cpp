#include "ConfigFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DescriptorWrite.hpp"
#include "FileSystem.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "MemFile.hpp"
#include "StringUtils.hpp"

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The lines of a text in UTF-16 (it begins with a byte-order mark, FF FE or FE FF),
// split at its own line ends, two bytes each: split byte by byte, its CR LF would
// be two line ends (CR, then NUL LF), and every line number after it off. The
// lines keep their bytes, the mark those of the first.
std::vector<std::string> SplitUtf16Lines(const std::string& text, bool big_endian) {
  const auto is = [&text, big_endian](size_t at, char c) {
    return text[at + (big_endian ? 1 : 0)] == c && text[at + (big_endian ? 0 : 1)] == '\0';
  };
  std::vector<std::string> lines;
  std::string current;
  size_t at = 0;
  for (; at + 1 < text.size(); at += 2) {
    if (is(at, '\r') || is(at, '\n')) {
      lines.push_back(current);
      current.clear();
      if (is(at, '\r') && at + 3 < text.size() && is(at + 2, '\n')) at += 2;
      continue;
    }
    current.append(text, at, 2);
  }
  if (at < text.size()) current += text[at];
  if (!current.empty() || lines.empty()) lines.push_back(current);
  return lines;
}

// format: the step that failed, with a place for the path and one for the reason.
void LogSaveFailure(const char* format, const std::string& path, int error) {
  KavelError() << StringPrintF(format, path.c_str(), SystemErrorText(error).c_str()) << std::endl;
}

const char* const kOpenFailed = "ConfigFile::SaveToFile - failed to open file '%s' for writing: %s";
const char* const kWriteFailed = "ConfigFile::SaveToFile - failed to write file '%s': %s";
const char* const kReplaceFailed = "ConfigFile::SaveToFile - failed to replace file '%s': %s";
const char* const kSyncFailed = "ConfigFile::SaveToFile - failed to sync the folder of file '%s': %s";

// For what cannot be replaced by a rename (a device, a FIFO): renaming over it
// would put a plain file in its place. A FIFO that nobody reads would hold a
// plain open for ever; without a reader the non-blocking open fails at once
// (ENXIO) and the save with it.
bool WriteInPlace(const std::string& path, const std::string& text) {
  const int fd = AboveStandardDescriptors(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd < 0) {
    LogSaveFailure(kOpenFailed, path, errno);
    return false;
  }
  // Once a reader is there, the text goes at the pace it reads.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  int error = 0;
  if (!WriteAllToDescriptor(fd, text.data(), text.size()) || !WriteAllToDescriptor(fd, "\n", 1)) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    LogSaveFailure(kWriteFailed, path, error);
    return false;
  }
  return true;
}

// The longest name a file of the folder may have; the usual 255 bytes when the
// system does not say.
size_t LongestNameIn(int folder_fd) {
  errno = 0;
  const long longest = ::fpathconf(folder_fd, _PC_NAME_MAX);
  return longest > 0 ? static_cast<size_t>(longest) : 255;
}

// The start of name that leaves room for suffix within longest bytes, cut before
// a character rather than inside one, so that the temporary file's name stays as
// readable as the file's own.
std::string NameCutFor(const std::string& name, size_t suffix, size_t longest) {
  if (name.size() + suffix <= longest) return name;
  size_t keep = longest > suffix ? longest - suffix : 0;
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return name.substr(0, keep);
}

// A file in the folder beside the file named name, under a name that no other
// save uses, created with the given permissions; -1 with errno when none can be
// made. The process id tells programs apart, the count the saves of one program,
// and the random part programs that share a folder under one id (in containers
// the game may well run as process 1 in each). O_EXCL takes no name that is in
// use, by a save under way or by one that died half way: such a file is never
// removed or written here, and the next name is tried. The name is the file's,
// cut at its end where the whole would be longer than the folder's names may be:
// any name the file itself may have can be saved.
int CreateTemporaryBeside(int folder_fd, const std::string& name, mode_t mode, std::string& temporary) {
  static std::atomic<unsigned long> saves{0};
  static std::mutex generator_mutex;
  static std::mt19937_64 generator{[] {
    // The names stay unique without a random seed (O_EXCL sees to that); it only
    // spares programs under one id the names the other one took.
    try {
      return static_cast<unsigned long long>(std::random_device{}());
    } catch (const std::exception&) {
      return static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    }
  }()};
  const size_t longest = LongestNameIn(folder_fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned long long random = 0;
    {
      std::lock_guard<std::mutex> lock(generator_mutex);
      random = generator();
    }
    const std::string suffix = "." + std::to_string(static_cast<long>(getpid())) + "-" +
                               std::to_string(saves.fetch_add(1)) + "-" + StringPrintF("%016llx", random) + ".tmp";
    temporary = NameCutFor(name, suffix.size(), longest) + suffix;
    const int fd =
        AboveStandardDescriptors(::openat(folder_fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// The folder of a path and the name in it.
std::pair<std::string, std::string> SplitFolder(const std::string& path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Closes a descriptor however the save ends.
class DescriptorCloser {
 public:
  explicit DescriptorCloser(int fd) : fd(fd) {}
  DescriptorCloser(const DescriptorCloser&) = delete;
  DescriptorCloser& operator=(const DescriptorCloser&) = delete;
  ~DescriptorCloser() {
    if (fd >= 0) ::close(fd);
  }

 private:
  int fd;
};

// Writes a new file beside target and renames it over target, so that whoever
// reads target finds the old bytes or all of the new ones. mode: the permissions
// to keep, or -1 for a new file (which then gets the usual ones). Every step
// names the file by the folder it is in, so that the temporary file's path is
// never longer than the target's.
bool WriteAndReplace(const std::string& target, const std::string& shown, const std::string& text, int mode) {
  const std::pair<std::string, std::string> place = SplitFolder(target);
  const std::string& name = place.second;
  // Read access to the folder is needed to sync it after the rename; a folder
  // that may be written but not read is still saved into, and the sync's failure
  // told.
  int sync_error = 0;
  int folder_fd = AboveStandardDescriptors(::open(place.first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd < 0 && errno == EACCES) {
    sync_error = errno;
    folder_fd = AboveStandardDescriptors(::open(place.first.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (folder_fd < 0) {
    LogSaveFailure(kOpenFailed, shown, errno);
    return false;
  }
  DescriptorCloser folder_closer(folder_fd);
  // Created with no more permissions than the file it replaces will have, so
  // that not even for the moment of writing can anyone read a private file.
  const mode_t created = mode >= 0 ? static_cast<mode_t>(mode) : 0666;
  std::string temporary;
  const int fd = CreateTemporaryBeside(folder_fd, name, created, temporary);
  if (fd < 0) {
    LogSaveFailure(kOpenFailed, shown, errno);
    return false;
  }
  int error = 0;
  if (!WriteAllToDescriptor(fd, text.data(), text.size()) || !WriteAllToDescriptor(fd, "\n", 1)) error = errno;
  // On the disk before the rename, so that a crash cannot leave an empty file
  // under the old name. A file system that cannot sync has nothing to lose.
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  // What the umask took from the kept mode is given back; the file never had
  // more than that mode.
  if (error == 0 && mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    LogSaveFailure(kWriteFailed, shown, error);
    return false;
  }
  if (::renameat(folder_fd, temporary.c_str(), folder_fd, name.c_str()) != 0) {
    error = errno;
    ::unlinkat(folder_fd, temporary.c_str(), 0);
    LogSaveFailure(kReplaceFailed, shown, error);
    return false;
  }
  // After the rename the folder itself is synced: until then a power loss can
  // bring the old file back, with the temporary beside it. A file system that
  // cannot sync a folder has nothing to lose.
  if (sync_error == 0 && ::fsync(folder_fd) != 0 && errno != EINVAL) sync_error = errno;
  if (sync_error != 0) {
    LogSaveFailure(kSyncFailed, shown, sync_error);
    return false;
  }
  return true;
}

// The path a link that points to nothing names, following a chain of links to
// its end; path itself when it is no link. A link's relative target counts from
// the link's own folder.
std::string DanglingLinkTarget(const std::string& path) {
  std::string at = path;
  // As many links as the system itself follows before it gives up (ELOOP).
  for (int hops = 0; hops < 40; ++hops) {
    struct stat status;
    if (::lstat(at.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return at;
    std::vector<char> named(static_cast<size_t>(status.st_size > 0 ? status.st_size : 255) + 1);
    const ssize_t length = ::readlink(at.c_str(), named.data(), named.size());
    if (length <= 0 || static_cast<size_t>(length) >= named.size()) return at;
    const std::string target(named.data(), static_cast<size_t>(length));
    if (target[0] == '/') {
      at = target;
    } else {
      const std::string::size_type slash = at.rfind('/');
      at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + target;
    }
  }
  return at;
}

}  // namespace

void ConfigFile::Clear() {
  sectionmap.clear();
  text.clear();
  first_header_line = 0;
}

bool ConfigFile::LoadFromFile(const char* path) {
  Clear();
  if (!path) return false;
  MemFile file(GetFileInfo(path));
  // The file is read whole: one of gigabytes given by mistake would be held in
  // memory at once. Its size is judged on the file the read opens.
  bool too_large = false;
  if (!file.ReadFileIntoMemory(kMaxConfigFileBytes, &too_large)) {
    if (too_large) {
      KavelError() << StringPrintF(
                          "ConfigFile::LoadFromFile - the file '%s' holds %lld bytes, more than the %lld a "
                          "configuration file may hold",
                          file.info.path.Path().c_str(), static_cast<long long>(file.info.size),
                          static_cast<long long>(kMaxConfigFileBytes))
                   << std::endl;
    }
    return false;
  }
  LoadFromText(file.Begin() ? std::string(file.Begin(), file.End()) : std::string());
  return true;
}

void ConfigFile::LoadFromText(const std::string& bytes) {
  Clear();
  text = bytes;
  ConfigSection* current = &sectionmap["GLOBAL"];
  const bool marked = text.compare(0, 3, kByteOrderMark) == 0;
  const bool utf16_little = text.compare(0, 2, "\xFF\xFE") == 0;
  const bool utf16_big = text.compare(0, 2, "\xFE\xFF") == 0;
  const std::vector<std::string> lines = utf16_little || utf16_big ? SplitUtf16Lines(text, utf16_big)
                                                                   : SplitByNewLines(marked ? text.substr(3) : text);
  int number = 0;
  for (const std::string& line : lines) {
    ++number;
    if (!line.empty() && line[0] == '[') {
      const size_t close = line.find(']', 1);
      if (close != std::string::npos) {
        if (first_header_line == 0) first_header_line = number;
        current = &sectionmap[line.substr(1, close - 1)];
        continue;
      }
    }
    current->AddLine(line, number);
  }
}

void ConfigFile::BuildText() {
  std::string built;
  for (const auto& [name, section] : sectionmap) {
    built += "[";
    built += name;
    built += "]\n";
    for (int i = 0; i < section.NumLines(); ++i) {
      built += section.GetLineString(i);
      built += "\n";
    }
    built += "\n";
  }
  built += "\n";
  text.swap(built);
}

bool ConfigFile::SaveToFile(const char* path) {
  if (!path) return false;
  const FSInfo info = GetFileInfo(path);
  const std::string shown = info.path.Path();
  struct stat status;
  // stat follows a link, so what it points to is judged and replaced.
  const bool found = ::stat(shown.c_str(), &status) == 0;
  const int stat_error = found ? 0 : errno;
  // A folder is no file, whatever its permissions say: it is named as the folder
  // it is, not as a read-only file.
  if (found && S_ISDIR(status.st_mode)) {
    KavelError() << StringPrintF(kOpenFailed, shown.c_str(), "it is a folder, not a file") << std::endl;
    return false;
  }
  if (info.exists && !(info.mode & FS_MODE_WRITE)) {
    throw KavelException(StringPrintF("ConfigFile::SaveToFile - file %s is read only!\n", path));
  }
  BuildText();
  if (!found) {
    // A loop of links, say: renaming over the name would replace a link.
    if (stat_error != ENOENT) {
      LogSaveFailure(kOpenFailed, shown, stat_error);
      return false;
    }
    // A link to nothing stays a link too: the file it names is created, in the
    // folder it names, which has to exist as for any new file.
    return WriteAndReplace(DanglingLinkTarget(shown), shown, text, -1);
  }
  if (!S_ISREG(status.st_mode)) return WriteInPlace(shown, text);
  // The link stays a link: the file it points to is replaced, beside itself.
  std::string target = shown;
  if (char* resolved = ::realpath(shown.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  return WriteAndReplace(target, shown, text, static_cast<int>(status.st_mode & 07777));
}

void ConfigFile::Absorb(const ConfigFile& other) {
  if (&other == this) return;
  for (const auto& [name, from] : other.sectionmap) {
    // Each key's first key line, whose value GetValue would give. The views point
    // into the lines' keys, which the merge does not change.
    std::unordered_map<std::string_view, const std::string*> first_values;
    first_values.reserve(static_cast<size_t>(from.NumLines()));
    for (const auto& line : from) {
      if (!line->comment && !line->blank) first_values.emplace(line->key, &line->value);
    }
    // A section of other without key lines creates nothing.
    if (first_values.empty()) continue;

    ConfigSection& into = (*this)[name];
    // The line each key is assigned to, as FindLine finds it: the first line that
    // is not a comment, a blank line answering the empty key. Looking the keys up
    // here rather than scanning the section for each one keeps a merge linear in
    // the size of both files.
    std::unordered_map<std::string_view, ConfigLine*> targets;
    targets.reserve(static_cast<size_t>(into.NumLines()) + first_values.size());
    for (const auto& line : into) {
      if (!line->comment) targets.emplace(line->key, line.get());
    }
    for (const auto& line : from) {
      if (line->comment || line->blank) continue;
      const auto found = targets.find(line->key);
      ConfigLine* target = found != targets.end() ? found->second : nullptr;
      if (!target) {
        target = into.AppendKeyLine(line->key);
        targets.emplace(target->key, target);
      }
      // Assigned for every occurrence, as through operator[]: only the value changes.
      target->value = *first_values.find(line->key)->second;
    }
  }
}

ConfigSection* ConfigFile::FindSection(const std::string& name) {
  auto it = sectionmap.find(name);
  return it == sectionmap.end() ? nullptr : &it->second;
}

ConfigSection& ConfigFile::operator[](const std::string& name) { return sectionmap[name]; }

const ConfigSection& ConfigFile::operator[](const std::string& name) const {
  auto it = sectionmap.find(name);
  if (it == sectionmap.end()) {
    throw KavelException(StringPrintF(
        "ConfigFile::operator[](std::string) const - Section '%s' doesn't exist in sectionmap!", name.c_str()));
  }
  return it->second;
}
