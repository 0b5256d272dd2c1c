/*
 * Checks, without ever calling al_init, that the Allegro5System start-up hooks look at Allegro's
 * state first. A subsystem hook then returns false and logs its own failure text exactly once,
 * while the font and shader steps still report success. The factories that need Allegro return
 * null, while the mutex and clipboard factories work without it and the clock reads zero.
 * ExposedSystem lifts the protected hooks into public view, so the test can call each one through
 * a member pointer.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <string>

#include "Allegro5System.hpp"
#include "KavelClipboard.hpp"
#include "KavelMutex.hpp"
#include "KavelThread.hpp"
#include "LogCapture.hpp"

namespace {

// A process that does nothing; it gives CreateThread a real function, so the null result cannot be
// blamed on a null process.
intptr_t Nothing(KavelThread*, void*) { return 0; }

// The hooks themselves, as a core step would call them.
class ExposedSystem : public Allegro5System {
 public:
  using Allegro5System::PrivateCreateClipboard;
  using Allegro5System::PrivateCreateEventHandler;
  using Allegro5System::PrivateCreateGraphicsContext;
  using Allegro5System::PrivateCreateInputHandler;
  using Allegro5System::PrivateCreateMutex;
  using Allegro5System::PrivateCreateThread;
  using Allegro5System::PrivateCreateTimer;
  using Allegro5System::PrivateCreateWindowManager;
  using Allegro5System::PrivateInitializeAudio;
  using Allegro5System::PrivateInitializeFonts;
  using Allegro5System::PrivateInitializeImages;
  using Allegro5System::PrivateInitializePrimitives;
  using Allegro5System::PrivateInitializeShaders;
  using Allegro5System::PrivateInitializeTTFFonts;
  using Allegro5System::PrivateInstallJoystick;
  using Allegro5System::PrivateInstallKeyboard;
  using Allegro5System::PrivateInstallMouse;
  using Allegro5System::PrivateInstallTouch;
};

// Allegro asserts, or crashes, when an addon, a device or a queue is asked for
// before its system is installed: every hook must look first and fail with its text.
TEST(Allegro5SystemNoAllegroTest, EveryHookFailsWithItsTextWhileAllegroIsNotInstalled) {
  // If an earlier test in this process had installed Allegro, nothing below would test the
  // no-Allegro path, so the test stops here.
  ASSERT_FALSE(al_is_system_installed());
  ExposedSystem system;
  LogCapture log;
  struct Step {
    // A pointer to a hook taking no arguments, called on the exposed system inside the loop.
    bool (ExposedSystem::*hook)();
    const char* text;
  };
  const Step steps[] = {
      {&ExposedSystem::PrivateInitializeImages, "Allegro failed to initialize image addon."},
      {&ExposedSystem::PrivateInitializeTTFFonts, "Allegro failed to initialize ttf font addon."},
      {&ExposedSystem::PrivateInitializeAudio, "Allegro failed to initialize audio addon."},
      {&ExposedSystem::PrivateInitializePrimitives, "Allegro 5 failed to initialize primitives addon."},
      {&ExposedSystem::PrivateInstallKeyboard, "Allegro 5 failed to install keyboard."},
      {&ExposedSystem::PrivateInstallMouse, "Allegro 5 failed to install mouse."},
      {&ExposedSystem::PrivateInstallJoystick, "Allegro 5 failed to install joystick."},
      {&ExposedSystem::PrivateInstallTouch, "Allegro 5 failed to install touch."}};
  for (const Step& step : steps) {
    // Clearing before each hook makes the count of 1 belong to that hook alone; a text logged
    // twice, or one left over by the previous step, fails the check.
    log.Clear();
    EXPECT_FALSE((system.*step.hook)()) << step.text;
    EXPECT_EQ(log.Count(step.text), 1) << step.text;
  }
  EXPECT_TRUE(system.PrivateInitializeFonts());
  EXPECT_TRUE(system.PrivateInitializeShaders());

  EXPECT_EQ(system.PrivateCreateInputHandler("input"), nullptr);
  EXPECT_EQ(system.PrivateCreateEventHandler("queue", false), nullptr);
  EXPECT_EQ(system.PrivateCreateTimer("timer"), nullptr);
  EXPECT_EQ(system.PrivateCreateThread("thread", &Nothing, nullptr), nullptr);
  EXPECT_EQ(system.PrivateCreateGraphicsContext("window", 64, 64, 0), nullptr);
  EXPECT_EQ(system.PrivateCreateWindowManager(), nullptr);
  // None of the refused factories may install Allegro as a side effect.
  EXPECT_FALSE(al_is_system_installed());

  // Neither needs Allegro.
  KavelMutex* mutex = system.PrivateCreateMutex("mutex", true, false);
  // The mutex factory must succeed without Allegro, so the test stops if it gives null.
  ASSERT_NE(mutex, nullptr);
  EXPECT_TRUE(mutex->Valid());
  delete mutex;
  // Deleting the result directly also covers a null return, since deleting a null pointer does
  // nothing.
  delete system.PrivateCreateClipboard("clip");

  // With no system installed the clock reads exactly zero, and Rest must still return.
  EXPECT_DOUBLE_EQ(GetAllegroTime(), 0.0);
  system.Rest(0.001);
}

}  // namespace
