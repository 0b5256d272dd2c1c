/*
 * Implements the backend-independent parts of an image. A stack of clipping rectangles drives the
 * backend's clip hooks, and each image keeps a parent pointer and a list of child sub-images,
 * neither of which owns what it points to.
 */
#include "KavelImage.hpp"

#include <algorithm>

KavelImage::KavelImage(KavelGraphicsContext* owner, std::string class_name, std::string object_name)
    : KavelObject(class_name, object_name, true),
      owner(owner),
      width(0),
      height(0),
      memory_type(0),
      image_kind(IMAGE_KIND_OWNED),
      parent(nullptr) {}

KavelImage::~KavelImage() = default;

void KavelImage::PushClippingRectangle(Rectangle r) {
  clip_stack.push_back(r);
  SetClippingRectangle(r);
}

void KavelImage::PopClippingRectangle() {
  // Popping an empty stack does nothing. Popping the last entry resets the clip instead of setting
  // one.
  if (clip_stack.empty()) return;
  clip_stack.pop_back();
  if (clip_stack.empty()) {
    ResetClippingRectangle();
  } else {
    SetClippingRectangle(clip_stack.back());
  }
}

void KavelImage::AddChild(KavelImage* child) {
  if (!child) return;
  // The parent is set even when the child is already listed, but the child is listed only once.
  child->SetParent(this);
  if (std::find(children.begin(), children.end(), child) == children.end()) children.push_back(child);
}

void KavelImage::RemoveChild(KavelImage* child) {
  if (!child) return;
  children.erase(std::remove(children.begin(), children.end(), child), children.end());
  // The parent is cleared even if the child was never in the list.
  child->SetParent(nullptr);
}

void KavelImage::SetParent(KavelImage* new_parent) { parent = new_parent; }
