/*
 * Tests the Allegro-backed file system through its methods and through the free helpers built on
 * it. The first group of tests works on text alone: separators, file names, extensions and the
 * conversion of mode bits. The rest build a small tree in each test's own temporary directory and
 * read entries, folders and directories back. They also check which inputs log a warning, which
 * throw and which give nothing. The fixture records the working directory before each test and
 * asserts that it can go back there afterwards, so tests that change directory leave no trace for
 * the next.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Allegro5FileSystem.hpp"
#include "FakeFileSystem.hpp"
#include "File.hpp"
#include "FileSystem.hpp"
#include "Folder.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"

namespace {

// One input text and the exact text that both the method and the free helper must give back.
struct TextCase {
  const char* input;
  const char* expected;
};

// An input mode bit set and the exact value ConvertFileMode must give for it.
struct ModeCase {
  uint32_t allegro_mode;
  int expected;
};

// Gives an empty string when getcwd fails, as it does when the buffer is too short or the
// directory is gone.
std::string WorkingDirectory() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// Gives what the thrown KavelException says, so a message can be compared as a whole; a call that
// returns normally gives a fixed marker, which fails any comparison with an expected message, and
// other exception types pass through.
template <class Operation>
std::string ThrownText(Operation operation) {
  try {
    operation();
  } catch (const KavelException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// Allegro's file-system entries work without al_install_system: these tests
// install nothing. Every test leaves the working directory where it found it.
class Allegro5FileSystemTest : public ::testing::Test {
 protected:
  // Set for the whole suite, before any test asks FileSystem::Instance for the file system.
  static void SetUpTestSuite() { filesystem_creation_function = &CreateAllegro5FileSystem; }
  void SetUp() override { start_directory = WorkingDirectory(); }
  // Asserted, so a test that leaves a directory it cannot re-enter fails instead of moving the
  // tests after it.
  void TearDown() override { ASSERT_EQ(chdir(start_directory.c_str()), 0); }

  FileSystem& fs() { return *FileSystem::Instance(); }

  // dir/a.txt (3 bytes), dir/.hidden, dir/run.sh (executable), dir/sub/deep.txt.
  void MakeTree() {
    WriteBytes(dir / "a.txt", "abc");
    WriteBytes(dir / ".hidden", "");
    WriteBytes(dir / "run.sh", "#!/bin/sh\n");
    ASSERT_EQ(chmod((dir / "run.sh").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0700), 0);
    WriteBytes(dir / "sub/deep.txt", "deep");
  }

  // Read in SetUp, before the test body can change directory.
  std::string start_directory;
  TempDirectory dir;
};

}  // namespace

TEST_F(Allegro5FileSystemTest, TheInstanceIsTheAllegroFileSystemAndJoinsWithSlash) {
  ASSERT_NE(FileSystem::Instance(), nullptr);
  EXPECT_NE(dynamic_cast<Allegro5FileSystem*>(FileSystem::Instance()), nullptr);
  EXPECT_EQ(FileSystem::Instance(), FileSystem::Instance());
  EXPECT_EQ(fs().NativePathSeparator(), '/');
  EXPECT_EQ(PathSeparator(), '/');
  // Backslashes become slashes and doubled separators collapse: "/tmp\\a//b" gives "/tmp/a/b".
  EXPECT_EQ(GetAbsolutePath("/tmp\\a//b"), "/tmp/a/b");
  // A path joined with a backslash comes out the same as one joined with a slash.
  EXPECT_EQ(FilePath(dir.Path() + "\\x").Path(), dir / "x");
}

TEST_F(Allegro5FileSystemTest, FileNameIsTheTextAfterTheLastSlashOrBackslash) {
  // The last separator of either kind wins: in "/tmp/x\\y/z.cfg" that is the slash before "z.cfg",
  // and a trailing separator leaves an empty name.
  const std::vector<TextCase> cases = {
      {"C:\\a\\b.txt", "b.txt"}, {"a/b.txt", "b.txt"}, {"/tmp/x\\y/z.cfg", "z.cfg"}, {"", ""},
      {"README", "README"},      {"/tmp/dir/", ""},     {"\\", ""},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(fs().GetFileName(c.input), c.expected) << c.input;
    EXPECT_EQ(GetFileName(c.input), c.expected) << c.input;
  }
}

TEST_F(Allegro5FileSystemTest, ExtensionIsTheTextAfterTheLastDotOfTheWholeText) {
  // The search for the dot does not stop at a slash, so "dir.d/file" gives "d/file", and a text
  // with no dot comes back whole.
  const std::vector<TextCase> cases = {
      {"b.tar.gz", "gz"}, {"README", "README"}, {"name.", ""},
      {"", ""},           {".hidden", "hidden"}, {"dir.d/file", "d/file"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(fs().GetFileExt(c.input), c.expected) << c.input;
    EXPECT_EQ(GetExtension(c.input), c.expected) << c.input;
  }
}

TEST_F(Allegro5FileSystemTest, ModeConversionKeepsTheLowBitsAndMarksEveryNonDirectoryAsFile) {
  // Bits 0x0F carry over, input bit 0x20 sets the output bit 0x20 the other way round, and 0x10
  // and every bit above 0x3F are dropped: 0x13 keeps 0x03 and, with 0x20 clear, gains 0x20 to give
  // 0x23, while 0xE1 keeps only 0x01.
  const std::vector<ModeCase> cases = {
      {0x13, 0x23}, {0x21, 0x01}, {0x00, 0x20}, {0x10, 0x20}, {0x20, 0x00}, {0x3F, 0x0F},
      {0x1F, 0x2F}, {0x2F, 0x0F}, {0x08, 0x28}, {0x04, 0x24}, {0xC0, 0x20}, {0xE1, 0x01},
  };
  for (const ModeCase& c : cases) EXPECT_EQ(ConvertFileMode(c.allegro_mode), c.expected) << std::hex << c.allegro_mode;
}

TEST_F(Allegro5FileSystemTest, FileInfoOfExistingEntries) {
  MakeTree();
  const std::time_t now = std::time(nullptr);

  const FSInfo file = GetFileInfo(dir / "a.txt");
  EXPECT_TRUE(file.exists);
  EXPECT_EQ(file.path.Path(), dir / "a.txt");
  EXPECT_EQ(file.size, 3);
  EXPECT_EQ(file.mode & (FS_MODE_READ | FS_MODE_WRITE | FS_MODE_FILE), FS_MODE_READ | FS_MODE_WRITE | FS_MODE_FILE);
  EXPECT_EQ(file.mode & (FS_MODE_EXECUTE | FS_MODE_HIDDEN), 0);
  // The conversion can set nothing outside 0x2F, so no other bit may appear.
  EXPECT_EQ(file.mode & ~0x2F, 0);
  // Each stamp must lie within 60 seconds either side of the time read just before.
  for (int32_t stamp : {file.creation_time, file.modification_time, file.access_time}) {
    EXPECT_LE(std::abs(static_cast<long>(stamp) - static_cast<long>(now)), 60L) << stamp;
  }

  EXPECT_TRUE(GetFileInfo(dir / "run.sh").mode & FS_MODE_EXECUTE);
  // The leading dot alone marks .hidden as hidden, and run.sh is executable through the chmod in
  // MakeTree.
  EXPECT_TRUE(GetFileInfo(dir / ".hidden").mode & FS_MODE_HIDDEN);

  const FSInfo folder = GetFileInfo(dir / "sub");
  EXPECT_TRUE(folder.exists);
  EXPECT_EQ(folder.mode & FS_MODE_FILE, 0);
  EXPECT_EQ(folder.path.Path(), dir / "sub");
}

TEST_F(Allegro5FileSystemTest, FileInfoOfAMissingEntryIsAllZeroWithTheAbsolutePath) {
  // Entering the temporary directory makes the relative path below resolve inside it.
  ASSERT_EQ(chdir(dir.Path().c_str()), 0);
  const FSInfo info = GetFileInfo("missing/file.txt");
  EXPECT_FALSE(info.exists);
  EXPECT_EQ(info.mode, 0);
  EXPECT_EQ(info.creation_time, 0);
  EXPECT_EQ(info.modification_time, 0);
  EXPECT_EQ(info.access_time, 0);
  EXPECT_EQ(info.size, 0);
  // Even a missing entry gets its path made absolute against the working directory.
  EXPECT_EQ(info.path.Path(), WorkingDirectory() + "/missing/file.txt");
}

TEST_F(Allegro5FileSystemTest, ReadFolderReadsFilesAndFirstLevelSubFolders) {
  MakeTree();
  const std::shared_ptr<Folder> folder = ReadFolder(FilePath(dir.Path()));
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->info.exists);
  EXPECT_EQ(folder->name, GetFileName(dir.Path()));

  // The hidden file counts, but deep.txt, one level further down, does not.
  ASSERT_EQ(folder->files.size(), 3u);
  for (const char* name : {"a.txt", ".hidden", "run.sh"}) {
    const auto found = folder->files.find(dir / name);
    ASSERT_NE(found, folder->files.end()) << name;
    EXPECT_EQ(found->second->name, name);
    EXPECT_TRUE(found->second->info.exists);
    EXPECT_TRUE(found->second->info.mode & FS_MODE_FILE);
  }
  const std::shared_ptr<File> a = folder->files.at(dir / "a.txt");
  EXPECT_EQ(a->ext, "txt");
  EXPECT_EQ(a->info.size, 3);

  ASSERT_EQ(folder->subfolders.size(), 1u);
  // Subfolders are listed without being read: sub's maps stay empty although deep.txt is in it.
  const std::shared_ptr<Folder> sub = folder->subfolders.at(dir / "sub");
  EXPECT_EQ(sub->name, "sub");
  EXPECT_EQ(sub->info.mode & FS_MODE_FILE, 0);
  EXPECT_TRUE(sub->files.empty());
  EXPECT_TRUE(sub->subfolders.empty());
}

TEST_F(Allegro5FileSystemTest, ReadingAFolderAgainKeepsItsChildrenAndReplacesThoseOfTheSamePath) {
  MakeTree();
  const std::shared_ptr<Folder> folder = ReadFolder(FilePath(dir.Path()));
  ASSERT_TRUE(folder);
  const std::shared_ptr<File> first_a = folder->files.at(dir / "a.txt");
  // A child from another path, added by hand, shows whether a second read keeps children it does
  // not find on disk.
  fs().AddFile(folder.get(), new File(FSInfo(FilePath("/elsewhere/kept.txt"))));

  WriteBytes(dir / "a.txt", "abcdef");
  // The second read replaces a.txt with a new object carrying the new 6-byte size and keeps
  // kept.txt: three files from disk plus that one make four.
  fs().ReadDirectoryContents(folder.get());
  EXPECT_EQ(folder->files.size(), 4u);
  EXPECT_EQ(folder->files.count("/elsewhere/kept.txt"), 1u);
  EXPECT_NE(folder->files.at(dir / "a.txt"), first_a);
  EXPECT_EQ(folder->files.at(dir / "a.txt")->info.size, 6);
  EXPECT_EQ(folder->subfolders.size(), 1u);
}

TEST_F(Allegro5FileSystemTest, ReadFileGivesTheEntryWhateverItsKind) {
  MakeTree();
  const std::shared_ptr<File> file = ReadFile(FilePath(dir / "sub/deep.txt"));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->name, "deep.txt");
  EXPECT_EQ(file->ext, "txt");
  EXPECT_EQ(file->info.size, 4);
  EXPECT_TRUE(file->info.mode & FS_MODE_FILE);

  const std::shared_ptr<File> directory = ReadFile(FilePath(dir / "sub"));
  ASSERT_TRUE(directory);
  EXPECT_TRUE(directory->info.exists);
  EXPECT_EQ(directory->info.mode & FS_MODE_FILE, 0);
}

TEST_F(Allegro5FileSystemTest, MissingPathsLogOneWarnLineAndGiveNothing) {
  const std::string missing = dir / "missing";
  LogCapture log;
  EXPECT_FALSE(ReadFolder(FilePath(missing)));
  EXPECT_FALSE(ReadFile(FilePath(missing + "/x.txt")));
  const std::string folder_line = "KAVEL WARN     : Failed to read directory '" + missing + "' from filesystem.\n";
  const std::string file_line = "KAVEL WARN     : Failed to read file '" + missing + "/x.txt' from filesystem.\n";
  EXPECT_EQ(log.Count(folder_line), 1) << log.Text();
  EXPECT_EQ(log.Count(file_line), 1) << log.Text();
  // Exactly one warning for each failed read, and no warning beyond those two.
  EXPECT_EQ(log.Count("KAVEL WARN"), 2) << log.Text();
  EXPECT_EQ(log.Count("KAVEL ERROR"), 0) << log.Text();
}

TEST_F(Allegro5FileSystemTest, ReadFolderOfAFileThrowsNotADirectory) {
  MakeTree();
  const std::string path = dir / "a.txt";
  EXPECT_EQ(ThrownText([&] { ReadFolder(FilePath(path)); }),
            "Allegro5FileSystem::ReadDirectoryContents - folder entry '" + path + "' is not a directory!\n");
}

TEST_F(Allegro5FileSystemTest, ReadDirectoryContentsRefusesNullAndIgnoresWhatCannotBeListed) {
  EXPECT_EQ(ThrownText([&] { fs().ReadDirectoryContents(nullptr); }),
            "Allegro5FileSystem::ReadDirectory - folder is NULL!\n");

  MakeTree();
  // Information that went stale: a directory that is gone, and a path that has
  // become a file since it was read as a directory.
  Folder missing{FSInfo(FilePath(dir / "missing"))};
  // Marked as existing, with read mode and no file bit, as a directory read earlier would be,
  // though a.txt is a plain file.
  Folder now_a_file{FSInfo(FilePath(dir / "a.txt"), true, FS_MODE_READ, 0, 0, 0, 0)};
  LogCapture log;
  // Neither stale entry throws or logs; each simply comes back with no children.
  for (Folder* folder : {&missing, &now_a_file}) {
    fs().ReadDirectoryContents(folder);
    EXPECT_TRUE(folder->files.empty()) << folder->name;
    EXPECT_TRUE(folder->subfolders.empty()) << folder->name;
  }
  EXPECT_EQ(log.Count("KAVEL WARN"), 0) << log.Text();
  EXPECT_EQ(log.Count("KAVEL ERROR"), 0) << log.Text();
}

TEST_F(Allegro5FileSystemTest, EntryHelpersRefuseNullEntries) {
  // Null entries give empty results from the two creators, while ReadFileInfo throws.
  EXPECT_FALSE(CreateFolderFromEntry(nullptr));
  EXPECT_FALSE(CreateFileFromEntry(nullptr));
  EXPECT_EQ(ThrownText([] { ReadFileInfo(nullptr); }), "ReadFileInfo - entry is NULL!\n");
}

TEST_F(Allegro5FileSystemTest, ChangingTheDirectoryMovesWhereRelativePathsResolve) {
  MakeTree();
  ASSERT_TRUE(ChangeDirectory(dir.Path()));
  EXPECT_EQ(CurrentDirectory(), WorkingDirectory());
  const FSInfo info = GetFileInfo("a.txt");
  EXPECT_TRUE(info.exists);
  EXPECT_EQ(info.path.Path(), WorkingDirectory() + "/a.txt");

  ASSERT_TRUE(ChangeDirectory("sub"));
  EXPECT_EQ(CurrentDirectory(), WorkingDirectory());
  EXPECT_EQ(GetFileName(CurrentDirectory()), "sub");
  EXPECT_TRUE(GetFileInfo("deep.txt").exists);

  const std::string before = CurrentDirectory();
  // A failed change, into a missing path or into a file, leaves the current directory where it
  // was.
  EXPECT_FALSE(ChangeDirectory(dir / "missing"));
  EXPECT_FALSE(ChangeDirectory(dir / "a.txt"));
  EXPECT_EQ(CurrentDirectory(), before);
}

TEST_F(Allegro5FileSystemTest, ARemovedCurrentDirectoryIsReportedNotReadAsEmpty) {
  const std::string gone = dir / "gone";
  ASSERT_EQ(mkdir(gone.c_str(), 0700), 0);
  ASSERT_TRUE(ChangeDirectory(gone));
  // The process is left inside a directory that no longer exists.
  ASSERT_EQ(rmdir(gone.c_str()), 0);
  const std::string text = ThrownText([&] { CurrentDirectory(); });
  // Only the start of the message is fixed; what follows it is not compared.
  EXPECT_EQ(text.rfind("Allegro5FileSystem::CurrentFSDirectory - cannot read the current directory", 0), 0u) << text;
  // A relative FilePath needs the current directory, so making one throws the same message.
  EXPECT_EQ(ThrownText([] { FilePath("relative.txt"); }), text);
  // Rooted paths need no current directory.
  EXPECT_FALSE(GetFileInfo(gone).exists);
}
