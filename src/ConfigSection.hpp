#ifndef KAVEL_CONFIG_SECTION_HPP
#define KAVEL_CONFIG_SECTION_HPP

#include <memory>
#include <string>
#include <vector>

#include "ConfigLine.hpp"

// The lines of one section in file order, comments and blank lines included. The
// section owns its lines; a line's address stays the same while others are added.
class ConfigSection {
 public:
  using LineList = std::vector<std::unique_ptr<ConfigLine>>;
  using iterator = LineList::iterator;
  using const_iterator = LineList::const_iterator;

  ConfigSection() = default;
  ConfigSection(const ConfigSection& other);
  ConfigSection& operator=(const ConfigSection& other);
  ConfigSection(ConfigSection&&) = default;
  ConfigSection& operator=(ConfigSection&&) = default;
  ~ConfigSection() = default;

  // The first non-comment line with the key. Blank lines are not passed over:
  // their key is empty, so they match the empty key.
  iterator FindLineIterator(const std::string& key);
  // The first line that is neither a comment nor blank with the key.
  iterator FindKeyLineIterator(const std::string& key);
  ConfigLine* FindLine(const std::string& key);
  ConfigLine* FindKeyLine(const std::string& key);
  // A missing key reads as an empty string that lives as long as the program.
  const std::string& GetValue(const std::string& key) const;
  // FindLine's line, or a new "key = " line at the end of the section.
  ConfigLine* GetOrCreateLine(const std::string& key);
  // A new "key = " line at the end of the section, whether or not the key has one.
  ConfigLine* AppendKeyLine(const std::string& key);
  std::string& operator[](const std::string& key);
  void SetValue(const std::string& key, const std::string& value);
  void AssignValue(const std::string& key, const std::string& value);
  void RemoveLine(const std::string& key);
  void AddBlankLine();
  // number: the line of the loaded text it came from (ConfigLine::number).
  void AddLine(const std::string& text, int number = 0);
  void AddComment(const std::string& text);
  // The key of every key line in order, repeats included.
  std::vector<std::string> GetKeys() const;
  // "" for an index out of range.
  std::string GetLineString(int index) const;
  int NumLines() const { return static_cast<int>(lines.size()); }

  iterator begin() { return lines.begin(); }
  iterator end() { return lines.end(); }
  const_iterator begin() const { return lines.begin(); }
  const_iterator end() const { return lines.end(); }

 private:
  const_iterator FindKeyLineConst(const std::string& key) const;

  LineList lines;
};

#endif
