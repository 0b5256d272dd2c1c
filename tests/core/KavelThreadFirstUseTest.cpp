/*
 * Checks, in a process of its own, that thread objects take ids counting up from 1 without reuse,
 * and that only the first one made opens the thread log, truncating stale text while later ones
 * leave the file as it is.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "FakeThreading.hpp"

namespace {
std::string ReadFile(const char* path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// Runs alone in its process: nothing may have made a thread object before it.
TEST(KavelThreadFirstUseTest, IdsCountFromOneAndTheFirstThreadTruncatesTheThreadLog) {
  {
    std::ofstream stale("KavelThreadLog.txt");
    stale << "left over from an earlier run\n";
  }
  auto first = std::make_unique<FakeThread>("first");
  EXPECT_EQ(first->ThreadId(), 1);
  EXPECT_TRUE(std::ifstream("KavelThreadLog.txt").good());
  EXPECT_EQ(ReadFile("KavelThreadLog.txt"), "");

  {
    // A byte appended after the first opening must survive the second thread object's creation.
    std::ofstream again("KavelThreadLog.txt", std::ios::app);
    again << "x";
  }
  auto second = std::make_unique<FakeThread>("second");
  EXPECT_EQ(second->ThreadId(), 2);
  EXPECT_EQ(ReadFile("KavelThreadLog.txt"), "x") << "only the first thread object opens the log";
  std::ofstream("KavelThreadLog.txt", std::ios::trunc).close();

  first.reset();
  FakeThread third("third");
  EXPECT_EQ(third.ThreadId(), 3) << "ids are never reused";
}
