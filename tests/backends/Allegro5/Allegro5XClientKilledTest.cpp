#include <gtest/gtest.h>

#include "A5XLossTestUtil.hpp"
#include "Allegro5System.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer holds every ending process for a second by default, for other
// threads to finish; each of the many children here would wait it out.
extern "C" const char* __tsan_default_options() { return "atexit_sleep_ms=0"; }
#endif

namespace {

using namespace xloss;

TEST(Allegro5XClientKilled, EndsTheProgramOnceWithAFailureStatusAndTheLostConnectionLine) {
  RequireDisplay();
  RunLossCase(Loss::kClientKilled, "the window's client killed", "killed");
}

}  // namespace
