#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "KavelLogger.hpp"
#include "KavelObject.hpp"
#include "KavelObjectRegistry.hpp"
#include "LogCapture.hpp"

// Everything here depends on being the first use of the logger and the registry
// in the process, so it is one test in an executable of its own.
namespace {

class Probe : public KavelObject {
 public:
  Probe(std::string name, bool log) : KavelObject("Probe", std::move(name), log) {}
};

TEST(FirstEids, TheRegistryMutexTakesEidZeroAndTheLoggerMutexEidOne) {
  // Until the first TurnLogOn nothing is written, not even to standard output.
  testing::internal::CaptureStdout();
  KavelInfo() << "before the log is on" << std::endl;
  KavelCritical() << "still before" << std::endl;
  std::cout.flush();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  TurnLogOn();
  ASSERT_GE(KavelObjectCount(), 2);
  EXPECT_EQ(KavelObjectShortName(0), "KavelObjectRegistry::registry_mutex");
  EXPECT_EQ(KavelObjectClassName(0), "CXX11Mutex");
  EXPECT_EQ(KavelObjectShortName(1), "KavelLogMutex");
  EXPECT_EQ(KavelObjectClassName(1), "CXX11Mutex");
  EXPECT_NE(GetKavelObjectByName("KavelLogMutex"), nullptr);
  EXPECT_EQ(GetKavelObjectByName("KavelObjectRegistry::registry_mutex"), GetKavelObject(0));

  LogCapture capture;
  Probe first("first", true);
  EXPECT_EQ(first.Eid(), 2);
  EXPECT_NE(std::string(first.FullName()).find("(EID    2 at 0x"), std::string::npos);
  EXPECT_NE(capture.Text().find("with eid 2\n\n"), std::string::npos);
}

}  // namespace
