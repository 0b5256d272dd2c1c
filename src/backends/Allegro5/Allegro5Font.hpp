#ifndef KAVEL_ALLEGRO5_FONT_HPP
#define KAVEL_ALLEGRO5_FONT_HPP

#include <allegro5/allegro_font.h>

#include <string>

#include "KavelFont.hpp"

// A font over one Allegro font, which it owns. A file whose name holds ".ttf" goes
// to the TrueType loader, any other to Allegro's general font loader (a bitmap
// font in an image file, for instance). A font that did not load measures nothing.
class Allegro5Font : public KavelFont {
 public:
  // Takes the font as its own (Allegro's built-in font, for one).
  Allegro5Font(ALLEGRO_FONT* font, std::string object_name);
  Allegro5Font(std::string file, int size, int flags, std::string object_name, int memory_type);
  Allegro5Font(const Allegro5Font&) = delete;
  Allegro5Font& operator=(const Allegro5Font&) = delete;
  ~Allegro5Font() override;

  // On failure the recorded size and file stay as they were.
  bool Load(std::string file, int size, int flags, int memory_type) override;
  void Free() override;
  bool Valid() override;
  int Width(std::string text) override;
  int Height() override;

  ALLEGRO_FONT* font;
};

#endif
