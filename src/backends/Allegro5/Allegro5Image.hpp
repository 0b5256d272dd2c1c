#ifndef KAVEL_ALLEGRO5_IMAGE_HPP
#define KAVEL_ALLEGRO5_IMAGE_HPP

#include <allegro5/allegro.h>

#include <cstdint>
#include <string>

#include "KavelImage.hpp"

class KavelGraphicsContext;

// An image over one Allegro bitmap. Loaded, allocated and sub-images own their
// bitmap; AdoptBitmap takes over one made elsewhere; ReferenceBitmap only points at
// one (a window's back buffer) and never frees it. Freeing an image frees its
// sub-images first. A failed operation leaves an image without a bitmap; nothing
// here throws.
class Allegro5Image : public KavelImage {
 public:
  Allegro5Image(KavelGraphicsContext* owner, std::string object_name);
  // Without it, Allegro5Image(nullptr, "name") would pick the bitmap constructor,
  // the literal converting to bool before it converts to a string.
  Allegro5Image(KavelGraphicsContext* owner, const char* object_name);
  Allegro5Image(int w, int h, int memory_type);
  Allegro5Image(std::string file, int memory_type);
  Allegro5Image(KavelImage* parent, int x, int y, int w, int h);
  // Takes the bitmap as its own when owner is true, else refers to it.
  Allegro5Image(ALLEGRO_BITMAP* bitmap, bool owner);
  Allegro5Image(const Allegro5Image&) = delete;
  Allegro5Image& operator=(const Allegro5Image&) = delete;
  ~Allegro5Image() override;

  void SetClippingRectangle(Rectangle r) override;
  void ResetClippingRectangle() override;
  // A copy drawn through the context with the blender in force (the context's own
  // CloneImage copies unblended).
  KavelImage* Clone(KavelGraphicsContext* context) override;
  // A size of zero succeeds without making a bitmap.
  bool Allocate(int w, int h, int memory_type) override;
  // The reader is picked by the file's first bytes, else by its extension. An
  // image that must go on the display and that its header says is larger than the
  // display takes is refused with its size before it is decoded.
  bool Load(std::string file, int memory_type) override;
  // The parent must be an Allegro5Image with a bitmap.
  bool CreateSubBitmap(KavelImage* parent, int x, int y, int w, int h) override;
  bool Save(std::string name, std::string extension) override;
  bool Valid() override;
  // Frees the sub-images, then the bitmap when this image owns it; a reference is
  // left as it is.
  void Free() override;
  // Transparent black outside the bitmap or without one.
  KavelColor GetPixel(int x, int y) override;
  virtual KavelImage* MakeClone(KavelGraphicsContext* context, KavelImage* source);

  // Both let go of what the image held first. A null bitmap leaves the image empty,
  // which is how a holder drops a reference whose bitmap is about to go.
  void AdoptBitmap(ALLEGRO_BITMAP* bitmap);
  void ReferenceBitmap(ALLEGRO_BITMAP* bitmap);

  // Read directly by the game, which locks it and reads its pixels.
  ALLEGRO_BITMAP* bitmap;

 private:
  // What every operation that takes new pixels does first: Free for pixels this
  // image owns; for a reference, forgetting the bitmap without destroying it.
  void Release();
  void FreeChildren();
  void Take(ALLEGRO_BITMAP* new_bitmap, int kind);
  void TakeBitmap(ALLEGRO_BITMAP* new_bitmap, int kind);
};

// Allegro's new-bitmap flags for a memory type, for images and a font's glyph sheets
// alike: 0 main memory, 1 and 2 video memory, any other value leaves the calling
// thread's flags as they are. The flags replace all others and stay in force.
void SetNewBitmapMemoryType(int memory_type);

// The bitmap of an Allegro5Image; null for null or an image of another class.
ALLEGRO_BITMAP* GetAllegroBitmap(KavelImage* image);

// Every pixel of the colour (r, g, b, a) becomes transparent black.
void ConvertMaskToAlpha(Allegro5Image* image, unsigned char r, unsigned char g, unsigned char b, unsigned char a);

// Starts reading an image file on a thread of its own, so that decoding it overlaps
// what the caller does meanwhile (the game: opening its window). The next Load of
// the same file takes what was read and only builds the bitmap from it; the image and
// everything Load reports are the same as without. A file that could not be read is
// read again by Load, and so is one whose header gives a side above 8192 pixels,
// which is left to Load to judge once the display says what it takes. Needs Allegro and its image addon started; otherwise nothing
// happens.
void PrefetchImageFile(const std::string& file);

// A whole bitmap locked (with Allegro's lock flags) as bytes R, G, B, A in memory,
// one 32-bit word a pixel, for reading or changing many pixels at once. Only a bitmap
// whose own format keeps each channel in a byte (or has no alpha) is locked: each word
// then holds exactly what al_get_pixel and al_unmap_rgba give for the pixel (no alpha
// reads as 255), and a word written goes back as al_put_pixel would store it. For any
// other format (OpenGL widens 5 and 6 bits with a rounding of its own), a failed lock
// or rows that are not word-aligned: null, and the bitmap is not locked. The caller
// unlocks with al_unlock_bitmap.
const ALLEGRO_LOCKED_REGION* LockAsByteWords(ALLEGRO_BITMAP* bitmap, int flags);
// The word of such a region that holds (r, g, b, a), and a region's row y.
uint32_t ByteWord(unsigned char r, unsigned char g, unsigned char b, unsigned char a);
inline uint32_t* ByteWordRow(const ALLEGRO_LOCKED_REGION& region, int y) {
  return reinterpret_cast<uint32_t*>(static_cast<char*>(region.data) + static_cast<std::ptrdiff_t>(y) * region.pitch);
}

// How an image finds the window its pixels belong to from Allegro's current display.
// The window manager installs its lookup when it starts; until then, and after null
// is installed, images have no owner.
using Allegro5DisplayLookup = KavelGraphicsContext* (*)(ALLEGRO_DISPLAY* display);
void SetAllegro5DisplayLookup(Allegro5DisplayLookup lookup);
KavelGraphicsContext* Allegro5WindowOfDisplay(ALLEGRO_DISPLAY* display);

#endif
