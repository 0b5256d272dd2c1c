#include "KavelFont.hpp"

#include "KavelObjectRegistry.hpp"
#include "StringUtils.hpp"

namespace {

// Built on first use, so a font made during another unit's static initialisation
// still finds it.
std::string& FontPathDefault() {
  static std::string path = "data/fonts/verdana.ttf";
  return path;
}

int font_size_default = -20;
int font_flags_default = 0;

}  // namespace

KavelFont::KavelFont(std::string class_name, std::string object_name)
    : KavelObject(class_name, object_name, true), height(0) {}

KavelFont::~KavelFont() = default;

std::ostream& KavelFont::DescribeTo(std::ostream& os, Indenter indent) const {
  // The object's own copy of its name: the registry is not asked while a log line
  // may be open.
  return os << indent << StringPrintF("%s. Height = %d. Source file = \"%s\"", FullName(), height, source.c_str());
}

int KavelFont::TextHeight(std::string text, int line_spacing) {
  const int lines = CountNewLines(text);
  return lines * Height() + line_spacing * (lines - 1);
}

KavelFont* GetFont(std::string name) { return dynamic_cast<KavelFont*>(GetKavelObjectByName(name)); }

void SetDefaultFontPath(std::string path) { FontPathDefault() = std::move(path); }
void SetDefaultFontSize(int size) { font_size_default = size; }
void SetDefaultFontFlags(int flags) { font_flags_default = flags; }
std::string DefaultFontPath() { return FontPathDefault(); }
int DefaultFontSize() { return font_size_default; }
int DefaultFontFlags() { return font_flags_default; }
