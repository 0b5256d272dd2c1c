#include <gtest/gtest.h>

#include "KavelLibrary.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"

namespace {

// Nothing in this file names the backend: the driver must be in the library all
// the same, registered before main by the backend's own static initialiser.
TEST(Allegro5SystemRegistrationTest, TheLibraryMakesTheDriverWithoutAnyReferenceToIt) {
  LogCapture log;
  KavelSystem* system = KavelLibrary::System("Allegro5");
  ASSERT_NE(system, nullptr);
  EXPECT_STREQ(system->ClassName(), "Allegro5System");
  EXPECT_STREQ(system->ShortName(), "A5SYS");
  EXPECT_STREQ(system->GetSystemName(), "Allegro5");
  EXPECT_EQ(KavelLibrary::System("Allegro5"), system);
  EXPECT_EQ(log.Count("Failed to find Allegro5 driver in library system map. Attempting creation."), 1);
  EXPECT_EQ(system->InitializedStates(), 0);
}

}  // namespace
