#ifndef KAVEL_CONFIG_FILE_HPP
#define KAVEL_CONFIG_FILE_HPP

#include <map>
#include <string>

#include "ConfigSection.hpp"

// A sectioned text file of keys and values. Lines before the first "[name]"
// header belong to the section "GLOBAL", which every successful load creates.
// Sections are kept and written in byte order of their names.
class ConfigFile {
 public:
  ConfigFile() = default;

  void Clear();
  // False, and an empty file, when the path cannot be opened for reading (a null
  // path or a directory included).
  bool LoadFromFile(const char* path);
  // Takes text as the file's bytes and parses it as LoadFromFile does.
  void LoadFromText(const std::string& bytes);
  void BuildText();
  // Throws when the file exists and is not writable; false when it cannot be
  // opened, written or closed, or the path is null. Ends the text with one more
  // line end.
  bool SaveToFile(const char* path);
  // Assigns every key of other, section by section, into this file.
  void Absorb(const ConfigFile& other);
  ConfigSection* FindSection(const std::string& name);
  ConfigSection& operator[](const std::string& name);
  // Throws for a missing section.
  const ConfigSection& operator[](const std::string& name) const;

  std::string text;
  std::map<std::string, ConfigSection> sectionmap;
};

#endif
