#include <gtest/gtest.h>

#include <memory>

#include "FakeTimer.hpp"

// Runs alone in its process: nothing may have made a timer object before it.
TEST(KavelTimerFirstUseTest, IdsCountFromZeroAndAreNeverReused) {
  auto first = std::make_unique<FakeTimer>("first");
  FakeTimer second("second");
  EXPECT_EQ(first->TimerId(), 0);
  EXPECT_EQ(second.TimerId(), 1);
  first.reset();
  FakeTimer third("third");
  EXPECT_EQ(third.TimerId(), 2);
}
