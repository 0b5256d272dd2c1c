#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>

#include "Allegro5System.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

namespace {

// How many connections are still to be refused, as when a busy X server turns a
// client away for a moment and takes the next one.
std::atomic<int> refusals{0};

}  // namespace

// In place of Xlib's for this program: Allegro's system opens its connections
// through this one.
extern "C" Display* XOpenDisplay(const char* name) {
  using Real = Display* (*)(const char*);
  static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XOpenDisplay"));
  if (refusals.load() > 0) {
    refusals.fetch_sub(1);
    return nullptr;
  }
  return real(name);
}

namespace {

// Allegro goes on without an X connection when its first one fails, and its touch
// driver would then use the missing connection; a connection opened afterwards
// succeeding says nothing of Allegro's. The start carries on without touch, and
// without the devices that need the X server.
TEST(Allegro5HeadlessStartTest, AStartWhoseXConnectionFailsGoesOnWithoutTouch) {
  RequireDisplay();
  LogCapture log;
  refusals.store(1);
  const int states = GetAllegro5System()->Initialize(2047);
  EXPECT_EQ(refusals.load(), 0) << "Allegro opened no X connection";
  EXPECT_TRUE(states & KAVEL_SYSTEM);
  EXPECT_FALSE(states & KAVEL_TOUCH);
  EXPECT_TRUE(log.Contains("Allegro 5 failed to install touch.")) << log.Text();
}

}  // namespace
