#ifndef KAVEL_CONFIG_LINE_HPP
#define KAVEL_CONFIG_LINE_HPP

#include <string>

// One line of a configuration file. Every parse keeps these true: `blank` exactly
// when `line` is empty, `comment` exactly when it begins with '#', and only a key
// line (any other line) has a key and a value. A key line is always written from
// `key` and `value`, so assigning to `value` alone leaves `line` stale on purpose.
class ConfigLine {
 public:
  ConfigLine();
  explicit ConfigLine(const std::string& text);

  void Parse();
  void SetLine(const std::string& text);
  void SetKeyValue(const std::string& key, const std::string& value);
  void SetKey(const std::string& key);
  void SetValue(const std::string& value);
  std::string LineString() const;

  bool comment;
  bool blank;
  std::string line;
  std::string key;
  std::string value;
  // The 1-based line of the text the line was loaded from, as an editor counts
  // them; 0 for a line the program made. Never written.
  int number;
};

#endif
