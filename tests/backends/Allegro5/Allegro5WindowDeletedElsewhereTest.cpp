#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "A5WindowTestUtil.hpp"
#include "StringUtils.hpp"

namespace {

// A window object that goes on another thread has no way to refuse: were its
// display left open, the manager would map that display to a deleted window and
// go on listening to it. So the destructor closes it where it runs, with the
// whole handshake. Alone in its process: Allegro breaks its next display after
// one is destroyed off its thread.
TEST(Allegro5WindowDeletedElsewhereTest, TheDestructorClosesTheWindowOnTheThreadItRunsOn) {
  StartAllegroWindows();
  Allegro5WindowManager* manager = GetAllegro5WindowManager();
  ASSERT_NE(manager, nullptr);
  Allegro5GraphicsContext* window = new Allegro5GraphicsContext("deleted elsewhere", 160, 120, kWindowFlags);
  ASSERT_TRUE(window->Valid());
  ALLEGRO_DISPLAY* const display = window->display;
  const std::string name = window->FullName();
  ASSERT_EQ(manager->GetAssociatedContext(display), window);

  LogCapture log;
  {
    Watchdog watchdog(30, "deleting a window on another thread");
    std::thread other([window] { delete window; });
    other.join();
  }
  EXPECT_FALSE(log.Contains("refusing")) << log.Text();
  EXPECT_GE(FindLine(log.Lines(), "SignalClose acknowledged for window " + name, 0), 0) << log.Text();
  EXPECT_GE(FindLine(log.Lines(),
                     StringPrintF("Allegro5WindowManager::RemoveDisplay - removing ALLEGRO_DISPLAY* %p .",
                                  static_cast<void*>(display)),
                     0),
            0)
      << log.Text();
  EXPECT_EQ(manager->GetAssociatedContext(display), nullptr);
}

}  // namespace
