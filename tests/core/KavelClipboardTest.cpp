/*
 * Checks that the clipboard starts empty and returns only the last string copied, and that it is a
 * named, logged object. Its creation and its destruction each write a line to the log.
 */
#include <gtest/gtest.h>

#include "KavelClipboard.hpp"
#include "LogCapture.hpp"

namespace {

TEST(KavelClipboardTest, StartsEmptyAndGivesBackWhatWasCopiedLast) {
  KavelClipboard clipboard("KavelClipboard", "Nemo");
  EXPECT_EQ(clipboard.GetClipboardString(), "");
  clipboard.CopyToClipboard("first");
  clipboard.CopyToClipboard("second line\nwith a break");
  EXPECT_EQ(clipboard.GetClipboardString(), "second line\nwith a break");
  // An empty copy replaces the earlier text rather than being skipped.
  clipboard.CopyToClipboard("");
  EXPECT_EQ(clipboard.GetClipboardString(), "");
}

TEST(KavelClipboardTest, IsALoggedObjectUnderItsNames) {
  LogCapture log;
  {
    KavelClipboard clipboard("KavelClipboard", "Nemo");
    EXPECT_STREQ(clipboard.ShortName(), "Nemo");
    EXPECT_STREQ(clipboard.ClassName(), "KavelClipboard");
    EXPECT_TRUE(clipboard.Logged());
    // The image is only remembered; a pointer that is not an image must never be touched.
    clipboard.CopyImageToClipboard(reinterpret_cast<KavelImage*>(&clipboard));
  }
  // The inner scope ends the clipboard before the log is read, so the destruction line is already
  // there.
  EXPECT_TRUE(log.Contains("Creating KavelClipboard object 'Nemo'"));
  EXPECT_TRUE(log.Contains("Destroying kavel object KavelClipboard Nemo"));
}

}  // namespace
