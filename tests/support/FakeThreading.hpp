#ifndef KAVEL_TEST_FAKE_THREADING_HPP
#define KAVEL_TEST_FAKE_THREADING_HPP

// The test doubles of the threading, event and timer layers in one include.
#include "FakeConditionVar.hpp"
#include "FakeEventHandler.hpp"
#include "FakeThread.hpp"
#include "FakeTimer.hpp"
#include "RecordingListener.hpp"

#endif
