#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CountingMutex.hpp"
#include "FakeEventHandler.hpp"
#include "FakeThread.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelInputHandler.hpp"
#include "KavelObjectRegistry.hpp"
#include "LogCapture.hpp"
#include "OnPlainThread.hpp"
#include "RecordingGraphicsContext.hpp"
#include "StringUtils.hpp"
#include "TestSystem.hpp"
#include "TestWindowManager.hpp"

namespace {

const std::string kInfo = "KAVEL INFO     : ";
const std::string kWarn = "KAVEL WARN     : ";
const std::string kError = "KAVEL ERROR    : ";

std::vector<std::string> ManagerLines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines()) {
    if (line.find("KavelWindowManager::") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// A system brought up over the test doubles, with its TestWindowManager.
class WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(system.Initialize(2047), 2047);
    manager = system.TestManager();
    ASSERT_NE(manager, nullptr);
  }

  KavelGraphicsContext* Make(const std::string& name) { return manager->CreateWindow(name, 320, 200, 0); }

  TestSystem system;
  TestWindowManager* manager = nullptr;
};

TEST_F(WindowManagerTest, TheNewestWindowIsActiveAndDestroyingAnotherLeavesItSo) {
  KavelGraphicsContext* first = Make("first");
  KavelGraphicsContext* second = Make("second");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(manager->GetActiveWindow(), second);
  EXPECT_EQ(manager->WindowCount(), 2);
  EXPECT_EQ(manager->WindowMap().at(first->Eid()), first);

  const int first_eid = first->Eid();
  manager->DestroyWindow(first_eid);
  EXPECT_EQ(manager->GetActiveWindow(), second);
  EXPECT_EQ(manager->WindowCount(), 1);
  // The entry stays, holding null: eids are never handed out again.
  ASSERT_EQ(manager->WindowMap().count(first_eid), 1u);
  EXPECT_EQ(manager->WindowMap().at(first_eid), nullptr);
  EXPECT_FALSE(KavelObjectRegistry::Instance().Alive(first_eid));
}

TEST_F(WindowManagerTest, DestroyingTheActiveWindowLeavesNoneActiveUntilTheNextSwitchIn) {
  KavelGraphicsContext* first = Make("first");
  KavelGraphicsContext* second = Make("second");
  manager->DestroyWindow(second->Eid());
  EXPECT_EQ(manager->GetActiveWindow(), nullptr);
  manager->SwitchIn(first);
  EXPECT_EQ(manager->GetActiveWindow(), first);
}

TEST_F(WindowManagerTest, SwitchingMovesTheFocusOnlyBetweenLiveWindowsOfThisManager) {
  KavelGraphicsContext* first = Make("first");
  KavelGraphicsContext* second = Make("second");
  manager->SwitchOut(first);  // not active: nothing changes
  EXPECT_EQ(manager->GetActiveWindow(), second);
  manager->SwitchIn(first);
  EXPECT_EQ(manager->GetActiveWindow(), first);
  manager->SwitchOut(first);
  EXPECT_EQ(manager->GetActiveWindow(), nullptr);

  // A window this manager does not hold, and null, never take the focus.
  RecordingGraphicsContext stranger("stranger");
  stranger.Create(10, 10, 0);
  manager->SwitchIn(&stranger);
  manager->SwitchIn(nullptr);
  manager->SwitchOut(nullptr);
  EXPECT_EQ(manager->GetActiveWindow(), nullptr);

  // Nor does a destroyed window, though its eid still has an entry: a late
  // switch-in from the manager thread must not hand out a deleted window. Only the
  // pointer's value is used; it is never followed.
  KavelGraphicsContext* gone = Make("gone");
  manager->SwitchIn(second);
  manager->DestroyWindow(gone->Eid());
  manager->SwitchIn(gone);
  EXPECT_EQ(manager->GetActiveWindow(), second);
}

TEST_F(WindowManagerTest, DestroyingAnUnknownOrAlreadyDestroyedWindowWarnsAndChangesNothing) {
  KavelGraphicsContext* window = Make("window");
  const int eid = window->Eid();
  manager->DestroyWindow(eid);
  LogCapture log;
  manager->DestroyWindow(eid);
  manager->DestroyWindow(eid + 1000);
  EXPECT_EQ(ManagerLines(log), std::vector<std::string>({
                                   kWarn + "KavelWindowManager::DestroyWindow - attempting to destroy null window. "
                                           "Ignored.",
                                   kWarn + "KavelWindowManager::DestroyWindow - attempting to destroy an "
                                           "unregistered window. Ignored.",
                               }));
  EXPECT_EQ(manager->WindowCount(), 0);
  EXPECT_EQ(manager->WindowMap().count(eid + 1000), 0u);
}

TEST_F(WindowManagerTest, CloseWindowsDestroysEveryLiveWindowInEidOrderAndTakesNoLockWhenThereIsNone) {
  const int locks_before = manager->ManagerMutex()->Locks();
  manager->CloseWindows();
  EXPECT_EQ(manager->ManagerMutex()->Locks(), locks_before);

  std::vector<std::string> names;
  for (const char* name : {"one", "two", "three", "four"}) names.push_back(Make(name)->FullName());
  manager->DestroyWindow(manager->WindowMap().rbegin()->first);  // "four" is gone already
  LogCapture log;
  manager->CloseWindows();
  std::vector<std::string> expected;
  for (int i = 0; i < 3; ++i) {
    expected.push_back(kInfo + "KavelWindowManager::CloseWindows - About to close window " + names[i] + ".");
    expected.push_back(kInfo + "KavelWindowManager::DestroyWindow - destroying " + names[i]);
  }
  EXPECT_EQ(ManagerLines(log), expected);
  EXPECT_EQ(manager->WindowCount(), 0);
  EXPECT_EQ(manager->GetActiveWindow(), nullptr);

  const int locks_after = manager->ManagerMutex()->Locks();
  manager->CloseWindows();
  EXPECT_EQ(manager->ManagerMutex()->Locks(), locks_after);
}

TEST_F(WindowManagerTest, NeitherTheQueueNorAWindowBeingDeletedIsReachedWithTheManagerMutexHeld) {
  // A window's deletion waits for the backend's manager thread, which takes the
  // manager mutex; the queue takes its own lock. So each call must find the
  // manager mutex free.
  CountingMutex* mutex = manager->ManagerMutex();
  std::vector<std::string> seen;
  const auto note = [&](const std::string& what) { seen.push_back(what + (mutex->Depth() ? ", held" : ", free")); };
  FakeEventHandler* queue = static_cast<FakeEventHandler*>(system.SystemQueueField());
  queue->on_link = [&](const char* call) { note(call); };
  for (const char* name : {"first", "second", "third"}) {
    auto* window = static_cast<RecordingGraphicsContext*>(Make(name));
    window->on_delete = [&note, name] { note(std::string("delete ") + name); };
  }
  manager->DestroyWindow(manager->WindowMap().begin()->first);
  manager->CloseWindows();
  queue->on_link = nullptr;
  EXPECT_EQ(seen, std::vector<std::string>({
                      "ListenTo, free",
                      "ListenTo, free",
                      "ListenTo, free",
                      "StopListeningTo, free",
                      "delete first, free",
                      "StopListeningTo, free",
                      "delete second, free",
                      "StopListeningTo, free",
                      "delete third, free",
                  }));
}

TEST_F(WindowManagerTest, ANullWindowIsReturnedAsNullWithNothingRegisteredOrLogged) {
  manager->make_windows = false;
  LogCapture log;
  EXPECT_EQ(Make("nothing"), nullptr);
  EXPECT_TRUE(manager->WindowMap().empty());
  EXPECT_EQ(manager->WindowCount(), 0);
  EXPECT_TRUE(ManagerLines(log).empty());
}

TEST_F(WindowManagerTest, AnInvalidWindowIsDeletedBeforeTheThrowAndNeverRegistered) {
  KavelGraphicsContext* kept = Make("kept");
  manager->open_windows = false;
  LogCapture log;
  try {
    Make("broken");
    ADD_FAILURE() << "no exception";
  } catch (const KavelException& e) {
    EXPECT_STREQ(e.what(), "KavelWindowManager::CreateWindow - Failed to create valid window!");
  }
  EXPECT_TRUE(log.Contains("Destroying kavel object RecordingGraphicsContext broken"));
  EXPECT_EQ(manager->WindowMap().size(), 1u);
  EXPECT_EQ(manager->WindowCount(), 1);
  EXPECT_EQ(manager->GetActiveWindow(), kept);
}

TEST_F(WindowManagerTest, TheSystemQueueHearsAWindowFromItsCreationToItsDestruction) {
  KavelEventHandler* queue = system.SystemQueueField();
  KavelGraphicsContext* window = Make("window");
  ASSERT_TRUE(queue->ListensTo(window));
  KavelEvent event;
  event.type = KAVEL_EVENT_DISPLAY_RESIZE;
  event.window = window;
  window->EmitEvent(event, nullptr);
  KavelEvent taken = queue->TakeNextEvent(nullptr);
  EXPECT_EQ(taken.type, KAVEL_EVENT_DISPLAY_RESIZE);
  EXPECT_EQ(taken.window, window);

  const size_t sources = queue->SourceCount();
  manager->DestroyWindow(window->Eid());
  EXPECT_EQ(queue->SourceCount(), sources - 1);
}

namespace {

KavelEvent DeviceEvent(KAVEL_EVENT_TYPE type, KavelEventSource* device, KavelGraphicsContext* window) {
  KavelEvent event;
  event.type = type;
  event.source = device;
  event.window = window;
  return event;
}

// A window that gets one more device event while it is being destroyed, as from
// an event thread that took it for the active window just then.
class LateEventWindow : public RecordingGraphicsContext {
 public:
  LateEventWindow(std::string name, KavelEventHandler* queue, KavelEventSource* device)
      : RecordingGraphicsContext(std::move(name)), queue(queue), device(device) {}
  ~LateEventWindow() override { queue->RespondToEvent(DeviceEvent(KAVEL_EVENT_JOYSTICK_AXIS, device, this), nullptr); }

 private:
  KavelEventHandler* queue;
  KavelEventSource* device;
};

class LateEventManager : public TestWindowManager {
 public:
  LateEventManager(KavelSystem* system, KavelEventSource* device) : TestWindowManager(system), device(device) {}

 protected:
  KavelGraphicsContext* PrivateCreateWindow(std::string name, int width, int height, int flags) override {
    LateEventWindow* window = new LateEventWindow(name, owner_system->GetSystemQueue(), device);
    window->Create(width, height, flags);
    return window;
  }

 private:
  KavelEventSource* device;
};

}  // namespace

// The devices' events reach the system queue with the device as their source, so
// stopping to hear the window leaves them queued; a consumer would then read a
// freed window through them. They stay, every one (the input state needs each
// release), without their window.
TEST_F(WindowManagerTest, DeviceEventsQueuedForAWindowNoLongerNameItOnceItIsDestroyed) {
  KavelEventHandler* queue = system.SystemQueueField();
  KavelEventSource device;
  LateEventManager late_manager(&system, &device);
  KavelGraphicsContext* closing = late_manager.CreateWindow("closing", 320, 200, 0);
  KavelGraphicsContext* kept = late_manager.CreateWindow("kept", 320, 200, 0);
  ASSERT_NE(closing, nullptr);
  ASSERT_NE(kept, nullptr);
  queue->Clear(nullptr);
  const struct {
    KAVEL_EVENT_TYPE type;
    KavelGraphicsContext* window;
  } queued[] = {
      {KAVEL_EVENT_KEY_DOWN, closing},
      {KAVEL_EVENT_MOUSE_AXES, kept},
      {KAVEL_EVENT_KEY_UP, closing},
      {KAVEL_EVENT_TOUCH_BEGIN, closing},
  };
  for (const auto& q : queued) queue->RespondToEvent(DeviceEvent(q.type, &device, q.window), nullptr);

  late_manager.DestroyWindow(closing->Eid());

  const struct {
    KAVEL_EVENT_TYPE type;
    KavelGraphicsContext* window;
  } left[] = {
      {KAVEL_EVENT_KEY_DOWN, nullptr},    {KAVEL_EVENT_MOUSE_AXES, kept},       {KAVEL_EVENT_KEY_UP, nullptr},
      {KAVEL_EVENT_TOUCH_BEGIN, nullptr}, {KAVEL_EVENT_JOYSTICK_AXIS, nullptr},
  };
  for (const auto& l : left) {
    const KavelEvent event = queue->TakeNextEvent(nullptr);
    EXPECT_EQ(event.type, l.type);
    EXPECT_EQ(event.source, &device) << KavelEventName(l.type);
    EXPECT_EQ(event.window, l.window) << KavelEventName(l.type);
  }
  EXPECT_FALSE(queue->HasEvent(nullptr));
}

namespace {

// A backend whose threads look windows up: while DestroyWindow waits for them, one
// delivers a last event that it gave the closing window before the window left.
class InFlightManager : public TestWindowManager {
 public:
  InFlightManager(KavelSystem* system, KavelEventSource* device) : TestWindowManager(system), device(device) {}

  KavelGraphicsContext* closing = nullptr;
  int closing_eid = 0;
  struct Seen {
    bool mapped = true;
    KavelGraphicsContext* active = nullptr;
    int lock_depth = -1;
  } seen;
  int waits = 0;

 protected:
  void PrivateAwaitWindowLookups() override {
    ++waits;
    seen.mapped = WindowMap().at(closing_eid) != nullptr;
    seen.active = GetActiveWindow();
    seen.lock_depth = ManagerMutex()->Depth();
    owner_system->GetSystemQueue()->RespondToEvent(DeviceEvent(KAVEL_EVENT_KEY_UP, device, closing), nullptr);
  }

 private:
  KavelEventSource* device;
};

}  // namespace

// The backend waits for the lookups under way once the window has left the map
// and the active slot, unlocked, and before the queue is cleared of it, so an
// event delivered during the wait is cleared too.
TEST_F(WindowManagerTest, DestroyWindowWaitsForLookupsUnderWayBeforeItClearsTheQueue) {
  KavelEventHandler* queue = system.SystemQueueField();
  KavelEventSource device;
  InFlightManager in_flight(&system, &device);
  in_flight.closing = in_flight.CreateWindow("closing", 320, 200, 0);
  ASSERT_NE(in_flight.closing, nullptr);
  in_flight.closing_eid = in_flight.closing->Eid();
  ASSERT_EQ(in_flight.GetActiveWindow(), in_flight.closing);
  queue->Clear(nullptr);

  in_flight.DestroyWindow(in_flight.closing_eid);
  EXPECT_EQ(in_flight.waits, 1);
  EXPECT_FALSE(in_flight.seen.mapped);
  EXPECT_EQ(in_flight.seen.active, nullptr);
  EXPECT_EQ(in_flight.seen.lock_depth, 0);
  const KavelEvent late = queue->TakeNextEvent(nullptr);
  EXPECT_EQ(late.type, KAVEL_EVENT_KEY_UP);
  EXPECT_EQ(late.window, nullptr);

  // A window that was never there, or is gone already, has nothing on its way.
  in_flight.DestroyWindow(in_flight.closing_eid);
  in_flight.DestroyWindow(123456);
  EXPECT_EQ(in_flight.waits, 1);
}

TEST_F(WindowManagerTest, GiveWindowFocusAsksTheBackend) {
  manager->focus_result = 7;
  EXPECT_EQ(manager->GiveWindowFocus(42), 7);
  EXPECT_EQ(manager->focus_requests, std::vector<int>({42}));
}

TEST_F(WindowManagerTest, DestroyingTheManagerClosesItsWindowsInEidOrder) {
  TestWindowManager* own = new TestWindowManager(&system);
  std::vector<std::string> names;
  for (const char* name : {"a", "b", "c"}) names.push_back(own->CreateWindow(name, 8, 8, 0)->FullName());
  LogCapture log;
  delete own;
  std::vector<std::string> closing;
  for (const std::string& line : ManagerLines(log)) {
    if (line.find("About to close window") != std::string::npos) closing.push_back(line);
  }
  ASSERT_EQ(closing.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_NE(closing[i].find(names[i]), std::string::npos);
}

namespace {

// Runs a request on a thread of its own, plain or run by a thread object, and
// gives the name the log lines should give that thread.
std::string RunElsewhere(bool framework_thread, const std::function<void()>& request) {
  if (!framework_thread) return OnPlainThread(request);
  FakeThread worker("window requester");
  worker.Create(
      [](KavelThread*, void* data) -> intptr_t {
        (*static_cast<const std::function<void()>*>(data))();
        return 0;
      },
      const_cast<std::function<void()>*>(&request));
  worker.Start();
  worker.FinishThread();
  return worker.FullName();
}

std::vector<std::string> ErrorLines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.Lines()) {
    if (line.rfind(kError, 0) == 0) lines.push_back(line);
  }
  return lines;
}

}  // namespace

// Windows are made and closed on the thread that started the system only. Elsewhere
// each request is refused with one ERROR line per window it names, naming the
// window and the calling thread, and nothing changes: no window made or closed,
// none unhooked from the queue, the focus where it was.
TEST_F(WindowManagerTest, WindowRequestsFromAnotherThreadAreRefusedWithOneErrorLineEachAndChangeNothing) {
  KavelGraphicsContext* first = Make("first");
  KavelGraphicsContext* second = Make("second");
  ASSERT_TRUE(first && second);
  const int first_eid = first->Eid();
  const int second_eid = second->Eid();
  const std::string first_name = first->FullName();
  const std::string second_name = second->FullName();
  KavelEventHandler* queue = system.SystemQueueField();
  const size_t sources = queue->SourceCount();
  const auto windows_asked_for = [&] {
    int asked = 0;
    for (const std::string& call : system.calls) asked += call.rfind("PrivateCreateWindow", 0) == 0;
    return asked;
  };
  const int asked_before = windows_asked_for();

  const struct Request {
    const char* what;
    std::function<void()> ask;
    std::vector<std::string> named;  // the window each ERROR line names, in order
    std::string operation;
  } requests[] = {
      {"DestroyWindow",
       [&] { manager->DestroyWindow(first_eid); },
       {first_name},
       "KavelWindowManager::DestroyWindow - refusing to destroy "},
      // The system's own refusal comes first, and names the window by its address
      // only: elsewhere it may be going meanwhile.
      {"FreeGraphicsContext",
       [&] { system.FreeGraphicsContext(second); },
       {StringPrintF("0x%p", static_cast<const void*>(second))},
       "KavelSystem::FreeGraphicsContext - refusing to free the window at "},
      {"CloseWindows",
       [&] { manager->CloseWindows(); },
       {first_name, second_name},
       "KavelWindowManager::DestroyWindow - refusing to destroy "},
      {"CreateWindow",
       [&] { EXPECT_EQ(Make("third"), nullptr); },
       {"\"third\""},
       "KavelWindowManager::CreateWindow - refusing to create the window "},
      {"CreateGraphicsContext",
       [&] { EXPECT_EQ(system.CreateGraphicsContext("fourth", 8, 8, 0), nullptr); },
       {"\"fourth\""},
       "KavelSystem::CreateGraphicsContext - refusing to create the window "},
  };
  for (const bool framework_thread : {false, true}) {
    for (const Request& request : requests) {
      SCOPED_TRACE(std::string(request.what) + (framework_thread ? " on a thread object" : " on a plain thread"));
      LogCapture log;
      const std::string thread_name = RunElsewhere(framework_thread, request.ask);
      const std::vector<std::string> errors = ErrorLines(log);
      ASSERT_EQ(errors.size(), request.named.size()) << log.Text();
      for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].rfind(kError + request.operation + request.named[i] + " on " + thread_name + ": ", 0), 0u)
            << errors[i];
      }
      EXPECT_FALSE(log.Contains("About to close")) << log.Text();
      EXPECT_FALSE(log.Contains("destroying")) << log.Text();

      EXPECT_EQ(manager->WindowCount(), 2);
      EXPECT_EQ(manager->WindowMap().size(), 2u);
      EXPECT_EQ(manager->WindowMap().at(first_eid), first);
      EXPECT_EQ(manager->WindowMap().at(second_eid), second);
      EXPECT_TRUE(KavelObjectRegistry::Instance().Alive(first_eid));
      EXPECT_TRUE(KavelObjectRegistry::Instance().Alive(second_eid));
      EXPECT_EQ(manager->GetActiveWindow(), second);
      EXPECT_EQ(queue->SourceCount(), sources);
      EXPECT_TRUE(queue->ListensTo(first));
      EXPECT_EQ(windows_asked_for(), asked_before) << "the backend was asked for a window";
    }
  }

  // The owning thread still closes them as ever.
  LogCapture log;
  manager->CloseWindows();
  EXPECT_TRUE(ErrorLines(log).empty()) << log.Text();
  EXPECT_EQ(manager->WindowCount(), 0);
}

// While the owning thread is deleting a window, the window is already out of the
// map and the active slot: a switch-in that arrives meanwhile does not bring it
// back, and a refusal elsewhere never reads it.
TEST_F(WindowManagerTest, AWindowIsNeitherMappedNorActiveWhileItIsDeleted) {
  RecordingGraphicsContext* window = dynamic_cast<RecordingGraphicsContext*>(Make("going"));
  ASSERT_NE(window, nullptr);
  const int eid = window->Eid();
  ASSERT_EQ(manager->GetActiveWindow(), window);
  struct {
    bool ran = false;
    KavelGraphicsContext* entry = nullptr;
    KavelGraphicsContext* active = nullptr;
    int count = -1;
  } during;
  window->on_delete = [&] {
    during.ran = true;
    during.entry = manager->WindowMap().at(eid);
    manager->SwitchIn(window);
    during.active = manager->GetActiveWindow();
    during.count = manager->WindowCount();
  };
  manager->DestroyWindow(eid);
  ASSERT_TRUE(during.ran);
  EXPECT_EQ(during.entry, nullptr);
  EXPECT_EQ(during.active, nullptr);
  EXPECT_EQ(during.count, 0);
  EXPECT_EQ(manager->GetActiveWindow(), nullptr);
}

// Beside the windows, the thread that started the system owns its shutdown
// and its list of event handlers, which a closing window's clean-up walks without
// a lock. Elsewhere each of these is refused with one ERROR line naming the
// calling thread, and nothing changes.
TEST_F(WindowManagerTest, ShutdownAndHandlerChangesFromAnotherThreadAreRefusedWithOneErrorLineAndChangeNothing) {
  KavelGraphicsContext* window = Make("kept");
  ASSERT_NE(window, nullptr);
  KavelEventHandler* own_queue = system.CreateEventHandler("own queue", false);
  ASSERT_NE(own_queue, nullptr);
  KavelEventHandler* const system_queue = system.SystemQueueField();
  // Every other list too: a free elsewhere would delete what the owner still uses.
  KavelThread* own_thread = system.CreateThread("own thread", nullptr, nullptr);
  KavelTimer* own_timer = system.CreateTimer("own timer");
  KavelMutex* own_mutex = system.CreateMutex("own mutex", false, false);
  ASSERT_TRUE(own_thread && own_timer && own_mutex);
  const std::vector<KavelEventHandler*> handlers = system.EventHandlers().Pointers();
  const std::vector<KavelThread*> threads = system.Threads().Pointers();
  const std::vector<KavelTimer*> timers = system.Timers().Pointers();
  const std::vector<KavelMutex*> mutexes = system.Mutexes().Pointers();
  const size_t calls = system.calls.size();

  const struct Request {
    const char* what;
    std::function<void()> ask;
    std::string refusal;
  } requests[] = {
      {"Shutdown", [&] { system.Shutdown(); }, "KavelSystem::Shutdown - refusing to shut down on "},
      {"CreateEventHandler", [&] { EXPECT_EQ(system.CreateEventHandler("late", false), nullptr); },
       "KavelSystem::CreateEventHandler - refusing to create the event handler \"late\" on "},
      {"FreeEventHandler", [&] { system.FreeEventHandler(own_queue); },
       StringPrintF("KavelSystem::FreeEventHandler - refusing to free the event handler at 0x%p on ",
                    static_cast<const void*>(own_queue))},
      {"FreeEventHandler of the system queue", [&] { system.FreeEventHandler(system_queue); },
       StringPrintF("KavelSystem::FreeEventHandler - refusing to free the event handler at 0x%p on ",
                    static_cast<const void*>(system_queue))},
      {"FreeThread", [&] { system.FreeThread(own_thread); },
       StringPrintF("KavelSystem::FreeThread - refusing to free the thread at 0x%p on ",
                    static_cast<const void*>(own_thread))},
      {"FreeTimer", [&] { system.FreeTimer(own_timer); },
       StringPrintF("KavelSystem::FreeTimer - refusing to free the timer at 0x%p on ",
                    static_cast<const void*>(own_timer))},
      {"FreeMutex", [&] { system.FreeMutex(own_mutex); },
       StringPrintF("KavelSystem::FreeMutex - refusing to free the mutex at 0x%p on ",
                    static_cast<const void*>(own_mutex))},
  };
  for (const bool framework_thread : {false, true}) {
    for (const Request& request : requests) {
      SCOPED_TRACE(std::string(request.what) + (framework_thread ? " on a thread object" : " on a plain thread"));
      LogCapture log;
      const std::string thread_name = RunElsewhere(framework_thread, request.ask);
      const std::vector<std::string> errors = ErrorLines(log);
      ASSERT_EQ(errors.size(), 1u) << log.Text();
      EXPECT_EQ(errors[0].rfind(kError + request.refusal + thread_name + ": ", 0), 0u) << errors[0];
      EXPECT_FALSE(log.Contains("KavelSystem::Shutdown called")) << log.Text();

      EXPECT_EQ(system.EventHandlers().Pointers(), handlers);
      EXPECT_EQ(system.Threads().Pointers(), threads);
      EXPECT_EQ(system.Timers().Pointers(), timers);
      EXPECT_EQ(system.Mutexes().Pointers(), mutexes);
      EXPECT_EQ(system.SystemQueueField(), system_queue);
      EXPECT_EQ(system.calls.size(), calls) << "the backend was called";
      EXPECT_EQ(system.GetWindowManager(), manager);
      EXPECT_EQ(manager->WindowCount(), 1);
      EXPECT_EQ(manager->WindowMap().at(window->Eid()), window);
      EXPECT_TRUE(system_queue->ListensTo(window));
    }
  }

  // The first request for a system queue elsewhere would make one: refused as a
  // making, it throws as when none can be made.
  system.FreeEventHandler(system_queue);
  ASSERT_EQ(system.SystemQueueField(), nullptr);
  const std::vector<KavelEventHandler*> without_queue = system.EventHandlers().Pointers();
  LogCapture log;
  bool threw = false;
  RunElsewhere(false, [&] {
    try {
      system.GetSystemQueue();
    } catch (const KavelException&) {
      threw = true;
    }
  });
  EXPECT_TRUE(threw);
  EXPECT_TRUE(
      log.Contains("KavelSystem::CreateEventHandler - refusing to create the event handler "
                   "\"TestSystem::system_queue\" on "))
      << log.Text();
  EXPECT_EQ(system.SystemQueueField(), nullptr);
  EXPECT_EQ(system.EventHandlers().Pointers(), without_queue);

  // On the owning thread all of it works as ever.
  log.Clear();
  EXPECT_NE(system.GetSystemQueue(), nullptr);
  system.FreeEventHandler(own_queue);
  EXPECT_FALSE(system.EventHandlers().Contains(own_queue));
  system.Shutdown();
  EXPECT_TRUE(ErrorLines(log).empty()) << log.Text();
  EXPECT_EQ(system.GetWindowManager(), nullptr);
  EXPECT_TRUE(system.EventHandlers().Empty());
}

// A closing window walks the system's list of event handlers while another thread
// keeps trying to make and free handlers: the attempts are refused, so the list
// never moves under the walk (the ThreadSanitizer build reports it if it does).
TEST_F(WindowManagerTest, WindowsCloseWhileAnotherThreadTriesToMakeAndFreeQueues) {
  KavelEventHandler* own_queue = system.CreateEventHandler("own queue", false);
  ASSERT_NE(own_queue, nullptr);
  const std::vector<KavelEventHandler*> handlers = system.EventHandlers().Pointers();
  std::atomic<int> attempts{0};
  std::atomic<int> made{0};
  std::atomic<bool> done{false};
  std::thread other([&] {
    while (!done.load()) {
      KavelEventHandler* handler = system.CreateEventHandler("elsewhere", false);
      if (handler) ++made;
      system.FreeEventHandler(handler ? handler : own_queue);
      ++attempts;
    }
  });
  int closed = 0;
  while (closed < 200 || attempts.load() < 200) {
    manager->DestroyWindow(Make("transient")->Eid());
    ++closed;
  }
  done.store(true);
  other.join();
  EXPECT_EQ(made.load(), 0);
  EXPECT_EQ(system.EventHandlers().Pointers(), handlers);
  EXPECT_EQ(manager->WindowCount(), 0);
}

// Device events reach every queue that hears the input handler, not only the
// system queue: each queue the system made is cleared of the closed window.
TEST_F(WindowManagerTest, DestroyingAWindowClearsItFromEveryQueueTheSystemMade) {
  KavelEventSource device;
  KavelInputHandler* input = system.InputHandlerField();
  ASSERT_NE(input, nullptr);
  KavelEventHandler* system_queue = system.SystemQueueField();
  KavelEventHandler* own_queue = system.CreateEventHandler("program's own queue", false);
  ASSERT_NE(own_queue, nullptr);
  own_queue->ListenTo(input);
  KavelEventHandler* queues[] = {system_queue, own_queue};
  for (KavelEventHandler* queue : queues) {
    ASSERT_TRUE(queue->ListensTo(input));
    queue->Clear(nullptr);
  }
  KavelGraphicsContext* closing = Make("closing");
  KavelGraphicsContext* kept = Make("kept");
  input->KavelEventSource::EmitEvent(DeviceEvent(KAVEL_EVENT_KEY_DOWN, &device, closing), nullptr);
  input->KavelEventSource::EmitEvent(DeviceEvent(KAVEL_EVENT_MOUSE_AXES, &device, kept), nullptr);

  manager->DestroyWindow(closing->Eid());

  for (KavelEventHandler* queue : queues) {
    SCOPED_TRACE(queue->ShortName());
    const std::vector<KavelEvent> left = queue->FilterEvents(&device, nullptr);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].type, KAVEL_EVENT_KEY_DOWN);
    EXPECT_EQ(left[0].window, nullptr);
    EXPECT_EQ(left[1].window, kept);
  }
}

TEST_F(WindowManagerTest, FocusMovesFromAnotherThreadWhileTheMainThreadReadsAndMakesWindows) {
  KavelGraphicsContext* first = Make("first");
  KavelGraphicsContext* second = Make("second");
  std::atomic<bool> done{false};
  std::thread focus([&] {
    for (int i = 0; i < 2000 && !done.load(); ++i) {
      manager->SwitchIn(i % 2 ? first : second);
      manager->SwitchOut(first);
    }
  });
  for (int i = 0; i < 200; ++i) {
    manager->GetActiveWindow();
    if (i % 50 == 0) manager->DestroyWindow(Make("transient")->Eid());
  }
  done.store(true);
  focus.join();
  EXPECT_EQ(manager->WindowCount(), 2);
}

}  // namespace
