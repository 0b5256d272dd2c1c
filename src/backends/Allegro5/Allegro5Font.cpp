#include "Allegro5Font.hpp"

#include <allegro5/allegro_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "Allegro5Image.hpp"
#include "KavelLogger.hpp"
#include "RegularFile.hpp"
#include "StringUtils.hpp"

namespace {

const char* const kClassName = "Allegro5Font";

// Only a regular file reaches Allegro's loaders: handed a FIFO or a device they
// would wait or read for ever. *refusal says what the file is otherwise.
ALLEGRO_FONT* LoadAllegroFont(const std::string& file, int size, int flags, std::string* refusal) {
  if (!al_is_system_installed() || !al_is_font_addon_initialized()) return nullptr;
  const int fd = OpenRegularFile(file, refusal);
  if (fd < 0) return nullptr;
  if (file.find(".ttf") != std::string::npos) {
    if (!al_is_ttf_addon_initialized()) {
      ::close(fd);
      return nullptr;
    }
    // The font reads its glyphs from the descriptor that was judged, as long as
    // it lives, and closes it with itself.
    ALLEGRO_FILE* stream = al_fopen_fd(fd, "rb");
    if (!stream) {
      ::close(fd);
      return nullptr;
    }
    return al_load_ttf_font_f(stream, file.c_str(), size, flags);
  }
  // Allegro's other font loaders take a name only: the file is judged just before.
  ::close(fd);
  return al_load_font(file.c_str(), size, flags);
}

}  // namespace

Allegro5Font::Allegro5Font(ALLEGRO_FONT* font, std::string object_name)
    : KavelFont(kClassName, object_name), font(font) {}

Allegro5Font::Allegro5Font(std::string file, int size, int flags, std::string object_name, int memory_type)
    : KavelFont(kClassName, object_name), font(nullptr) {
  Load(file, size, flags, memory_type);
}

Allegro5Font::~Allegro5Font() { Free(); }

bool Allegro5Font::Load(std::string file, int size, int flags, int memory_type) {
  Free();
  if (al_is_system_installed()) SetNewBitmapMemoryType(memory_type);
  std::string refusal;
  font = LoadAllegroFont(file, size, flags, &refusal);
  if (!font) {
    KavelError() << "Failed to load font " << file << " from disk" << RefusalClause(refusal) << "." << std::endl;
    return false;
  }
  KavelInfo() << StringPrintF("Loaded font %s from disk.", file.c_str()) << std::endl;
  height = size;
  source = file;
  return true;
}

void Allegro5Font::Free() {
  // Allegro frees every font when its system is uninstalled.
  if (font && al_is_system_installed()) al_destroy_font(font);
  font = nullptr;
}

bool Allegro5Font::Valid() { return font != nullptr; }

int Allegro5Font::Width(std::string text) {
  if (!font) return 0;
  int widest = 0;
  for (const std::string& line : SplitByNewLines(text))
    widest = std::max(widest, al_get_text_width(font, line.c_str()));
  return widest;
}

int Allegro5Font::Height() { return font ? al_get_font_line_height(font) : 0; }
