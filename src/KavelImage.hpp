#ifndef KAVEL_IMAGE_HPP
#define KAVEL_IMAGE_HPP

#include <string>
#include <vector>

#include "KavelColor.hpp"
#include "KavelObject.hpp"
#include "Rectangle.hpp"

class KavelGraphicsContext;

// Who frees an image's pixels: the image that made them, nobody (a reference to
// pixels owned elsewhere, such as a window's back buffer), or the image they were
// handed to.
enum KAVEL_IMAGE_KIND { IMAGE_KIND_OWNED = 0, IMAGE_KIND_REFERENCE = 3, IMAGE_KIND_ADOPTED = 4 };

// The abstract image. The base never releases pixels: the backend's destructor
// calls Free first, and releasing a parent releases its sub-images before it.
class KavelImage : public KavelObject {
 public:
  KavelImage(KavelGraphicsContext* owner, std::string class_name, std::string object_name);
  ~KavelImage() override;

  virtual void SetClippingRectangle(Rectangle r) = 0;
  virtual void ResetClippingRectangle() = 0;
  // A new image with a copy of the pixels, made through that context; null on failure.
  virtual KavelImage* Clone(KavelGraphicsContext* context) = 0;
  virtual bool Allocate(int w, int h, int memory_type) = 0;
  virtual bool Load(std::string file, int memory_type) = 0;
  virtual bool CreateSubBitmap(KavelImage* parent, int x, int y, int w, int h) = 0;
  // Writes the file name + "." + extension in the format the extension names.
  virtual bool Save(std::string name, std::string extension) = 0;
  virtual bool Valid() = 0;
  virtual void Free() = 0;
  virtual KavelColor GetPixel(int x, int y) = 0;

  // A pushed rectangle replaces the clip in force; popping restores the previous one.
  void PushClippingRectangle(Rectangle r);
  void PopClippingRectangle();
  void AddChild(KavelImage* child);
  void RemoveChild(KavelImage* child);
  void SetParent(KavelImage* parent);

  KavelGraphicsContext* Owner() const { return owner; }
  int Width() const { return width; }
  int Height() const { return height; }
  int MemoryType() const { return memory_type; }
  int ImageKind() const { return image_kind; }
  const std::string& Source() const { return source; }
  KavelImage* Parent() const { return parent; }
  const std::vector<KavelImage*>& Children() const { return children; }
  const std::vector<Rectangle>& ClipStack() const { return clip_stack; }

 protected:
  KavelGraphicsContext* owner;
  int width;
  int height;
  // 0 main memory, 1 and 2 the graphics device, anything else the platform's default.
  int memory_type;
  int image_kind;
  std::string source;
  KavelImage* parent;
  // Not owned: a sub-image belongs to whoever made it. An owning list could not let
  // a member go without deleting it.
  std::vector<KavelImage*> children;
  std::vector<Rectangle> clip_stack;
};

#endif
