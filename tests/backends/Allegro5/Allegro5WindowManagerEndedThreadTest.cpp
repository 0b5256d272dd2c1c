#include <gtest/gtest.h>

#include "A5WindowTestUtil.hpp"
#include "Allegro5Workers.hpp"

// At exit the manager thread is ended before Allegro goes, while windows may still
// be open; closing them afterwards must not wait for a thread that is gone.
TEST(Allegro5WindowManagerEndedThreadTest, WindowsCloseWithoutWaitingOnceTheThreadHasEnded) {
  StartAllegroWindows();
  Allegro5WindowManager* manager = GetAllegro5WindowManager();
  ASSERT_NE(manager, nullptr);
  Allegro5GraphicsContext* window =
      dynamic_cast<Allegro5GraphicsContext*>(manager->CreateWindow("late", 200, 150, kWindowFlags));
  ASSERT_NE(window, nullptr);
  const std::string name = window->FullName();

  {
    Watchdog watchdog(30, "ending the workers as the exit does");
    Allegro5Workers::EndAll();
  }
  ASSERT_FALSE(manager->ManagerThread()->Running());

  LogCapture log;
  {
    Watchdog watchdog(30, "closing a window after the manager thread ended");
    manager->DestroyWindow(window->Eid());
  }
  EXPECT_FALSE(log.Contains("SignalClose acknowledged for window " + name));
  EXPECT_TRUE(log.Contains("Allegro5WindowManager::RemoveDisplay - removing ALLEGRO_DISPLAY* "));
  EXPECT_EQ(manager->DisplayCount(), 0u);
  {
    Watchdog watchdog(30, "shutting down with the thread already ended");
    KavelLibrary::ShutDown();
  }
}
