#ifndef KAVEL_ALLEGRO5_CLIPBOARD_HPP
#define KAVEL_ALLEGRO5_CLIPBOARD_HPP

#include <string>

#include "KavelClipboard.hpp"

// The framework clipboard over the system clipboard, reached through the display of
// the active window. Without an active window, or when the system clipboard holds
// no text, the clipboard text is empty. Meant for the main thread, which owns the
// windows.
class Allegro5Clipboard : public KavelClipboard {
 public:
  explicit Allegro5Clipboard(std::string object_name);
  ~Allegro5Clipboard() override;

  void CopyToClipboard(std::string text) override;
  std::string GetClipboardString() override;
};

#endif
