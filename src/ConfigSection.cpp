/*
 * Keeps a section's lines as owned ConfigLine objects in file order, and finds, reads, creates and
 * removes them by key. Copies are deep: each line is copied into a new object, so a copy never
 * shares a line with its source. Every lookup is a linear scan that takes the first match. Writes
 * through operator[] or SetValue reach the line FindLine picks, or a line appended at the end.
 */
#include "ConfigSection.hpp"

#include <algorithm>

ConfigSection::ConfigSection(const ConfigSection& other) {
  lines.reserve(other.lines.size());
  for (const auto& line : other.lines) lines.push_back(std::make_unique<ConfigLine>(*line));
}

ConfigSection& ConfigSection::operator=(const ConfigSection& other) {
  if (this != &other) {
    // The copy is built first, so a throw while copying leaves this section as it was.
    ConfigSection copy(other);
    lines.swap(copy.lines);
  }
  return *this;
}

ConfigSection::iterator ConfigSection::FindLineIterator(const std::string& key) {
  return std::find_if(lines.begin(), lines.end(),
                      [&key](const std::unique_ptr<ConfigLine>& line) { return !line->comment && line->key == key; });
}

ConfigSection::iterator ConfigSection::FindKeyLineIterator(const std::string& key) {
  return std::find_if(lines.begin(), lines.end(), [&key](const std::unique_ptr<ConfigLine>& line) {
    return !line->comment && !line->blank && line->key == key;
  });
}

ConfigSection::const_iterator ConfigSection::FindKeyLineConst(const std::string& key) const {
  return std::find_if(lines.begin(), lines.end(), [&key](const std::unique_ptr<ConfigLine>& line) {
    return !line->comment && !line->blank && line->key == key;
  });
}

ConfigLine* ConfigSection::FindLine(const std::string& key) {
  iterator it = FindLineIterator(key);
  return it == lines.end() ? nullptr : it->get();
}

ConfigLine* ConfigSection::FindKeyLine(const std::string& key) {
  iterator it = FindKeyLineIterator(key);
  return it == lines.end() ? nullptr : it->get();
}

const std::string& ConfigSection::GetValue(const std::string& key) const {
  // Never destroyed, so a reference to it stays good during exit as well.
  static const std::string* const empty = new std::string();
  const_iterator it = FindKeyLineConst(key);
  return it == lines.end() ? *empty : (*it)->value;
}

ConfigLine* ConfigSection::GetOrCreateLine(const std::string& key) {
  if (ConfigLine* found = FindLine(key)) return found;
  return AppendKeyLine(key);
}

ConfigLine* ConfigSection::AppendKeyLine(const std::string& key) {
  auto line = std::make_unique<ConfigLine>();
  // With an empty value this yields the line "key = ", parsed back to the key and an empty value.
  line->SetKey(key);
  lines.push_back(std::move(line));
  return lines.back().get();
}

// Assigning through the reference changes `value` but not `line`; LineString rebuilds key lines
// from the fields, so the new value is still written.
std::string& ConfigSection::operator[](const std::string& key) { return GetOrCreateLine(key)->value; }

void ConfigSection::SetValue(const std::string& key, const std::string& value) {
  // ConfigLine::SetValue rewrites the line's text as well as its value.
  GetOrCreateLine(key)->SetValue(value);
}

void ConfigSection::AssignValue(const std::string& key, const std::string& value) { SetValue(key, value); }

void ConfigSection::RemoveLine(const std::string& key) {
  // Only the first matching line is removed; later repeats of the key stay.
  iterator it = FindLineIterator(key);
  if (it != lines.end()) lines.erase(it);
}

void ConfigSection::AddBlankLine() { lines.push_back(std::make_unique<ConfigLine>()); }

void ConfigSection::AddLine(const std::string& text, int number) {
  lines.push_back(std::make_unique<ConfigLine>(text));
  lines.back()->number = number;
}

void ConfigSection::AddComment(const std::string& text) { AddLine("# " + text); }

std::vector<std::string> ConfigSection::GetKeys() const {
  std::vector<std::string> keys;
  for (const auto& line : lines) {
    if (!line->comment && !line->blank) keys.push_back(line->key);
  }
  return keys;
}

std::string ConfigSection::GetLineString(int index) const {
  // Checked as an int against NumLines before the cast, so a negative index never wraps to a huge
  // one.
  if (index < 0 || index >= NumLines()) return std::string();
  return lines[static_cast<size_t>(index)]->LineString();
}
