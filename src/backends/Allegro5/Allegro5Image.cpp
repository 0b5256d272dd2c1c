#include "Allegro5Image.hpp"

#include <atomic>
#include <vector>

#include "Allegro5Color.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"
#include "TargetBitmapGuard.hpp"

namespace {

const char* const kClassName = "Allegro5Image";

std::atomic<Allegro5DisplayLookup> display_lookup{nullptr};

// A type the caller named is kept, so a clone asks for the same memory again; for
// the platform's default the bitmap's own flags tell where it went.
int RecordedMemoryType(int requested, ALLEGRO_BITMAP* bitmap) {
  if (requested >= 0 && requested <= 2) return requested;
  const int flags = al_get_bitmap_flags(bitmap);
  if (flags & ALLEGRO_MEMORY_BITMAP) return 0;
  if (flags & ALLEGRO_VIDEO_BITMAP) return 2;
  return requested;
}

std::string BitmapObjectName(ALLEGRO_BITMAP* bitmap, bool owner) {
  return StringPrintF("%s ALLEGRO_BITMAP* %p", owner ? "Owner of" : "Reference to", static_cast<void*>(bitmap));
}

}  // namespace

void SetNewBitmapMemoryType(int memory_type) {
  if (memory_type == 0) {
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  } else if (memory_type == 1 || memory_type == 2) {
    al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  }
}

void SetAllegro5DisplayLookup(Allegro5DisplayLookup lookup) { display_lookup.store(lookup); }

KavelGraphicsContext* Allegro5WindowOfDisplay(ALLEGRO_DISPLAY* display) {
  Allegro5DisplayLookup lookup = display_lookup.load();
  return lookup ? lookup(display) : nullptr;
}

Allegro5Image::Allegro5Image(KavelGraphicsContext* owner, std::string object_name)
    : KavelImage(owner, kClassName, object_name), bitmap(nullptr) {}

Allegro5Image::Allegro5Image(KavelGraphicsContext* owner, const char* object_name)
    : Allegro5Image(owner, std::string(object_name ? object_name : "")) {}

Allegro5Image::Allegro5Image(int w, int h, int memory_type)
    : KavelImage(nullptr, kClassName, "Allocated image"), bitmap(nullptr) {
  Allocate(w, h, memory_type);
}

Allegro5Image::Allegro5Image(std::string file, int memory_type)
    : KavelImage(nullptr, kClassName, file), bitmap(nullptr) {
  Load(file, memory_type);
}

Allegro5Image::Allegro5Image(KavelImage* parent, int x, int y, int w, int h)
    : KavelImage(nullptr, kClassName, "Sub image"), bitmap(nullptr) {
  CreateSubBitmap(parent, x, y, w, h);
}

Allegro5Image::Allegro5Image(ALLEGRO_BITMAP* bitmap, bool owner)
    : KavelImage(nullptr, kClassName, BitmapObjectName(bitmap, owner)), bitmap(nullptr) {
  if (owner) {
    AdoptBitmap(bitmap);
  } else {
    ReferenceBitmap(bitmap);
  }
}

Allegro5Image::~Allegro5Image() { Release(); }

void Allegro5Image::SetClippingRectangle(Rectangle r) {
  if (!bitmap) return;
  TargetBitmapGuard guard(bitmap);
  al_set_clipping_rectangle(r.x, r.y, r.w, r.h);
}

void Allegro5Image::ResetClippingRectangle() {
  if (!bitmap) return;
  TargetBitmapGuard guard(bitmap);
  al_reset_clipping_rectangle();
}

KavelImage* Allegro5Image::Clone(KavelGraphicsContext* context) { return MakeClone(context, this); }

KavelImage* Allegro5Image::MakeClone(KavelGraphicsContext* context, KavelImage* source) {
  if (!context || !source) return nullptr;
  KavelImage* image = context->EmptyImage();
  if (!image) return nullptr;
  // The back buffer as target makes the window's display current, so a video
  // bitmap is made on that display.
  context->DrawToBackBuffer();
  if (!image->Allocate(source->Width(), source->Height(), source->MemoryType())) {
    context->FreeImage(image);
    return nullptr;
  }
  ALLEGRO_BITMAP* copy = GetAllegroBitmap(image);
  if (!copy || !GetAllegroBitmap(source)) return image;
  {
    // A new bitmap's pixels are undefined (memory bitmaps hold whatever the heap
    // held), and the copy is blended onto them: start from transparent black.
    TargetBitmapGuard guard(copy);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
  }
  context->PushDrawingTarget(image);
  context->Draw(source, 0, 0, 0);
  context->PopDrawingTarget();
  return image;
}

bool Allegro5Image::Allocate(int w, int h, int memory_type) {
  Release();
  if (w == 0 || h == 0) return true;
  ALLEGRO_BITMAP* made = nullptr;
  if (w > 0 && h > 0 && al_is_system_installed()) {
    SetNewBitmapMemoryType(memory_type);
    made = al_create_bitmap(w, h);
  }
  if (!made) {
    KavelError() << "Failed to create " << w << " x " << h << " bitmap." << std::endl;
    return false;
  }
  TakeBitmap(made, IMAGE_KIND_OWNED);
  this->memory_type = RecordedMemoryType(memory_type, made);
  owner = Allegro5WindowOfDisplay(al_get_current_display());
  return true;
}

bool Allegro5Image::Load(std::string file, int memory_type) {
  Release();
  ALLEGRO_BITMAP* loaded = nullptr;
  if (al_is_system_installed()) {
    SetNewBitmapMemoryType(memory_type);
    loaded = al_load_bitmap(file.c_str());
  }
  if (!loaded) {
    KavelError() << "Failed to load " << file << " from disk." << std::endl;
    return false;
  }
  TakeBitmap(loaded, IMAGE_KIND_OWNED);
  this->memory_type = RecordedMemoryType(memory_type, loaded);
  source = file;
  owner = Allegro5WindowOfDisplay(al_get_current_display());
  KavelInfo() << StringPrintF("Loaded image %s from file at size %d x %d.", file.c_str(), width, height) << std::endl;
  return true;
}

bool Allegro5Image::CreateSubBitmap(KavelImage* parent_image, int x, int y, int w, int h) {
  // Released first: should the parent be one of this image's own sub-images, it
  // has no bitmap left afterwards and the request fails below.
  Release();
  Allegro5Image* allegro_parent = dynamic_cast<Allegro5Image*>(parent_image);
  ALLEGRO_BITMAP* sub = nullptr;
  if (allegro_parent && allegro_parent != this && allegro_parent->bitmap && w >= 0 && h >= 0) {
    sub = al_create_sub_bitmap(allegro_parent->bitmap, x, y, w, h);
  }
  if (!sub) {
    KavelError() << "Failed to create sub bitmap from " << static_cast<void*>(parent_image) << std::endl;
    return false;
  }
  TakeBitmap(sub, IMAGE_KIND_OWNED);
  memory_type = allegro_parent->MemoryType();
  owner = allegro_parent->Owner();
  allegro_parent->AddChild(this);
  return true;
}

bool Allegro5Image::Save(std::string name, std::string extension) {
  if (!bitmap) return false;
  return al_save_bitmap((name + "." + extension).c_str(), bitmap);
}

bool Allegro5Image::Valid() { return bitmap != nullptr; }

void Allegro5Image::Free() {
  if (image_kind == IMAGE_KIND_REFERENCE || !bitmap) return;
  FreeChildren();
  if (parent) parent->RemoveChild(this);
  // Allegro frees every bitmap, sub-bitmaps included, when its system is
  // uninstalled; an image that outlives the system only lets go of it.
  if (al_is_system_installed()) {
    KavelInfo() << "Destroying allegro bitmap at " << static_cast<void*>(bitmap) << std::endl;
    al_destroy_bitmap(bitmap);
  }
  bitmap = nullptr;
  width = 0;
  height = 0;
  memory_type = 0;
  parent = nullptr;
  owner = nullptr;
}

KavelColor Allegro5Image::GetPixel(int x, int y) {
  if (!bitmap || x < 0 || y < 0 || x >= al_get_bitmap_width(bitmap) || y >= al_get_bitmap_height(bitmap)) {
    return KavelColor();
  }
  return GetKavelColor(al_get_pixel(bitmap, x, y));
}

void Allegro5Image::AdoptBitmap(ALLEGRO_BITMAP* new_bitmap) { Take(new_bitmap, IMAGE_KIND_ADOPTED); }

void Allegro5Image::ReferenceBitmap(ALLEGRO_BITMAP* new_bitmap) { Take(new_bitmap, IMAGE_KIND_REFERENCE); }

void Allegro5Image::Take(ALLEGRO_BITMAP* new_bitmap, int kind) {
  if (new_bitmap && new_bitmap == bitmap) {
    // Releasing first would destroy the very bitmap being handed over.
    image_kind = kind;
    return;
  }
  Release();
  if (!new_bitmap) return;
  KavelGraphicsContext* window = nullptr;
  {
    // A video bitmap's display becomes current while it is the target.
    TargetBitmapGuard guard(new_bitmap);
    window = Allegro5WindowOfDisplay(al_get_current_display());
  }
  TakeBitmap(new_bitmap, kind);
  owner = window;
  const int flags = al_get_bitmap_flags(new_bitmap);
  if (flags & ALLEGRO_MEMORY_BITMAP) {
    memory_type = 0;
  } else if (flags & ALLEGRO_VIDEO_BITMAP) {
    memory_type = 2;
  }
}

void Allegro5Image::Release() {
  if (image_kind != IMAGE_KIND_REFERENCE) {
    Free();
    image_kind = IMAGE_KIND_OWNED;
    return;
  }
  // A reference destroys nothing of its own. Its sub-images cut into pixels that
  // are likely about to go (a closing window's back buffer), so they go first.
  FreeChildren();
  if (parent) parent->RemoveChild(this);
  bitmap = nullptr;
  width = 0;
  height = 0;
  memory_type = 0;
  owner = nullptr;
  image_kind = IMAGE_KIND_OWNED;
}

void Allegro5Image::FreeChildren() {
  // A copy: each child takes itself out of the list as it goes.
  const std::vector<KavelImage*> sub_images = children;
  for (KavelImage* child : sub_images) child->Free();
  // A child that kept its pixels (not one of ours) must not point back here.
  for (KavelImage* child : children) {
    if (child->Parent() == this) child->SetParent(nullptr);
  }
  children.clear();
}

void Allegro5Image::TakeBitmap(ALLEGRO_BITMAP* new_bitmap, int kind) {
  bitmap = new_bitmap;
  width = al_get_bitmap_width(new_bitmap);
  height = al_get_bitmap_height(new_bitmap);
  image_kind = kind;
}

ALLEGRO_BITMAP* GetAllegroBitmap(KavelImage* image) {
  Allegro5Image* allegro_image = dynamic_cast<Allegro5Image*>(image);
  return allegro_image ? allegro_image->bitmap : nullptr;
}

void ConvertMaskToAlpha(Allegro5Image* image, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  if (!image || !image->bitmap) return;
  al_convert_mask_to_alpha(image->bitmap, al_map_rgba(r, g, b, a));
}
