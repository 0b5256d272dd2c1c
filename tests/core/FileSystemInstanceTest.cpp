/*
 * Walks the FileSystem singleton through one process life in order. Without a registered creation
 * function, Instance and every helper that needs it, FilePath construction included, throw. A
 * function returning null is called again at each use, a real instance is created once and reused,
 * DestroyFileSystem deletes it once, and the next use creates another. Counters in the creation
 * functions and the subclass destructor record each step.
 */
#include <gtest/gtest.h>

#include <string>

#include "FakeFileSystem.hpp"
#include "FileSystem.hpp"
#include "KavelException.hpp"

// The file system exists once per process, so its whole life is one test here, in
// the order a process goes through it.

namespace {

// Cumulative across the whole test, so every expected count depends on all the calls made before
// it.
int creations = 0;
int destructions = 0;

class CountingFileSystem : public FakeFileSystem {
 public:
  ~CountingFileSystem() override { ++destructions; }
};

FileSystem* CreateNothing() {
  ++creations;
  return nullptr;
}

FileSystem* CreateCounting() {
  ++creations;
  return new CountingFileSystem();
}

std::string ThrownText(void (*call)()) {
  try {
    call();
  } catch (const KavelException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

}  // namespace

TEST(FileSystemInstance, IsMadeOnFirstUseThroughTheRegisteredCreationFunctionAndDeletedByItsExitHandler) {
  const std::string no_function = "FileSystem::Instance - no filesystem creation function registered!\n";
  EXPECT_EQ(ThrownText([] { FileSystem::Instance(); }), no_function);
  EXPECT_EQ(ThrownText([] { PathSeparator(); }), no_function);
  EXPECT_EQ(ThrownText([] { GetFileInfo("Config.txt"); }), no_function);
  EXPECT_EQ(ThrownText([] { FilePath relative("Data/Config.txt"); }), no_function);

  filesystem_creation_function = &CreateNothing;
  EXPECT_EQ(FileSystem::Instance(), nullptr);
  EXPECT_EQ(FileSystem::Instance(), nullptr);
  EXPECT_EQ(creations, 2) << "a creation function that gave nothing is asked again at the next use";
  EXPECT_NE(ThrownText([] { CurrentDirectory(); }), "(nothing thrown)")
      << "forwarding without an instance is refused, not dereferenced";
  EXPECT_EQ(creations, 3);

  filesystem_creation_function = &CreateCounting;
  FileSystem* first = FileSystem::Instance();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FileSystem::Instance(), first);
  EXPECT_EQ(PathSeparator(), '/');
  EXPECT_EQ(creations, 4);

  DestroyFileSystem();
  EXPECT_EQ(destructions, 1) << "the instance is deleted through its virtual destructor";
  // With no instance left, a second call deletes nothing and the destructor count stays at 1.
  DestroyFileSystem();
  EXPECT_EQ(destructions, 1);

  FileSystem* second = FileSystem::Instance();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(creations, 5);
}
