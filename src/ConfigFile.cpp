#include "ConfigFile.hpp"

#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "FileSystem.hpp"
#include "KavelException.hpp"
#include "MemFile.hpp"
#include "StringUtils.hpp"

void ConfigFile::Clear() {
  sectionmap.clear();
  text.clear();
}

bool ConfigFile::LoadFromFile(const char* path) {
  Clear();
  if (!path) return false;
  MemFile file(GetFileInfo(path));
  if (!file.ReadFileIntoMemory()) return false;
  LoadFromText(file.Begin() ? std::string(file.Begin(), file.End()) : std::string());
  return true;
}

void ConfigFile::LoadFromText(const std::string& bytes) {
  Clear();
  text = bytes;
  ConfigSection* current = &sectionmap["GLOBAL"];
  for (const std::string& line : SplitByNewLines(text)) {
    if (!line.empty() && line[0] == '[') {
      const size_t close = line.find(']', 1);
      if (close != std::string::npos) {
        current = &sectionmap[line.substr(1, close - 1)];
        continue;
      }
    }
    current->AddLine(line);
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
  if (info.exists && !(info.mode & FS_MODE_WRITE)) {
    throw KavelException(StringPrintF("ConfigFile::SaveToFile - file %s is read only!\n", path));
  }
  BuildText();
  FILE* file = std::fopen(info.path.Path().c_str(), "w");
  if (!file) return false;
  // Bytes that do not reach the disk are a failed save, whichever step finds it.
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fputc('\n', file) != EOF && ok;
  ok = std::fflush(file) == 0 && ok;
  ok = std::fclose(file) == 0 && ok;
  return ok;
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
