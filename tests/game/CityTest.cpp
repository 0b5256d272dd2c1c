/*
 * Tests City, which loads a city bitmap, scales it to the window width, stands it on the bottom
 * edge, turns magenta into transparent black and counts the pixels left standing. The fixture
 * starts an Allegro display and installs an AllegroDrawingWindow as the global game_window. Each
 * test writes its own bitmap to disk and then builds a City from it. Damage goes through Erase,
 * which targets the working copy and sets the copy blender, and then undoes both; RecountPixels
 * must run before Left or FractionLeft see the loss. Reset, drawing, the shield, hit tests,
 * failure texts and log escaping are checked against recorded window calls, pixel reads and
 * captured log lines.
 */
#include "City.hpp"

#include <gtest/gtest.h>

#include <GL/gl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "AllegroDrawingWindow.hpp"
#include "GameGlobals.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"

namespace {

// Not a constant: Allegro fills its channel tables only when it starts.
ALLEGRO_COLOR Magenta() { return al_map_rgb(255, 0, 255); }

// Writes a bitmap whose pixel colours come from a function of the pixel, and returns
// its path.
std::string WriteCity(const std::string& path, int w, int h, const std::function<ALLEGRO_COLOR(int, int)>& colour) {
  WriteBitmap(path, w, h, colour);
  return path;
}

// Left half a brick colour, right half magenta.
ALLEGRO_COLOR HalfMagenta(int x, int, int w) { return x < w / 2 ? al_map_rgb(150, 60, 30) : Magenta(); }

// Each test runs against a real display, and the same window serves as both the global game_window
// and the one whose calls are recorded.
class CityTest : public AllegroDisplayTest {
 protected:
  void SetUp() override {
    AllegroDisplayTest::SetUp();
    // If the base fixture could not make a display, window stays null, and the delete in TearDown
    // does nothing.
    if (HasFatalFailure()) return;
    window = new AllegroDrawingWindow(display);
    // The City constructor draws through the global game_window, so it must be set before any City
    // is built; WithoutAGameWindowNothingIsBuilt clears it to check this.
    game_window = window;
    // These match the 1024 by 768 passed to every City below.
    screen_width = 1024;
    screen_height = 768;
  }
  void TearDown() override {
    // The global is cleared before the delete, so it never points at a freed window.
    game_window = nullptr;
    delete window;
  }

  // The standard city: 1024 by 100, left half standing, right half magenta.
  std::string HalfCity() {
    return WriteCity("half.bmp", 1024, 100, [](int x, int y) { return HalfMagenta(x, y, 1024); });
  }

  // Erases a disc from the working copy the way the collisions do.
  void Erase(City& city, int x, int y, int r) {
    // The target is pushed first and the blender set second, and they are undone in reverse, so
    // the window's target and blender end as they began. The copy blender lets the disc's alpha 0
    // replace pixels; a normal alpha blend would leave them unchanged.
    window->PushDrawingTarget(&city.workingcopy);
    window->SetCopyBlender();
    city.EraseCircle(window, x, y, r);
    window->RestoreLastBlendingState();
    window->PopDrawingTarget();
  }

  AllegroDrawingWindow* window = nullptr;
};

// The scale is 1024 over the source width, applied to both sides: 512 by 50 doubles to 1024 by
// 100, and 2048 by 60 halves to 1024 by 30. The total counts only non-magenta pixels after
// scaling, so a magenta right half leaves 512 columns times the scaled height.
TEST_F(CityTest, ScalesToTheWindowWidthAndStandsOnTheBottomEdge) {
  struct Case {
    const char* file;
    int w, h;
    bool magenta_right_half;
    int scaled_w, scaled_h;
    int total;
  } cases[] = {
      {"unscaled.bmp", 1024, 100, true, 1024, 100, 512 * 100},
      {"doubled.bmp", 512, 50, true, 1024, 100, 512 * 100},
      // 101 * 1.024 = 103.424: the height is truncated.
      {"stretched.bmp", 1000, 101, false, 1024, 103, 1024 * 103},
      {"halved.bmp", 2048, 60, true, 1024, 30, 512 * 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = WriteCity(c.file, c.w, c.h, [&](int x, int y) {
      return c.magenta_right_half ? HalfMagenta(x, y, c.w) : al_map_rgb(40, 80, 120);
    });
    LogCapture log;
    City city("Test", path, 1024, 768);
    EXPECT_EQ(city.original.Width(), c.scaled_w);
    EXPECT_EQ(city.original.Height(), c.scaled_h);
    EXPECT_EQ(city.workingcopy.Width(), c.scaled_w);
    EXPECT_EQ(city.workingcopy.Height(), c.scaled_h);
    EXPECT_EQ(city.X(), 0);
    // The city stands on the bottom edge: Y is the window height less the scaled height, for
    // example 768 - 100 = 668.
    EXPECT_EQ(city.Y(), 768 - c.scaled_h);
    EXPECT_EQ(city.Total(), c.total);
    EXPECT_EQ(city.Left(), c.total);
    EXPECT_DOUBLE_EQ(city.FractionLeft(), 1.0);
    // Each line appears exactly once per city. The pixel count uses the standing total, and the
    // size line uses the full scaled area; these differ whenever half the city is magenta.
    EXPECT_EQ(log.Count("KAVEL INFO     : " + path + " pixel count = " + std::to_string(c.total) + "\n"), 1)
        << log.Text();
    EXPECT_EQ(log.Count("KAVEL INFO     : Total size = " + std::to_string(c.scaled_w * c.scaled_h) + "\n"), 1);
  }
}

// The constructor must put back whatever target it found and leave no blender pushed. Each image's
// short name is the member it belongs to followed by the path.
TEST_F(CityTest, NamesItsImagesAfterThePathAndLeavesTheWindowTargetAsItWas) {
  const std::string path = HalfCity();
  KavelImage* before = window->GetDrawingTarget();
  City city("Chicago", path, 1024, 768);
  EXPECT_EQ(city.Name(), "Chicago");
  EXPECT_STREQ(city.original.ShortName(), "City::original - half.bmp");
  EXPECT_STREQ(city.workingcopy.ShortName(), "City::workingcopy - half.bmp");
  EXPECT_EQ(city.original.MemoryType(), 2);
  EXPECT_EQ(city.workingcopy.MemoryType(), 2);
  EXPECT_EQ(window->GetDrawingTarget(), before);
  EXPECT_EQ(window->BlenderDepth(), 0u);
}

// Every third diagonal is magenta. The other pixels are green on the left, and on the right a
// colour one blue step off magenta, which must not be mistaken for magenta.
TEST_F(CityTest, MagentaBecomesTransparentBlackAndOtherPixelsKeepTheirColour) {
  const std::string path = WriteCity("dots.bmp", 512, 20, [](int x, int y) {
    if ((x + y) % 3 == 0) return Magenta();
    return x < 256 ? al_map_rgb(10, 200, 30) : al_map_rgb(255, 0, 254);
  });
  // The file is read back first to show that the magenta is really on disk, so the transparent
  // pixels checked below come from City.
  ALLEGRO_BITMAP* written = al_load_bitmap(path.c_str());
  ASSERT_NE(written, nullptr);
  EXPECT_EQ(PixelAt(written, 0, 0), (Pixel{255, 0, 255, 255})) << "the file holds magenta";
  al_destroy_bitmap(written);
  City city("Dots", path, 1024, 768);
  // Doubled: source pixel (sx, sy) covers (2 sx .. 2 sx + 1, 2 sy .. 2 sy + 1).
  struct Probe {
    int sx, sy;
    Pixel expected;
  } probes[] = {
      {0, 0, {0, 0, 0, 0}},
      {1, 0, {10, 200, 30, 255}},
      {301, 0, {255, 0, 254, 255}},  // next to magenta, not magenta
      {299, 1, {0, 0, 0, 0}},
  };
  for (const Probe& p : probes) {
    for (Allegro5Image* image : {&city.original, &city.workingcopy}) {
      // The bitmap is doubled, so each probe reads the far corner of the source pixel's 2 by 2
      // block, in both the original and the working copy; source (301, 0) is read at (603, 1).
      EXPECT_EQ(PixelAt(image->bitmap, 2 * p.sx + 1, 2 * p.sy + 1), p.expected)
          << image->ShortName() << " at source (" << p.sx << ", " << p.sy << ")";
    }
  }
  // This counts the magenta source pixels. Each becomes a 2 by 2 block after doubling, so the
  // total is the 1024 by 40 scaled area less four pixels per magenta source pixel.
  int magenta = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 512; ++x) magenta += (x + y) % 3 == 0;
  }
  EXPECT_EQ(city.Total(), 1024 * 40 - 4 * magenta);
}

// A 100 by 100 bitmap scales by 10.24 to 1024 by 1024, so Y = 768 - 1024 = -256 and the top sits
// above the window. The shield centre follows the top row's pixel centre plus the window height:
// -255.5 + 768 = 512.5.
TEST_F(CityTest, ATallCityTopsAboveTheWindowAndSoDoesItsShield) {
  const std::string path = WriteCity("tower.bmp", 100, 100, [](int, int) { return al_map_rgb(9, 9, 9); });
  City city("Tower", path, 1024, 768);
  EXPECT_EQ(city.original.Height(), 1024);
  EXPECT_EQ(city.Y(), -256);
  EXPECT_DOUBLE_EQ(city.GetShield().CentreY(), -255.5 + 768.0);
  // A point 200 above the top row is still inside the shield band, even though it is off screen.
  EXPECT_TRUE(city.ShieldHitTest(512, -256 - 200));
}

TEST_F(CityTest, ShieldSitsOverTheTopRowWhateverCityIsShown) {
  const std::string path = HalfCity();
  City city("Half", path, 1024, 768);
  const Shield& shield = city.GetShield();
  EXPECT_DOUBLE_EQ(shield.CentreX(), 512.0);
  EXPECT_DOUBLE_EQ(shield.CentreY(), 668.5 + 768.0);
  // This is the distance from the centre (512, 1436.5) to the top-left pixel centre (0.5, 668.5),
  // the square root of 511.5 squared plus 768 squared. The inner edge therefore passes the top
  // corners, and the band reaches 100 beyond it.
  EXPECT_NEAR(shield.InnerRadius(), 922.74, 0.01);
  EXPECT_NEAR(shield.FullOuterRadius() - shield.InnerRadius(), 100.0, 1e-9);
  EXPECT_NEAR(shield.FullStrength(), 114307.5, 0.5);
}

TEST_F(CityTest, HitTestFindsStandingPixelsInsideTheCopyAndTheShieldAnywhere) {
  const std::string path = HalfCity();
  City city("Half", path, 1024, 768);
  const int x = city.X();
  const int y = city.Y();
  // HitTest is true on an opaque working-copy pixel or inside the shield band. At x = 512 the band
  // runs from about y = 1436.5 - 922.74 = 513.8 up to about 413.8, so y - 100 = 568 falls short of
  // it and y - 200 = 468 lands inside.
  struct Case {
    const char* what;
    int px, py;
    bool hit;
  } cases[] = {
      {"standing pixel", x + 10, y + 10, true},
      {"top-left standing pixel", x, y, true},
      {"magenta made transparent", x + 900, y + 10, false},
      {"left of the city", x - 1, y + 10, false},
      {"just above the top row, under the band", x + 10, y - 1, false},
      {"above the middle, under the band", 512, y - 100, false},
      {"right of the working copy", x + 1024, y + 10, false},
      {"below the working copy", x + 10, y + 100, false},
      {"in the band above the city", 512, y - 200, true},
      {"in the band over the transparent half", 900, y - 120, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(city.HitTest(c.px, c.py), c.hit) << c.what << " (" << c.px << ", " << c.py << ")";
  }
  EXPECT_TRUE(city.ShieldHitTest(512, y - 200));
  // ShieldHitTest ignores the city's pixels: a standing pixel inside the inner circle is not a
  // shield hit.
  EXPECT_FALSE(city.ShieldHitTest(x + 10, y + 10));
}

TEST_F(CityTest, AnExplosionErasesADiscAndTheRecountSeesIt) {
  const std::string path = HalfCity();
  City city("Half", path, 1024, 768);
  const int x = city.X();
  const int y = city.Y();
  const int total = city.Total();

  Erase(city, x + 200, y + 50, 20);
  // Nothing is recounted before the step asks for it.
  EXPECT_EQ(city.Left(), total);
  city.RecountPixels();

  const int erased = total - city.Left();
  // A radius-20 disc covers about 1257 pixels; the margin of 60 allows for the rasterised edge.
  EXPECT_NEAR(erased, 3.14159265 * 20 * 20, 60.0);
  // The transparent black in the working copy is the erased disc plus the 512 by 100 magenta half,
  // so removing that half must give exactly the lost count.
  EXPECT_EQ(erased, CountPixelsRGBA(&city.workingcopy, 0, 0, 0, 0) - 512 * 100);
  EXPECT_DOUBLE_EQ(city.FractionLeft(), static_cast<double>(total - erased) / total);
  EXPECT_EQ(PixelAt(city.workingcopy.bitmap, 200, 50), (Pixel{0, 0, 0, 0}));
  EXPECT_FALSE(city.HitTest(x + 200, y + 50));
  // These points are 25 below and 30 to the right of the disc centre, both beyond radius 20.
  EXPECT_TRUE(city.HitTest(x + 200, y + 75));
  EXPECT_TRUE(city.HitTest(x + 230, y + 50));
  // The original is untouched.
  EXPECT_EQ(PixelAt(city.original.bitmap, 200, 50), (Pixel{150, 60, 30, 255}));

  // A disc over the transparent half takes nothing more away.
  Erase(city, x + 800, y + 50, 20);
  // The second disc lies wholly in the half that is already transparent, so the count does not
  // change.
  city.RecountPixels();
  EXPECT_EQ(total - city.Left(), erased);
}

TEST_F(CityTest, ResetMakesTheCityWholeAndTheShieldFull) {
  const std::string path = HalfCity();
  City city("Half", path, 1024, 768);
  Erase(city, city.X() + 100, city.Y() + 50, 30);
  city.RecountPixels();
  // The damage is there so the test can check that Reset refills the shield as well.
  city.DamageShield(city.GetShield().FullStrength() / 2.0);
  ASSERT_LT(city.FractionLeft(), 1.0);
  KavelImage* before = window->GetDrawingTarget();

  window->ClearCalls();
  // Reset copies the original over the working copy with the copy blender and returns to the back
  // buffer. It sets the fraction back to 1 at once, with no recount needed.
  city.Reset();
  EXPECT_EQ(window->Calls(), (std::vector<std::string>{
                                 "SetDrawingTarget(City::workingcopy - half.bmp)",
                                 "SetCopyBlender()",
                                 "Draw(City::original - half.bmp, 0, 0, 0)",
                                 "RestoreLastBlendingState()",
                                 "SetDrawingTarget(AllegroDrawingWindow back buffer)",
                             }));
  EXPECT_EQ(window->GetDrawingTarget(), before);
  EXPECT_EQ(city.FractionLeft(), 1.0);
  EXPECT_EQ(city.GetShield().Strength(), city.GetShield().FullStrength());
  EXPECT_EQ(PixelAt(city.workingcopy.bitmap, 100, 50), (Pixel{150, 60, 30, 255}));
  city.RecountPixels();
  EXPECT_EQ(city.Left(), city.Total());
}

// RecountPixels counts only exact transparent black as lost, so a pixel with alpha 0 but colour
// 10, 20, 30 still stands, while HitTest finds nothing there.
TEST_F(CityTest, AnInvisiblePixelThatIsNotBlackStandsButIsNotHit) {
  const std::string path = HalfCity();
  City city("Half", path, 1024, 768);
  ALLEGRO_STATE state;
  // The target is stored and restored around the pixel write so the fixture's window target is
  // left as it was.
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP);
  al_set_target_bitmap(city.workingcopy.bitmap);
  al_put_pixel(10, 10, al_map_rgba(10, 20, 30, 0));
  al_restore_state(&state);
  city.RecountPixels();
  EXPECT_EQ(city.Left(), city.Total());
  EXPECT_FALSE(city.HitTest(city.X() + 10, city.Y() + 10));
}

// EraseCircle turns screen coordinates into working-copy ones and adds 0.5 for the pixel centre:
// (300, 700) becomes (300.5, 700 - 668 + 0.5 = 32.5). A null window is also accepted.
TEST_F(CityTest, EraseCircleDrawsTransparentBlackAtPixelCentresOfTheCity) {
  const std::string path = HalfCity();
  City city("Half", path, 1024, 768);
  window->ClearCalls();
  city.EraseCircle(window, 300, 700, 17);
  EXPECT_EQ(window->Calls(), (std::vector<std::string>{"DrawFilledCircle(300.5, 32.5, 17, {0,0,0,0})"}));
  city.EraseCircle(nullptr, 300, 700, 17);
}

TEST_F(CityTest, DrawShowsTheWorkingCopyAtItsPlaceThenTheShield) {
  const std::string path = HalfCity();
  City city("Half", path, 1024, 768);
  window->ClearCalls();
  city.Draw();
  // The working copy is drawn at the city's place (0, 668), and blending must be on afterwards.
  EXPECT_EQ(window->Calls(), (std::vector<std::string>{"Draw(City::workingcopy - half.bmp, 0, 668, 0)"}));
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

// Each case must throw a KavelException, and the same text must also be logged as an error.
TEST_F(CityTest, FailuresThrowWithTheirTexts) {
  struct Case {
    const char* what;
    std::function<std::string()> path;
    std::string text;
  } cases[] = {
      {"missing file", [] { return std::string("Data/NoSuchCity.bmp"); },
       "Failed to load city (Data/NoSuchCity.bmp).\n"},
      {"not an image",
       [] {
         // The file holds plain text, so the loader rejects it with the same text as a missing
         // file.
         FILE* f = std::fopen("garbage.bmp", "wb");
         std::fputs("not a bitmap at all", f);
         std::fclose(f);
         return std::string("garbage.bmp");
       },
       "Failed to load city (garbage.bmp).\n"},
      // 4096 by 1 scales to 1024 by 0: nothing to stand.
      {"scales to nothing",
       [] { return WriteCity("sliver.bmp", 4096, 1, [](int, int) { return al_map_rgb(1, 2, 3); }); },
       "Failed to allocate working copy.\n"},
      // Its scale would be infinite and its scaled size not a number.
      {"no width", [] { return WriteCity("empty.bmp", 0, 4, [](int, int) { return al_map_rgb(1, 2, 3); }); },
       "City bitmap is 0 pixels wide (empty.bmp).\n"},
      // Nothing to lose: its fraction left would be 0 / 0.
      {"only magenta", [] { return WriteCity("magenta.bmp", 8, 4, [](int, int) { return Magenta(); }); },
       "City bitmap has no standing pixel, only magenta or transparent ones (magenta.bmp).\n"},
      {"only transparent black",
       [] {
         // The file is written as PNG so that the left half keeps its zero alpha; the right half
         // is magenta, so nothing stands.
         return WriteCity("clear.png", 8, 4, [](int x, int) { return x < 4 ? al_map_rgba(0, 0, 0, 0) : Magenta(); });
       },
       "City bitmap has no standing pixel, only magenta or transparent ones (clear.png).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.path();
    LogCapture log;
    try {
      City city("Broken", path, 1024, 768);
      ADD_FAILURE() << "no exception";
    } catch (const KavelException& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
      EXPECT_TRUE(log.Contains("KAVEL ERROR    : " + c.text)) << log.Text();
    }
  }
}

// Whether every byte of the text belongs to a well-formed UTF-8 sequence.
bool IsWholeUtf8(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // A sequence running past the end means a character was cut in half.
    if (length == 0 || at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

// The bitmap path comes from the cities file: the city's images are named after
// it and its lines show it, escaped as a file's text is and cut when long, so that
// no byte of it acts on the terminal and no half of a character is shown.
TEST_F(CityTest, APathFromTheCitiesFileReachesTheLogEscapedAndCut) {
  // mkdir is allowed to fail only because the directory already exists from an earlier run.
  ASSERT_TRUE(mkdir("Cities", 0755) == 0 || errno == EEXIST);
  // A tab is a file's text too: the lines show it escaped, as the settings' lines do.
  const std::string path = "Cities/\x1b[31m\x1b]0;title\x07\xc2\x9b" "2J\x9b" "Chicago\t.bmp";
  // Each control or non-printing byte, the tab included, appears as a backslash, x and two hex
  // digits, and the printable bytes are kept as they are.
  const std::string shown = "Cities/\\x1b[31m\\x1b]0;title\\x07\\xc2\\x9b2J\\x9bChicago\\x09.bmp";
  WriteCity(path, 1024, 100, [](int x, int y) { return HalfMagenta(x, y, 1024); });
  {
    LogCapture log;
    {
      City city("Chicago", path, 1024, 768);
      EXPECT_EQ(std::string(city.original.ShortName()), "City::original - " + shown);
      EXPECT_EQ(std::string(city.workingcopy.ShortName()), "City::workingcopy - " + shown);
      // Only the shown names are escaped; the file is opened under the raw path.
      EXPECT_EQ(city.original.Source(), path) << "the file is read under its own name";
    }
    const std::string text = log.Text();
    for (const char* image : {"City::original - ", "City::workingcopy - "}) {
      EXPECT_TRUE(log.Contains("KAVEL_CREATE   : Creating Allegro5Image object '" + std::string(image) + shown + "'"));
      EXPECT_TRUE(log.Contains("KAVEL_DESTROY  : Destroying kavel object Allegro5Image " + std::string(image) + shown));
    }
    EXPECT_TRUE(log.Contains("KAVEL INFO     : Loaded image " + shown + " from file at size 1024 x 100.\n")) << text;
    EXPECT_TRUE(log.Contains("KAVEL INFO     : " + shown + " pixel count = 51200\n")) << text;
    // No raw escape byte, bell or 0x9b byte may reach the captured log at all.
    for (const char c : text) ASSERT_FALSE(c == '\x1b' || c == '\x07' || c == '\x9b') << text;
  }
  std::remove(path.c_str());

  // 3000 two-byte characters: longer than a path may be, and far longer than a line
  // should show.
  std::string long_path;
  // 3000 copies of a two-byte character make 6000 bytes. The log and the exception show only the
  // first 100 characters and the byte count, so the cut never splits a character.
  for (int i = 0; i < 3000; ++i) long_path += "\xc3\xa9";
  std::string head;
  for (int i = 0; i < 100; ++i) head += "\xc3\xa9";
  const std::string cut = head + " ... (6000 bytes)";
  LogCapture log;
  try {
    City city("Chicago", long_path, 1024, 768);
    ADD_FAILURE() << "no exception";
  } catch (const KavelException& e) {
    EXPECT_EQ(std::string(e.what()), "Failed to load city (" + cut + ").\n");
  }
  const std::string text = log.Text();
  EXPECT_TRUE(IsWholeUtf8(text)) << text;
  EXPECT_TRUE(log.Contains("KAVEL_CREATE   : Creating Allegro5Image object 'City::original - " + cut + "'")) << text;
  // The operating system refuses the name as too long, and that reason is logged alongside the cut
  // path.
  EXPECT_TRUE(log.Contains("KAVEL ERROR    : Failed to load " + cut + " from disk: File name too long.\n")) << text;
  EXPECT_TRUE(log.Contains("KAVEL ERROR    : Failed to load city (" + cut + ").\n")) << text;
  // Every logged line stays under 400 bytes despite the 6000-byte path.
  for (const std::string& line : log.Lines()) EXPECT_LT(line.size(), 400u) << line;
}

TEST_F(CityTest, WithoutAGameWindowNothingIsBuilt) {
  const std::string path = HalfCity();
  game_window = nullptr;
  // With game_window cleared the constructor throws, and TearDown still deletes the fixture's
  // window.
  EXPECT_THROW(City("Half", path, 1024, 768), KavelException);
}

// The count is 0 for a null image or one without a bitmap. Otherwise it counts pixels equal in all
// four channels: 12 pixels less the 4 that were put leaves 8 transparent black, while alpha 5 and
// black with alpha 1 are counted apart.
TEST_F(CityTest, CountPixelsMatchesAllFourChannels) {
  Allegro5Image none(nullptr, "none");
  EXPECT_EQ(CountPixelsRGBA(nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(CountPixelsRGBA(&none, 0, 0, 0, 0), 0);

  Allegro5Image image(4, 3, 0);
  ASSERT_TRUE(image.Valid());
  ALLEGRO_STATE state;
  al_store_state(&state, ALLEGRO_STATE_TARGET_BITMAP | ALLEGRO_STATE_BLENDER);
  al_set_target_bitmap(image.bitmap);
  al_clear_to_color(al_map_rgba(0, 0, 0, 0));
  al_put_pixel(0, 0, al_map_rgba(1, 2, 3, 4));
  al_put_pixel(3, 2, al_map_rgba(1, 2, 3, 4));
  al_put_pixel(1, 1, al_map_rgba(1, 2, 3, 5));
  al_put_pixel(2, 1, al_map_rgba(0, 0, 0, 1));
  al_restore_state(&state);
  EXPECT_EQ(CountPixelsRGBA(&image, 1, 2, 3, 4), 2);
  EXPECT_EQ(CountPixelsRGBA(&image, 1, 2, 3, 5), 1);
  EXPECT_EQ(CountPixelsRGBA(&image, 0, 0, 0, 0), 8);
  EXPECT_EQ(CountPixelsOfColor(&image, al_map_rgba(0, 0, 0, 0)), 8);

  // A bitmap already locked elsewhere is still counted, and stays locked.
  ASSERT_NE(al_lock_bitmap(image.bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY), nullptr);
  EXPECT_EQ(CountPixelsRGBA(&image, 1, 2, 3, 4), 2);
  EXPECT_TRUE(al_is_bitmap_locked(image.bitmap));
  al_unlock_bitmap(image.bitmap);
}

}  // namespace
