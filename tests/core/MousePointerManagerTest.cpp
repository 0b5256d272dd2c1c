/*
 * Exercises a pointer manager that keeps a stack of acquisitions, each an owner address with a
 * pointer slot, and shows the newest one; the recording double logs every pointer shown in shown,
 * whose last entry Shown() gives as "system N" or "custom N". System pointers exist for every type
 * from the start, custom ones are made with SetCustomPointer and owned by the manager, and
 * acquiring needs a valid pointer of a type inside the set. The last tests cover the focus rule of
 * MousePointerInfo, the bounds of MousePointerSet, and a graphics context that forwards pointer
 * calls only while its window exists.
 */
#include <gtest/gtest.h>

#include "KavelGraphicsContext.hpp"
#include "MousePointerInfo.hpp"
#include "MousePointerManager.hpp"
#include "MousePointerSet.hpp"
#include "RecordingGraphicsContext.hpp"
#include "RecordingImage.hpp"
#include "RecordingMousePointerManager.hpp"
#include "SystemMousePointer.hpp"

namespace {

// Two distinct addresses serve as owners; only their identity matters to the manager.
int a_owner;
int b_owner;
void* const A = &a_owner;
void* const B = &b_owner;

class MousePointerManagerTest : public ::testing::Test {
 protected:
  RecordingMousePointerManager manager{nullptr};
  // Sixteen by nine, so a centred focus falls at 8, 4.
  RecordingImage image{nullptr, "pointer image", 16, 9};

  std::vector<std::pair<void*, int>> Stack() const {
    std::vector<std::pair<void*, int>> stack;
    // Each acquisition holds a slot rather than the pointer, so the type is read through two
    // dereferences.
    for (const auto& entry : manager.Acquisitions()) stack.emplace_back(entry.first, (*entry.second)->Info().type);
    return stack;
  }
};

TEST_F(MousePointerManagerTest, StartsWithTwelveSystemPointersAndItsOwnNormalAcquisition) {
  for (int type = 0; type < NUM_MOUSE_POINTER_TYPES; ++type) {
    MousePointer* pointer = manager.SystemPointer(type);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pointer->Info().type, type);
    EXPECT_TRUE(pointer->Info().system);
    EXPECT_FALSE(pointer->Valid());
    EXPECT_EQ(manager.CustomPointer(type), nullptr);
  }
  // The manager starts with one acquisition of its own, the normal pointer, owned by its own
  // address.
  EXPECT_EQ(Stack(), (std::vector<std::pair<void*, int>>{{&manager, POINTER_NORMAL}}));
  EXPECT_EQ(manager.Shown(), "system 0");
}

TEST_F(MousePointerManagerTest, ReleasingAnOlderAcquisitionKeepsTheNewestShown) {
  ASSERT_TRUE(manager.AcquireMousePointer(A, POINTER_BUSY, true));
  ASSERT_TRUE(manager.AcquireMousePointer(B, POINTER_EDIT, true));
  EXPECT_EQ(manager.Shown(), "system 4");

  manager.ReleaseMousePointer(A);
  EXPECT_EQ(Stack(), (std::vector<std::pair<void*, int>>{{&manager, POINTER_NORMAL}, {B, POINTER_EDIT}}));
  EXPECT_EQ(manager.Shown(), "system 4");
  // Three shows: the start-up normal pointer, BUSY and EDIT; removing an acquisition below the top
  // shows nothing anew.
  EXPECT_EQ(manager.shown.size(), 3u);

  manager.ReleaseMousePointer(B);
  EXPECT_EQ(Stack(), (std::vector<std::pair<void*, int>>{{&manager, POINTER_NORMAL}}));
  EXPECT_EQ(manager.Shown(), "system 0");
}

TEST_F(MousePointerManagerTest, ReleasingTheLastAcquisitionLeavesThePointerShown) {
  manager.ReleaseMousePointer(&manager);
  EXPECT_TRUE(manager.Acquisitions().empty());
  // With the stack empty nothing is shown again, and a second release of an owner with no entries
  // is ignored.
  EXPECT_EQ(manager.shown.size(), 1u);
  manager.ReleaseMousePointer(&manager);
  EXPECT_EQ(manager.shown.size(), 1u);
}

TEST_F(MousePointerManagerTest, AnOwnerWithoutAcquisitionsChangesNothing) {
  ASSERT_TRUE(manager.AcquireMousePointer(A, POINTER_BUSY, true));
  const auto before = Stack();
  manager.ReleaseMousePointer(B);
  EXPECT_EQ(Stack(), before);
  EXPECT_EQ(manager.Shown(), "system 2");
}

TEST_F(MousePointerManagerTest, AnOwnerWithTwoOlderAcquisitionsLosesItsNewestFirst) {
  ASSERT_TRUE(manager.AcquireMousePointer(A, POINTER_BUSY, true));
  ASSERT_TRUE(manager.AcquireMousePointer(A, POINTER_GRAB, true));
  ASSERT_TRUE(manager.AcquireMousePointer(B, POINTER_EDIT, true));
  // A's newer GRAB entry goes and its BUSY stays, though B's entry sits above both.
  manager.ReleaseMousePointer(A);
  EXPECT_EQ(Stack(),
            (std::vector<std::pair<void*, int>>{{&manager, POINTER_NORMAL}, {A, POINTER_BUSY}, {B, POINTER_EDIT}}));
}

TEST_F(MousePointerManagerTest, FailedAcquisitionsLeaveTheStackAsItWas) {
  const auto before = Stack();
  const size_t shown = manager.shown.size();
  struct Case {
    int type;
    bool system;
  };
  // A custom type without a pointer, the system CUSTOM pointer the platform refuses,
  // and types outside the sets.
  for (Case c : {Case{POINTER_BUSY, false}, Case{POINTER_CUSTOM, true}, Case{-1, true}, Case{12, true}, Case{-1, false},
                 Case{12, false}}) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " system " << c.system);
    // Each refusal happens before the stack or the display changes.
    EXPECT_FALSE(manager.AcquireMousePointer(A, c.type, c.system));
    EXPECT_EQ(Stack(), before);
    EXPECT_EQ(manager.shown.size(), shown);
  }
}

TEST_F(MousePointerManagerTest, CustomPointersAreMadeShownAndReplaced) {
  ASSERT_TRUE(manager.SetCustomPointer(POINTER_CUSTOM, false, &image, 3, 4));
  MousePointer* first = manager.CustomPointer(POINTER_CUSTOM);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->Valid());
  EXPECT_EQ(manager.shown.size(), 1u);  // making a pointer does not show it

  ASSERT_TRUE(manager.AcquireMousePointer(A, POINTER_CUSTOM, false));
  EXPECT_EQ(manager.Shown(), "custom 11");

  const int live = RecordingMousePointer::live_count;
  ASSERT_TRUE(manager.SetCustomPointer(POINTER_CUSTOM, false, &image, -1, -1));
  EXPECT_EQ(RecordingMousePointer::live_count, live);  // the old pointer was deleted
  MousePointer* second = manager.CustomPointer(POINTER_CUSTOM);
  // A focus of -1, -1 centres on the 16 by 9 image: 16 / 2 = 8 and 9 / 2 = 4.
  EXPECT_EQ(second->Info().focus_x, 8);
  EXPECT_EQ(second->Info().focus_y, 4);
  const size_t shown = manager.shown.size();
  // Shows the top of the stack again, which now reaches the replacement through the same slot.
  manager.ReAcquireMousePointer();
  EXPECT_EQ(manager.shown.size(), shown + 1);
  EXPECT_EQ(manager.Shown(), "custom 11");
}

TEST_F(MousePointerManagerTest, APointerWhoseImageCannotBecomeACursorIsStillMade) {
  RecordingImage empty(nullptr, "empty image");
  EXPECT_TRUE(manager.SetCustomPointer(POINTER_ARROW, false, &empty, 0, 0));
  ASSERT_NE(manager.CustomPointer(POINTER_ARROW), nullptr);
  EXPECT_FALSE(manager.CustomPointer(POINTER_ARROW)->Valid());
  // Acquiring checks validity, so the invalid pointer cannot be shown.
  EXPECT_FALSE(manager.AcquireMousePointer(A, POINTER_ARROW, false));
}

TEST_F(MousePointerManagerTest, CustomPointersOutsideTheTypesOrCentredOnNoImageAreRefused) {
  const int live = RecordingMousePointer::live_count;
  EXPECT_FALSE(manager.SetCustomPointer(-1, false, &image, 0, 0));
  EXPECT_FALSE(manager.SetCustomPointer(12, false, &image, 0, 0));
  // A focus of -1 on either axis asks for the image's middle, which cannot be found without an
  // image.
  EXPECT_FALSE(manager.SetCustomPointer(POINTER_ARROW, false, nullptr, -1, 0));
  EXPECT_FALSE(manager.SetCustomPointer(POINTER_ARROW, false, nullptr, 0, -1));
  EXPECT_EQ(RecordingMousePointer::live_count, live);
  EXPECT_EQ(manager.CustomPointer(POINTER_ARROW), nullptr);
}

TEST_F(MousePointerManagerTest, DestroyingTheManagerDeletesItsCustomPointers) {
  const int live = RecordingMousePointer::live_count;
  {
    RecordingMousePointerManager other(nullptr);
    other.SetCustomPointer(POINTER_GRAB, false, &image, 0, 0);
    other.SetCustomPointer(POINTER_EDIT, false, &image, 0, 0);
    // live_count counts existing recording pointers, so the two made here must be gone once the
    // manager goes out of scope.
    EXPECT_EQ(RecordingMousePointer::live_count, live + 2);
  }
  EXPECT_EQ(RecordingMousePointer::live_count, live);
}

TEST(MousePointerInfoTest, AFocusOfMinusOneIsTheMiddleOfTheImage) {
  RecordingImage image(nullptr, "odd image", 15, 7);
  MousePointerInfo centred(POINTER_GRAB, &image, -1, -1, false);
  // Halves round down: 15 / 2 = 7 and 7 / 2 = 3.
  EXPECT_EQ(centred.focus_x, 7);
  EXPECT_EQ(centred.focus_y, 3);
  MousePointerInfo kept(POINTER_GRAB, &image, 2, -1, true);
  // Only an axis given as -1 is centred; the given 2 is kept.
  EXPECT_EQ(kept.focus_x, 2);
  EXPECT_EQ(kept.focus_y, 3);
  EXPECT_TRUE(kept.system);
  // Without an image the middle is not looked up.
  MousePointerInfo none(POINTER_GRAB, nullptr, -1, -1, false);
  EXPECT_EQ(none.focus_x, 0);
  EXPECT_EQ(none.focus_y, 0);
}

TEST(MousePointerSetTest, IndexingOutsideTheTypesGivesNoSlot) {
  MousePointerSet set;
  // Out-of-range indices give no slot at all, while an in-range slot exists and starts empty.
  EXPECT_EQ(set[-1], nullptr);
  EXPECT_EQ(set[12], nullptr);
  ASSERT_NE(set[0], nullptr);
  EXPECT_EQ(*set[0], nullptr);
  *set[3] = new SystemMousePointer(3);
  set.Free();
  // Free leaves each slot null.
  EXPECT_EQ(*set[3], nullptr);
}

TEST(MousePointerForwardTest, AContextWithoutAWindowRefusesPointerOperations) {
  RecordingGraphicsContext context;
  RecordingImage image(nullptr, "image", 4, 4);
  // Before Create there is no manager, so each forwarded call does nothing or returns false.
  EXPECT_EQ(context.MousePointers(), nullptr);
  context.ShowMouse();
  context.HideMouse();
  EXPECT_FALSE(context.AcquireMousePointer(A, POINTER_BUSY, true));
  context.ReleaseMousePointer(A);
  context.ReAcquireMousePointer();
  EXPECT_FALSE(context.SetCustomPointer(POINTER_ARROW, false, &image, 0, 0));
  EXPECT_FALSE(context.SetMousePosition(1, 2));

  ASSERT_TRUE(context.Create(64, 48, 0));
  auto* manager = dynamic_cast<RecordingMousePointerManager*>(context.MousePointers());
  ASSERT_NE(manager, nullptr);
  context.ShowMouse();
  context.HideMouse();
  EXPECT_TRUE(context.SetMousePosition(1, 2));
  // Once the window exists, show, hide and positioning reach the manager in order.
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"ShowMouse()", "HideMouse()", "SetMousePosition(1, 2)"}));
  EXPECT_TRUE(context.AcquireMousePointer(A, POINTER_BUSY, true));
  EXPECT_EQ(manager->Shown(), "system 2");
  context.ReleaseMousePointer(A);
  EXPECT_EQ(manager->Shown(), "system 0");

  context.Destroy();
  // Destroy drops the manager, and the calls are refused again.
  EXPECT_FALSE(context.AcquireMousePointer(A, POINTER_BUSY, true));
  EXPECT_FALSE(context.SetMousePosition(1, 2));
}

}  // namespace
