#ifndef KAVEL_TEST_FAKE_THREADING_HPP
#define KAVEL_TEST_FAKE_THREADING_HPP

// The test doubles of the threading and event layers in one include.
#include "FakeConditionVar.hpp"
#include "FakeEventHandler.hpp"
#include "FakeThread.hpp"
#include "RecordingListener.hpp"

#endif
