/*
 * Checks that shutting down the library with two windows open closes each through its handshake
 * while the manager thread runs, and only then ends that thread. A second thread keeps converting
 * a key event for the first window the whole time, as input threads would. After shutdown it must
 * keep converting, and the conversion must name no window. The captured log is searched in order
 * to prove the sequence.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "A5WindowTestUtil.hpp"
#include "Allegro5EventConversion.hpp"
#include "Allegro5Workers.hpp"
#include "StringUtils.hpp"

// Destroying the manager with open windows: each closes through its own handshake
// while the thread still runs, and only then does the thread end. Meanwhile an
// event thread keeps looking windows up through the manager, as the input
// handlers' threads do.
TEST(Allegro5WindowManagerShutdownTest, DestroyingTheManagerClosesEveryWindowThenEndsTheThread) {
  StartAllegroWindows();
  Allegro5WindowManager* manager = GetAllegro5WindowManager();
  ASSERT_NE(manager, nullptr);
  KavelGraphicsContext* first = manager->CreateWindow("first", 200, 150, kWindowFlags);
  KavelGraphicsContext* second = manager->CreateWindow("second", 200, 150, kWindowFlags);
  const std::string first_name = first->FullName();
  const std::string second_name = second->FullName();
  ASSERT_TRUE(Allegro5Workers::Enlisted(manager));

  // The zeroed event carries only the first window's display, so converting it looks the window up
  // through the manager.
  ALLEGRO_EVENT key;
  std::memset(&key, 0, sizeof(key));
  key.keyboard.type = ALLEGRO_EVENT_KEY_DOWN;
  key.keyboard.display = dynamic_cast<Allegro5GraphicsContext*>(first)->display;
  ASSERT_EQ(GetKavelEvent(key).window, first);
  std::atomic<bool> stop{false};
  std::atomic<int> lookups{0};
  std::thread event_thread([&] {
    while (!stop.load()) {
      GetKavelEvent(key);
      ++lookups;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  // More than ten lookups make sure the shutdown overlaps the event thread's loop.
  ASSERT_TRUE(Eventually([&] { return lookups.load() > 10; }));

  LogCapture log;
  {
    Watchdog watchdog(30, "destroying the window manager with two windows");
    KavelLibrary::ShutDown();
  }
  const int after_shutdown = lookups.load();
  // Ten further lookups after shutdown show the conversion keeps returning once the manager is
  // gone.
  ASSERT_TRUE(Eventually([&] { return lookups.load() > after_shutdown + 10; }));
  stop.store(true);
  event_thread.join();
  EXPECT_EQ(GetKavelEvent(key).window, nullptr);
  const std::vector<std::string> lines = log.Lines();
  // Each search starts just past the last match, so the four steps must appear in order, the first
  // window's before the second's.
  int at = 0;
  for (const std::string& name : {first_name, second_name}) {
    for (const std::string& step : {"KavelWindowManager::CloseWindows - About to close window " + name,
                                    "KavelWindowManager::DestroyWindow - destroying " + name,
                                    std::string("KAVEL_EVENT_WM_CLOSE_WINDOW received by A5WindowManagerProcess"),
                                    "SignalClose acknowledged for window " + name}) {
      const int found = FindLine(lines, step, at);
      ASSERT_GE(found, 0) << "missing or out of order: " << step << "\n" << log.Text();
      at = found + 1;
    }
  }
  // Searched from after the last acknowledgement, so the thread ends only after both closes.
  EXPECT_GE(FindLine(lines, "KAVEL_EVENT_WM_DESTROY received by A5WindowManagerProcess", at), 0) << log.Text();
  EXPECT_FALSE(Allegro5Workers::Enlisted(manager));
  EXPECT_EQ(GetAllegro5WindowManager(), nullptr);
}
