#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "Allegro5System.hpp"
#include "Allegro5WindowManager.hpp"
#include "KavelColor.hpp"
#include "KavelLibrary.hpp"
#include "LogCapture.hpp"

namespace {

std::vector<std::string> ErrorLines(const LogCapture& log) {
  std::vector<std::string> errors;
  for (const std::string& line : log.Lines()) {
    if (line.find("ERROR") != std::string::npos) errors.push_back(line);
  }
  return errors;
}

// A shutdown on a thread that does not own the windows would have Allegro's
// uninstall destroy the displays under the thread that draws on them: it is
// refused there, through the system and through the library, and the owner's
// window goes on drawing and flipping. The owning thread then shuts down as ever.
TEST(Allegro5ShutdownOffWindowThreadTest, AShutdownElsewhereIsRefusedAndTheOwnersWindowStaysUsable) {
  RequireDisplay();
  Allegro5System* system = GetAllegro5System();
  ASSERT_NE(system, nullptr);
  ASSERT_TRUE(system->Initialize(2047) & KAVEL_SYSTEM);
  KavelGraphicsContext* window = system->CreateGraphicsContext("owned", 160, 120, ALLEGRO_WINDOWED | ALLEGRO_OPENGL);
  ASSERT_NE(window, nullptr);
  Allegro5GraphicsContext* a5window = dynamic_cast<Allegro5GraphicsContext*>(window);
  ASSERT_NE(a5window, nullptr);
  ALLEGRO_DISPLAY* const display = a5window->display;
  const std::string window_name = window->FullName();
  Allegro5WindowManager* manager = GetAllegro5WindowManager();
  ASSERT_NE(manager, nullptr);

  const struct {
    const char* what;
    void (*shut_down)(Allegro5System*);
    const char* refusal;
  } requests[] = {
      {"the system's Shutdown", [](Allegro5System* s) { s->Shutdown(); },
       "KavelSystem::Shutdown - refusing to shut down on "},
      {"the library's ShutDown", [](Allegro5System*) { KavelLibrary::ShutDown(); },
       "KavelLibrary::ShutDown - refusing to shut down on "},
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(request.what);
    LogCapture log;
    std::string thread_name;
    Within(30, request.what, [&] {
      std::thread other([&] {
        std::ostringstream id;
        id << "native thread " << std::this_thread::get_id();
        thread_name = id.str();
        request.shut_down(system);
      });
      other.join();
    });
    // The owner draws and flips first: this read a freed display when the
    // uninstall had run elsewhere.
    ASSERT_TRUE(window->Valid());
    ASSERT_EQ(a5window->display, display);
    window->Clear(KavelColor(0, 0, 255, 255));
    window->FlipDisplay();
    EXPECT_EQ(al_get_display_width(display), window->Width());
    EXPECT_TRUE(al_is_system_installed());
    EXPECT_EQ(GetAllegro5System(), system);
    ASSERT_EQ(system->GetWindowManager(), manager);
    EXPECT_EQ(manager->WindowCount(), 1);
    EXPECT_EQ(manager->GetAssociatedContext(display), window);

    const std::vector<std::string> errors = ErrorLines(log);
    ASSERT_EQ(errors.size(), 1u) << log.Text();
    EXPECT_NE(errors[0].find(std::string(request.refusal) + thread_name + ": "), std::string::npos) << errors[0];
    EXPECT_FALSE(log.Contains("KavelSystem::Shutdown called")) << log.Text();
  }

  LogCapture log;
  Within(30, "the owner's shutdown", [] { KavelLibrary::ShutDown(); });
  EXPECT_TRUE(ErrorLines(log).empty()) << log.Text();
  EXPECT_TRUE(log.Contains("KavelSystem::Shutdown called"));
  EXPECT_TRUE(log.Contains("KavelWindowManager::DestroyWindow - destroying " + window_name));
  EXPECT_FALSE(al_is_system_installed());
}

}  // namespace
