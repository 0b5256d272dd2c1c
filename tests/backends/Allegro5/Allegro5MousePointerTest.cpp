/*
 * Tests the Allegro 5 mouse pointer backend: how pointer types map to Allegro system cursors, and
 * the pointer manager that a real window makes as it opens. The manager keeps a list of
 * acquisitions, each pairing an owner's address with a slot holding the pointer to show. The
 * newest entry is shown, and the manager's own entry stays at the bottom. Custom pointers are
 * built from an image and a focus, and only a valid one can be acquired. A manager without an
 * Allegro display refuses the calls that need the display.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <list>
#include <utility>

#include "A5DisplayFixture.hpp"
#include "A5WindowTestUtil.hpp"
#include "Allegro5Image.hpp"
#include "Allegro5MousePointer.hpp"
#include "Allegro5MousePointerManager.hpp"
#include "MousePointerInfo.hpp"
#include "RecordingGraphicsContext.hpp"
#include "RecordingImage.hpp"

namespace {

// The table covers each named type, with POINTER_GRAB and POINTER_GRABBED sharing the move cursor.
// It also covers values outside the named types: NUM_MOUSE_POINTER_TYPES expects UNAVAILABLE,
// while -1 and 13 expect NONE.
TEST(Allegro5SystemCursor, EveryPointerTypeHasItsAllegroCursor) {
  const std::pair<int, ALLEGRO_SYSTEM_MOUSE_CURSOR> table[] = {
      {POINTER_NORMAL, ALLEGRO_SYSTEM_MOUSE_CURSOR_DEFAULT},
      {POINTER_ARROW, ALLEGRO_SYSTEM_MOUSE_CURSOR_ARROW},
      {POINTER_BUSY, ALLEGRO_SYSTEM_MOUSE_CURSOR_BUSY},
      {POINTER_QUESTION, ALLEGRO_SYSTEM_MOUSE_CURSOR_QUESTION},
      {POINTER_EDIT, ALLEGRO_SYSTEM_MOUSE_CURSOR_EDIT},
      {POINTER_GRAB, ALLEGRO_SYSTEM_MOUSE_CURSOR_MOVE},
      {POINTER_GRABBED, ALLEGRO_SYSTEM_MOUSE_CURSOR_MOVE},
      {POINTER_NWSE, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_NW},
      {POINTER_NS, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_N},
      {POINTER_NESW, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_NE},
      {POINTER_EW, ALLEGRO_SYSTEM_MOUSE_CURSOR_RESIZE_E},
      {POINTER_CUSTOM, ALLEGRO_SYSTEM_MOUSE_CURSOR_NONE},
      {NUM_MOUSE_POINTER_TYPES, ALLEGRO_SYSTEM_MOUSE_CURSOR_UNAVAILABLE},
      {-1, ALLEGRO_SYSTEM_MOUSE_CURSOR_NONE},
      {13, ALLEGRO_SYSTEM_MOUSE_CURSOR_NONE},
  };
  // Streaming the type makes a failing row name itself in the report.
  for (const auto& row : table) EXPECT_EQ(Allegro5SystemCursor(row.first), row.second) << "type " << row.first;
}

// The pointer manager of a real window, made by the window as it opens.
class MousePointerTest : public ::testing::Test {
 protected:
  // An ASSERT failing here skips the test body. The dynamic_cast makes a manager of any other
  // backend fail at this step rather than later.
  void SetUp() override {
    StartAllegroWindows();
    window = new Allegro5GraphicsContext("pointer window", 320, 240, kWindowFlags);
    ASSERT_TRUE(window->Valid());
    manager = dynamic_cast<Allegro5MousePointerManager*>(window->MousePointers());
    ASSERT_NE(manager, nullptr);
    // 9 by 7, so that the middle of the image is (4, 3).
    image = new Allegro5Image(FilledMemoryBitmap(9, 7, al_map_rgba(255, 255, 255, 255)), true);
  }
  // Only the window and the image are deleted here; the manager came from the window and is not
  // deleted by the fixture.
  void TearDown() override {
    delete window;
    delete image;
  }

  using Acquisitions = std::list<std::pair<void*, MousePointer**>>;

  Allegro5GraphicsContext* window = nullptr;
  Allegro5Image* image = nullptr;
  // Borrowed from the window, so it is usable only between SetUp and TearDown.
  Allegro5MousePointerManager* manager = nullptr;
};

// Before any call, there is exactly one acquisition, owned by the manager's own address and
// showing POINTER_NORMAL.
TEST_F(MousePointerTest, ANewWindowShowsTheDefaultSystemCursorUnderItsManagersAddress) {
  ASSERT_EQ(manager->Acquisitions().size(), 1u);
  EXPECT_EQ(manager->Acquisitions().back().first, manager);
  ASSERT_NE(manager->CurrentSlot(), nullptr);
  EXPECT_EQ(*manager->CurrentSlot(), manager->SystemPointer(POINTER_NORMAL));
  EXPECT_EQ(manager->Window(), window);
  EXPECT_EQ(manager->AllegroWindow(), window);
  EXPECT_EQ(manager->Display(), window->display);
}

TEST_F(MousePointerTest, EverySystemPointerTypeCanBeShown) {
  // The loop relies on the system types running contiguously from POINTER_NORMAL to POINTER_EW.
  // Each acquisition by the same owner adds an entry instead of replacing the earlier one, so
  // eleven types plus the manager's own entry give 12.
  for (int type = POINTER_NORMAL; type <= POINTER_EW; ++type) {
    SCOPED_TRACE(mouse_pointer_type_names[type]);
    EXPECT_TRUE(manager->AcquireMousePointer(this, type, true));
    EXPECT_EQ(*manager->CurrentSlot(), manager->SystemPointer(type));
  }
  EXPECT_EQ(manager->Acquisitions().size(), 12u);
}

// The list is compared by value and the slot by address, so a refused call must leave both exactly
// as they were.
TEST_F(MousePointerTest, TheCustomTypeAsASystemPointerIsRefusedAndChangesNothing) {
  ASSERT_TRUE(manager->AcquireMousePointer(this, POINTER_BUSY, true));
  const Acquisitions before = manager->Acquisitions();
  MousePointer** shown = manager->CurrentSlot();
  EXPECT_FALSE(manager->AcquireMousePointer(this, POINTER_CUSTOM, true));
  EXPECT_FALSE(manager->SetSystemMousePointer(POINTER_CUSTOM));
  EXPECT_FALSE(manager->SetSystemMousePointer(-1));
  EXPECT_EQ(manager->Acquisitions(), before);
  EXPECT_EQ(manager->CurrentSlot(), shown);
}

// For a focus of -1, the expected middle comes from integer halving: 9 / 2 = 4 and 7 / 2 = 3.
TEST_F(MousePointerTest, ACustomPointerIsMadeFromTheImageWithItsFocus) {
  struct Case {
    const char* what;
    int focus_x, focus_y;
    int want_x, want_y;
  } cases[] = {
      {"a focus inside the image", 2, 5, 2, 5},
      {"-1 is the middle of the image", -1, -1, 4, 3},
      {"the last pixel", 8, 6, 8, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each iteration replaces the custom pointer of POINTER_CUSTOM with one made for the new
    // focus.
    ASSERT_TRUE(manager->SetCustomPointer(POINTER_CUSTOM, false, image, c.focus_x, c.focus_y));
    MousePointer* pointer = manager->CustomPointer(POINTER_CUSTOM);
    ASSERT_NE(pointer, nullptr);
    ASSERT_TRUE(pointer->Valid());
    ASSERT_NE(dynamic_cast<Allegro5MousePointer*>(pointer), nullptr);
    EXPECT_NE(static_cast<Allegro5MousePointer*>(pointer)->AllegroCursor(), nullptr);
    EXPECT_EQ(pointer->Info().type, POINTER_CUSTOM);
    EXPECT_FALSE(pointer->Info().system);
    EXPECT_EQ(pointer->Info().image, image);
    EXPECT_EQ(pointer->Info().focus_x, c.want_x);
    EXPECT_EQ(pointer->Info().focus_y, c.want_y);
    // Passing false as the system flag selects the custom pointer. The release at the end of the
    // iteration returns the list to its starting state for the next case.
    EXPECT_TRUE(manager->AcquireMousePointer(this, POINTER_CUSTOM, false));
    EXPECT_EQ(*manager->CurrentSlot(), pointer);
    manager->ReleaseMousePointer(this);
  }
}

// The return of SetCustomPointer is ignored. A bad case may leave no pointer at all or an invalid
// one, but acquiring it must fail and leave the list and slot as they were after POINTER_EDIT.
TEST_F(MousePointerTest, PointersThatCannotBecomeCursorsAreRefused) {
  Allegro5Image empty(nullptr, "empty");
  RecordingImage other(nullptr, "other", 9, 7);
  struct Case {
    const char* what;
    KavelImage* image;
    int focus_x, focus_y;
  } cases[] = {
      {"no image", nullptr, 0, 0},
      {"an image without a bitmap", &empty, 0, 0},
      {"an image of another backend", &other, 0, 0},
      // X would end the program over a hot spot outside the cursor.
      {"a focus right of the image", image, 9, 0},
      {"a focus below the image", image, 0, 7},
      {"a focus above the image", image, 0, -2},
  };
  ASSERT_TRUE(manager->AcquireMousePointer(this, POINTER_EDIT, true));
  const Acquisitions before = manager->Acquisitions();
  MousePointer** shown = manager->CurrentSlot();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    manager->SetCustomPointer(POINTER_CUSTOM, false, c.image, c.focus_x, c.focus_y);
    MousePointer* pointer = manager->CustomPointer(POINTER_CUSTOM);
    if (pointer) {
      EXPECT_FALSE(pointer->Valid());
    }
    EXPECT_FALSE(manager->AcquireMousePointer(this, POINTER_CUSTOM, false));
    EXPECT_EQ(manager->Acquisitions(), before);
    EXPECT_EQ(manager->CurrentSlot(), shown);
  }
  // With the system flag false, POINTER_ARROW is looked up among the custom pointers, and none was
  // ever set for it.
  EXPECT_FALSE(manager->AcquireMousePointer(this, POINTER_ARROW, false)) << "no custom pointer of that type";
  EXPECT_FALSE(manager->SetAllegroCursor(nullptr));
}

// A Create without an image fails and drops the Allegro cursor, but the info from the constructor
// is kept. A later Create with the image succeeds again.
TEST_F(MousePointerTest, AFailedCreateKeepsTheInfoAndDropsTheCursor) {
  Allegro5MousePointer pointer(POINTER_CUSTOM, false, image, 1, 2);
  ASSERT_TRUE(pointer.Valid());
  EXPECT_FALSE(pointer.Create(POINTER_ARROW, true, nullptr, 0, 0));
  EXPECT_FALSE(pointer.Valid());
  EXPECT_EQ(pointer.AllegroCursor(), nullptr);
  EXPECT_EQ(pointer.Info().type, POINTER_CUSTOM);
  EXPECT_EQ(pointer.Info().focus_x, 1);
  EXPECT_EQ(pointer.Info().focus_y, 2);
  EXPECT_TRUE(pointer.Create(POINTER_ARROW, false, image, 0, 0));
  pointer.Free();
  EXPECT_FALSE(pointer.Valid());
}

// Releasing owner_a, the older entry, removes only that entry, so owner_b's EDIT cursor stays
// shown. Releasing owner_b then leaves only the manager's own NORMAL entry.
TEST_F(MousePointerTest, ReleasingTheNewestAcquisitionShowsThePreviousOne) {
  int owner_a = 0;
  int owner_b = 0;
  ASSERT_TRUE(manager->AcquireMousePointer(&owner_a, POINTER_BUSY, true));
  ASSERT_TRUE(manager->AcquireMousePointer(&owner_b, POINTER_EDIT, true));
  manager->ReleaseMousePointer(&owner_a);
  EXPECT_EQ(*manager->CurrentSlot(), manager->SystemPointer(POINTER_EDIT));
  ASSERT_EQ(manager->Acquisitions().size(), 2u);
  manager->ReleaseMousePointer(&owner_b);
  EXPECT_EQ(*manager->CurrentSlot(), manager->SystemPointer(POINTER_NORMAL));
  ASSERT_EQ(manager->Acquisitions().size(), 1u);
  EXPECT_EQ(manager->Acquisitions().back().first, manager);
}

// Showing and hiding need only the display. SetMousePosition also needs Allegro's mouse driver:
// without it the call returns false, so the driver is installed before the call expected to
// succeed.
TEST_F(MousePointerTest, ShowingHidingAndMovingGoToTheDisplay) {
  EXPECT_TRUE(manager->HideMouse());
  EXPECT_TRUE(manager->ShowMouse());
  if (!al_is_mouse_installed()) {
    EXPECT_FALSE(manager->SetMousePosition(10, 10)) << "no mouse driver to move";
    ASSERT_TRUE(al_install_mouse());
  }
  EXPECT_TRUE(manager->SetMousePosition(10, 10));
}

// AllegroWindow is the window only when it is an Allegro5GraphicsContext. None of the three cases
// has a display, so the manager starts with no acquisitions and no slot.
TEST_F(MousePointerTest, AManagerWithoutAnAllegroDisplayRefusesEverything) {
  Allegro5GraphicsContext closed("closed window", 0, 0, kWindowFlags);
  RecordingGraphicsContext other("window of another backend");
  struct Case {
    const char* what;
    KavelGraphicsContext* window;
    Allegro5GraphicsContext* allegro_window;
  } cases[] = {
      {"no window", nullptr, nullptr},
      {"an Allegro window without a display", &closed, &closed},
      {"a window of another backend", &other, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Allegro5MousePointerManager lost(c.window);
    EXPECT_EQ(lost.AllegroWindow(), c.allegro_window);
    EXPECT_EQ(lost.Display(), nullptr);
    EXPECT_TRUE(lost.Acquisitions().empty());
    EXPECT_EQ(lost.CurrentSlot(), nullptr);
    EXPECT_FALSE(lost.AcquireMousePointer(this, POINTER_ARROW, true));
    EXPECT_FALSE(lost.ShowMouse());
    EXPECT_FALSE(lost.HideMouse());
    EXPECT_FALSE(lost.SetMousePosition(1, 1));
    // Building the pointer needs no display, but acquiring it still fails.
    EXPECT_TRUE(lost.SetCustomPointer(POINTER_CUSTOM, false, image, 0, 0)) << "the pointer is made all the same";
    EXPECT_FALSE(lost.AcquireMousePointer(this, POINTER_CUSTOM, false));
  }
}

}  // namespace
