#include <gtest/gtest.h>

#include "KavelEvent.hpp"

namespace {
// Taken while statics are initialised, as the window manager's unit does.
const int first_static_ids[3] = {NextFreeUserEventId(), NextFreeUserEventId(), NextFreeUserEventId()};
}  // namespace

TEST(KavelEventUserIdTest, UserTypesCountFromUserStartAndAreNeverReused) {
  EXPECT_EQ(first_static_ids[0], 1024);
  EXPECT_EQ(first_static_ids[1], 1025);
  EXPECT_EQ(first_static_ids[2], 1026);
  EXPECT_EQ(NextFreeUserEventId(), 1027);
  EXPECT_EQ(NextFreeUserEventId(), 1028);
}
