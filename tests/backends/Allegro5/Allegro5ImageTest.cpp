/*
 * Tests Allegro5Image against a live display from the A5DisplayTest fixture: how each constructor
 * names the image and sets its kind, where allocation puts pixels, how pixels read back, saving
 * and loading, which files a load refuses and with what message, the parent and sub-image
 * bookkeeping, the difference between owned and referenced bitmaps, the window an image belongs
 * to, clipping and cloning through a graphics context. Many checks compare the exact lines that
 * LogCapture collects. Tests share Allegro's per-thread state (new-bitmap flags, target bitmap,
 * blender) and the premultiply default, and the display lookup is global, so LookupRestorer puts
 * it back after the test that installs one.
 */
#include "Allegro5Image.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

#include "A5DisplayFixture.hpp"
#include "KavelGraphicsContext.hpp"
#include "LogCapture.hpp"
#include "RecordingGraphicsContext.hpp"
#include "RecordingImage.hpp"
#include "StringUtils.hpp"
#include "TargetBitmapGuard.hpp"
#include "Watchdog.hpp"

namespace {

// Prints the pointer the way an ostream does, so the text can be matched against the log line a
// failed sub-image writes about its parent, and can label each case in SCOPED_TRACE.
std::string Address(const void* p) {
  std::ostringstream os;
  os << p;
  return os.str();
}

// GetPixel honours KavelColor's premultiply default, so what this returns changes when a test
// turns that default off.
Rgba PixelOf(Allegro5Image& image, int x, int y) { return ChannelsOf(image.GetPixel(x, y)); }

// Restores the display lookup whatever a test installed.
class LookupRestorer {
 public:
  // Runs even when an assertion returns early, so no later test finds this test's lookup still
  // installed.
  ~LookupRestorer() { SetAllegro5DisplayLookup(nullptr); }
};

// Set by the owner test; the lookup below answers only for this one display.
RecordingGraphicsContext* looked_up_window = nullptr;
ALLEGRO_DISPLAY* looked_up_display = nullptr;
KavelGraphicsContext* LookUpTestWindow(ALLEGRO_DISPLAY* d) {
  // Any other display, or none, yields nullptr, so an Owner() equal to looked_up_window proves the
  // image was looked up under that very display.
  return d && d == looked_up_display ? looked_up_window : nullptr;
}

using ImageTest = A5DisplayTest;

// Covers the five constructors: empty with a given name, allocated, cut from a parent, adopting a
// bitmap and referring to one. The adopted and referred bitmaps are made first so their addresses
// can appear in the expected names.
TEST_F(ImageTest, ConstructorsNameTheImageAndSetItsKind) {
  ALLEGRO_BITMAP* adopted = FilledMemoryBitmap(3, 2, al_map_rgb(1, 2, 3));
  ALLEGRO_BITMAP* referred = FilledMemoryBitmap(5, 4, al_map_rgb(1, 2, 3));
  Allegro5Image empty(nullptr, "Nothing yet");
  Allegro5Image allocated(4, 3, 0);
  Allegro5Image sub(&allocated, 1, 1, 2, 2);
  Allegro5Image owner_of(adopted, true);
  Allegro5Image reference_to(referred, false);

  // Only the two bitmaps handed in from outside show their address in the name; the others get
  // fixed names.
  struct Case {
    Allegro5Image* image;
    std::string name;
    int kind;
    bool valid;
    int w, h;
  } cases[] = {
      {&empty, "Nothing yet", IMAGE_KIND_OWNED, false, 0, 0},
      {&allocated, "Allocated image", IMAGE_KIND_OWNED, true, 4, 3},
      {&sub, "Sub image", IMAGE_KIND_OWNED, true, 2, 2},
      {&owner_of, StringPrintF("Owner of ALLEGRO_BITMAP* %p", static_cast<void*>(adopted)), IMAGE_KIND_ADOPTED, true, 3,
       2},
      {&reference_to, StringPrintF("Reference to ALLEGRO_BITMAP* %p", static_cast<void*>(referred)),
       IMAGE_KIND_REFERENCE, true, 5, 4},
  };
  // An image made without pixels still counts as owned and reports 0 x 0.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.image->ShortName(), c.name);
    EXPECT_STREQ(c.image->ClassName(), "Allegro5Image");
    EXPECT_EQ(c.image->ImageKind(), c.kind);
    EXPECT_EQ(c.image->Valid(), c.valid);
    EXPECT_EQ(c.image->Width(), c.w);
    EXPECT_EQ(c.image->Height(), c.h);
  }
  // reference_to never destroys what it refers to, so the test destroys it; owner_of destroys its
  // adopted bitmap itself.
  al_destroy_bitmap(referred);
}

TEST_F(ImageTest, AllocateMakesABitmapInTheMemoryAsked) {
  // Memory type 0 maps to a memory bitmap, 1 and 2 to a video bitmap, and MemoryType() reports the
  // number that was asked for, so 1 and 2 stay distinct.
  struct Case {
    int memory_type;
    int want_flag;
    int recorded;
  } cases[] = {{0, ALLEGRO_MEMORY_BITMAP, 0}, {1, ALLEGRO_VIDEO_BITMAP, 1}, {2, ALLEGRO_VIDEO_BITMAP, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.memory_type);
    Allegro5Image image(nullptr, "image");
    ASSERT_TRUE(image.Allocate(16, 8, c.memory_type));
    ASSERT_TRUE(image.Valid());
    EXPECT_EQ(image.Width(), 16);
    EXPECT_EQ(image.Height(), 8);
    EXPECT_TRUE(al_get_bitmap_flags(image.bitmap) & c.want_flag);
    // This reads the number recorded at allocation, not one derived from the bitmap's flags.
    EXPECT_EQ(image.MemoryType(), c.recorded);
    // The flags stay in force for the thread after the operation.
    EXPECT_EQ(al_get_new_bitmap_flags(), c.want_flag);
  }
}

// Type 7 matches no known memory type, so Allocate leaves the thread's flags alone and the bitmap
// is made with whatever they were.
TEST_F(ImageTest, AnUnknownMemoryTypeKeepsTheThreadsFlags) {
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP | ALLEGRO_MIN_LINEAR);
  Allegro5Image image(8, 8, 7);
  ASSERT_TRUE(image.Valid());
  EXPECT_EQ(al_get_new_bitmap_flags(), ALLEGRO_MEMORY_BITMAP | ALLEGRO_MIN_LINEAR);
  // With no known type recorded, the bitmap's own flags decide: a memory bitmap reads back as 0.
  EXPECT_EQ(image.MemoryType(), 0) << "the bitmap's flags tell where the platform put it";
}

// A zero width or height counts as success but leaves no bitmap; the previous 4 x 4 one is gone
// too, so Width() drops to 0.
TEST_F(ImageTest, AllocatingNothingSucceedsWithoutABitmap) {
  Allegro5Image image(4, 4, 0);
  ASSERT_TRUE(image.Valid());
  EXPECT_TRUE(image.Allocate(0, 100, 2));
  EXPECT_FALSE(image.Valid());
  EXPECT_EQ(image.bitmap, nullptr);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_TRUE(image.Allocate(100, 0, 0));
  EXPECT_FALSE(image.Valid());
}

// A negative size makes Allegro fail, and the failure is logged with the size asked for, -3 x 5.
TEST_F(ImageTest, AllocationFailuresAreLoggedAndLeaveNoBitmap) {
  LogCapture log;
  Allegro5Image negative(nullptr, "negative");
  EXPECT_FALSE(negative.Allocate(-3, 5, 0));
  EXPECT_FALSE(negative.Valid());
  EXPECT_TRUE(log.Contains("Failed to create -3 x 5 bitmap.")) << log.Text();

  // A thread without a current display cannot make a video bitmap.
  bool made = true;
  bool valid = true;
  // A new thread has no current display, so asking it for a video bitmap (type 2) must fail and
  // log, just as the negative size did.
  std::thread worker([&] {
    Allegro5Image video(nullptr, "video");
    made = video.Allocate(10, 10, 2);
    valid = video.Valid();
  });
  worker.join();
  EXPECT_FALSE(made);
  EXPECT_FALSE(valid);
  EXPECT_TRUE(log.Contains("Failed to create 10 x 10 bitmap.")) << log.Text();
}

// Pixel 1 holds alpha 128. Read premultiplied, each colour is scaled by 128/255: 200 gives 100,
// 100 gives 50, 50 gives 25. Read straight, the stored values come back.
TEST_F(ImageTest, GetPixelReadsThroughThePremultiplyDefault) {
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(2, 1, al_map_rgba(200, 100, 50, 255));
  PutPixel(bitmap, 1, 0, al_map_rgba(200, 100, 50, 128));
  Allegro5Image image(bitmap, true);

  EXPECT_EQ(PixelOf(image, 0, 0), (Rgba{200, 100, 50, 255}));
  EXPECT_EQ(PixelOf(image, 1, 0), (Rgba{100, 50, 25, 128}));
  KavelColor::SetDefaultPremultipliedAlpha(false);
  EXPECT_EQ(PixelOf(image, 1, 0), (Rgba{200, 100, 50, 128}));
}

// The bitmap is 2 x 2, so x = -1, y = 2 and x = 2 each fall just outside; an image without a
// bitmap reads the same transparent black.
TEST_F(ImageTest, GetPixelOutsideTheBitmapOrWithoutOneIsTransparentBlack) {
  Allegro5Image image(FilledMemoryBitmap(2, 2, al_map_rgb(255, 255, 255)), true);
  Allegro5Image empty(nullptr, "empty");
  const Rgba none{0, 0, 0, 0};
  EXPECT_EQ(PixelOf(image, -1, 0), none);
  EXPECT_EQ(PixelOf(image, 0, 2), none);
  EXPECT_EQ(PixelOf(image, 2, 0), none);
  EXPECT_EQ(PixelOf(empty, 0, 0), none);
}

// Save gets a base name and an extension and writes name + "." + extension; the load then has to
// find the format again from that file.
TEST_F(ImageTest, SaveAndLoadRoundTripThroughTheExtensionsFormat) {
  KavelColor::SetDefaultPremultipliedAlpha(false);
  struct Case {
    const char* extension;
    Rgba pixels[3];
  } cases[] = {
      // BMP keeps no alpha: opaque pixels only.
      {"bmp", {{255, 0, 255, 255}, {10, 20, 30, 255}, {200, 100, 50, 255}}},
      {"png", {{255, 0, 255, 255}, {10, 20, 30, 0}, {200, 100, 50, 128}}},
  };
  // Allegro premultiplies what it loads; the file holds the values as written.
  const Rgba png_loaded[3] = {{255, 0, 255, 255}, {0, 0, 0, 0}, {100, 50, 25, 128}};
  // The bitmap's top row stays black; only row 1 holds the case's pixels, so both rows and the
  // file's layout are exercised.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(3, 2, al_map_rgb(0, 0, 0));
    for (int x = 0; x < 3; ++x) {
      const Rgba& p = c.pixels[x];
      PutPixel(bitmap, x, 1, al_map_rgba(p.r, p.g, p.b, p.a));
    }
    Allegro5Image original(bitmap, true);
    const std::string name = std::string("roundtrip_") + c.extension;
    ASSERT_TRUE(original.Save(name, c.extension));

    LogCapture log;
    const std::string file = name + "." + c.extension;
    // Memory type 0 loads into main memory, where reading every pixel back is cheap.
    Allegro5Image loaded(file, 0);
    ASSERT_TRUE(loaded.Valid());
    EXPECT_EQ(loaded.ShortName(), file);
    EXPECT_EQ(loaded.Source(), file);
    EXPECT_EQ(loaded.Width(), 3);
    EXPECT_EQ(loaded.Height(), 2);
    EXPECT_TRUE(log.Contains("Loaded image " + file + " from file at size 3 x 2.")) << log.Text();
    const bool png = std::string(c.extension) == "png";
    // For PNG: fully transparent {10, 20, 30, 0} comes back as all zeros, and alpha 128 halves the
    // colours, as in the premultiply test above.
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelOf(loaded, x, 1), png ? png_loaded[x] : c.pixels[x]) << "pixel " << x;
    std::remove(file.c_str());
  }
}

// Both calls must return false rather than write a file: one image has nothing to save, the other
// an extension Allegro has no writer for.
TEST_F(ImageTest, SavingFailsWithoutABitmapOrAWriterForTheExtension) {
  Allegro5Image empty(nullptr, "empty");
  EXPECT_FALSE(empty.Save("never", "png"));
  Allegro5Image image(2, 2, 0);
  EXPECT_FALSE(image.Save("unknown", "nosuchformat"));
}

// A failing Load drops the pixels the image had, yet Source() still names the file of the last
// good load.
TEST_F(ImageTest, AFailedLoadIsLoggedAndKeepsTheSource) {
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(2, 2, al_map_rgb(9, 9, 9));
  ASSERT_TRUE(al_save_bitmap("kept.png", bitmap));
  al_destroy_bitmap(bitmap);
  Allegro5Image image("kept.png", 0);
  ASSERT_TRUE(image.Valid());

  LogCapture log;
  EXPECT_FALSE(image.Load("no such file.png", 0));
  EXPECT_FALSE(image.Valid());
  EXPECT_EQ(image.Source(), "kept.png");
  EXPECT_TRUE(log.Contains("Failed to load no such file.png from disk: No such file or directory.")) << log.Text();
  std::remove("kept.png");
}

// Allegro's loaders handed a FIFO nobody writes to would wait for ever, and
// /dev/zero would never end: neither reaches them. Every refusal says why.
TEST_F(ImageTest, AFileThatIsNoRegularFileIsRefusedWithoutReadingIt) {
  // Each name covers one way a load can go wrong: a FIFO, a link to a device, a folder, bytes that
  // are no image with and without an extension, and an empty file.
  const char* const files[] = {"fifo.png", "zero.png", "junk.png", "junk", "empty.bmp"};
  // What a run stopped half way left behind.
  for (const char* file : files) std::remove(file);
  ::rmdir("folder.png");
  // mkfifo, mkdir and symlink fail if the name exists, which is why leftovers are removed first.
  ASSERT_EQ(mkfifo("fifo.png", 0644), 0);
  ASSERT_EQ(mkdir("folder.png", 0755), 0);
  // The link is reported as a device, not as a link, so the check looks at what the path leads to.
  ASSERT_EQ(symlink("/dev/zero", "zero.png"), 0);
  for (const char* junk : {"junk.png", "junk"}) {
    std::ofstream file(junk, std::ios::binary);
    file << "not an image";
  }
  { std::ofstream empty("empty.bmp", std::ios::binary); }
  // Every expected line ends in a newline, so a message with extra words after it does not match.
  const std::pair<const char*, const char*> cases[] = {
      {"fifo.png", "Failed to load fifo.png from disk: it is a FIFO, not a regular file.\n"},
      {"zero.png", "Failed to load zero.png from disk: it is a device, not a regular file.\n"},
      {"folder.png", "Failed to load folder.png from disk: it is a folder, not a file.\n"},
      {"junk.png", "Failed to load junk.png from disk: Allegro could not read it as a .png image.\n"},
      {"junk", "Failed to load junk from disk: neither its first bytes nor its name tell an image format.\n"},
      {"empty.bmp", "Failed to load empty.bmp from disk: it is empty.\n"},
      {"", "Failed to load  from disk: No such file or directory (the path is empty).\n"},
  };
  // Should a load still block on the FIFO or keep reading the device, the watchdog ends the run
  // after 60 seconds instead of letting it hang.
  Watchdog watchdog(60, "loading images that are no regular files");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    LogCapture log;
    Allegro5Image image(c.first, 0);
    EXPECT_FALSE(image.Valid());
    EXPECT_TRUE(log.Contains(std::string("KAVEL ERROR    : ") + c.second)) << log.Text();
  }
  for (const char* file : files) std::remove(file);
  ::rmdir("folder.png");
}

// An image that must go on the display and is larger than the display takes is
// refused with its size and the display's, read from its header, in every format
// that gives it there; in main memory, or where Allegro may fall back to it, it
// loads. One pixel less than too large is no reason.
TEST_F(ImageTest, AnImageLargerThanTheDisplayTakesIsRefusedWithItsSize) {
  // The display's largest side L sets the limit; an image of L + 1 on either side is too large,
  // and the message names both its size and L x L.
  const int largest = al_get_display_option(display, ALLEGRO_MAX_BITMAP_SIZE);
  ASSERT_GT(largest, 0);
  const std::string display_size = std::to_string(largest) + " x " + std::to_string(largest);
  struct Shape {
    int w, h;
  };
  const Shape shapes[] = {{largest + 1, 2}, {2, largest + 1}};
  // Each format is saved by Allegro itself, so the size is read from a header that Allegro's own
  // writer produced.
  for (const char* format : {"png", "bmp", "jpg", "tga", "pcx"}) {
    for (const Shape& shape : shapes) {
      const std::string file = "large" + std::to_string(shape.w) + "x" + std::to_string(shape.h) + "." + format;
      SCOPED_TRACE(file);
      ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(shape.w, shape.h, al_map_rgb(9, 9, 9));
      ASSERT_NE(bitmap, nullptr);
      ASSERT_TRUE(al_save_bitmap(file.c_str(), bitmap));
      al_destroy_bitmap(bitmap);
      const std::string size = std::to_string(shape.w) + " x " + std::to_string(shape.h);
      {
        LogCapture log;
        // Memory type 2 asks for a video bitmap, the only case where the display's limit applies.
        Allegro5Image video(file, 2);
        EXPECT_FALSE(video.Valid());
        EXPECT_TRUE(log.Contains("KAVEL ERROR    : Failed to load " + file + " from disk: it is " + size +
                                 " pixels, more than the " + display_size + " pixels the display takes.\n"))
            << log.Text();
      }
      // Types 0 (main memory) and -1 (where Allegro may fall back to it) load the same file
      // without complaint.
      for (const int memory_type : {0, -1}) {
        Allegro5Image loaded(file, memory_type);
        EXPECT_TRUE(loaded.Valid()) << "memory type " << memory_type;
        EXPECT_EQ(loaded.Width(), shape.w);
        EXPECT_EQ(loaded.Height(), shape.h);
      }
      std::remove(file.c_str());
    }
  }

  // A BMP stored from the top down gives its height as a negative number.
  ALLEGRO_BITMAP* tall = FilledMemoryBitmap(2, largest + 1, al_map_rgb(9, 9, 9));
  ASSERT_NE(tall, nullptr);
  ASSERT_TRUE(al_save_bitmap("top_down.bmp", tall));
  al_destroy_bitmap(tall);
  {
    // Offset 22 of a BMP file holds the height as a little-endian 32-bit number; writing the bytes
    // lowest first turns the stored L + 1 into -(L + 1), which marks the rows as stored top down.
    std::fstream file("top_down.bmp", std::ios::in | std::ios::out | std::ios::binary);
    const int32_t height = -(largest + 1);
    char bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((static_cast<uint32_t>(height) >> (8 * i)) & 0xff);
    file.seekp(22);
    file.write(bytes, 4);
  }
  LogCapture log;
  Allegro5Image top_down("top_down.bmp", 2);
  EXPECT_FALSE(top_down.Valid());
  // The message reports the height without its sign: 2 x (L + 1).
  EXPECT_TRUE(log.Contains("Failed to load top_down.bmp from disk: it is 2 x " + std::to_string(largest + 1) +
                           " pixels, more than the " + display_size + " pixels the display takes.\n"))
      << log.Text();
  std::remove("top_down.bmp");

  // Exactly L wide fits, so the limit is inclusive.
  ALLEGRO_BITMAP* fits = FilledMemoryBitmap(largest, 2, al_map_rgb(9, 9, 9));
  ASSERT_NE(fits, nullptr);
  ASSERT_TRUE(al_save_bitmap("fits.png", fits));
  al_destroy_bitmap(fits);
  Allegro5Image fitting("fits.png", 2);
  EXPECT_TRUE(fitting.Valid());
  EXPECT_EQ(fitting.Width(), largest);
  std::remove("fits.png");
}

// A path given from a file (a city's bitmap) may hold any byte and be of any
// length: the image's name and its lines show it escaped and cut.
TEST_F(ImageTest, AHostilePathReachesTheLogEscapedAndCut) {
  // The path opens with terminal control sequences and goes on long enough to be cut; the
  // directory of 100 bytes and a file name of 150 keep each part within a single name's length.
  const std::string hostile = "\x1b[31m\x1b]0;title\x07\xc2\x9b" "2J\x9b";
  const std::string folder = hostile + std::string(100, 'd');
  const std::string path = folder + "/" + std::string(150, 'd') + ".png";
  // EEXIST is tolerated: a run stopped half way may have left the folder behind.
  ASSERT_TRUE(mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST);
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(2, 2, al_map_rgb(9, 9, 9));
  ASSERT_TRUE(al_save_bitmap(path.c_str(), bitmap));
  al_destroy_bitmap(bitmap);
  // The expected form comes from the same function and length limit the image uses; the two
  // asserts below pin that form down: control bytes written as \x escapes, then a tail giving the
  // full length in bytes.
  const std::string shown = QuoteFileText(path, kQuotedPathBytes);
  ASSERT_EQ(shown.rfind("\\x1b[31m\\x1b]0;title\\x07\\xc2\\x9b2J\\x9b" + std::string(100, 'd') + "/ddd", 0), 0u);
  const std::string told = " ... (" + std::to_string(path.size()) + " bytes)";
  ASSERT_EQ(shown.substr(shown.size() - told.size()), told) << shown;
  LogCapture log;
  {
    Allegro5Image loaded(path, 0);
    EXPECT_TRUE(loaded.Valid());
    EXPECT_EQ(loaded.ShortName(), shown);
    EXPECT_EQ(loaded.Source(), path);
  }
  std::remove(path.c_str());
  ::rmdir(folder.c_str());
  {
    Allegro5Image missing(path, 0);
    EXPECT_FALSE(missing.Valid());
  }
  // The name shows in every line the image writes, from its creation to its destruction.
  EXPECT_TRUE(log.Contains("KAVEL_CREATE   : Creating Allegro5Image object '" + shown + "' at ")) << log.Text();
  EXPECT_TRUE(log.Contains("KAVEL INFO     : Loaded image " + shown + " from file at size 2 x 2.\n")) << log.Text();
  EXPECT_TRUE(log.Contains("KAVEL ERROR    : Failed to load " + shown + " from disk: No such file or directory.\n"))
      << log.Text();
  EXPECT_TRUE(log.Contains("KAVEL_DESTROY  : Destroying kavel object Allegro5Image " + shown + " : (EID")) << log.Text();
  // No raw escape, bell or control byte may reach the log anywhere.
  for (const char c : log.Text()) ASSERT_FALSE(c == '\x1b' || c == '\x07' || c == '\x9b') << log.Text();
}

// The reader is chosen as Allegro chooses it by name: by the first bytes, else
// by the extension.
TEST_F(ImageTest, TheReaderFollowsTheBytesBeforeTheExtension) {
  // The file holds PNG bytes under an extension no reader claims, so only its first bytes can pick
  // the PNG reader.
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(3, 2, al_map_rgb(9, 9, 9));
  ASSERT_TRUE(al_save_bitmap("bytes.png", bitmap));
  al_destroy_bitmap(bitmap);
  ASSERT_EQ(std::rename("bytes.png", "bytes.image"), 0);
  Allegro5Image image("bytes.image", 0);
  EXPECT_TRUE(image.Valid());
  EXPECT_EQ(image.Width(), 3);
  std::remove("bytes.image");
}

// Only an exact match with 255, 0, 255 turns transparent: 254, 0, 255 stays opaque and keeps its
// colour.
TEST_F(ImageTest, MaskToAlphaMakesOnlyTheMaskColourTransparent) {
  KavelColor::SetDefaultPremultipliedAlpha(false);
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(2, 1, al_map_rgb(255, 0, 255));
  PutPixel(bitmap, 1, 0, al_map_rgb(254, 0, 255));
  Allegro5Image image(bitmap, true);
  ConvertMaskToAlpha(&image, 255, 0, 255, 255);
  EXPECT_EQ(PixelOf(image, 0, 0), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(PixelOf(image, 1, 0), (Rgba{254, 0, 255, 255}));

  // An image without pixels, and no image at all, are both passed in without a crash.
  Allegro5Image empty(nullptr, "empty");
  ConvertMaskToAlpha(&empty, 255, 0, 255, 255);
  ConvertMaskToAlpha(nullptr, 255, 0, 255, 255);
}

// A RecordingImage is some other backend's image, so there is no Allegro bitmap to hand back for
// it.
TEST_F(ImageTest, GetAllegroBitmapOnlyForImagesOfThisBackend) {
  Allegro5Image image(2, 2, 0);
  RecordingImage other(nullptr, "other", 2, 2);
  EXPECT_EQ(GetAllegroBitmap(&image), image.bitmap);
  EXPECT_EQ(GetAllegroBitmap(&other), nullptr);
  EXPECT_EQ(GetAllegroBitmap(nullptr), nullptr);
}

// The sub-image starts at 2, 3, so parent pixel 3, 4 is its pixel 1, 1: writing the parent shows
// through because they share pixels.
TEST_F(ImageTest, SubImagesSharePixelsAndJoinTheirParentsChildren) {
  Allegro5Image parent(FilledMemoryBitmap(8, 8, al_map_rgb(0, 0, 0)), true);
  Allegro5Image sub(&parent, 2, 3, 4, 2);
  ASSERT_TRUE(sub.Valid());
  EXPECT_EQ(sub.Width(), 4);
  EXPECT_EQ(sub.Height(), 2);
  EXPECT_EQ(sub.Parent(), &parent);
  ASSERT_EQ(parent.Children().size(), 1u);
  EXPECT_EQ(parent.Children()[0], &sub);
  EXPECT_EQ(sub.MemoryType(), parent.MemoryType());

  PutPixel(parent.bitmap, 3, 4, al_map_rgb(7, 8, 9));
  EXPECT_EQ(PixelOf(sub, 1, 1), (Rgba{7, 8, 9, 255}));
}

// Three parents that cannot serve: none, one without a bitmap, and one from another backend; each
// fails, logs the parent's address and leaves no link either way.
TEST_F(ImageTest, SubImagesNeedAParentOfThisBackendWithABitmap) {
  Allegro5Image empty_parent(nullptr, "empty parent");
  RecordingImage other(nullptr, "other", 8, 8);
  KavelImage* parents[] = {nullptr, &empty_parent, &other};
  for (KavelImage* parent : parents) {
    SCOPED_TRACE(Address(parent));
    LogCapture log;
    Allegro5Image sub(nullptr, "sub");
    EXPECT_FALSE(sub.CreateSubBitmap(parent, 0, 0, 2, 2));
    EXPECT_FALSE(sub.Valid());
    EXPECT_EQ(sub.Parent(), nullptr);
    EXPECT_TRUE(log.Contains("Failed to create sub bitmap from " + Address(parent))) << log.Text();
  }
  EXPECT_TRUE(empty_parent.Children().empty());
}

// The lines are built before Free because Free clears each bitmap pointer.
TEST_F(ImageTest, FreeingAParentFreesItsSubImagesFirst) {
  Allegro5Image parent(8, 8, 0);
  Allegro5Image first(&parent, 0, 0, 4, 4);
  Allegro5Image second(&parent, 4, 4, 4, 4);
  Allegro5Image grandchild(&first, 1, 1, 2, 2);
  const std::string parent_line = "Destroying allegro bitmap at " + Address(parent.bitmap);
  const std::string first_line = "Destroying allegro bitmap at " + Address(first.bitmap);
  const std::string grandchild_line = "Destroying allegro bitmap at " + Address(grandchild.bitmap);

  LogCapture log;
  parent.Free();
  // Every image in the tree ends up empty and unlinked, not just the parent.
  for (Allegro5Image* image : {&parent, &first, &second, &grandchild}) {
    SCOPED_TRACE(image->ShortName());
    EXPECT_FALSE(image->Valid());
    EXPECT_EQ(image->Parent(), nullptr);
    EXPECT_TRUE(image->Children().empty());
    EXPECT_EQ(image->Width(), 0);
  }
  const std::string text = log.Text();
  ASSERT_NE(text.find(parent_line), std::string::npos) << text;
  // Children go first, depth first: the grandchild before first, and first before the parent.
  EXPECT_LT(text.find(grandchild_line), text.find(first_line));
  EXPECT_LT(text.find(first_line), text.find(parent_line));
  // Four bitmaps in all: parent, first, second and grandchild, each destroyed once.
  EXPECT_EQ(log.Count("Destroying allegro bitmap at "), 4);
}

// Freeing one child unlinks only that child, and neither its sibling nor the parent loses pixels.
TEST_F(ImageTest, FreeingASubImageLeavesItsParentsChildren) {
  Allegro5Image parent(8, 8, 0);
  Allegro5Image first(&parent, 0, 0, 4, 4);
  Allegro5Image second(&parent, 4, 4, 4, 4);
  first.Free();
  ASSERT_EQ(parent.Children().size(), 1u);
  EXPECT_EQ(parent.Children()[0], &second);
  EXPECT_EQ(first.Parent(), nullptr);
  EXPECT_TRUE(parent.Valid());
  EXPECT_TRUE(second.Valid());
}

// Deleting the parent first leaves the sub-image without pixels; deleting the sub first removes it
// from the parent's children.
TEST_F(ImageTest, ParentsAndSubImagesMayBeDeletedInEitherOrder) {
  // Run under AddressSanitizer, each order shows a use after free or a double free.
  Allegro5Image* parent = new Allegro5Image(8, 8, 0);
  Allegro5Image* sub = new Allegro5Image(parent, 0, 0, 2, 2);
  delete parent;
  EXPECT_FALSE(sub->Valid());
  delete sub;

  parent = new Allegro5Image(8, 8, 0);
  sub = new Allegro5Image(parent, 0, 0, 2, 2);
  delete sub;
  EXPECT_TRUE(parent->Children().empty());
  delete parent;
}

// The image is asked to become a sub-image of its own child; the call fails, leaves neither image
// with pixels and leaves no child recorded.
TEST_F(ImageTest, ASubImageOfItsOwnSubImageFailsCleanly) {
  Allegro5Image image(8, 8, 0);
  Allegro5Image sub(&image, 0, 0, 4, 4);
  EXPECT_FALSE(image.CreateSubBitmap(&sub, 0, 0, 2, 2));
  EXPECT_FALSE(image.Valid());
  EXPECT_FALSE(sub.Valid());
  EXPECT_TRUE(image.Children().empty());
}

// A referenced bitmap belongs to someone else: Free keeps the pointer, the image stays valid and
// nothing is destroyed.
TEST_F(ImageTest, FreeingAReferenceLeavesTheBitmapToItsOwner) {
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(4, 4, al_map_rgb(1, 2, 3));
  {
    Allegro5Image reference(nullptr, "reference");
    reference.ReferenceBitmap(bitmap);
    LogCapture log;
    reference.Free();
    EXPECT_TRUE(reference.Valid());
    EXPECT_EQ(reference.bitmap, bitmap);
    EXPECT_EQ(log.Count("Destroying allegro bitmap"), 0);
  }
  // Still the owner's: readable, and destroyed once, here.
  PutPixel(bitmap, 0, 0, al_map_rgb(4, 5, 6));
  EXPECT_EQ(al_get_bitmap_width(bitmap), 4);
  al_destroy_bitmap(bitmap);
}

// A reference that then takes new pixels, by allocating or by cutting from a parent, owns those
// and must destroy exactly them when freed.
TEST_F(ImageTest, AReferenceThatTakesNewPixelsOwnsThemAndNotTheOldOnes) {
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(4, 4, al_map_rgb(1, 2, 3));
  Allegro5Image parent(16, 16, 0);
  struct Case {
    const char* what;
    bool (*take)(Allegro5Image& image, Allegro5Image& parent);
  } cases[] = {
      {"Allocate", [](Allegro5Image& i, Allegro5Image&) { return i.Allocate(6, 6, 0); }},
      {"CreateSubBitmap", [](Allegro5Image& i, Allegro5Image& p) { return i.CreateSubBitmap(&p, 0, 0, 6, 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Allegro5Image image(bitmap, false);
    ASSERT_TRUE(c.take(image, parent));
    EXPECT_NE(image.bitmap, bitmap);
    EXPECT_EQ(image.ImageKind(), IMAGE_KIND_OWNED);
    EXPECT_EQ(image.Width(), 6);
    LogCapture log;
    image.Free();
    EXPECT_FALSE(image.Valid()) << "the new pixels are freed, not kept as a reference";
    EXPECT_EQ(log.Count("Destroying allegro bitmap"), 1);
  }
  // The bitmap it referred to first is untouched: still 4 wide, and destroyed here by the test.
  EXPECT_EQ(al_get_bitmap_width(bitmap), 4);
  al_destroy_bitmap(bitmap);
}

// Dropping the referenced bitmap frees the sub-images cut from it, and a reference holding nothing
// cannot give another.
TEST_F(ImageTest, DroppingAReferenceFreesTheSubImagesCutFromIt) {
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(8, 8, al_map_rgb(1, 2, 3));
  Allegro5Image sub(nullptr, "sub");
  {
    Allegro5Image reference(bitmap, false);
    ASSERT_TRUE(sub.CreateSubBitmap(&reference, 0, 0, 2, 2));
    reference.ReferenceBitmap(nullptr);
    EXPECT_FALSE(reference.Valid());
    EXPECT_FALSE(sub.Valid());
    EXPECT_EQ(sub.Parent(), nullptr);
    EXPECT_FALSE(sub.CreateSubBitmap(&reference, 0, 0, 2, 2));
    reference.ReferenceBitmap(bitmap);
    ASSERT_TRUE(sub.CreateSubBitmap(&reference, 0, 0, 2, 2));
  }
  // The reference went first: its sub-image holds nothing that points back at it.
  EXPECT_FALSE(sub.Valid());
  EXPECT_EQ(sub.Parent(), nullptr);
  al_destroy_bitmap(bitmap);
}

// An adopted bitmap gets its memory type from its own flags, since nobody asked for one.
TEST_F(ImageTest, AdoptedBitmapsRecordWhereTheyLive) {
  Allegro5Image memory(FilledMemoryBitmap(2, 2, al_map_rgb(0, 0, 0)), true);
  EXPECT_EQ(memory.MemoryType(), 0);
  EXPECT_EQ(memory.ImageKind(), IMAGE_KIND_ADOPTED);

  // With these flags a bitmap made while the fixture's display is current goes on that display.
  al_set_new_bitmap_flags(ALLEGRO_VIDEO_BITMAP);
  Allegro5Image video(al_create_bitmap(2, 2), true);
  ASSERT_TRUE(video.Valid());
  EXPECT_EQ(video.MemoryType(), 2);

  // Handing an image the bitmap it already has must not destroy it first.
  ALLEGRO_BITMAP* same = video.bitmap;
  video.AdoptBitmap(same);
  EXPECT_EQ(video.bitmap, same);
  EXPECT_EQ(al_get_bitmap_width(same), 2);
}

// The first image is made before any lookup is installed, so it has no owner even though its
// pixels sit on the display.
TEST_F(ImageTest, TheOwnerIsTheWindowOfTheDisplayThePixelsBelongTo) {
  LookupRestorer restore;
  RecordingGraphicsContext window("window");
  looked_up_window = &window;
  looked_up_display = display;
  Allegro5Image without_lookup(4, 4, 2);
  EXPECT_EQ(without_lookup.Owner(), nullptr);

  SetAllegro5DisplayLookup(&LookUpTestWindow);
  Allegro5Image allocated(4, 4, 2);
  Allegro5Image sub(&allocated, 0, 0, 2, 2);
  Allegro5Image referred(al_get_backbuffer(display), false);
  EXPECT_EQ(allocated.Owner(), &window);
  EXPECT_EQ(sub.Owner(), &window);
  EXPECT_EQ(referred.Owner(), &window);

  // A video bitmap made elsewhere is looked up under its own display, which its
  // adoption makes current for the look-up only.
  ALLEGRO_BITMAP* video = allocated.bitmap;
  // With no target bitmap there is no current display, so finding the window requires adoption to
  // make the bitmap's own display current.
  al_set_target_bitmap(nullptr);
  Allegro5Image reference(video, false);
  EXPECT_EQ(reference.Owner(), &window);
  // The target is put back to none afterwards.
  EXPECT_EQ(al_get_target_bitmap(), nullptr);

  // Without pixels there is no display to look up, so the owner goes too.
  allocated.Free();
  EXPECT_EQ(allocated.Owner(), nullptr);
}

// Rectangle(2, 3, 4, 2) is read as x, y, width, height; the image's clip changes while the current
// target stays where it was.
TEST_F(ImageTest, ClippingSetsTheImagesClipAndLeavesTheTarget) {
  Allegro5Image image(FilledMemoryBitmap(8, 8, al_map_rgb(0, 0, 0)), true);
  ALLEGRO_BITMAP* target = al_get_target_bitmap();
  image.PushClippingRectangle(Rectangle(2, 3, 4, 2));
  EXPECT_EQ(al_get_target_bitmap(), target);

  al_set_target_bitmap(image.bitmap);
  int x, y, w, h;
  al_get_clipping_rectangle(&x, &y, &w, &h);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  // Clearing to white touches only the clip: pixel 2, 3 inside turns white, pixel 1, 3 just left
  // of it stays black.
  al_clear_to_color(al_map_rgb(255, 255, 255));
  EXPECT_EQ(PixelOf(image, 2, 3), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(PixelOf(image, 1, 3), (Rgba{0, 0, 0, 255}));
  al_set_target_backbuffer(display);

  // Popping the only pushed rectangle returns the clip to the whole 8 x 8 bitmap.
  image.PopClippingRectangle();
  al_set_target_bitmap(image.bitmap);
  al_get_clipping_rectangle(&x, &y, &w, &h);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 8);

  // Pushing and popping on an image without pixels must do nothing.
  Allegro5Image empty(nullptr, "empty");
  empty.PushClippingRectangle(Rectangle(0, 0, 1, 1));
  empty.PopClippingRectangle();
}

// Needs no display, only Allegro and its addons started, since memory bitmaps are enough.
TEST(TargetBitmapGuard, SwitchesOnlyWhenNeededAndRestores) {
  StartAllegroWithAddons();
  ALLEGRO_BITMAP* a = FilledMemoryBitmap(2, 2, al_map_rgb(0, 0, 0));
  ALLEGRO_BITMAP* b = FilledMemoryBitmap(2, 2, al_map_rgb(0, 0, 0));
  al_set_target_bitmap(a);
  {
    TargetBitmapGuard guard(b);
    EXPECT_TRUE(guard.Active());
    EXPECT_EQ(al_get_target_bitmap(), b);
  }
  EXPECT_EQ(al_get_target_bitmap(), a);
  {
    // A guard given nullptr stays inactive and leaves the target alone.
    TargetBitmapGuard guard(nullptr);
    EXPECT_FALSE(guard.Active());
    EXPECT_EQ(al_get_target_bitmap(), a);
  }
  // A guard begun with no target restores no target, not the bitmap it switched to.
  al_set_target_bitmap(nullptr);
  {
    TargetBitmapGuard guard(a);
    EXPECT_EQ(al_get_target_bitmap(), a);
  }
  EXPECT_EQ(al_get_target_bitmap(), nullptr);
  al_destroy_bitmap(a);
  al_destroy_bitmap(b);
}

// A context whose images, targets and drawing are Allegro's, standing in for the
// backend's window: enough for an image to clone itself through it.
class AllegroBackedContext : public RecordingGraphicsContext {
 public:
  // The screen image refers to the display's back buffer, so it never destroys it; it serves as
  // both back buffer and first drawing target.
  explicit AllegroBackedContext(ALLEGRO_DISPLAY* display) : screen(this, "screen") {
    screen.ReferenceBitmap(al_get_backbuffer(display));
    back_buffer = &screen;
    drawing_target = &screen;
  }
  // Frees every image the context handed out before screen goes with the object.
  ~AllegroBackedContext() override { images.FreeAll(); }

  // Images are registered with the context so tests can check that a clone belongs to it.
  KavelImage* EmptyImage() override { return images.Add(new Allegro5Image(this, "NewImage")); }
  KavelImage* GetBackBuffer() override { return &screen; }
  // Records the target as the base class does, then makes it Allegro's target too, so drawing
  // lands in real pixels.
  void SetDrawingTarget(KavelImage* image) override {
    RecordingGraphicsContext::SetDrawingTarget(image);
    if (ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image)) al_set_target_bitmap(bitmap);
  }
  // Really draws with Allegro, so a clone holds whatever the blender in force made of the source.
  void Draw(KavelImage* image, float x, float y, int flags) override {
    RecordingGraphicsContext::Draw(image, x, y, flags);
    if (ALLEGRO_BITMAP* bitmap = GetAllegroBitmap(image)) al_draw_bitmap(bitmap, x, y, flags);
  }

 private:
  Allegro5Image screen;
};

// Pixel 1 has alpha 128. Copying keeps it as it is; straight alpha multiplies the colour by
// 128/255 (200 gives 100) and alpha by itself (128 gives 64), with 1 allowed for rounding.
TEST_F(ImageTest, ClonesAreDrawnWithTheBlenderInForce) {
  KavelColor::SetDefaultPremultipliedAlpha(false);
  ALLEGRO_BITMAP* bitmap = FilledMemoryBitmap(2, 1, al_map_rgba(200, 100, 50, 255));
  PutPixel(bitmap, 1, 0, al_map_rgba(200, 100, 50, 128));
  Allegro5Image source(bitmap, true);
  AllegroBackedContext context(display);

  struct Case {
    const char* blender;
    int op, src, dst;
    Rgba opaque, half;
  } cases[] = {
      {"copy", ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_ZERO, {200, 100, 50, 255}, {200, 100, 50, 128}},
      // Straight alpha scales the colour by its alpha, the alpha by itself.
      {"straight alpha", ALLEGRO_ADD, ALLEGRO_ALPHA, ALLEGRO_INVERSE_ALPHA, {200, 100, 50, 255}, {100, 50, 25, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blender);
    // The blender is restored right after Clone, before any ASSERT could return and leave it
    // changed for later tests.
    al_set_blender(c.op, c.src, c.dst);
    KavelImage* copy = source.Clone(&context);
    al_set_blender(ALLEGRO_ADD, ALLEGRO_ONE, ALLEGRO_INVERSE_ALPHA);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(context.Images().Contains(copy));
    EXPECT_EQ(copy->Width(), 2);
    EXPECT_EQ(copy->Height(), 1);
    EXPECT_EQ(copy->MemoryType(), source.MemoryType());
    const Rgba opaque = ChannelsOf(copy->GetPixel(0, 0));
    const Rgba half = ChannelsOf(copy->GetPixel(1, 0));
    EXPECT_EQ(opaque, c.opaque);
    EXPECT_NEAR(half.r, c.half.r, 1);
    EXPECT_NEAR(half.g, c.half.g, 1);
    EXPECT_NEAR(half.b, c.half.b, 1);
    EXPECT_NEAR(half.a, c.half.a, 1);
    context.FreeImage(copy);
  }
  // Cloning must restore the context's drawing target and leave nothing on its target stack.
  EXPECT_EQ(context.GetDrawingTarget(), context.GetBackBuffer());
  EXPECT_TRUE(context.TargetStack().empty());
}

// Without a context there is nowhere to make the copy, so both entry points return nullptr.
TEST_F(ImageTest, CloningNeedsAContextAndGivesNothingForAnUnallocatableCopy) {
  AllegroBackedContext context(display);
  Allegro5Image source(2, 2, 0);
  EXPECT_EQ(source.Clone(nullptr), nullptr);
  EXPECT_EQ(source.MakeClone(&context, nullptr), nullptr);

  // Far beyond any texture size the device can make.
  RecordingImage huge(nullptr, "huge", 1 << 20, 1 << 20);
  huge.Allocate(1 << 20, 1 << 20, 2);
  LogCapture log;
  // A copy that cannot be allocated is not left registered with the context.
  EXPECT_EQ(source.MakeClone(&context, &huge), nullptr);
  EXPECT_TRUE(context.Images().Empty());
  EXPECT_TRUE(log.Contains("Failed to create 1048576 x 1048576 bitmap.")) << log.Text();

  // A source without pixels clones to an image without pixels.
  Allegro5Image empty(nullptr, "empty");
  // A source without pixels still yields a registered image, just an invalid one.
  KavelImage* copy = empty.Clone(&context);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->Valid());
  EXPECT_TRUE(context.Images().Contains(copy));
}

}  // namespace
