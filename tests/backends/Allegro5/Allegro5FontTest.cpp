/*
 * Tests the Allegro font wrapper on a display fixture. It covers loading a TrueType file under any
 * name and loading a bitmap font sheet that the tests write themselves. It also covers adopting an
 * existing Allegro font, the state a failed load leaves behind and the refusal of paths that are
 * no readable font file. Widths and heights are compared with Allegro's own measures, or with
 * numbers that follow from the sheet's glyph sizes. Files are written to and removed from the
 * working directory.
 */
#include "Allegro5Font.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "A5DisplayFixture.hpp"
#include "LogCapture.hpp"
#include "Watchdog.hpp"

namespace {

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// True only if both streams are still good after the copy, so a missing source gives false.
bool CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary);
  out << in.rdbuf();
  return in.good() && out.good();
}

// A bitmap font of the 95 printable ASCII glyphs, each a transparent rectangle 12
// pixels high on a yellow background: "a" is 10 pixels wide, every other glyph 4.
void WriteBitmapFont(const std::string& file) {
  const int glyphs = 95;
  const int glyph_height = 12;
  int width = 1;
  // A one-pixel border comes before the first glyph and one after each: 1 + 94 × 5 + 11 = 482
  // pixels.
  for (int c = 32; c < 32 + glyphs; ++c) width += (c == 'a' ? 10 : 4) + 1;
  const int flags = al_get_new_bitmap_flags();
  // A memory bitmap can be drawn on and saved with no display involved; the caller's flags are put
  // back right away.
  al_set_new_bitmap_flags(ALLEGRO_MEMORY_BITMAP);
  // The two extra rows leave a yellow border one pixel deep above and below the 12-pixel glyphs.
  ALLEGRO_BITMAP* sheet = al_create_bitmap(width, glyph_height + 2);
  al_set_new_bitmap_flags(flags);
  ASSERT_NE(sheet, nullptr);
  ALLEGRO_STATE state;
  // The target is stored and restored so the caller's drawing target is not left on the sheet.
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(sheet);
  al_clear_to_color(al_map_rgb(255, 255, 0));
  int x = 1;
  for (int c = 32; c < 32 + glyphs; ++c) {
    const int w = c == 'a' ? 10 : 4;
    for (int gx = 0; gx < w; ++gx) {
      // Only the glyph area is made transparent; the yellow left around each glyph separates it
      // from the next.
      for (int gy = 0; gy < glyph_height; ++gy) al_put_pixel(x + gx, 1 + gy, al_map_rgba(255, 255, 255, 0));
    }
    x += w + 1;
  }
  al_restore_state(&state);
  ASSERT_TRUE(al_save_bitmap(file.c_str(), sheet));
  al_destroy_bitmap(sheet);
}

using FontTest = A5DisplayTest;

TEST_F(FontTest, ATrueTypeFontLoadsUnderAnyNameAndRecordsItsSize) {
  ASSERT_TRUE(CopyFile(kDejaVu, "Verdana.ttf")) << "fonts-dejavu-core provides " << kDejaVu;
  LogCapture log;
  Allegro5Font font("Verdana.ttf", -16, 2, "Verdana.ttf", 2);
  ASSERT_TRUE(font.Valid());
  EXPECT_STREQ(font.ClassName(), "Allegro5Font");
  // The height passed in is kept exactly as given, negative sign included, apart from the measured
  // line height.
  EXPECT_EQ(font.LoadedHeight(), -16);
  EXPECT_EQ(font.Source(), "Verdana.ttf");
  EXPECT_EQ(font.Height(), al_get_font_line_height(font.font));
  EXPECT_GT(font.Height(), 0);
  EXPECT_TRUE(log.Contains("Loaded font Verdana.ttf from disk.")) << log.Text();
  // Loading with memory type 2 leaves the new-bitmap flags set to video bitmaps.
  EXPECT_EQ(al_get_new_bitmap_flags(), ALLEGRO_VIDEO_BITMAP) << "memory type 2 asks for video glyph sheets";

  std::ostringstream description;
  font.DescribeTo(description, Indenter());
  EXPECT_NE(description.str().find("Height = -16. Source file = \"Verdana.ttf\""), std::string::npos)
      << description.str();
  std::remove("Verdana.ttf");
}

TEST_F(FontTest, WidthIsTheWidestLineAndTextHeightCountsTheLines) {
  Allegro5Font font(kDejaVu, 20, 0, "DejaVu", 0);
  ASSERT_TRUE(font.Valid());
  const std::string shorter = "ab";
  const std::string longer = "a much longer line";
  const int h = font.Height();
  // Lines split at \n, with a \r before it dropped, and the widest line is the width, whichever
  // order the lines come in.
  EXPECT_EQ(font.Width(shorter + "\n" + longer), al_get_text_width(font.font, longer.c_str()));
  EXPECT_EQ(font.Width(longer + "\r\n" + shorter), al_get_text_width(font.font, longer.c_str()));
  EXPECT_EQ(font.Width(""), 0);
  // Two lines of height h plus the 4-pixel gap, which comes once, between them.
  EXPECT_EQ(font.TextHeight("one\ntwo", 4), 2 * h + 4);
  EXPECT_EQ(font.TextHeight("", 4), h);
}

TEST_F(FontTest, ABitmapFontInAPngGoesToTheGeneralLoader) {
  WriteBitmapFont("glyphs.png");
  Allegro5Font font("glyphs.png", 0, 0, "glyphs", 0);
  ASSERT_TRUE(font.Valid()) << "the TrueType loader cannot read an image";
  EXPECT_EQ(font.Height(), 12);
  // Two lines 30 and 50 pixels wide, with a line height of 12.
  EXPECT_EQ(font.Width("aaa\naaaaa"), 50);
  // 12 + 2 + 12 = 26: two lines and one gap.
  EXPECT_EQ(font.TextHeight("aaa\naaaaa", 2), 26);
  std::remove("glyphs.png");
}

TEST_F(FontTest, AnAdoptedFontIsOwnedAndMeasures) {
  Allegro5Font builtin(al_create_builtin_font(), "Nemo");
  ASSERT_TRUE(builtin.Valid());
  EXPECT_EQ(builtin.LoadedHeight(), 0);
  EXPECT_EQ(builtin.Source(), "");
  // Allegro's built-in font is 8 pixels per glyph and per line, so "abc" is 24.
  EXPECT_EQ(builtin.Height(), 8);
  EXPECT_EQ(builtin.Width("abc"), 24);
}

TEST_F(FontTest, AFontThatDidNotLoadMeasuresNothingAndKeepsItsRecord) {
  Allegro5Font font(kDejaVu, 14, 0, "font", 0);
  ASSERT_TRUE(font.Valid());
  LogCapture log;
  // Both extensions fail; the failed load empties the font but keeps the height and source
  // recorded by the first load.
  EXPECT_FALSE(font.Load("missing.ttf", 30, 0, 0));
  EXPECT_FALSE(font.Load("missing.fnt", 30, 0, 0));
  EXPECT_TRUE(log.Contains("Failed to load font missing.ttf from disk: No such file or directory.")) << log.Text();
  EXPECT_TRUE(log.Contains("Failed to load font missing.fnt from disk: No such file or directory.")) << log.Text();
  EXPECT_FALSE(font.Valid());
  EXPECT_EQ(font.font, nullptr);
  EXPECT_EQ(font.LoadedHeight(), 14);
  EXPECT_EQ(font.Source(), kDejaVu);
  EXPECT_EQ(font.Width("text"), 0);
  EXPECT_EQ(font.Height(), 0);
  // With no font the line height is 0, so only the 3-pixel gap remains.
  EXPECT_EQ(font.TextHeight("a\nb", 3), 3);

  Allegro5Font never(nullptr, "never");
  EXPECT_FALSE(never.Valid());
  // Freeing a font that never loaded must pass without a fault.
  never.Free();
}

// Allegro's font loaders handed a FIFO nobody writes to would wait for ever:
// neither the TrueType nor the general loader gets one. Every refusal says why.
TEST_F(FontTest, AFontFileThatIsNoRegularFileIsRefusedWithoutReadingIt) {
  const char* const files[] = {"fifo.ttf", "fifo.png", "zero.ttf", "junk.ttf", "junk.png", "empty.ttf", "empty.bmp"};
  // What a run stopped half way left behind.
  for (const char* file : files) std::remove(file);
  ASSERT_EQ(mkfifo("fifo.ttf", 0644), 0);
  ASSERT_EQ(mkfifo("fifo.png", 0644), 0);
  // A symbolic link to a device is refused for what it points to.
  ASSERT_EQ(symlink("/dev/zero", "zero.ttf"), 0);
  for (const char* junk : {"junk.ttf", "junk.png"}) {
    std::ofstream file(junk, std::ios::binary);
    file << "not a font";
  }
  for (const char* empty : {"empty.ttf", "empty.bmp"}) std::ofstream file(empty, std::ios::binary);
  const std::pair<const char*, const char*> cases[] = {
      {"fifo.ttf", "Failed to load font fifo.ttf from disk: it is a FIFO, not a regular file.\n"},
      {"fifo.png", "Failed to load font fifo.png from disk: it is a FIFO, not a regular file.\n"},
      {"zero.ttf", "Failed to load font zero.ttf from disk: it is a device, not a regular file.\n"},
      {"junk.ttf", "Failed to load font junk.ttf from disk: Allegro could not read it as a TrueType font.\n"},
      {"junk.png", "Failed to load font junk.png from disk: Allegro could not read it as a font of any format it "
                   "knows.\n"},
      {"empty.ttf", "Failed to load font empty.ttf from disk: it is empty.\n"},
      {"empty.bmp", "Failed to load font empty.bmp from disk: it is empty.\n"},
      {"", "Failed to load font  from disk: No such file or directory (the path is empty).\n"},
  };
  // Bounds the whole loop, so a loader that blocks fails the test instead of hanging it.
  Watchdog watchdog(60, "loading fonts that are no regular files");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    LogCapture log;
    Allegro5Font font(c.first, 16, 0, c.first, 0);
    EXPECT_FALSE(font.Valid());
    EXPECT_TRUE(log.Contains(std::string("KAVEL ERROR    : ") + c.second)) << log.Text();
  }
  for (const char* file : files) std::remove(file);
}

TEST_F(FontTest, FreeingAndDeletingReleaseTheAllegroFont) {
  // Under LeakSanitizer a font left behind fails the run.
  Allegro5Font* font = new Allegro5Font(kDejaVu, 12, 0, "font", 0);
  ASSERT_TRUE(font->Valid());
  font->Free();
  EXPECT_FALSE(font->Valid());
  ASSERT_TRUE(font->Load(kDejaVu, 12, 0, 0));
  // Loading over a loaded font must release the one held, or LeakSanitizer reports it.
  ASSERT_TRUE(font->Load(kDejaVu, 13, 0, 0)) << "loading again releases the font held";
  delete font;
}

}  // namespace
