#ifndef KAVEL_CLIPBOARD_HPP
#define KAVEL_CLIPBOARD_HPP

#include <string>

#include "KavelObject.hpp"

class KavelImage;

// The framework's clipboard. The core keeps the text itself; a backend connects
// the two virtual operations to the platform's clipboard.
class KavelClipboard : public KavelObject {
 public:
  KavelClipboard(std::string class_name, std::string object_name);
  ~KavelClipboard() override;

  virtual void CopyToClipboard(std::string text);
  virtual std::string GetClipboardString();

  // Only remembers the pointer: the image is neither copied nor owned.
  void CopyImageToClipboard(KavelImage* image);

 protected:
  KavelImage* clip_image;
  std::string clip_text;
};

#endif
