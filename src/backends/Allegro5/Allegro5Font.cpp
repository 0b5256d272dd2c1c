#include "Allegro5Font.hpp"

#include <allegro5/allegro_ttf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "Allegro5Image.hpp"
#include "KavelLogger.hpp"
#include "RegularFile.hpp"
#include "StringUtils.hpp"

namespace {

const char* const kClassName = "Allegro5Font";

// Only a regular file reaches Allegro's loaders: handed a FIFO or a device they
// would wait or read for ever. *why says why no font came, as the end of a
// sentence.
ALLEGRO_FONT* LoadAllegroFont(const std::string& file, int size, int flags, std::string* why) {
  if (!al_is_system_installed() || !al_is_font_addon_initialized()) {
    *why = "Allegro's font addon is not started";
    return nullptr;
  }
  std::string refusal;
  long long bytes = 0;
  const int fd = OpenRegularFile(file, &refusal, &bytes);
  if (fd < 0) {
    const int error = errno;
    *why = OpenRefusalText(file, error, refusal);
    return nullptr;
  }
  // Allegro's readers say nothing of a file without a byte.
  if (bytes == 0) {
    ::close(fd);
    *why = "it is empty";
    return nullptr;
  }
  if (file.find(".ttf") != std::string::npos) {
    if (!al_is_ttf_addon_initialized()) {
      ::close(fd);
      *why = "Allegro's TrueType addon is not started";
      return nullptr;
    }
    // The font reads its glyphs from the descriptor that was judged, as long as
    // it lives, and closes it with itself.
    ALLEGRO_FILE* stream = al_fopen_fd(fd, "rb");
    if (!stream) {
      const int error = errno;
      ::close(fd);
      *why = "it could not be opened as a stream (" + SystemErrorText(error) + ")";
      return nullptr;
    }
    ALLEGRO_FONT* font = al_load_ttf_font_f(stream, file.c_str(), size, flags);
    if (!font) *why = "Allegro could not read it as a TrueType font";
    return font;
  }
  // Allegro's other font loaders take a name only: the file is judged just before.
  ::close(fd);
  ALLEGRO_FONT* font = al_load_font(file.c_str(), size, flags);
  if (!font) *why = "Allegro could not read it as a font of any format it knows";
  return font;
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
  std::string why;
  font = LoadAllegroFont(file, size, flags, &why);
  const std::string shown = QuoteFileText(file, kQuotedPathBytes);
  if (!font) {
    KavelError() << "Failed to load font " << shown << " from disk: " << why << "." << std::endl;
    return false;
  }
  KavelInfo() << StringPrintF("Loaded font %s from disk.", shown.c_str()) << std::endl;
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
