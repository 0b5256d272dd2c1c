#ifndef KAVEL_FONT_HPP
#define KAVEL_FONT_HPP

#include <ostream>
#include <string>

#include "KavelObject.hpp"

// The abstract font: turns text into pixels and measures it.
class KavelFont : public KavelObject {
 public:
  KavelFont(std::string class_name, std::string object_name);
  ~KavelFont() override;

  // The object's full name, the size it was loaded at and its file; no line end.
  std::ostream& DescribeTo(std::ostream& os, Indenter indent) const override;
  // Flags and memory type go to the platform unchanged.
  virtual bool Load(std::string file, int size, int flags, int memory_type) = 0;
  virtual void Free() = 0;
  virtual bool Valid() = 0;
  // The width in pixels of the widest line; 0 without a font.
  virtual int Width(std::string text) = 0;
  // The line height in pixels that the platform reports; 0 without a font.
  virtual int Height() = 0;
  virtual int TextHeight(std::string text, int line_spacing);

  // The size passed to Load, which may be negative; 0 until loaded.
  int LoadedHeight() const { return height; }
  const std::string& Source() const { return source; }

 protected:
  int height;
  std::string source;
};

// The first registered object of that name when it is a font; null otherwise.
KavelFont* GetFont(std::string name);

// Process-wide font defaults; each window keeps defaults of its own.
void SetDefaultFontPath(std::string path);
void SetDefaultFontSize(int size);
void SetDefaultFontFlags(int flags);
std::string DefaultFontPath();
int DefaultFontSize();
int DefaultFontFlags();

#endif
