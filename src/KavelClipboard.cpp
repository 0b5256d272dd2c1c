/*
 * Holds clipboard text in the object: copying replaces the stored string, reading returns a copy,
 * and an image is remembered only by its pointer.
 */
#include "KavelClipboard.hpp"

KavelClipboard::KavelClipboard(std::string class_name, std::string object_name)
    : KavelObject(std::move(class_name), std::move(object_name), true), clip_image(nullptr) {}

KavelClipboard::~KavelClipboard() = default;

void KavelClipboard::CopyToClipboard(std::string text) { clip_text = std::move(text); }

std::string KavelClipboard::GetClipboardString() { return clip_text; }

void KavelClipboard::CopyImageToClipboard(KavelImage* image) { clip_image = image; }
