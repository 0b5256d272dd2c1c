#include <gtest/gtest.h>

#include <climits>

#include "A5WindowTestUtil.hpp"
#include "PrivateXServer.hpp"

namespace {

// What a window shows is read back from the X server, so no other test's window may
// cover it: this file runs on an X server of its own. The server outlives Allegro,
// whose exit handler lets go of it before the server's static destructor runs.
PrivateXServer private_x_server;

class Allegro5TwoWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RequireDisplay();
    ASSERT_TRUE(private_x_server.Start()) << "could not start an X server of the test's own";
    StartAllegroWindows();
  }
};

}  // namespace

TEST_F(Allegro5TwoWindowsTest, EachFlipPresentsItsOwnWindowsFrame) {
  Watchdog watchdog(60, "flipping two windows");
  XConnection x;
  ASSERT_TRUE(x.Open());
  // Side by side, so that neither hides the other from the X server's reads.
  al_set_new_window_position(100, 100);
  Allegro5GraphicsContext blue("blue", 64, 48, kWindowFlags);
  al_set_new_window_position(300, 100);
  Allegro5GraphicsContext red("red", 64, 48, kWindowFlags);
  al_set_new_window_position(INT_MAX, INT_MAX);
  ASSERT_TRUE(blue.Valid() && red.Valid());
  const unsigned long kShownBlue = 0x0000ff;
  const unsigned long kShownRed = 0xff0000;

  // Red draws its frame last, so its display is the thread's current one when
  // the blue window flips.
  blue.ResetBackBuffer();
  blue.Clear(KavelColor(0.0f, 0.0f, 1.0f, 1.0f));
  red.ResetBackBuffer();
  red.Clear(KavelColor(1.0f, 0.0f, 0.0f, 1.0f));
  blue.FlipDisplay();
  EXPECT_TRUE(Eventually([&] { return x.ShownPixel(blue.display, 10, 10) == kShownBlue; }, 5.0))
      << "the blue window shows " << std::hex << x.ShownPixel(blue.display, 10, 10);
  EXPECT_NE(x.ShownPixel(red.display, 10, 10), kShownRed) << "the red window was presented by the blue one's flip";

  red.FlipDisplay();
  EXPECT_TRUE(Eventually([&] { return x.ShownPixel(red.display, 10, 10) == kShownRed; }, 5.0))
      << "the red window shows " << std::hex << x.ShownPixel(red.display, 10, 10);
  EXPECT_EQ(x.ShownPixel(blue.display, 10, 10), kShownBlue);
}
