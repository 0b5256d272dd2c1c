/*
 * Tests the library's registry of driver creation functions and the systems made from them. A
 * lookup by name creates a system once and caches it, and a later registration replaces an earlier
 * one. An unknown name logs and then throws, and a null result is cached like any other. The
 * counters record how often each creation function ran. The registry and its cache are
 * process-wide, so the tests share state and depend on their order. The last test shuts the
 * library down and checks that it comes back empty.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "LogCapture.hpp"
#include "TestSystem.hpp"

namespace {

// Counts of calls per creation function. They are read across tests because the library keeps
// every system it makes.
int first_made = 0;
int second_made = 0;
int null_made = 0;

KavelSystem* MakeStaticSystem() { return new TestSystem("STATICSYS"); }
KavelSystem* MakeFirst() {
  ++first_made;
  return new TestSystem("FIRST");
}
KavelSystem* MakeSecond() {
  ++second_made;
  return new TestSystem("SECOND");
}
// Returns nullptr, to check that a null system is cached and not retried.
KavelSystem* MakeNothing() {
  ++null_made;
  return nullptr;
}

// Registered while this file's statics are initialised, as a backend does: the
// library must already work then.
const bool static_registration = KavelLibrary::RegisterCreationFunction("Static", &MakeStaticSystem);

TEST(KavelLibraryTest, ADriverRegisteredFromAStaticInitialiserIsFound) {
  EXPECT_TRUE(static_registration);
  EXPECT_TRUE(KavelLibrary::Alive());
  KavelSystem* system = KavelLibrary::System("Static");
  ASSERT_NE(system, nullptr);
  EXPECT_STREQ(system->ShortName(), "STATICSYS");
}

TEST(KavelLibraryTest, TheFirstRequestLogsAndCreatesOnceAndLaterOnesReturnTheSameSystem) {
  ASSERT_TRUE(KavelLibrary::RegisterCreationFunction("Once", &MakeFirst));
  LogCapture log;
  KavelSystem* system = KavelLibrary::System("Once");
  // Repeated lookups come from the cache, with no new creation call and no second log line.
  EXPECT_EQ(KavelLibrary::System("Once"), system);
  EXPECT_EQ(KavelLibrary::System("Once"), system);
  EXPECT_EQ(first_made, 1);
  EXPECT_EQ(log.Count("Failed to find Once driver in library system map. Attempting creation."), 1);
}

TEST(KavelLibraryTest, ASecondRegistrationReplacesTheFirst) {
  EXPECT_TRUE(KavelLibrary::RegisterCreationFunction("Twice", &MakeFirst));
  EXPECT_TRUE(KavelLibrary::RegisterCreationFunction("Twice", &MakeSecond));
  // Read before the lookup, because MakeFirst may already have run for another name.
  const int first_before = first_made;
  KavelSystem* system = KavelLibrary::System("Twice");
  ASSERT_NE(system, nullptr);
  EXPECT_STREQ(system->ShortName(), "SECOND");
  EXPECT_EQ(first_made, first_before);
  EXPECT_EQ(second_made, 1);
}

TEST(KavelLibraryTest, AnUnregisteredDriverThrowsUntilItIsRegistered) {
  LogCapture log;
  try {
    KavelLibrary::System("Later");
    ADD_FAILURE() << "no exception";
  } catch (const KavelException& e) {
    EXPECT_STREQ(e.what(), "Failed to create Later driver in KavelLibrary::System. No creation function registered.");
  }
  EXPECT_TRUE(log.Contains("KAVEL INFO     : Failed to find Later driver in library system map. Attempting creation."));
  EXPECT_TRUE(log.Contains(
      "KAVEL ERROR    : Failed to create Later driver in KavelLibrary::System. No creation function registered."));

  // Registering after the throw makes the same name work, so the failed lookup left nothing
  // cached.
  KavelLibrary::RegisterCreationFunction("Later", &MakeFirst);
  EXPECT_NE(KavelLibrary::System("Later"), nullptr);
}

TEST(KavelLibraryTest, ANullSystemIsKeptAndNoSecondCreationIsTried) {
  KavelLibrary::RegisterCreationFunction("Null", &MakeNothing);
  EXPECT_EQ(KavelLibrary::System("Null"), nullptr);
  LogCapture log;
  // This lookup runs with a capture open and must not log another creation attempt.
  EXPECT_EQ(KavelLibrary::System("Null"), nullptr);
  EXPECT_EQ(null_made, 1);
  EXPECT_FALSE(log.Contains("Attempting creation."));
}

// Runs last: it takes the library down, on the thread that owns the windows only.
TEST(KavelLibraryTest, ShutDownDeletesEverySystemAndLeavesAFreshEmptyLibrary) {
  KavelSystem* const owning = KavelLibrary::System("Static");
  ASSERT_NE(owning, nullptr);
  // Finalising makes the window manager on this thread, which owns windows from then on.
  ASSERT_NE(owning->Initialize(2047) & KAVEL_SYSTEM, 0);
  {
    LogCapture log;
    std::string thread_name;
    // ShutDown on a thread other than the one that owns the windows is expected to refuse. It
    // should log one error naming that thread and leave every system and the window manager in
    // place.
    std::thread other([&] {
      std::ostringstream id;
      // The name is built the same way the refusal message is expected to print it.
      id << "native thread " << std::this_thread::get_id();
      thread_name = id.str();
      KavelLibrary::ShutDown();
    });
    other.join();
    EXPECT_EQ(log.Count("KAVEL ERROR"), 1) << log.Text();
    EXPECT_TRUE(
        log.Contains("KAVEL ERROR    : KavelLibrary::ShutDown - refusing to shut down on " + thread_name + ": "))
        << log.Text();
    EXPECT_FALSE(log.Contains("KavelSystem::Shutdown called")) << log.Text();
    EXPECT_TRUE(KavelLibrary::Alive());
    EXPECT_EQ(KavelLibrary::System("Static"), owning);
    EXPECT_NE(owning->GetWindowManager(), nullptr);
  }

  LogCapture log;
  KavelLibrary::ShutDown();
  EXPECT_FALSE(KavelLibrary::Alive());
  // Every system made (the null one excepted) is shut down and destroyed, in name order.
  EXPECT_EQ(log.Count("KavelSystem::Shutdown called"), 4);
  const std::string text = log.Text();
  // The Later and Once systems both come from MakeFirst, so the same text is searched twice, the
  // second search starting after the first hit.
  const size_t later = text.find("Destroying kavel object TestSystem FIRST");
  const size_t once = text.find("Destroying kavel object TestSystem FIRST", later + 1);
  const size_t statics = text.find("Destroying kavel object TestSystem STATICSYS");
  const size_t twice = text.find("Destroying kavel object TestSystem SECOND");
  EXPECT_TRUE(later < once && once < statics && statics < twice) << text;

  // The creation functions went with the library.
  EXPECT_THROW(KavelLibrary::System("Static"), KavelException);
  // The lookup after shutdown starts a new, empty library, so Alive is true again even though the
  // lookup threw.
  EXPECT_TRUE(KavelLibrary::Alive());

  // ShutDownIfRunning and the free function ShutDownKavelLibrary are expected to be harmless when
  // the library is already down.
  KavelLibrary::ShutDownIfRunning();
  EXPECT_FALSE(KavelLibrary::Alive());
  KavelLibrary::ShutDownIfRunning();
  EXPECT_FALSE(KavelLibrary::Alive());
  ShutDownKavelLibrary();
  EXPECT_FALSE(KavelLibrary::Alive());
}

}  // namespace
