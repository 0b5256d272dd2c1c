/*
 * Tests path resolution, path splitting and the FilePath, File and Folder types against a
 * FakeFileSystem whose separator and current directory the fixture sets before each test. Relative
 * paths are resolved against the current directory, while a leading separator or a drive-like
 * first component roots them. Refused paths come back as KavelException text, which the helpers
 * turn into strings so case tables can compare whole messages. The Windows and Linux fixtures are
 * the same class and differ only in whether a test calls UseWindowsShape. The last few tests read
 * a real temporary directory through TempDirectory.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "FakeFileSystem.hpp"
#include "File.hpp"
#include "FileSystem.hpp"
#include "Folder.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"

namespace {

using Components = std::vector<std::string>;

// Pairs an input path with the component vector GetAbsolutePathComponents must return; an empty
// first component stands for a root with no drive, as in the "/tmp/a" cases.
struct ResolveCase {
  const char* path;
  Components components;
};

// Returns the exception text, or the marker "(nothing thrown)" when the path resolves, so a
// missing refusal shows up as a readable mismatch instead of a passing test.
std::string ResolveFailure(const std::string& path) {
  try {
    GetAbsolutePathComponents(path);
  } catch (const KavelException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

// The exact expected message, trailing newline included, so each test also checks that the
// caller's original path text is quoted rather than a partly resolved form.
std::string CannotResolve(const std::string& path) {
  return "GetAbsolutePathComponents - cannot resolve path '" + path + "'\n";
}

// Each test starts with '/' as the separator, "/home/player/run" as the current directory and no
// mode overrides, so settings changed by an earlier test do not carry over.
class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.SetSeparator('/');
    fs.SetCurrentDirectory("/home/player/run");
    fs.ClearModeOverrides();
  }
  // Backslash becomes the native separator and the current directory gets a drive. Tests that skip
  // this call still run with '/', which the split and SkipSeparators tests rely on to show that
  // both characters split regardless.
  void UseWindowsShape() {
    fs.SetSeparator('\\');
    fs.SetCurrentDirectory("D:\\games\\run");
  }
  FakeFileSystem& fs = FakeFileSystem::Install();
};

using WindowsPaths = FileSystemTest;
using LinuxPaths = FileSystemTest;

}  // namespace

// A first component with ':' such as "C:" or "x:y" counts as a drive and is not joined to the
// current directory, a leading separator of either kind gives a driveless root, "." and doubled or
// trailing separators vanish. Trace of "../x": the current directory gives D:, games, run, the
// ".." drops run, and x is added, giving D:, games, x.
TEST_F(WindowsPaths, ResolveAgainstTheCurrentDirectoryUnlessRooted) {
  UseWindowsShape();
  const std::vector<ResolveCase> cases = {
      {"Data/Config.txt", {"D:", "games", "run", "Data", "Config.txt"}},
      {"Data\\Config.txt", {"D:", "games", "run", "Data", "Config.txt"}},
      {"./Data/./x", {"D:", "games", "run", "Data", "x"}},
      {"Data/x", {"D:", "games", "run", "Data", "x"}},
      {"../x", {"D:", "games", "x"}},
      {"a/../x", {"D:", "games", "run", "x"}},
      {"a/..", {"D:", "games", "run"}},
      {".", {"D:", "games", "run"}},
      {"", {"D:", "games", "run"}},
      {"/tmp/a", {"", "tmp", "a"}},
      {"\\tmp\\a", {"", "tmp", "a"}},
      {"C:/a", {"C:", "a"}},
      {"C:/a/../b", {"C:", "b"}},
      {"C:", {"C:"}},
      {"x:y/z", {"x:y", "z"}},
      {"a//b/", {"D:", "games", "run", "a", "b"}},
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(GetAbsolutePathComponents(c.path), c.components) << c.path;
}

// Each of these paths must throw with its own text quoted unchanged; the list mixes relative,
// drive-rooted and driveless-rooted paths and both separators.
TEST_F(WindowsPaths, UnresolvableDotDotIsRefusedWithTheCallersPath) {
  UseWindowsShape();
  for (const char* path :
       {"a/../../x", "a/b/../../c", "../../x", "C:/../x", "C:/..", "/../x", "\\..", "..\\..\\..\\x"}) {
    EXPECT_EQ(ResolveFailure(path), CannotResolve(path)) << path;
  }
}

// The path's own components are logged before the current directory's, each as one INFO line that
// LogCapture collects during the call.
TEST_F(WindowsPaths, SplittingLogsEachComponentThePathsOwnFirst) {
  UseWindowsShape();
  LogCapture log;
  GetAbsolutePathComponents("Data/Config.txt");
  const std::vector<std::string> expected = {
      "KAVEL INFO     : Component : Data", "KAVEL INFO     : Component : Config.txt",
      "KAVEL INFO     : Component : D:",   "KAVEL INFO     : Component : games",
      "KAVEL INFO     : Component : run",
  };
  EXPECT_EQ(log.Lines(), expected);
}

// No Windows shape here, yet backslash still splits. A leading run gives one empty first
// component, "/" alone gives {""}, and "." is kept because splitting does not resolve. An empty
// path returns an empty vector and logs nothing.
TEST_F(WindowsPaths, SplitTreatsSeparatorRunsAsOneAndLogsNothingForAnEmptyPath) {
  const std::vector<ResolveCase> cases = {
      {"a//b/", {"a", "b"}},   {"//a", {"", "a"}},       {"\\/a\\", {"", "a"}}, {"/", {""}},
      {"a", {"a"}},            {"a\\b/c", {"a", "b", "c"}}, {".", {"."}},
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(SplitPathComponents(c.path), c.components) << c.path;

  LogCapture log;
  EXPECT_TRUE(SplitPathComponents("").empty());
  EXPECT_EQ(log.Text(), "");
}

// Returns the index of the first non-separator at or after the start: "a//b" from 1 gives 3. A
// start on another character is returned unchanged, and a start at or past the end is returned as
// is, 9 for a four-character string, not clamped to the length.
TEST_F(WindowsPaths, SkipSeparatorsStopsAtTheFirstOtherCharacterOrTheEnd) {
  EXPECT_EQ(SkipSeparators("a//b", 1), 3u);
  EXPECT_EQ(SkipSeparators("a/\\b", 1), 3u);
  EXPECT_EQ(SkipSeparators("a//b", 0), 0u);
  EXPECT_EQ(SkipSeparators("a//", 1), 3u);
  EXPECT_EQ(SkipSeparators("a//b", 4), 4u);
  EXPECT_EQ(SkipSeparators("a//b", 9), 9u);
}

// Components are joined with the native separator; the empty root component of "/tmp/a" yields the
// leading backslash, and AppendSeparator adds one separator after a bare drive.
TEST_F(WindowsPaths, AbsolutePathsAreJoinedWithTheNativeSeparator) {
  UseWindowsShape();
  EXPECT_EQ(GetAbsolutePath("Data/x"), "D:\\games\\run\\Data\\x");
  EXPECT_EQ(GetAbsolutePath("/tmp/a"), "\\tmp\\a");
  EXPECT_EQ(AppendSeparator("D:"), "D:\\");
}

// Drive is the first resolved component, folders those between it and the last, file the last. For
// "C:" the single component is both drive and file, so Path() joins them as "C:\\C:". FolderPath
// ends with a separator.
TEST_F(WindowsPaths, FilePathSplitsIntoDriveFoldersAndFile) {
  UseWindowsShape();
  struct Case {
    const char* path;
    const char* drive;
    Components folders;
    const char* file;
    const char* full;
  };
  const std::vector<Case> cases = {
      {"Data/Config.txt", "D:", {"games", "run", "Data"}, "Config.txt", "D:\\games\\run\\Data\\Config.txt"},
      {"\\tmp\\a", "", {"tmp"}, "a", "\\tmp\\a"},
      {"C:", "C:", {}, "C:", "C:\\C:"},
      {"C:/x", "C:", {}, "x", "C:\\x"},
  };
  for (const Case& c : cases) {
    const FilePath path(c.path);
    EXPECT_EQ(path.drive, c.drive) << c.path;
    EXPECT_EQ(path.folders, c.folders) << c.path;
    EXPECT_EQ(path.File(), c.file) << c.path;
    EXPECT_EQ(path.Path(), c.full) << c.path;
  }
  EXPECT_EQ(FilePath("Data/Config.txt").FolderPath(), "D:\\games\\run\\Data\\");
}

// Path() reads the separator at the time of the call, so changing it after construction changes
// the text of an existing FilePath.
TEST_F(WindowsPaths, FilePathAsksForTheSeparatorEachTimeItJoins) {
  UseWindowsShape();
  const FilePath path("Data/x");
  fs.SetSeparator('/');
  EXPECT_EQ(path.Path(), "D:/games/run/Data/x");
}

// SetPath takes already split components: an empty list throws, and a single component becomes
// both drive and file with no folders.
TEST_F(WindowsPaths, SetPathNeedsAComponent) {
  FilePath path("/a/b");
  EXPECT_THROW(path.SetPath({}), KavelException);
  path.SetPath({"only"});
  EXPECT_EQ(path.drive, "only");
  EXPECT_EQ(path.file, "only");
  EXPECT_TRUE(path.folders.empty());
}

// The name is the last component and the extension what follows its last '.': the whole name when
// there is no dot ("README"), "gz" for "archive.tar.gz", empty for a trailing dot. A Folder built
// from info alone has no entries.
TEST_F(WindowsPaths, FilesTakeTheirNameAndExtensionFromTheLastComponent) {
  UseWindowsShape();
  struct Case {
    const char* path;
    const char* name;
    const char* ext;
  };
  const std::vector<Case> cases = {
      {"C:/docs/README", "README", "README"},
      {"C:/docs/archive.tar.gz", "archive.tar.gz", "gz"},
      {"C:/docs/name.", "name.", ""},
      {"Data/Config.txt", "Config.txt", "txt"},
  };
  for (const Case& c : cases) {
    const File file{FSInfo(FilePath(c.path))};
    EXPECT_EQ(file.name, c.name) << c.path;
    EXPECT_EQ(file.ext, c.ext) << c.path;
  }
  const Folder folder{FSInfo(FilePath("C:/games/run"))};
  EXPECT_EQ(folder.name, "run");
  EXPECT_TRUE(folder.files.empty());
  EXPECT_TRUE(folder.subfolders.empty());
}

// With '/' the root is an empty first component, so "/" and "/a/.." resolve to {""} and Path() of
// "/" gives "/" rather than an empty string.
TEST_F(LinuxPaths, ResolveAgainstTheCurrentDirectoryUnlessRooted) {
  const std::vector<ResolveCase> cases = {
      {"Data/Config.txt", {"", "home", "player", "run", "Data", "Config.txt"}},
      {"../x", {"", "home", "player", "x"}},
      {"/etc/x", {"", "etc", "x"}},
      {"//etc//x//", {"", "etc", "x"}},
      {"/etc/../x", {"", "x"}},
      {"/a/..", {""}},
      {"/", {""}},
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(GetAbsolutePathComponents(c.path), c.components) << c.path;
  EXPECT_EQ(GetAbsolutePath("Data/Config.txt"), "/home/player/run/Data/Config.txt");
  EXPECT_EQ(FilePath("/").Path(), "/");
  EXPECT_EQ(FilePath("/etc").Path(), "/etc");
}

// A ".." directly at the root throws instead of dropping the empty root component; with "/" as the
// current directory a relative "../x" is refused too, while "x" resolves under the root.
TEST_F(LinuxPaths, DotDotAtTheRootIsRefusedInsteadOfMakingThePathRelative) {
  for (const char* path : {"/../x", "/..", "/a/../../x"}) {
    EXPECT_EQ(ResolveFailure(path), CannotResolve(path)) << path;
  }
  fs.SetCurrentDirectory("/");
  EXPECT_EQ(ResolveFailure("../x"), CannotResolve("../x"));
  EXPECT_EQ(GetAbsolutePathComponents("x"), Components({"", "x"}));
}

// With an empty current directory these paths leave no component at all, and resolution throws
// with "resolves to no component" instead of returning an empty vector.
TEST_F(LinuxPaths, APathThatResolvesToNoComponentIsRefused) {
  fs.SetCurrentDirectory("");
  for (const char* path : {"", ".", "./.", "a/.."}) {
    const std::string text = ResolveFailure(path);
    EXPECT_NE(text.find("resolves to no component"), std::string::npos) << path << ": " << text;
  }
}

// The missing file's path is still resolved against the current directory, here a real temporary
// directory, while every other field stays zero.
TEST_F(LinuxPaths, InformationOfAMissingEntryIsAllZeroButItsAbsolutePath) {
  TempDirectory dir;
  fs.SetCurrentDirectory(dir.Path());
  const FSInfo info = GetFileInfo("missing.txt");
  EXPECT_FALSE(info.exists);
  EXPECT_EQ(info.mode, 0);
  EXPECT_EQ(info.creation_time, 0);
  EXPECT_EQ(info.modification_time, 0);
  EXPECT_EQ(info.access_time, 0);
  EXPECT_EQ(info.size, 0);
  EXPECT_EQ(info.path.Path(), dir / "missing.txt");
}

// ReadFolder reads one level of a real directory: files and subfolders are keyed by full path, a
// subfolder comes back without its own files, and ReadFile gives a false result for a folder and a
// true one for a regular file.
TEST_F(LinuxPaths, ReadFolderKeysItsEntriesByFullPath) {
  TempDirectory dir;
  WriteBytes(dir / "a.txt", "abc");
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  WriteBytes(dir / "sub" + "/deep.txt", "x");

  const std::shared_ptr<Folder> folder = ReadFolder(FilePath(dir.Path()));
  ASSERT_TRUE(folder);
  ASSERT_EQ(folder->files.count(dir / "a.txt"), 1u);
  const File& file = *folder->files.at(dir / "a.txt");
  EXPECT_EQ(file.name, "a.txt");
  EXPECT_EQ(file.ext, "txt");
  EXPECT_EQ(file.info.size, 3);
  EXPECT_TRUE(file.info.mode & FS_MODE_FILE);
  ASSERT_EQ(folder->subfolders.count(dir / "sub"), 1u);
  EXPECT_FALSE(folder->subfolders.at(dir / "sub")->info.mode & FS_MODE_FILE);
  EXPECT_TRUE(folder->subfolders.at(dir / "sub")->files.empty()) << "one level only";
  EXPECT_FALSE(ReadFile(FilePath(dir.Path())));
  EXPECT_TRUE(ReadFile(FilePath(dir / "a.txt")));
}

namespace {

// A File whose destructor sets a flag owned by the test, showing exactly when the last shared
// owner lets go; the flag must outlive the object.
class TrackedFile : public File {
 public:
  TrackedFile(const std::string& path, bool* deleted) : File(FSInfo(FilePath(path))), deleted(deleted) {}
  ~TrackedFile() override { *deleted = true; }

 private:
  bool* deleted;
};

}  // namespace

// Entries are keyed by the resolved full path, so "/data/./a.txt" takes the key of "/data/a.txt"
// and replaces the first file, which is deleted. Replacement only drops the folder's reference:
// the second file lives until held is reset. A repeated subfolder, added directly or through the
// fake, leaves one entry, and a null file leaves the map unchanged.
TEST_F(LinuxPaths, AFileAddedUnderAnExistingPathReplacesTheEarlierOne) {
  Folder folder{FSInfo(FilePath("/data"))};
  bool first_deleted = false;
  bool second_deleted = false;
  bool third_deleted = false;
  folder.AddFile(new TrackedFile("/data/a.txt", &first_deleted));
  TrackedFile* second = new TrackedFile("/data/./a.txt", &second_deleted);
  fs.AddFile(&folder, second);
  EXPECT_TRUE(first_deleted);
  ASSERT_EQ(folder.files.size(), 1u);
  EXPECT_EQ(folder.files.at("/data/a.txt").get(), second);

  std::shared_ptr<File> held = folder.files.at("/data/a.txt");
  folder.AddFile(new TrackedFile("/data/a.txt", &third_deleted));
  EXPECT_FALSE(second_deleted) << "another owner still holds it";
  held.reset();
  EXPECT_TRUE(second_deleted);

  folder.AddSubFolder(new Folder(FSInfo(FilePath("/data/sub"))));
  fs.AddSubFolder(&folder, new Folder(FSInfo(FilePath("/data/sub"))));
  EXPECT_EQ(folder.subfolders.size(), 1u);
  folder.AddFile(nullptr);
  EXPECT_EQ(folder.files.size(), 1u);
  EXPECT_FALSE(third_deleted);
}
