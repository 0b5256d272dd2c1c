#include <gtest/gtest.h>

#include "A5WindowTestUtil.hpp"
#include "Allegro5Workers.hpp"
#include "StringUtils.hpp"

// Destroying the manager with open windows: each closes through its own handshake
// while the thread still runs, and only then does the thread end.
TEST(Allegro5WindowManagerShutdownTest, DestroyingTheManagerClosesEveryWindowThenEndsTheThread) {
  StartAllegroWindows();
  Allegro5WindowManager* manager = GetAllegro5WindowManager();
  ASSERT_NE(manager, nullptr);
  KavelGraphicsContext* first = manager->CreateWindow("first", 200, 150, kWindowFlags);
  KavelGraphicsContext* second = manager->CreateWindow("second", 200, 150, kWindowFlags);
  const std::string first_name = first->FullName();
  const std::string second_name = second->FullName();
  ASSERT_TRUE(Allegro5Workers::Enlisted(manager));

  LogCapture log;
  {
    Watchdog watchdog(30, "destroying the window manager with two windows");
    KavelLibrary::ShutDown();
  }
  const std::vector<std::string> lines = log.Lines();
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
  EXPECT_GE(FindLine(lines, "KAVEL_EVENT_WM_DESTROY received by A5WindowManagerProcess", at), 0) << log.Text();
  EXPECT_FALSE(Allegro5Workers::Enlisted(manager));
  EXPECT_EQ(GetAllegro5WindowManager(), nullptr);
}
