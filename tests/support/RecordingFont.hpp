#ifndef KAVEL_TEST_RECORDING_FONT_HPP
#define KAVEL_TEST_RECORDING_FONT_HPP

#include <map>
#include <string>

#include "KavelFont.hpp"

// A font without a platform. Its line height is settable; a line is as wide as set
// with SetWidth, or char_width pixels per character otherwise.
class RecordingFont : public KavelFont {
 public:
  explicit RecordingFont(std::string object_name = "RecordingFont", int line_height = 20, int char_width = 10);

  bool Load(std::string file, int size, int flags, int memory_type) override;
  void Free() override { loaded = false; }
  bool Valid() override { return loaded; }
  int Width(std::string text) override;
  int Height() override { return loaded ? line_height : 0; }

  void SetLineHeight(int h) { line_height = h; }
  void SetWidth(const std::string& line, int w) { widths[line] = w; }

 private:
  int line_height;
  int char_width;
  bool loaded = true;
  std::map<std::string, int> widths;
};

#endif
