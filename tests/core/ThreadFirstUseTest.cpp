#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BookkeepingThread.hpp"
#include "KavelThread.hpp"

// The first thread object of the process: its id and the thread log it creates.
// One test in an executable of its own.
namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ThreadFirstUse, IdsStartAtOneAndTheThreadLogIsCreatedEmpty) {
  {
    std::ofstream old("KavelThreadLog.txt");
    old << "left over from an earlier run\n";
  }
  auto first = std::make_unique<BookkeepingThread>("first");
  EXPECT_EQ(first->ThreadId(), 1);
  EXPECT_EQ(ReadFile("KavelThreadLog.txt"), "");
  EXPECT_TRUE(ThreadManager::Instance().ThreadLog().is_open());

  auto second = std::make_unique<BookkeepingThread>("second");
  EXPECT_EQ(second->ThreadId(), 2);
  first.reset();
  BookkeepingThread third("third");
  EXPECT_EQ(third.ThreadId(), 3);

  // Further thread objects leave the log alone.
  {
    std::ofstream marker("KavelThreadLog.txt", std::ios::app);
    marker << "marker";
  }
  BookkeepingThread fourth("fourth");
  EXPECT_EQ(ReadFile("KavelThreadLog.txt"), "marker");
}

}  // namespace
