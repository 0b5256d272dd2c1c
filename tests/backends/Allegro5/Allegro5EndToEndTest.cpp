#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_x.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "Allegro5InputHandler.hpp"
#include "Allegro5System.hpp"
#include "InputChecks.hpp"
#include "InputState.hpp"
#include "KavelEventHandler.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelTimer.hpp"
#include "LogCapture.hpp"
#include "PrivateXServer.hpp"
#include "RecordingListener.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>

#include "X11CloseRequest.hpp"

namespace {

PrivateXServer private_x_server;

ALLEGRO_DISPLAY* DisplayOf(KavelGraphicsContext* window) {
  Allegro5GraphicsContext* a5 = dynamic_cast<Allegro5GraphicsContext*>(window);
  return a5 ? a5->display : nullptr;
}

unsigned long XWindowOf(KavelGraphicsContext* window) {
  ALLEGRO_DISPLAY* display = DisplayOf(window);
  return display ? static_cast<unsigned long>(al_get_x_window_id(display)) : 0;
}

void RunCommand(const std::string& command) {
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << command;
}

// The X client that types and moves the pointer; format holds the window's %lu.
std::string Xdotool(const char* format, KavelGraphicsContext* window) {
  char args[256];
  std::snprintf(args, sizeof(args), format, XWindowOf(window));
  return std::string("xdotool ") + args;
}

void RequestClose(unsigned long window) {
  Display* x = XOpenDisplay(nullptr);
  ASSERT_NE(x, nullptr);
  RequestClose(x, window);
  XCloseDisplay(x);
}

// Takes system events (keeping the input state current, as a main loop does)
// until one matches, for at most `seconds`; the empty event when none came, with
// the events passed over (timer ticks aside) written out.
KavelEvent TakeUntil(KavelSystem* system, const std::function<bool(const KavelEvent&)>& match, double seconds = 10.0) {
  const double end = GetAllegroTime() + seconds;
  std::string passed;
  while (GetAllegroTime() < end) {
    KavelEvent event = system->TimedWaitForSystemEventAndUpdateState(0.05);
    if (event.type == KAVEL_EVENT_NONE) continue;
    if (match(event)) return event;
    if (event.type != KAVEL_EVENT_TIMER) {
      char line[96];
      std::snprintf(line, sizeof(line), " %d (window %p)", static_cast<int>(event.type),
                    static_cast<void*>(event.window));
      passed += line;
    }
  }
  std::fprintf(stderr, "no matching event; passed over:%s\n", passed.c_str());
  return KavelEvent();
}

std::function<bool(const KavelEvent&)> OfType(KAVEL_EVENT_TYPE type, KavelGraphicsContext* window) {
  return [type, window](const KavelEvent& e) { return e.type == type && e.window == window; };
}

class Allegro5EndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    RequireDisplay();
    ASSERT_TRUE(private_x_server.Start()) << "could not start an X server of the test's own";
    system = GetAllegro5System();
    ASSERT_NE(system, nullptr);
    states = system->Initialize(2047);
  }
  // Allegro lets go of the X server before it goes.
  static void TearDownTestSuite() {
    if (system && al_is_system_installed()) system->Shutdown();
    private_x_server.Stop();
  }
  void SetUp() override {
    ASSERT_NE(system, nullptr);
    ASSERT_TRUE(states & KAVEL_SYSTEM) << PrintFailedKavelInitStates(2047, states);
  }
  static Allegro5System* system;
  static int states;
};

Allegro5System* Allegro5EndToEndTest::system = nullptr;
int Allegro5EndToEndTest::states = 0;

// The whole road: a window opens, the system timer ticks into the system queue,
// focus, keyboard and mouse input made by another X client arrive as framework
// events of the right window and source and keep the input state current, and a
// close request arrives as the close event. Then the system shuts down.
TEST_F(Allegro5EndToEndTest, InputFromTheXServerReachesTheSystemQueueAndTheInputState) {
  Watchdog watchdog(120, "end-to-end run");
  Allegro5InputHandler* input = dynamic_cast<Allegro5InputHandler*>(system->GetInputHandler());
  ASSERT_NE(input, nullptr);

  KavelGraphicsContext* window = system->CreateGraphicsContext("end to end", 320, 240, ALLEGRO_WINDOWED);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->Valid());
  ASSERT_NE(XWindowOf(window), 0u);
  EXPECT_EQ(system->GetActiveWindow(), window);
  EXPECT_EQ(system->GetAssociatedContext(DisplayOf(window)), window);

  // About 60 Hz, in a wide band for a loaded machine.
  KavelTimer* timer = system->GetSystemTimer();
  timer->Start();
  {
    auto is_tick = [timer](const KavelEvent& e) {
      return e.type == KAVEL_EVENT_TIMER && e.timer.raw_source == timer->NativeSource();
    };
    const KavelEvent first = TakeUntil(system, is_tick);
    ASSERT_EQ(first.type, KAVEL_EVENT_TIMER);
    EXPECT_EQ(first.source, static_cast<KavelEventSource*>(timer));
    int ticks = 0;
    KavelEvent last = first;
    while (last.timestamp - first.timestamp < 1.0) {
      KavelEvent tick = TakeUntil(system, is_tick, 2.0);
      ASSERT_EQ(tick.type, KAVEL_EVENT_TIMER) << "the timer stopped ticking";
      last = tick;
      ++ticks;
    }
    const double rate = ticks / (last.timestamp - first.timestamp);
    EXPECT_GT(rate, 45.0);
    EXPECT_LT(rate, 75.0);
  }

  // Focus: the window gains it, loses it to a second window, and gets it back.
  KavelGraphicsContext* other = system->CreateGraphicsContext("other window", 160, 120, ALLEGRO_WINDOWED);
  ASSERT_NE(other, nullptr);
  RunCommand(Xdotool("windowfocus --sync %lu", window));
  KavelEvent in = TakeUntil(system, OfType(KAVEL_EVENT_DISPLAY_SWITCH_IN, window));
  ASSERT_EQ(in.type, KAVEL_EVENT_DISPLAY_SWITCH_IN);
  EXPECT_EQ(in.source, static_cast<KavelEventSource*>(window));
  EXPECT_EQ(system->GetActiveWindow(), window);
  RunCommand(Xdotool("windowfocus --sync %lu", other));
  KavelEvent out = TakeUntil(system, OfType(KAVEL_EVENT_DISPLAY_SWITCH_OUT, window));
  ASSERT_EQ(out.type, KAVEL_EVENT_DISPLAY_SWITCH_OUT);
  EXPECT_EQ(out.source, static_cast<KavelEventSource*>(window));
  EXPECT_EQ(TakeUntil(system, OfType(KAVEL_EVENT_DISPLAY_SWITCH_IN, other)).type, KAVEL_EVENT_DISPLAY_SWITCH_IN);
  EXPECT_EQ(system->GetActiveWindow(), other);
  RunCommand(Xdotool("windowfocus --sync %lu", window));
  ASSERT_EQ(TakeUntil(system, OfType(KAVEL_EVENT_DISPLAY_SWITCH_IN, window)).type, KAVEL_EVENT_DISPLAY_SWITCH_IN);
  system->FreeGraphicsContext(other);

  // A key held down, then let go.
  RunCommand(Xdotool("keydown --window %lu a", window));
  KavelEvent down = TakeUntil(system, OfType(KAVEL_EVENT_KEY_DOWN, window));
  ASSERT_EQ(down.type, KAVEL_EVENT_KEY_DOWN);
  EXPECT_EQ(down.keyboard.keycode, ALLEGRO_KEY_A);
  EXPECT_EQ(down.source, static_cast<KavelEventSource*>(input->KeyboardHandler()));
  EXPECT_TRUE(kb_press(KEY_A));
  EXPECT_TRUE(key_down[KEY_A]);
  TakeUntil(system, [](const KavelEvent&) { return true; });
  EXPECT_TRUE(kb_held(KEY_A));
  RunCommand(Xdotool("keyup --window %lu a", window));
  KavelEvent up = TakeUntil(system, OfType(KAVEL_EVENT_KEY_UP, window));
  ASSERT_EQ(up.type, KAVEL_EVENT_KEY_UP);
  EXPECT_TRUE(kb_release(KEY_A));
  EXPECT_FALSE(key_down[KEY_A]);

  // The pointer moves into the window and clicks.
  RunCommand(Xdotool("mousemove --window %lu 37 41 click 1", window));
  KavelEvent click = TakeUntil(system, OfType(KAVEL_EVENT_MOUSE_BUTTON_DOWN, window));
  ASSERT_EQ(click.type, KAVEL_EVENT_MOUSE_BUTTON_DOWN);
  EXPECT_EQ(click.source, static_cast<KavelEventSource*>(input->MouseHandler()));
  EXPECT_EQ(click.mouse.button, 1u);
  EXPECT_EQ(mouse_x, 37);
  EXPECT_EQ(mouse_y, 41);
  EXPECT_TRUE(ms_press(1));
  EXPECT_EQ(TakeUntil(system, OfType(KAVEL_EVENT_MOUSE_BUTTON_UP, window)).type, KAVEL_EVENT_MOUSE_BUTTON_UP);
  EXPECT_TRUE(ms_release(1));

  // A close request from the window manager's side.
  RequestClose(XWindowOf(window));
  KavelEvent close = TakeUntil(system, OfType(KAVEL_EVENT_DISPLAY_CLOSE, window));
  ASSERT_EQ(close.type, KAVEL_EVENT_DISPLAY_CLOSE);
  EXPECT_EQ(close.source, static_cast<KavelEventSource*>(window));
  system->FreeGraphicsContext(window);
}

// Keyboard and mouse events reach the system queue with their device handler as
// source, so they stay queued when their window closes. They keep their place,
// the key's release included (the input state needs it), but no longer name the
// window, which a consumer would otherwise read after it was freed.
TEST_F(Allegro5EndToEndTest, DeviceEventsQueuedWhenTheirWindowClosesNoLongerNameIt) {
  Watchdog watchdog(120, "closing a window with its input queued");
  KavelGraphicsContext* window = system->CreateGraphicsContext("closing with input", 200, 150, ALLEGRO_WINDOWED);
  ASSERT_NE(window, nullptr);
  RunCommand(Xdotool("windowfocus --sync %lu", window));
  ASSERT_EQ(TakeUntil(system, OfType(KAVEL_EVENT_DISPLAY_SWITCH_IN, window)).type, KAVEL_EVENT_DISPLAY_SWITCH_IN);

  // What reaches the queue from now on, while the events stay queued.
  RecordingListener arrivals;
  arrivals.ListenTo(system->GetSystemQueue());
  RunCommand(Xdotool("keydown --window %lu b", window));
  RunCommand(Xdotool("keyup --window %lu b", window));
  RunCommand(Xdotool("mousemove --window %lu 20 30 click 1", window));
  auto arrived = [&](KAVEL_EVENT_TYPE type) {
    for (const RecordingListener::Received& r : arrivals.Events()) {
      if (r.event.type == type && r.event.window == window) return true;
    }
    return false;
  };
  ASSERT_TRUE(Eventually([&] { return arrived(KAVEL_EVENT_KEY_UP) && arrived(KAVEL_EVENT_MOUSE_BUTTON_UP); }));
  arrivals.StopListeningAndWait();
  int device_events = 0;
  for (const RecordingListener::Received& r : arrivals.Events()) {
    if (r.event.window == window && r.event.source != static_cast<KavelEventSource*>(window)) ++device_events;
  }

  const void* closed = window;
  system->FreeGraphicsContext(window);

  int naming_the_closed_window = 0;
  int without_a_window = 0;
  bool key_released = false;
  for (KavelEvent e = system->GetSystemEvent(); e.type != KAVEL_EVENT_NONE; e = system->GetSystemEvent()) {
    if (e.window == closed) ++naming_the_closed_window;
    if (e.type == KAVEL_EVENT_TIMER) continue;
    if (!e.window) ++without_a_window;
    if (e.type == KAVEL_EVENT_KEY_UP && e.keyboard.keycode == ALLEGRO_KEY_B) key_released = true;
  }
  EXPECT_EQ(naming_the_closed_window, 0);
  EXPECT_GE(without_a_window, device_events);
  EXPECT_TRUE(key_released);
  EXPECT_FALSE(key_down[KEY_B]);
}

// The whole start-up and shutdown with a window leaves nothing of ours behind.
TEST_F(Allegro5EndToEndTest, ShutdownWithAWindowOpenLeavesNothingBehind) {
  KavelGraphicsContext* window = system->CreateGraphicsContext("last window", 200, 100, ALLEGRO_WINDOWED);
  ASSERT_NE(window, nullptr);
  system->GetSystemTimer()->Start();
  TakeUntil(system, [](const KavelEvent& e) { return e.type == KAVEL_EVENT_TIMER; });
  Within(30, "system shutdown", [&] { system->Shutdown(); });
  EXPECT_FALSE(al_is_system_installed());
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks; its report is above";
#endif
}

}  // namespace
