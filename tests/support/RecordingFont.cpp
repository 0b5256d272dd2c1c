#include "RecordingFont.hpp"

#include "StringUtils.hpp"

RecordingFont::RecordingFont(std::string object_name, int line_height, int char_width)
    : KavelFont("RecordingFont", object_name), line_height(line_height), char_width(char_width) {}

// Files whose name is empty or contains "missing" fail to load, keeping the height
// and source of before.
bool RecordingFont::Load(std::string file, int size, int, int) {
  Free();
  if (file.empty() || file.find("missing") != std::string::npos) return false;
  height = size;
  source = file;
  loaded = true;
  return true;
}

int RecordingFont::Width(std::string text) {
  if (!loaded || text.empty()) return 0;
  int widest = 0;
  for (const std::string& line : SplitByNewLines(text)) {
    auto it = widths.find(line);
    const int w = it != widths.end() ? it->second : static_cast<int>(line.size()) * char_width;
    if (w > widest) widest = w;
  }
  return widest;
}
