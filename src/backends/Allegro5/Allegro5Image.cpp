#include "Allegro5Image.hpp"

#include <allegro5/allegro_image.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Allegro5Color.hpp"
#include "Allegro5Workers.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelLogger.hpp"
#include "RegularFile.hpp"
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

// The text after the last '.' of the file's own name, with the dot; "" for none.
std::string DottedExtension(const std::string& file) {
  const std::string::size_type slash = file.find_last_of("/\\");
  const std::string::size_type dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return file.substr(dot);
}

unsigned Byte(const unsigned char* at) { return at[0]; }
unsigned Little16(const unsigned char* at) { return at[0] | (at[1] << 8); }
unsigned Big16(const unsigned char* at) { return (at[0] << 8) | at[1]; }
unsigned long Little32(const unsigned char* at) {
  return at[0] | (at[1] << 8) | (static_cast<unsigned long>(at[2]) << 16) | (static_cast<unsigned long>(at[3]) << 24);
}
unsigned long Big32(const unsigned char* at) {
  return (static_cast<unsigned long>(at[0]) << 24) | (static_cast<unsigned long>(at[1]) << 16) | (at[2] << 8) | at[3];
}

// The size in a JPEG's first frame header, found segment by segment.
bool JpegSize(ALLEGRO_FILE* stream, long long* w, long long* h) {
  unsigned char bytes[9];
  if (al_fread(stream, bytes, 2) != 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  // Far more segments than any file has before its frame.
  for (int segment = 0; segment < 4096; ++segment) {
    int marker = 0xFF;
    // Any number of fill bytes may stand before a marker.
    while (marker == 0xFF) {
      marker = al_fgetc(stream);
      if (marker < 0) return false;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
    if (al_fread(stream, bytes, 2) != 2) return false;
    const unsigned length = Big16(bytes);
    if (length < 2) return false;
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (length < 7 || al_fread(stream, bytes, 5) != 5) return false;
      *h = Big16(bytes + 1);
      *w = Big16(bytes + 3);
      return true;
    }
    if (!al_fseek(stream, length - 2, ALLEGRO_SEEK_CUR)) return false;
    // The next marker must follow at once: anything else is no JPEG frame here.
    if (al_fgetc(stream) != 0xFF) return false;
  }
  return false;
}

// The size an image file's header gives, by the reader chosen for it, for the
// formats whose header says it and that Allegro both reads and writes at sizes a
// display may not take (PNG, BMP, JPEG, TGA, PCX); false when the header does not
// say it (another format, or a file too short or not of the format at all). The
// stream is left where it was.
bool SizeFromHeader(ALLEGRO_FILE* stream, const std::string& reader, long long* w, long long* h) {
  const int64_t start = al_ftell(stream);
  if (start < 0) return false;
  unsigned char bytes[32] = {};
  const size_t got = al_fread(stream, bytes, sizeof(bytes));
  bool known = false;
  if (reader == ".png") {
    known = got >= 24 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(bytes + 12, "IHDR", 4) == 0;
    if (known) {
      *w = Big32(bytes + 16);
      *h = Big32(bytes + 20);
    }
  } else if (reader == ".bmp") {
    known = got >= 26 && bytes[0] == 'B' && bytes[1] == 'M';
    if (known && Little32(bytes + 14) == 12) {
      *w = Little16(bytes + 18);
      *h = Little16(bytes + 20);
    } else if (known) {
      // A negative height is a bitmap stored from the top down.
      *w = static_cast<int32_t>(Little32(bytes + 18));
      *h = static_cast<int32_t>(Little32(bytes + 22));
      if (*w < 0) *w = -*w;
      if (*h < 0) *h = -*h;
    }
  } else if (reader == ".pcx") {
    known = got >= 12 && Byte(bytes) == 0x0A;
    if (known) {
      *w = static_cast<long long>(Little16(bytes + 8)) - Little16(bytes + 4) + 1;
      *h = static_cast<long long>(Little16(bytes + 10)) - Little16(bytes + 6) + 1;
    }
  } else if (reader == ".tga") {
    known = got >= 16;
    if (known) {
      *w = Little16(bytes + 12);
      *h = Little16(bytes + 14);
    }
  } else if (reader == ".jpg" || reader == ".jpeg") {
    known = al_fseek(stream, start, ALLEGRO_SEEK_SET) && JpegSize(stream, w, h);
  }
  al_fclearerr(stream);
  if (!al_fseek(stream, start, ALLEGRO_SEEK_SET)) return false;
  return known;
}

// Allegro's loaders get the descriptor that was judged a regular file: handed a
// FIFO or a device by name they would wait or read for ever. *why, when given,
// says why no bitmap came, as the end of a sentence. An image whose header gives a
// side longer than largest_side (when it is above 0) is refused before a pixel of
// it is decoded: Allegro would decode all of it, however long that takes, only to
// find no bitmap it could go into.
ALLEGRO_BITMAP* LoadRegularBitmap(const std::string& file, std::string* why, int largest_side) {
  std::string refusal;
  long long size = 0;
  const int fd = OpenRegularFile(file, &refusal, &size);
  if (fd < 0) {
    const int error = errno;
    if (why) *why = OpenRefusalText(file, error, refusal);
    return nullptr;
  }
  // Allegro's readers say nothing of a file without a byte.
  if (size == 0) {
    ::close(fd);
    if (why) *why = "it is empty";
    return nullptr;
  }
  // From here on the stream owns the descriptor.
  ALLEGRO_FILE* stream = al_fopen_fd(fd, "rb");
  if (!stream) {
    const int error = errno;
    ::close(fd);
    if (why) *why = "it could not be opened as a stream (" + SystemErrorText(error) + ")";
    return nullptr;
  }
  // As al_load_bitmap chooses: the reader the first bytes call for, else the one
  // the extension names.
  const std::string extension = DottedExtension(file);
  const char* reader = al_identify_bitmap_f(stream);
  if (!reader && !extension.empty()) reader = extension.c_str();
  long long w = 0;
  long long h = 0;
  if (reader && largest_side > 0 && SizeFromHeader(stream, reader, &w, &h) && (w > largest_side || h > largest_side)) {
    al_fclose(stream);
    if (why) {
      *why = StringPrintF("it is %lld x %lld pixels, more than the %d x %d pixels the display takes", w, h,
                          largest_side, largest_side);
    }
    return nullptr;
  }
  ALLEGRO_BITMAP* bitmap = reader ? al_load_bitmap_f(stream, reader) : nullptr;
  al_fclose(stream);
  if (!bitmap && why) {
    *why = reader ? "Allegro could not read it as a " + QuoteFileText(reader) + " image"
                  : "neither its first bytes nor its name tell an image format";
  }
  return bitmap;
}

// The longest side of a bitmap that the calling thread's new-bitmap flags must put
// on the current display; 0 when they need no display (a memory bitmap) or let
// Allegro fall back to memory, and when there is no display to ask.
int LargestVideoBitmapSide() {
  const int flags = al_get_new_bitmap_flags();
  if (!(flags & ALLEGRO_VIDEO_BITMAP) || (flags & ALLEGRO_MEMORY_BITMAP)) return 0;
  ALLEGRO_DISPLAY* display = al_get_current_display();
  return display ? al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE) : 0;
}

// The largest image read ahead, before any display says what it takes: one that
// every display of the last years takes, at 256 MiB of pixels. A larger one is
// decoded by the load itself, once the display has said whether it takes it.
const int kLargestPrefetchSide = 8192;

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
    : KavelImage(nullptr, kClassName, QuoteFileText(file, kQuotedPathBytes)), bitmap(nullptr) {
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

namespace {

// One file read ahead: a thread decodes it into a memory bitmap of byte words.
struct Prefetch {
  std::string file;
  std::thread thread;
  ALLEGRO_BITMAP* decoded = nullptr;
};

std::mutex& PrefetchMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::vector<std::unique_ptr<Prefetch>>& Prefetches() {
  static std::vector<std::unique_ptr<Prefetch>>* list = new std::vector<std::unique_ptr<Prefetch>>();
  return *list;
}

// The first read-ahead that matches, taken from the list once its thread has ended;
// its decoded bitmap (null when the file could not be decoded) passes to the caller.
template <class Match>
ALLEGRO_BITMAP* TakePrefetch(Match match) {
  std::unique_ptr<Prefetch> taken;
  {
    std::lock_guard<std::mutex> lock(PrefetchMutex());
    std::vector<std::unique_ptr<Prefetch>>& list = Prefetches();
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (match(**it)) {
        taken = std::move(*it);
        list.erase(it);
        break;
      }
    }
  }
  if (!taken) return nullptr;
  Allegro5Workers::Discharge(taken.get());
  taken->thread.join();
  return taken->decoded;
}

// What al_load_bitmap makes of the file, built from its decoded pixels: a bitmap made
// with the calling thread's flags and format, written through a lock as bytes
// R, G, B, A, which is how Allegro's image loaders write what they decode.
ALLEGRO_BITMAP* BitmapFromDecoded(ALLEGRO_BITMAP* decoded) {
  const int w = al_get_bitmap_width(decoded);
  const int h = al_get_bitmap_height(decoded);
  ALLEGRO_BITMAP* made = al_create_bitmap(w, h);
  if (!made) return nullptr;
  const ALLEGRO_LOCKED_REGION* from = al_lock_bitmap(decoded, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_READONLY);
  const ALLEGRO_LOCKED_REGION* to =
      from ? al_lock_bitmap(made, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, ALLEGRO_LOCK_WRITEONLY) : nullptr;
  if (!to) {
    if (from) al_unlock_bitmap(decoded);
    al_destroy_bitmap(made);
    return nullptr;
  }
  for (int y = 0; y < h; ++y) {
    std::memcpy(static_cast<char*>(to->data) + static_cast<std::ptrdiff_t>(y) * to->pitch,
                static_cast<const char*>(from->data) + static_cast<std::ptrdiff_t>(y) * from->pitch,
                static_cast<size_t>(w) * 4);
  }
  al_unlock_bitmap(made);
  al_unlock_bitmap(decoded);
  return made;
}

}  // namespace

void PrefetchImageFile(const std::string& file) {
  if (!al_is_system_installed() || !al_is_image_addon_initialized()) return;
  std::unique_ptr<Prefetch> prefetch(new Prefetch());
  Prefetch* p = prefetch.get();
  p->file = file;
  p->thread = std::thread([p] {
    // A memory bitmap that nothing converts behind the thread's back; its bytes are
    // the ones a loader writes.
    al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
    al_set_new_bitmap_format(ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE);
    // Its refusal is told when the image is loaded for good.
    p->decoded = LoadRegularBitmap(p->file, nullptr, kLargestPrefetchSide);
  });
  std::lock_guard<std::mutex> lock(PrefetchMutex());
  Prefetches().push_back(std::move(prefetch));
  // A file never loaded is dropped before Allegro's system goes.
  Allegro5Workers::Enlist(p, [p] {
    if (ALLEGRO_BITMAP* decoded = TakePrefetch([p](const Prefetch& each) { return &each == p; })) {
      al_destroy_bitmap(decoded);
    }
  });
}

bool Allegro5Image::Load(std::string file, int memory_type) {
  Release();
  ALLEGRO_BITMAP* loaded = nullptr;
  std::string why = "Allegro is not started";
  if (al_is_system_installed()) {
    SetNewBitmapMemoryType(memory_type);
    if (ALLEGRO_BITMAP* decoded = TakePrefetch([&file](const Prefetch& each) { return each.file == file; })) {
      loaded = BitmapFromDecoded(decoded);
      al_destroy_bitmap(decoded);
    }
    if (!loaded) loaded = LoadRegularBitmap(file, &why, LargestVideoBitmapSide());
  }
  // The path may be a city's from the cities file: a long one is cut.
  const std::string shown = QuoteFileText(file, kQuotedPathBytes);
  if (!loaded) {
    KavelError() << "Failed to load " << shown << " from disk: " << why << "." << std::endl;
    return false;
  }
  TakeBitmap(loaded, IMAGE_KIND_OWNED);
  this->memory_type = RecordedMemoryType(memory_type, loaded);
  source = file;
  owner = Allegro5WindowOfDisplay(al_get_current_display());
  KavelInfo() << StringPrintF("Loaded image %s from file at size %d x %d.", shown.c_str(), width, height) << std::endl;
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

// Allegro's own conversion reads and writes every pixel through a call of its own;
// a bitmap of byte channels is changed word by word instead, with the same result.
void ConvertMaskToAlpha(Allegro5Image* image, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  if (!image || !image->bitmap) return;
  ALLEGRO_BITMAP* bitmap = image->bitmap;
  const ALLEGRO_LOCKED_REGION* region = LockAsByteWords(bitmap, ALLEGRO_LOCK_READWRITE);
  if (!region) {
    al_convert_mask_to_alpha(bitmap, al_map_rgba(r, g, b, a));
    return;
  }
  const uint32_t mask = ByteWord(r, g, b, a);
  const uint32_t transparent = ByteWord(0, 0, 0, 0);
  const int w = al_get_bitmap_width(bitmap);
  const int h = al_get_bitmap_height(bitmap);
  for (int y = 0; y < h; ++y) {
    uint32_t* row = ByteWordRow(*region, y);
    for (int x = 0; x < w; ++x) {
      if (row[x] == mask) row[x] = transparent;
    }
  }
  al_unlock_bitmap(bitmap);
}

namespace {

bool HasByteChannels(int format) {
  switch (format) {
    case ALLEGRO_PIXEL_FORMAT_ARGB_8888:
    case ALLEGRO_PIXEL_FORMAT_RGBA_8888:
    case ALLEGRO_PIXEL_FORMAT_ABGR_8888:
    case ALLEGRO_PIXEL_FORMAT_XBGR_8888:
    case ALLEGRO_PIXEL_FORMAT_RGBX_8888:
    case ALLEGRO_PIXEL_FORMAT_XRGB_8888:
    case ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE:
    case ALLEGRO_PIXEL_FORMAT_RGB_888:
    case ALLEGRO_PIXEL_FORMAT_BGR_888: return true;
    default: return false;
  }
}

}  // namespace

const ALLEGRO_LOCKED_REGION* LockAsByteWords(ALLEGRO_BITMAP* bitmap, int flags) {
  if (!bitmap || !HasByteChannels(al_get_bitmap_format(bitmap))) return nullptr;
  // Also the byte order OpenGL reads back and takes fastest.
  const ALLEGRO_LOCKED_REGION* region = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ABGR_8888_LE, flags);
  if (!region) return nullptr;
  if (reinterpret_cast<std::uintptr_t>(region->data) % alignof(uint32_t) != 0 ||
      region->pitch % static_cast<int>(alignof(uint32_t)) != 0) {
    al_unlock_bitmap(bitmap);
    return nullptr;
  }
  return region;
}

uint32_t ByteWord(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  const unsigned char bytes[4] = {r, g, b, a};
  uint32_t word = 0;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}
