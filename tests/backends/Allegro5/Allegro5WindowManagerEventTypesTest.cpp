#include <gtest/gtest.h>

#include "Allegro5WindowManager.hpp"

// The manager takes the first three user types while statics are initialised.
TEST(Allegro5WindowManagerEventTypesTest, TheMailboxTypesAreTheFirstThreeUserTypes) {
  EXPECT_EQ(KAVEL_EVENT_WM_CLOSE_WINDOW, 1024);
  EXPECT_EQ(KAVEL_EVENT_WM_CLOSE_ACK, 1025);
  EXPECT_EQ(KAVEL_EVENT_WM_DESTROY, 1026);
  EXPECT_EQ(NextFreeUserEventId(), 1027);
}
