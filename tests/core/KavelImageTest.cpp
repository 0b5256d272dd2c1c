/*
 * Checks the base image class through RecordingImage, which logs each backend clip call as text in
 * clip_calls. The tests cover a fresh image's empty defaults and the clip stack, where each push
 * replaces the clip and each pop restores the one before. They also cover the parent and child
 * links and ImageClipper, which pushes when built and pops when destroyed. The tests compare the
 * exact order of Set and Reset calls, not just the final clip.
 */
#include <gtest/gtest.h>

#include "ImageClipper.hpp"
#include "KavelImage.hpp"
#include "RecordingImage.hpp"

namespace {

using Calls = std::vector<std::string>;

TEST(KavelImageTest, ANewImageHasNoPixelsAndNoRelations) {
  RecordingImage image(nullptr, "fresh");
  EXPECT_EQ(image.Owner(), nullptr);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  EXPECT_EQ(image.MemoryType(), 0);
  EXPECT_EQ(image.ImageKind(), IMAGE_KIND_OWNED);
  EXPECT_EQ(image.Source(), "");
  EXPECT_EQ(image.Parent(), nullptr);
  EXPECT_TRUE(image.Children().empty());
  EXPECT_TRUE(image.ClipStack().empty());
}

TEST(KavelImageTest, PoppingRestoresTheRectanglePushedBeforeExactly) {
  RecordingImage image(nullptr, "clipped", 100, 100);
  image.PushClippingRectangle(Rectangle(0, 0, 50, 50));
  image.PushClippingRectangle(Rectangle(10, 20, 5, 5));  // replaces, not intersected
  image.PopClippingRectangle();
  image.PopClippingRectangle();
  // Popping back to one rectangle sets that rectangle again. Popping the last one resets clipping,
  // so the final call is Reset() and not a Set.
  EXPECT_EQ(image.clip_calls, (Calls{"Set(0, 0, 50, 50)", "Set(10, 20, 5, 5)", "Set(0, 0, 50, 50)", "Reset()"}));
}

TEST(KavelImageTest, PoppingAnEmptyClipStackCallsNothing) {
  RecordingImage image(nullptr, "unclipped", 10, 10);
  image.PopClippingRectangle();
  EXPECT_TRUE(image.clip_calls.empty());
}

TEST(KavelImageTest, ChildrenAreListedOnceAndLoseTheirParentOnRemoval) {
  RecordingImage parent(nullptr, "parent", 10, 10);
  RecordingImage child(nullptr, "child");
  RecordingImage stranger(nullptr, "stranger");
  parent.AddChild(&child);
  // Adding the same child twice is expected to keep a single entry.
  parent.AddChild(&child);
  EXPECT_EQ(parent.Children().size(), 1u);
  EXPECT_EQ(child.Parent(), &parent);

  // stranger points at parent but is not in its child list. Removing it is still expected to clear
  // its parent, and the list stays as it was.
  stranger.SetParent(&parent);
  parent.RemoveChild(&stranger);
  EXPECT_EQ(stranger.Parent(), nullptr);
  EXPECT_EQ(parent.Children().size(), 1u);

  parent.RemoveChild(&child);
  EXPECT_EQ(child.Parent(), nullptr);
  EXPECT_TRUE(parent.Children().empty());
}

TEST(KavelImageTest, NullChildrenAreIgnored) {
  RecordingImage parent(nullptr, "parent", 10, 10);
  parent.AddChild(nullptr);
  parent.RemoveChild(nullptr);
  EXPECT_TRUE(parent.Children().empty());
}

TEST(ImageClipperTest, ClipsForItsScope) {
  RecordingImage image(nullptr, "scoped", 100, 100);
  {
    // The inner clipper's destructor restores the outer rectangle, and the outer's destructor
    // resets. This is the same push and pop order as in the earlier clip test.
    ImageClipper outer(&image, Rectangle(1, 2, 3, 4));
    { ImageClipper inner(&image, Rectangle(5, 6, 7, 8)); }
  }
  EXPECT_EQ(image.clip_calls, (Calls{"Set(1, 2, 3, 4)", "Set(5, 6, 7, 8)", "Set(1, 2, 3, 4)", "Reset()"}));
}

TEST(ImageClipperTest, ANullImageClipsNothing) {
  { ImageClipper clipper(nullptr, Rectangle(1, 2, 3, 4)); }
  // The test passes as long as building and destroying a clipper over a null image does not crash.
  SUCCEED();
}

}  // namespace
