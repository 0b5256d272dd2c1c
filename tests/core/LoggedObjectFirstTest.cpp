#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "KavelObject.hpp"
#include "KavelObjectRegistry.hpp"

// A logged object built before anything has made the logger: its creation line is
// written under the registry's mutex, and building the logger needs that mutex too.
// One test in an executable of its own, so that nothing has made the logger yet.
namespace {

class Early : public KavelObject {
 public:
  Early() : KavelObject("Early", "early", true) {}
};

TEST(LoggedObjectFirst, BuildingItDoesNotDeadlockAndTheEidOrderHolds) {
  std::packaged_task<int()> build([] {
    Early early;
    return early.Eid();
  });
  std::future<int> eid = build.get_future();
  std::thread builder(std::move(build));
  if (eid.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "building the first logged object deadlocked\n");
    std::_Exit(1);
  }
  builder.join();
  EXPECT_EQ(eid.get(), 2);
  EXPECT_EQ(KavelObjectShortName(0), "KavelObjectRegistry::registry_mutex");
  EXPECT_EQ(KavelObjectShortName(1), "KavelLogMutex");
}

}  // namespace
