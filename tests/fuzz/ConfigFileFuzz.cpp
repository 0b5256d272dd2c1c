// Parses arbitrary bytes as a configuration file and checks what every parse must
// keep: the line invariants, the loaded lines' numbers, a byte-order mark that
// changes nothing but itself, a written form that is stable once built, and a
// merge into an empty file that reads back every key's value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "ConfigFile.hpp"
#include "StringUtils.hpp"

namespace {

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckLine(const ConfigLine& line) {
  Require(line.blank == line.line.empty());
  Require(line.comment == (!line.line.empty() && line.line[0] == '#'));
  if (line.blank || line.comment) {
    Require(line.key.empty() && line.value.empty());
    Require(line.LineString() == line.line);
    return;
  }
  Require(line.key.find('=') == std::string::npos);
  Require(line.key.empty() || !IsWhiteSpace(line.key.back()));
  Require(line.value.empty() || !IsWhiteSpace(line.value.front()));
  Require(line.line.find('\n') == std::string::npos && line.line.find('\r') == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ConfigFile config;
  config.LoadFromText(bytes);
  Require(config.text == bytes);
  Require(config.FindSection("GLOBAL") != nullptr);
  const bool marked = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  const int line_count = static_cast<int>(SplitByNewLines(marked ? bytes.substr(3) : bytes).size());
  Require(config.first_header_line >= 0 && config.first_header_line <= line_count);
  std::set<int> numbers;
  for (const auto& [name, section] : config.sectionmap) {
    Require(name.find(']') == std::string::npos);
    int previous = 0;
    for (const auto& line : section) {
      CheckLine(*line);
      // Within a section in file order; across sections each line once; above the
      // first header only in "GLOBAL".
      Require(line->number > previous && line->number <= line_count);
      Require(numbers.insert(line->number).second);
      Require(config.first_header_line == 0 || line->number > config.first_header_line || name == "GLOBAL");
      previous = line->number;
    }
  }
  // Headers are the lines that are not stored.
  if (config.first_header_line > 0) Require(numbers.count(config.first_header_line) == 0);
  // The mark is passed over and nothing else changes (the text after it would lose
  // a second mark of its own).
  if (marked && bytes.compare(3, 3, "\xEF\xBB\xBF") != 0) {
    ConfigFile unmarked;
    unmarked.LoadFromText(bytes.substr(3));
    unmarked.BuildText();
    ConfigFile copy = config;
    copy.BuildText();
    Require(copy.text == unmarked.text && copy.first_header_line == unmarked.first_header_line);
  }

  config.BuildText();
  const std::string built = config.text;
  config.BuildText();
  Require(config.text == built);

  ConfigFile merged;
  merged.Absorb(config);
  for (const auto& [name, section] : config.sectionmap) {
    const std::vector<std::string> keys = section.GetKeys();
    if (keys.empty()) {
      Require(merged.FindSection(name) == nullptr);
      continue;
    }
    const ConfigFile& constant = merged;
    for (const std::string& key : keys) Require(constant[name].GetValue(key) == section.GetValue(key));
  }

  ConfigFile reread;
  reread.LoadFromText(built);
  reread.BuildText();
  for (const auto& [name, section] : reread.sectionmap) {
    for (const auto& line : section) CheckLine(*line);
  }
  return 0;
}
