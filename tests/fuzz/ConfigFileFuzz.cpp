// Parses arbitrary bytes as a configuration file and checks what every parse must
// keep: the line invariants, a written form that is stable once built, and a
// merge into an empty file that reads back every key's value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ConfigFile.hpp"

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
  for (const auto& [name, section] : config.sectionmap) {
    Require(name.find(']') == std::string::npos);
    for (const auto& line : section) CheckLine(*line);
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
