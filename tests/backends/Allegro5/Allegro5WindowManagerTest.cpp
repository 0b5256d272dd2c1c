#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "A5DeviceTestUtil.hpp"
#include "A5WindowTestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5Thread.hpp"
#include "KavelException.hpp"
#include "RecordingListener.hpp"
#include "StringUtils.hpp"

namespace {

class Allegro5WindowManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartAllegroWindows();
    manager = GetAllegro5WindowManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(x.Open());
    queue = A5System()->ExistingSystemQueue();
    ASSERT_NE(queue, nullptr);
    queue->Clear(nullptr);
  }

  void TearDown() override {
    for (KavelGraphicsContext* window : windows) Close(window);
    if (queue) queue->Clear(nullptr);
  }

  Allegro5GraphicsContext* Open(const std::string& name, int w = 200, int h = 150) {
    KavelGraphicsContext* window = manager->CreateWindow(name, w, h, kWindowFlags);
    windows.push_back(window);
    return dynamic_cast<Allegro5GraphicsContext*>(window);
  }

  void Close(KavelGraphicsContext*& window) {
    if (!window) return;
    Watchdog watchdog(30, std::string("closing window ") + window->ShortName());
    manager->DestroyWindow(window->Eid());
    window = nullptr;
  }

  // Every queued display event that names the window, taken out of the queue.
  std::vector<KavelEvent> QueuedEventsOf(const void* window) {
    std::vector<KavelEvent> found;
    for (KAVEL_EVENT_TYPE type = KAVEL_EVENT_DISPLAY_CREATE; type <= KAVEL_EVENT_DISPLAY_RESUME_DRAWING; ++type) {
      for (const KavelEvent& e : queue->FilterEvents(type, nullptr)) {
        if (e.window == window || e.source == window) found.push_back(e);
      }
    }
    return found;
  }

  // The refusals of closes asked for on other threads: every ERROR line, and
  // whether each names the window and the thread.
  static std::vector<std::string> ErrorLines(const LogCapture& log) {
    std::vector<std::string> errors;
    for (const std::string& line : log.Lines()) {
      if (line.find("KAVEL ERROR") == 0) errors.push_back(line);
    }
    return errors;
  }
  static bool RefusalNames(const std::string& line, const std::string& window, const std::string& thread) {
    return line.find("KavelWindowManager::DestroyWindow - refusing to destroy " + window + " on " + thread + ": ") !=
           std::string::npos;
  }

  Allegro5WindowManager* manager = nullptr;
  KavelEventHandler* queue = nullptr;
  XConnection x;
  std::vector<KavelGraphicsContext*> windows;
};

}  // namespace

TEST_F(Allegro5WindowManagerTest, CreatingAWindowRegistersItsDisplayOnce) {
  LogCapture log;
  Allegro5GraphicsContext* window = Open("registered");
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->display, nullptr);
  EXPECT_EQ(log.Count(StringPrintF("Allegro5WindowManager::AddDisplay - adding ALLEGRO_DISPLAY* %p .",
                                   static_cast<void*>(window->display))),
            1);
  EXPECT_EQ(manager->GetAssociatedContext(window->display), window);
  EXPECT_EQ(manager->GetActiveWindow(), window);
}

TEST_F(Allegro5WindowManagerTest, FocusThroughX11SwitchesInAndOutWithTheActiveWindowAlreadyCurrent) {
  Watchdog watchdog(60, "focus switching in and out");
  Allegro5GraphicsContext* window = Open("focused");
  ASSERT_NE(window, nullptr);
  x.FocusAway();
  // Switches of the window's first moments may still be on their way.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  manager->SwitchOut(window);

  // Each switch of the window with the active window as a listener saw it then.
  struct Seen {
    KAVEL_EVENT_TYPE type;
    KavelGraphicsContext* active;
  };
  std::mutex seen_mutex;
  std::vector<Seen> seen;
  RecordingListener listener;
  listener.on_event = [&](const KavelEvent& e, KavelThread*) {
    if (e.type != KAVEL_EVENT_DISPLAY_SWITCH_IN && e.type != KAVEL_EVENT_DISPLAY_SWITCH_OUT) return;
    KavelGraphicsContext* active = manager->GetActiveWindow();
    std::lock_guard<std::mutex> lock(seen_mutex);
    seen.push_back({e.type, active});
  };
  // The first switch of the type from `from` on; -1 while there is none.
  auto first_seen = [&](KAVEL_EVENT_TYPE type, size_t from) {
    std::lock_guard<std::mutex> lock(seen_mutex);
    for (size_t i = from; i < seen.size(); ++i) {
      if (seen[i].type == type) return static_cast<int>(i);
    }
    return -1;
  };
  auto active_at = [&](int i) {
    std::lock_guard<std::mutex> lock(seen_mutex);
    return seen[static_cast<size_t>(i)].active;
  };
  auto seen_count = [&] {
    std::lock_guard<std::mutex> lock(seen_mutex);
    return seen.size();
  };
  window->SubscribeListener(&listener);
  queue->Clear(nullptr);

  EXPECT_EQ(manager->GiveWindowFocus(window->Eid()), -1);
  EXPECT_EQ(x.FocusedWindow(), al_get_x_window_id(window->display));
  int in_at = -1;
  ASSERT_TRUE(Eventually([&] { return (in_at = first_seen(KAVEL_EVENT_DISPLAY_SWITCH_IN, 0)) >= 0; }));
  EXPECT_EQ(active_at(in_at), window);
  KavelEvent in;
  ASSERT_TRUE(AwaitQueued(KAVEL_EVENT_DISPLAY_SWITCH_IN, &in));
  EXPECT_EQ(in.window, window);
  EXPECT_EQ(in.source, static_cast<KavelEventSource*>(window));
  EXPECT_EQ(in.timestamp, -1.0);

  const size_t before_away = seen_count();
  x.FocusAway();
  int out_at = -1;
  ASSERT_TRUE(Eventually([&] { return (out_at = first_seen(KAVEL_EVENT_DISPLAY_SWITCH_OUT, before_away)) >= 0; }));
  EXPECT_EQ(active_at(out_at), nullptr);
  KavelEvent out;
  ASSERT_TRUE(AwaitQueued(KAVEL_EVENT_DISPLAY_SWITCH_OUT, &out));
  EXPECT_EQ(out.window, window);
  EXPECT_EQ(out.timestamp, -1.0);
  window->UnsubscribeListener(&listener);
}

TEST_F(Allegro5WindowManagerTest, FocusForAnEidWithoutAWindowChangesNothing) {
  Allegro5GraphicsContext* window = Open("gone");
  const int eid = window->Eid();
  Close(windows.back());
  x.FocusAway();
  const Window before = x.FocusedWindow();
  EXPECT_EQ(manager->GiveWindowFocus(eid), -1);
  EXPECT_EQ(manager->GiveWindowFocus(999999), -1);
  EXPECT_EQ(x.FocusedWindow(), before);
}

TEST_F(Allegro5WindowManagerTest, ADeleteWindowMessageGivesTheCloseEventInTheSystemQueue) {
  Watchdog watchdog(30, "close request through WM_DELETE_WINDOW");
  Allegro5GraphicsContext* window = Open("closable");
  x.SendDeleteWindow(window->display);
  KavelEvent close;
  ASSERT_TRUE(AwaitQueued(KAVEL_EVENT_DISPLAY_CLOSE, &close));
  EXPECT_EQ(close.window, window);
  EXPECT_EQ(close.source, static_cast<KavelEventSource*>(window));
  EXPECT_EQ(close.timestamp, -1.0);
  // The request only asks: the window stays open until the program closes it.
  EXPECT_TRUE(window->Valid());
}

TEST_F(Allegro5WindowManagerTest, ClosingAWindowRunsTheHandshakeInOrder) {
  Allegro5GraphicsContext* window = Open("handshake");
  const std::string full_name = window->FullName();
  const std::string display = StringPrintF("%p", static_cast<void*>(window->display));
  LogCapture log;
  Close(windows.back());

  const std::vector<std::string> lines = log.Lines();
  const char* const steps[] = {"KavelWindowManager::DestroyWindow - destroying ",
                               "Allegro5WindowManagerProcess received event ",
                               "KAVEL_EVENT_WM_CLOSE_WINDOW received by A5WindowManagerProcess",
                               "A5WindowManagerProcess : Closing display ",
                               "SignalClose acknowledged for window ",
                               "Allegro5WindowManager::RemoveDisplay - removing ALLEGRO_DISPLAY* "};
  const std::string expected[] = {full_name,     KavelEventName(KAVEL_EVENT_WM_CLOSE_WINDOW), "", display, full_name,
                                  display + " ."};
  int at = 0;
  for (size_t i = 0; i < 6; ++i) {
    const int found = FindLine(lines, std::string(steps[i]) + expected[i], at);
    ASSERT_GE(found, 0) << "step " << i << " (" << steps[i] << expected[i] << ") missing or out of order:\n"
                        << log.Text();
    at = found + 1;
  }
  EXPECT_EQ(manager->DisplayCount(), 0u);
}

TEST_F(Allegro5WindowManagerTest, TheCloseCommandIsEmittedOnTheManagerWithTheWindowsPlace) {
  Allegro5GraphicsContext* window = Open("announced", 240, 160);
  const int x_pos = window->XPos();
  const int y_pos = window->YPos();
  const void* address = window;
  RecordingListener listener;
  manager->SubscribeListener(&listener);
  Close(windows.back());
  manager->UnsubscribeListener(&listener);

  ASSERT_EQ(listener.Count(), 1u);
  const KavelEvent e = listener.Events()[0].event;
  EXPECT_EQ(e.type, KAVEL_EVENT_WM_CLOSE_WINDOW);
  EXPECT_EQ(static_cast<const void*>(e.window), address);
  EXPECT_EQ(e.source, nullptr);
  EXPECT_EQ(e.timestamp, -1.0);
  EXPECT_EQ(e.display.x, x_pos);
  EXPECT_EQ(e.display.y, y_pos);
  EXPECT_EQ(e.display.width, 240);
  EXPECT_EQ(e.display.height, 160);
  EXPECT_EQ(listener.Events()[0].thread, manager->ManagerThread());
}

TEST_F(Allegro5WindowManagerTest, NoEventOfAClosedWindowReachesTheSystemQueue) {
  Allegro5GraphicsContext* window = Open("flooded");
  const void* address = window;
  // A burst of focus changes, some still queued or under way when the window closes.
  for (int i = 0; i < 20; ++i) {
    x.Focus(window->display);
    x.FocusAway();
  }
  Close(windows.back());
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(QueuedEventsOf(address).empty());
}

// Device events whose window was looked up before the window closed, and that are
// still on their way to the system queue when it closes, reach the queue cleared
// of it: the close waits for their delivery before it clears the queue.
TEST_F(Allegro5WindowManagerTest, DeviceEventsOnTheirWayWhenTheWindowClosesReachTheQueueClearedOfIt) {
  Allegro5GraphicsContext* window = Open("closed under way");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(manager->GetActiveWindow(), window);
  // The listeners outlive the device, whose thread may still deliver to them.
  HoldingListener holding(HoldingListener::kByArrival);
  RecordingListener behind;
  Allegro5EventHandler device("test device", false);
  ASSERT_TRUE(device.Create());
  // However the test ends, the thread is let go before the device is destroyed.
  struct LetGo {
    HoldingListener& holding;
    ~LetGo() { holding.Release(std::numeric_limits<int>::max()); }
  } let_go_at_the_end{holding};
  // First of the device's listeners, so it holds the event back from the queue.
  holding.ListenTo(&device);
  queue->ListenTo(&device);
  behind.ListenTo(&device);
  NativeSource native(device);

  // Each kind that looks a window up: by the event's display, or the active one.
  std::vector<ALLEGRO_EVENT> kinds(4);
  kinds[0] = NativeSource::Blank(ALLEGRO_EVENT_KEY_DOWN);
  kinds[0].keyboard.display = window->display;
  kinds[1] = NativeSource::Blank(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN);
  kinds[1].mouse.display = window->display;
  kinds[2] = NativeSource::Blank(ALLEGRO_EVENT_TOUCH_BEGIN);
  kinds[2].touch.display = window->display;
  kinds[3] = NativeSource::Blank(ALLEGRO_EVENT_JOYSTICK_AXIS);

  // Held in the delivery of a first event while the four wait behind it, the
  // thread takes them as one batch, looks their window up and is held again in
  // the delivery of the first of them: the queue has none of the four yet.
  holding.HoldAt(0);
  native.EmitAsDevice(kinds[0]);
  ASSERT_TRUE(holding.HeldAt(0));
  for (const ALLEGRO_EVENT& kind : kinds) native.EmitAsDevice(kind);
  holding.HoldAt(1);
  holding.Release(0);
  ASSERT_TRUE(holding.HeldAt(1));
  ASSERT_EQ(holding.Events().back().event.window, window);

  // The batch is let go only once the close has had ample time to end without it.
  std::atomic<bool> closed{false};
  std::atomic<bool> let_go{false};
  std::thread releaser([&] {
    Eventually([&] { return closed.load(); }, 0.3);
    let_go.store(true);
    holding.Release(1);
  });
  Close(windows.back());
  const bool batch_delivered_first = let_go.load();
  closed.store(true);
  releaser.join();
  EXPECT_TRUE(batch_delivered_first) << "the close ended while events looked up before it were on their way";

  ASSERT_TRUE(Eventually([&] { return behind.Count() == 1 + kinds.size(); }));
  const std::vector<KavelEvent> queued = queue->FilterEvents(&device, nullptr);
  ASSERT_EQ(queued.size(), 1 + kinds.size()) << "cleared, not dropped";
  for (size_t i = 0; i < queued.size(); ++i) {
    EXPECT_EQ(queued[i].type, static_cast<KAVEL_EVENT_TYPE>(kinds[i == 0 ? 0 : i - 1].type));
    EXPECT_EQ(queued[i].window, nullptr) << KavelEventName(queued[i].type);
  }
}

// The same with the timing left to chance, many times over: windows close while a
// device keeps sending events to them, and to the active window.
TEST_F(Allegro5WindowManagerTest, WindowsClosingWhileADeviceFloodsThemLeaveNoQueuedEventNamingThem) {
  // Slows each delivery down, so that many events are on their way at any time;
  // it outlives the device, whose thread may still deliver to it.
  RecordingListener slow;
  slow.on_event = [](const KavelEvent&, KavelThread*) { std::this_thread::sleep_for(std::chrono::microseconds(50)); };
  Allegro5EventHandler device("flooding device", false);
  ASSERT_TRUE(device.Create());
  slow.ListenTo(&device);
  queue->ListenTo(&device);
  NativeSource native(device);
  std::atomic<ALLEGRO_DISPLAY*> target{nullptr};
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    ALLEGRO_EVENT key = NativeSource::Blank(ALLEGRO_EVENT_KEY_DOWN);
    ALLEGRO_EVENT joystick = NativeSource::Blank(ALLEGRO_EVENT_JOYSTICK_AXIS);
    while (!stop.load()) {
      // A closed window's display is only compared, never used.
      key.keyboard.display = target.load();
      native.EmitAsDevice(key);
      native.EmitAsDevice(joystick);
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });
  struct StopFlood {
    std::atomic<bool>& stop;
    std::thread& flood;
    ~StopFlood() {
      stop.store(true);
      flood.join();
    }
  } stop_flood_at_the_end{stop, flood};
  for (int round = 0; round < 8; ++round) {
    Allegro5GraphicsContext* window = Open("flooded " + std::to_string(round));
    ASSERT_NE(window, nullptr);
    target.store(window->display);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const void* address = window;
    Close(windows.back());
    // No other window lives now that could have the closed one's address.
    for (const KavelEvent& e : queue->FilterEvents(&device, nullptr)) {
      ASSERT_NE(static_cast<const void*>(e.window), address) << "round " << round << ", " << KavelEventName(e.type);
    }
  }
}

TEST_F(Allegro5WindowManagerTest, ClosingOneWindowWhileAnotherGetsABurstOfEventsCompletes) {
  Allegro5GraphicsContext* closing = Open("closing");
  Allegro5GraphicsContext* busy = Open("busy");
  ASSERT_NE(closing, nullptr);
  ASSERT_NE(busy, nullptr);
  std::atomic<bool> stop{false};
  std::thread burst([&] {
    XConnection own;
    while (!stop.load()) {
      own.Focus(busy->display);
      own.FocusAway();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  {
    Watchdog watchdog(30, "closing a window while another gets a burst of events");
    Close(windows[0]);
  }
  stop.store(true);
  burst.join();

  // The manager still serves the other window.
  queue->Clear(nullptr);
  x.Focus(busy->display);
  KavelEvent in;
  ASSERT_TRUE(AwaitQueued(KAVEL_EVENT_DISPLAY_SWITCH_IN, &in));
  EXPECT_EQ(in.window, busy);
}

TEST_F(Allegro5WindowManagerTest, ADisplayWithoutAWindowIsReportedWithAnEmptyLineAfter) {
  LogCapture log;
  ALLEGRO_DISPLAY* stranger = reinterpret_cast<ALLEGRO_DISPLAY*>(static_cast<intptr_t>(0x1234));
  EXPECT_EQ(manager->GetAssociatedContext(stranger), nullptr);
  const std::vector<std::string> lines = log.Lines();
  const int at = FindLine(lines, StringPrintF("Failed to retrieve window for ALLEGRO_DISPLAY* %p.", stranger));
  ASSERT_GE(at, 0) << log.Text();
  EXPECT_NE(lines[at].find("WARN"), std::string::npos);
  ASSERT_LT(at + 1, static_cast<int>(lines.size()));
  EXPECT_EQ(lines[at + 1], "");
  manager->RemoveDisplay(stranger);
  manager->RemoveDisplay(nullptr);
}

TEST_F(Allegro5WindowManagerTest, AddDisplayRefusesNullWindowsAndDisplays) {
  Allegro5GraphicsContext* window = Open("adds");
  struct Case {
    KavelGraphicsContext* window;
    ALLEGRO_DISPLAY* display;
    const char* text;
  } cases[] = {{nullptr, nullptr, "Allegro5WindowManager::AddDisplay - window is null!"},
               {nullptr, window->display, "Allegro5WindowManager::AddDisplay - window is null!"},
               {window, nullptr, "Allegro5WindowManager::AddDisplay - display is null!"}};
  for (const Case& c : cases) {
    try {
      manager->AddDisplay(c.window, c.display);
      ADD_FAILURE() << "no exception for " << c.text;
    } catch (const KavelException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST_F(Allegro5WindowManagerTest, DisplayEventsOfUnknownTypesAreDroppedWithAWarning) {
  Allegro5GraphicsContext* window = Open("monitors");
  RecordingListener listener;
  window->SubscribeListener(&listener);
  for (unsigned int type : {60u, 61u}) {
    ALLEGRO_EVENT e;
    std::memset(&e, 0, sizeof(e));
    e.display.type = type;
    e.display.source = window->display;
    e.any.source = al_get_display_event_source(window->display);
    EXPECT_THROW(manager->GetKavelDisplayEvent(e), KavelException);
    LogCapture log;
    EXPECT_TRUE(manager->HandleManagerEvent(e, manager->ManagerThread()));
    EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
    const std::string text = StringPrintF("A5WindowProcess : We don't monitor this kind of event (%u).", type);
    const std::vector<std::string> lines = log.Lines();
    const int at = FindLine(lines, text);
    ASSERT_GE(at, 0) << log.Text();
    EXPECT_NE(lines[at].find("WARN"), std::string::npos);
  }
  EXPECT_EQ(listener.Count(), 0u);
  EXPECT_TRUE(manager->ManagerThread()->Running());
  window->UnsubscribeListener(&listener);
}

TEST_F(Allegro5WindowManagerTest, DisplayEventsConvertWithTheirPayload) {
  Allegro5GraphicsContext* window = Open("converted");
  ALLEGRO_EVENT e;
  std::memset(&e, 0, sizeof(e));
  e.display.type = ALLEGRO_EVENT_DISPLAY_RESIZE;
  e.display.source = window->display;
  e.display.x = 3;
  e.display.y = 4;
  e.display.width = 50;
  e.display.height = 60;
  e.display.orientation = ALLEGRO_DISPLAY_ORIENTATION_90_DEGREES;
  e.display.timestamp = 12.5;
  e.any.source = al_get_display_event_source(window->display);
  const KavelEvent converted = manager->GetKavelDisplayEvent(e);
  EXPECT_EQ(converted.type, KAVEL_EVENT_DISPLAY_RESIZE);
  EXPECT_EQ(converted.window, window);
  EXPECT_EQ(converted.source, static_cast<KavelEventSource*>(window));
  EXPECT_EQ(converted.timestamp, -1.0);
  EXPECT_EQ(converted.display.x, 3);
  EXPECT_EQ(converted.display.y, 4);
  EXPECT_EQ(converted.display.width, 50);
  EXPECT_EQ(converted.display.height, 60);
  EXPECT_EQ(converted.display.orientation, ALLEGRO_DISPLAY_ORIENTATION_90_DEGREES);
}

TEST_F(Allegro5WindowManagerTest, AResizeOfTheXWindowReachesTheQueueAndIsAcknowledged) {
  Watchdog watchdog(30, "resizing a window from outside");
  KavelGraphicsContext* made = manager->CreateWindow("resizable", 200, 150, kWindowFlags | ALLEGRO_RESIZABLE);
  windows.push_back(made);
  Allegro5GraphicsContext* window = dynamic_cast<Allegro5GraphicsContext*>(made);
  ASSERT_NE(window, nullptr);
  x.Resize(window->display, 260, 180);
  KavelEvent resize;
  ASSERT_TRUE(AwaitQueued(KAVEL_EVENT_DISPLAY_RESIZE, &resize));
  EXPECT_EQ(resize.window, window);
  EXPECT_EQ(resize.display.width, 260);
  EXPECT_EQ(resize.display.height, 180);
  EXPECT_EQ(window->Width(), 200);
  window->AcknowledgeResize();
  EXPECT_EQ(window->Width(), 260);
  EXPECT_EQ(window->Height(), 180);
}

// A listener on a device's event thread that closes the window of each event it
// is handed: the closes are refused (on that thread the close would wait for its
// own batch, and leave the rest of the batch naming the closed window), the
// window stays open, and once the owning thread closes it no queue holds an event
// naming it.
TEST_F(Allegro5WindowManagerTest, AListenerOnAnEventThreadCannotCloseTheWindowOfItsEvent) {
  Watchdog watchdog(60, "a listener on an event thread closing its event's window");
  Allegro5GraphicsContext* window = Open("closed by a listener");
  ASSERT_NE(window, nullptr);
  const std::string name = window->FullName();
  const int eid = window->Eid();
  std::atomic<int> asked{0};
  RecordingListener closer;
  closer.on_event = [&](const KavelEvent& e, KavelThread*) {
    if (e.window) manager->DestroyWindow(eid);
    ++asked;
  };
  Allegro5EventHandler device("closing device", false);
  ASSERT_TRUE(device.Create());
  queue->ListenTo(&device);
  closer.ListenTo(&device);
  NativeSource native(device);
  const int kEvents = 6;
  LogCapture log;
  for (int i = 0; i < kEvents; ++i) {
    ALLEGRO_EVENT key = NativeSource::Blank(ALLEGRO_EVENT_KEY_DOWN);
    key.keyboard.display = window->display;
    key.keyboard.keycode = ALLEGRO_KEY_A + i;
    native.EmitAsDevice(key);
  }
  ASSERT_TRUE(Eventually([&] { return asked.load() == kEvents; }));

  const std::vector<std::string> errors = ErrorLines(log);
  ASSERT_EQ(errors.size(), static_cast<size_t>(kEvents)) << log.Text();
  for (const std::string& line : errors)
    EXPECT_TRUE(RefusalNames(line, name, device.EventThread()->FullName())) << line;
  EXPECT_TRUE(window->Valid());
  EXPECT_EQ(manager->GetAssociatedContext(window->display), window);
  EXPECT_EQ(manager->WindowCount(), 1);
  EXPECT_EQ(queue->FilterEvents(KAVEL_EVENT_KEY_DOWN, nullptr).size(), static_cast<size_t>(kEvents))
      << "the events were held back or lost";

  // Queued again, they are cleared of the window once the owning thread closes it.
  for (int i = 0; i < kEvents; ++i) {
    ALLEGRO_EVENT key = NativeSource::Blank(ALLEGRO_EVENT_KEY_UP);
    key.keyboard.display = window->display;
    native.EmitAsDevice(key);
  }
  ASSERT_TRUE(Eventually([&] { return asked.load() == 2 * kEvents; }));
  closer.StopListeningTo(&device);
  Close(windows.back());
  const std::vector<KavelEvent> left = queue->FilterEvents(&device, nullptr);
  EXPECT_EQ(left.size(), static_cast<size_t>(kEvents));
  for (const KavelEvent& e : left) EXPECT_EQ(e.window, nullptr) << KavelEventName(e.type);
}

// Two listeners on two event threads, each closing one window at the same moment:
// each would wait for the other's batch. Both calls return, refused.
TEST_F(Allegro5WindowManagerTest, TwoEventThreadsClosingAWindowEachAtOnceBothReturn) {
  Watchdog watchdog(60, "two event threads closing a window each at once");
  Allegro5GraphicsContext* windows_made[] = {Open("first closed at once"), Open("second closed at once")};
  ASSERT_TRUE(windows_made[0] && windows_made[1]);
  std::atomic<int> arrived{0};
  std::atomic<int> returned{0};
  struct Closer {
    RecordingListener listener;
    Allegro5EventHandler device{"device closing at once", false};
  } closers[2];
  for (int i = 0; i < 2; ++i) {
    const int eid = windows_made[i]->Eid();
    closers[i].listener.on_event = [&, eid](const KavelEvent&, KavelThread*) {
      // Both deliveries are under way before either asks.
      ++arrived;
      while (arrived.load() < 2) std::this_thread::yield();
      manager->DestroyWindow(eid);
      ++returned;
    };
    ASSERT_TRUE(closers[i].device.Create());
    closers[i].listener.ListenTo(&closers[i].device);
  }
  LogCapture log;
  {
    NativeSource first(closers[0].device);
    NativeSource second(closers[1].device);
    NativeSource* natives[] = {&first, &second};
    for (int i = 0; i < 2; ++i) {
      ALLEGRO_EVENT key = NativeSource::Blank(ALLEGRO_EVENT_KEY_DOWN);
      key.keyboard.display = windows_made[i]->display;
      natives[i]->EmitAsDevice(key);
    }
    ASSERT_TRUE(Eventually([&] { return returned.load() == 2; }));
  }
  const std::vector<std::string> errors = ErrorLines(log);
  ASSERT_EQ(errors.size(), 2u) << log.Text();
  for (int i = 0; i < 2; ++i) {
    const std::string name = windows_made[i]->FullName();
    const std::string thread = closers[i].device.EventThread()->FullName();
    EXPECT_TRUE(RefusalNames(errors[0], name, thread) || RefusalNames(errors[1], name, thread)) << log.Text();
    EXPECT_TRUE(windows_made[i]->Valid());
  }
  EXPECT_EQ(manager->WindowCount(), 2);
}

// A system queue listener that closes the window at its switch-in runs on the
// manager thread, which then emits on: refused, the window stays whole and the
// thread goes on serving it.
TEST_F(Allegro5WindowManagerTest, AListenerOnTheManagerThreadCannotCloseAWindow) {
  Watchdog watchdog(60, "a listener on the manager thread closing a window");
  Allegro5GraphicsContext* window = Open("closed at its switch-in");
  ASSERT_NE(window, nullptr);
  const std::string name = window->FullName();
  const int eid = window->Eid();
  x.FocusAway();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::atomic<int> asked{0};
  RecordingListener closer;
  closer.on_event = [&](const KavelEvent& e, KavelThread*) {
    if (e.type != KAVEL_EVENT_DISPLAY_SWITCH_IN || e.window != window) return;
    manager->DestroyWindow(eid);
    ++asked;
  };
  closer.ListenTo(queue);
  LogCapture log;
  x.Focus(window->display);
  ASSERT_TRUE(Eventually([&] { return asked.load() > 0; }));
  closer.StopListeningTo(queue);
  // Each switch-in that came by then asked once.
  const std::vector<std::string> errors = ErrorLines(log);
  ASSERT_GE(errors.size(), 1u) << log.Text();
  for (const std::string& line : errors)
    EXPECT_TRUE(RefusalNames(line, name, manager->ManagerThread()->FullName())) << line;
  EXPECT_TRUE(window->Valid());
  EXPECT_EQ(manager->WindowCount(), 1);

  queue->Clear(nullptr);
  x.FocusAway();
  KavelEvent out;
  ASSERT_TRUE(AwaitQueued(KAVEL_EVENT_DISPLAY_SWITCH_OUT, &out));
  EXPECT_EQ(out.window, window);
}
