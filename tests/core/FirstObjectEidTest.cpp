#include <gtest/gtest.h>

#include <string>

#include "KavelObject.hpp"
#include "KavelObjectRegistry.hpp"
#include "LogCapture.hpp"
#include "Watchdog.hpp"

// Objects made before anything has asked for the logger. Everything here depends on
// being the first use of the registry in the process, so it is one test in an
// executable of its own.
namespace {

class Probe : public KavelObject {
 public:
  Probe(std::string name, bool log) : KavelObject("Probe", std::move(name), log) {}
};

TEST(FirstObjectEid, TheFirstObjectTakesEidOneAndTheLoggerComesOnlyWithTheFirstLoggedObject) {
  Watchdog watchdog(20, "objects made before the logger");
  {
    Probe first("first", false);
    EXPECT_EQ(first.Eid(), 1);
    EXPECT_NE(std::string(first.FullName()).find("(EID    1 at 0x"), std::string::npos) << first.FullName();
    EXPECT_EQ(KavelObjectShortName(0), "KavelObjectRegistry::registry_mutex");
    Probe second("second", false);
    EXPECT_EQ(second.Eid(), 2);
  }
  EXPECT_EQ(GetKavelObjectByName("KavelLogMutex"), nullptr) << "objects that are not logged made the logger";

  // A second destruction is reported while no logger exists yet; making the logger
  // for that line must not need the registry's mutex the report is made under.
  KavelObjectRegistry::Instance().Unregister(1);
  ASSERT_NE(GetKavelObjectByName("KavelLogMutex"), nullptr);
  EXPECT_EQ(KavelObjectShortName(3), "KavelLogMutex");

  LogCapture capture;
  Probe logged("logged", true);
  EXPECT_EQ(logged.Eid(), 4);
  EXPECT_TRUE(capture.Contains("Creating Probe object 'logged' at ")) << capture.Text();
}

}  // namespace
