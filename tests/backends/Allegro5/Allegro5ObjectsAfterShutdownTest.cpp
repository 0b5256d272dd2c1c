/*
 * Starts the Allegro5 system with a window, then makes images in several forms, two fonts and a
 * custom cursor, and checks that each is valid. It shuts the system down and then deletes all of
 * them under a time limit. In builds with AddressSanitizer, it also runs a leak check.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_font.h>

#include "A5TestUtil.hpp"
#include "Allegro5Font.hpp"
#include "Allegro5Image.hpp"
#include "Allegro5MousePointer.hpp"
#include "Allegro5System.hpp"
#include "KavelGraphicsContext.hpp"
#include "LogCapture.hpp"
#include "MousePointerInfo.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// The loaded font is asserted valid, so this file must exist on the machine running the test.
const char kTrueTypeFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Images, fonts and cursors the program made itself, and deletes only after the
// system's shutdown has uninstalled Allegro, which freed their bitmaps, glyphs and
// cursors with it. The sanitizer builds catch a second free or a use of one.
TEST(Allegro5ObjectsAfterShutdownTest, ImagesFontsAndCursorsOutlivingAllegroAreDeletedCleanly) {
  RequireDisplay();
  Allegro5System* system = GetAllegro5System();
  ASSERT_NE(system, nullptr);
  system->Initialize(2047);
  KavelGraphicsContext* window = system->CreateGraphicsContext("window", 320, 240, ALLEGRO_WINDOWED | ALLEGRO_OPENGL);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Valid());

  Allegro5Image* memory_image = new Allegro5Image(9, 7, 0);
  Allegro5Image* video_image = new Allegro5Image(9, 7, 2);
  // Sub-images are taken from both a memory image and a video image, so freeing a parent can be
  // checked in both orders.
  Allegro5Image* sub_image = new Allegro5Image(memory_image, 1, 1, 4, 4);
  Allegro5Image* second_sub_image = new Allegro5Image(video_image, 2, 2, 3, 3);
  Allegro5Image* adopted = new Allegro5Image(al_create_bitmap(5, 5), true);
  Allegro5Font* loaded_font = new Allegro5Font(kTrueTypeFile, 12, 0, "loaded font", 0);
  Allegro5Font* builtin_font = new Allegro5Font(al_create_builtin_font(), "built-in font");
  // The cursor is built from memory_image, which is deleted after the cursor.
  Allegro5MousePointer* cursor = new Allegro5MousePointer(POINTER_CUSTOM, false, memory_image, 0, 0);
  for (KavelImage* image : {static_cast<KavelImage*>(memory_image), static_cast<KavelImage*>(video_image),
                            static_cast<KavelImage*>(sub_image), static_cast<KavelImage*>(second_sub_image),
                            static_cast<KavelImage*>(adopted)}) {
    ASSERT_TRUE(image->Valid()) << image->ShortName();
  }
  ASSERT_TRUE(loaded_font->Valid());
  ASSERT_TRUE(builtin_font->Valid());
  ASSERT_TRUE(cursor->Valid());

  // Within bounds the shutdown to 30, so a hang fails the test instead of blocking it.
  Within(30, "system shutdown", [&] { system->Shutdown(); });
  ASSERT_FALSE(al_is_system_installed());
  EXPECT_FALSE(cursor->Valid()) << "a cursor goes before Allegro, which would leave it behind";

  // A child before its parent, and a parent before its child.
  Within(10, "deleting what outlived Allegro", [&] {
    delete cursor;
    delete sub_image;
    delete memory_image;
    delete video_image;
    // Checked after video_image, its parent, has been deleted.
    EXPECT_FALSE(second_sub_image->Valid()) << "freeing the parent frees its sub-images";
    delete second_sub_image;
    delete adopted;
    delete loaded_font;
    delete builtin_font;
  });

#if defined(__SANITIZE_ADDRESS__)
  // Unlike the check at exit, __lsan_do_recoverable_leak_check returns a nonzero count of leaks
  // and lets the test report it as a failure.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks; its report is above";
#endif
}

}  // namespace
