/*
 * Implements the test system's hooks. Each initialize or install step and each factory appends its
 * name to calls, then answers from the per-state results or from the make_ flags. States are
 * single-bit values, and BitOf maps each one to the index of its result and flag. The input
 * handlers and the window manager it makes are given calls, so their operations land in the same
 * journal.
 */
#include "TestSystem.hpp"

#include "CXX11Mutex.hpp"
#include "FakeEventHandler.hpp"
#include "FakeThread.hpp"
#include "FakeTimer.hpp"
#include "KavelClipboard.hpp"
#include "TestInputHandler.hpp"
#include "TestWindowManager.hpp"

namespace {

// Returns the bit index of a state that is exactly one power of two below 1 <<
// KAVEL_SYSTEM_STATE_COUNT, and -1 otherwise: 8 gives 3, while 12 or 0 gives -1.
int BitOf(int state) {
  for (int bit = 0; bit < KAVEL_SYSTEM_STATE_COUNT; ++bit) {
    if (state == (1 << bit)) return bit;
  }
  return -1;
}

}  // namespace

TestSystem::TestSystem(std::string object_name) : KavelSystem("TestSystem", std::move(object_name)) {
  for (bool& result : step_results) result = true;
}

TestSystem::~TestSystem() { Shutdown(); }

void TestSystem::Rest(double seconds) { rests.push_back(seconds); }

void TestSystem::SetStepResult(int state, bool result) {
  const int bit = BitOf(state);
  // A state that is unknown or combines several bits is ignored.
  if (bit >= 0) step_results[bit] = result;
}

bool TestSystem::Flag(int state) const {
  const int bit = BitOf(state);
  // A state without a bit reads as false.
  return bit >= 0 && state_flags[bit];
}

// Null when there is no window manager or when it is not a TestWindowManager.
TestWindowManager* TestSystem::TestManager() const { return dynamic_cast<TestWindowManager*>(window_manager); }

bool TestSystem::Step(const char* hook, int state) {
  calls.push_back(hook);
  const int bit = BitOf(state);
  // A state without a bit fails its step, although the hook is still recorded.
  return bit >= 0 && step_results[bit];
}

KavelInputHandler* TestSystem::PrivateCreateInputHandler(std::string name) {
  calls.push_back("PrivateCreateInputHandler " + name);
  // The handler keeps a pointer to this system's calls for its device operations.
  return make_input_handler ? new TestInputHandler(name, &calls) : nullptr;
}

KavelEventHandler* TestSystem::PrivateCreateEventHandler(std::string name, bool delay_emit) {
  calls.push_back("PrivateCreateEventHandler " + name);
  if (!make_event_handler) return nullptr;
  FakeEventHandler* handler = new FakeEventHandler(name, delay_emit);
  // A handler whose Create fails is deleted here and reported as not made.
  if (!handler->Create()) {
    delete handler;
    return nullptr;
  }
  return handler;
}

KavelTimer* TestSystem::PrivateCreateTimer(std::string name) {
  calls.push_back("PrivateCreateTimer " + name);
  return make_timer ? new FakeTimer(name) : nullptr;
}

KavelGraphicsContext* TestSystem::PrivateCreateGraphicsContext(std::string name, int width, int height, int flags) {
  calls.push_back("PrivateCreateGraphicsContext " + name);
  // Windows come from the window manager, so its make_windows and open_windows flags decide; with
  // no manager, none is made.
  return window_manager ? window_manager->CreateWindow(name, width, height, flags) : nullptr;
}

KavelThread* TestSystem::PrivateCreateThread(std::string name, KavelThreadProcess process, void* data) {
  calls.push_back("PrivateCreateThread " + name);
  if (!make_thread) return nullptr;
  FakeThread* thread = new FakeThread(name);
  // Without a process, the thread is returned without being created.
  if (process) thread->Create(process, data);
  return thread;
}

KavelMutex* TestSystem::PrivateCreateMutex(std::string name, bool recursive, bool timed) {
  calls.push_back("PrivateCreateMutex " + name);
  if (!make_mutex) return nullptr;
  // The second constructor argument is always true. recursive and timed go to Create, whose result
  // is not checked.
  CXX11Mutex* mutex = new CXX11Mutex(name, true);
  mutex->Create(recursive, timed);
  return mutex;
}

KavelClipboard* TestSystem::PrivateCreateClipboard(std::string name) {
  calls.push_back("PrivateCreateClipboard " + name);
  return make_clipboard ? new KavelClipboard("KavelClipboard", name) : nullptr;
}

KavelWindowManager* TestSystem::PrivateCreateWindowManager() {
  calls.push_back("PrivateCreateWindowManager");
  // The manager shares calls, so its window creations appear in order among the system's hooks.
  return make_window_manager ? new TestWindowManager(this, &calls) : nullptr;
}
