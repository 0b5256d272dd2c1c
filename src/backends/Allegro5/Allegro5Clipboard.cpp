#include "Allegro5Clipboard.hpp"

#include <allegro5/allegro.h>

#if __has_include("Allegro5GraphicsContext.hpp")
#include "Allegro5GraphicsContext.hpp"
#define KAVEL_HAVE_A5_GRAPHICS_CONTEXT 1
#endif
#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "KavelSystem.hpp"
#include "KavelWindowManager.hpp"

namespace {

// The system clipboard belongs to a display: the one of the active window.
ALLEGRO_DISPLAY* ActiveDisplay() {
  if (!al_is_system_installed()) return nullptr;
  KavelSystem* system = nullptr;
  try {
    system = KavelLibrary::System("Allegro5");
  } catch (const KavelException&) {
    return nullptr;
  }
  KavelWindowManager* manager = system ? system->GetWindowManager() : nullptr;
  if (!manager) return nullptr;
#ifdef KAVEL_HAVE_A5_GRAPHICS_CONTEXT
  Allegro5GraphicsContext* window = dynamic_cast<Allegro5GraphicsContext*>(manager->GetActiveWindow());
  return window ? window->display : nullptr;
#else
  return nullptr;
#endif
}

}  // namespace

Allegro5Clipboard::Allegro5Clipboard(std::string object_name)
    : KavelClipboard("Allegro5Clipboard", std::move(object_name)) {}

Allegro5Clipboard::~Allegro5Clipboard() = default;

void Allegro5Clipboard::CopyToClipboard(std::string text) {
  KavelClipboard::CopyToClipboard(std::move(text));
  ALLEGRO_DISPLAY* display = ActiveDisplay();
  if (display) al_set_clipboard_text(display, clip_text.c_str());
}

std::string Allegro5Clipboard::GetClipboardString() {
  ALLEGRO_DISPLAY* display = ActiveDisplay();
  char* text = display ? al_get_clipboard_text(display) : nullptr;
  clip_text = text ? text : "";
  if (text) al_free(text);
  return KavelClipboard::GetClipboardString();
}
