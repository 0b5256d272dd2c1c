/*
 * Checks that installing Allegro's system after the Allegro file system is chosen leaves its
 * results as they were. The suite picks the file system's creation function, then installs Allegro
 * once for all its tests. The test builds a file and a folder in a temporary directory and reads
 * the folder back. It then compares the reported current directory with getcwd before and after a
 * change of directory.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "Allegro5FileSystem.hpp"
#include "FakeFileSystem.hpp"
#include "File.hpp"
#include "FileSystem.hpp"
#include "Folder.hpp"

// The running system installs Allegro after it has registered the file system;
// installing it must not change what the file system reports.
namespace {

class AllegroInstalled : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    filesystem_creation_function = &CreateAllegro5FileSystem;
    ASSERT_TRUE(al_install_system(ALLEGRO_VERSION_INT, nullptr));
  }
  static void TearDownTestSuite() { al_uninstall_system(); }
};

}  // namespace

TEST_F(AllegroInstalled, FolderListingAndCurrentDirectoryAreUnchanged) {
  TempDirectory dir;
  WriteBytes(dir / "a.txt", "abc");
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);

  const std::shared_ptr<Folder> folder = ReadFolder(FilePath(dir.Path()));
  ASSERT_TRUE(folder);
  // Only a.txt counts as a file here; sub is listed apart, under subfolders.
  ASSERT_EQ(folder->files.size(), 1u);
  EXPECT_EQ(folder->files.at(dir / "a.txt")->info.size, 3);
  EXPECT_EQ(folder->subfolders.count(dir / "sub"), 1u);

  char start[4096];
  ASSERT_NE(getcwd(start, sizeof start), nullptr);
  EXPECT_EQ(CurrentDirectory(), start);
  ASSERT_TRUE(ChangeDirectory(dir.Path()));
  char moved[4096];
  ASSERT_NE(getcwd(moved, sizeof moved), nullptr);
  EXPECT_EQ(CurrentDirectory(), moved);
  // Going back to the start keeps relative paths in later tests resolving where they did before.
  ASSERT_TRUE(ChangeDirectory(start));
}
