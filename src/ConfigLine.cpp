/*
 * Splits one text line into a comment, a blank line or a key and value around its first '=',
 * cutting white space from the key's end and the value's start. The setters build the text "key =
 * value" and parse it again, so every field follows from `line`.
 */
#include "ConfigLine.hpp"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

}  // namespace

ConfigLine::ConfigLine() : comment(false), blank(true), number(0) {}

ConfigLine::ConfigLine(const std::string& text) : comment(false), blank(true), line(text), number(0) { Parse(); }

void ConfigLine::Parse() {
  comment = false;
  blank = line.empty();
  key.clear();
  value.clear();
  if (blank) return;
  if (line[0] == '#') {
    comment = true;
    return;
  }
  // Only the first '=' splits: "a = b = c" gives key "a" and value "b = c". A line without '='
  // keeps an empty key and value.
  const size_t equals = line.find('=');
  if (equals == std::string::npos) return;
  // Only white space just before '=' is cut: " a=b" keeps the key " a".
  size_t key_end = equals;
  while (key_end > 0 && IsWhiteSpace(line[key_end - 1])) --key_end;
  key.assign(line, 0, key_end);
  size_t value_start = equals + 1;
  while (value_start < line.size() && IsWhiteSpace(line[value_start])) ++value_start;
  value.assign(line, value_start, std::string::npos);
}

void ConfigLine::SetLine(const std::string& text) {
  line = text;
  Parse();
}

void ConfigLine::SetKeyValue(const std::string& new_key, const std::string& new_value) {
  SetLine(new_key + " = " + new_value);
}

void ConfigLine::SetKey(const std::string& new_key) {
  const std::string current = value;
  SetKeyValue(new_key, current);
}

void ConfigLine::SetValue(const std::string& new_value) {
  const std::string current = key;
  SetKeyValue(current, new_value);
}

std::string ConfigLine::LineString() const {
  // Key lines are rebuilt from their fields, so "a=b" is written back as "a = b".
  if (blank || comment) return line;
  return key + " = " + value;
}
