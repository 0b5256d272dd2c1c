#ifndef KAVEL_CONFIG_FILE_HPP
#define KAVEL_CONFIG_FILE_HPP

#include <map>
#include <string>

#include "ConfigSection.hpp"

// A sectioned text file of keys and values. Lines before the first "[name]"
// header belong to the section "GLOBAL", which every successful load creates.
// Sections are kept and written in byte order of their names. A UTF-8 byte-order
// mark at the start of the text is passed over, as some editors write one. A text
// that begins with a UTF-16 byte-order mark is not read as UTF-16, but its lines
// are cut at its own two-byte line ends, so that their numbers are the file's.
class ConfigFile {
 public:
  ConfigFile() = default;

  void Clear();
  // Far above any settings file a player writes (the game's full defaults are some
  // 5 KB), far below what would weigh on memory.
  static const long long kMaxConfigFileBytes = 1 << 20;

  // False, with an ERROR line, and an empty file, when the path cannot be opened
  // for reading, is not a regular file (a folder, a FIFO, a device) or holds more
  // than kMaxConfigFileBytes; false at once for a null path.
  bool LoadFromFile(const char* path);
  // Takes text as the file's bytes and parses it as LoadFromFile does.
  void LoadFromText(const std::string& bytes);
  void BuildText();
  // A folder in the file's place, also a read-only one, fails the save with an
  // ERROR line that says so. Otherwise throws when the file exists and is not
  // writable, and else writes the text and one more line end to a new file beside
  // it and renames that over it, then syncs the folder, so a failure leaves the
  // old file, or none, and never a part of the new one; false, with an ERROR line
  // naming the file and the system's reason, when any step fails (false alone for
  // a null path). The new file is named by the process, the save and a random
  // part (name.<pid>-<n>-<hex>.tmp, the name cut at its end where the whole would
  // be longer than a name in the folder may be), so saves at once, of one program
  // or of several, never take or remove each other's; a save that dies half way
  // leaves its own behind. The new file has the old one's permissions from its
  // creation on. A link stays a link: the file it points to is replaced, or, for a
  // link to nothing, created where the link (or the last of a chain of links)
  // says. A file that cannot be replaced (a device, a FIFO) is written in place; a
  // FIFO that nobody reads fails the save at once rather than wait for a reader.
  bool SaveToFile(const char* path);
  // Assigns every key of other, section by section, into this file.
  void Absorb(const ConfigFile& other);
  ConfigSection* FindSection(const std::string& name);
  ConfigSection& operator[](const std::string& name);
  // Throws for a missing section.
  const ConfigSection& operator[](const std::string& name) const;

  std::string text;
  std::map<std::string, ConfigSection> sectionmap;
  // The 1-based line of the first section header of the text last loaded; 0 when
  // it had none, or nothing was loaded. Lines of "GLOBAL" above it stood above
  // every header.
  int first_header_line = 0;
};

#endif
