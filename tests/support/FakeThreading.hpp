#ifndef KAVEL_TEST_FAKE_THREADING_HPP
#define KAVEL_TEST_FAKE_THREADING_HPP

// The test doubles of the threading layer in one include.
#include "FakeConditionVar.hpp"
#include "FakeThread.hpp"

#endif
