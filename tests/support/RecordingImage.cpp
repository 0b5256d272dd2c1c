/*
 * Implements an image that has no platform behind it. Allocate, Load and CreateSubBitmap each call
 * Free first and then set the size and the pixel flag, so an image that is reused starts from
 * nothing. The clipping calls only append text to clip_calls. Free releases the children before it
 * cuts the link to the parent, so a tree of sub-bitmaps empties from the leaves up.
 */
#include "RecordingImage.hpp"

#include "KavelGraphicsContext.hpp"

#include "StringUtils.hpp"

RecordingImage::RecordingImage(KavelGraphicsContext* owner, std::string object_name)
    : KavelImage(owner, "RecordingImage", object_name) {}

RecordingImage::RecordingImage(KavelGraphicsContext* owner, std::string object_name, int w, int h)
    : KavelImage(owner, "RecordingImage", object_name) {
  // Memory type 0 is passed. A size of zero or below leaves the image without pixels, though
  // Allocate still returns true.
  Allocate(w, h, 0);
}

RecordingImage::~RecordingImage() { Free(); }

void RecordingImage::SetClippingRectangle(Rectangle r) {
  clip_calls.push_back(StringPrintF("Set(%d, %d, %d, %d)", r.x, r.y, r.w, r.h));
}

void RecordingImage::ResetClippingRectangle() { clip_calls.push_back("Reset()"); }

KavelImage* RecordingImage::Clone(KavelGraphicsContext* context) {
  return context ? context->CloneImage(this) : nullptr;
}

bool RecordingImage::Allocate(int w, int h, int memory_type) {
  Free();
  width = w;
  height = h;
  this->memory_type = memory_type;
  has_pixels = w > 0 && h > 0;
  return true;
}

bool RecordingImage::Load(std::string file, int memory_type) {
  Free();
  // Free has already run, so a failed load leaves the image empty rather than as it was.
  if (file.empty() || file.find("missing") != std::string::npos) return false;
  source = file;
  // Every loaded file reads as 32 by 32, whatever it holds.
  width = 32;
  height = 32;
  this->memory_type = memory_type;
  has_pixels = true;
  return true;
}

// The x and y offsets are ignored: the sub-image takes only the size and joins the parent's
// children.
bool RecordingImage::CreateSubBitmap(KavelImage* parent, int, int, int w, int h) {
  Free();
  if (!parent) return false;
  width = w;
  height = h;
  has_pixels = true;
  // The sub-image takes the parent's context in place of the one given at construction.
  owner = parent->Owner();
  parent->AddChild(this);
  return true;
}

bool RecordingImage::Save(std::string, std::string) { return has_pixels; }

void RecordingImage::Free() {
  // The early return means a second Free does nothing, as when the destructor runs after an
  // explicit Free.
  if (!has_pixels && !parent && children.empty()) return;
  // The loop runs over a copy because each child's Free calls RemoveChild on this image, which may
  // change children during the loop.
  const std::vector<KavelImage*> copy = children;
  for (KavelImage* child : copy) child->Free();
  children.clear();
  if (parent) parent->RemoveChild(this);
  has_pixels = false;
  width = 0;
  height = 0;
}

KavelColor RecordingImage::GetPixel(int, int) { return KavelColor(); }

// Changes only the reported size. The pixel flag stays as it is, so an image without pixels stays
// invalid.
void RecordingImage::SetSize(int w, int h) {
  width = w;
  height = h;
}
