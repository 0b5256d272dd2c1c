#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ConfigFile.hpp"
#include "FakeFileSystem.hpp"
#include "FileSizeLimit.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"
#include "PrivateFullDevice.hpp"
#include "Watchdog.hpp"

namespace {

// The names in a folder, sorted, without "." and "..".
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The ERROR lines of the capture, each with its line end.
std::string Errors(const LogCapture& log) {
  std::string errors;
  for (const std::string& line : log.Lines()) {
    if (line.rfind("KAVEL ERROR", 0) == 0) errors += line + "\n";
  }
  return errors;
}

// Whether name is a temporary file that a save of base by the process id made:
// base.<id>-<count>-<16 hex digits>.tmp.
bool IsTemporaryOf(const std::string& base, pid_t id, const std::string& name) {
  const std::regex pattern(std::regex_replace(base, std::regex(R"([.])"), R"(\.)") + "\\." +
                           std::to_string(static_cast<long>(id)) + "-[0-9]+-[0-9a-f]{16}\\.tmp");
  return std::regex_match(name, pattern);
}

int PermissionsOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? static_cast<int>(status.st_mode & 07777) : -1;
}

// Every fsync of this program passes here, as the test is linked with
// --wrap=fsync: a folder's is noted, with what the watched file held then.
std::mutex sync_mutex;
std::string watched_file;
std::vector<std::pair<ino_t, std::string>> folder_syncs;

}  // namespace

extern "C" int __real_fsync(int fd);
extern "C" int __wrap_fsync(int fd) {
  struct stat status;
  if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
    std::lock_guard<std::mutex> lock(sync_mutex);
    folder_syncs.emplace_back(status.st_ino, watched_file.empty() ? std::string() : ReadBytes(watched_file));
  }
  return __real_fsync(fd);
}

namespace {

ino_t InodeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.SetCurrentDirectory(dir.Path());
    fs.ClearModeOverrides();
  }

  // The bytes SaveToFile writes for a file loaded from input.
  std::string Resaved(const std::string& input) {
    WriteBytes(dir / "in.txt", input);
    ConfigFile config;
    EXPECT_TRUE(config.LoadFromFile("in.txt"));
    EXPECT_EQ(config.text, input) << "the text is the file's bytes as read";
    EXPECT_TRUE(config.SaveToFile("out.txt"));
    return ReadBytes(dir / "out.txt");
  }

  ConfigFile Loaded(const std::string& input) {
    ConfigFile config;
    config.LoadFromText(input);
    return config;
  }

  template <class Call>
  std::string Thrown(Call call) {
    try {
      call();
    } catch (const KavelException& e) {
      return e.what();
    }
    return "(nothing thrown)";
  }

  FakeFileSystem& fs = FakeFileSystem::Install();
  TempDirectory dir;
};

struct BytesCase {
  const char* what;
  std::string input;
  std::string written;
};

}  // namespace

TEST_F(ConfigFileTest, WritesSectionsInByteOrderWithTheirLinesAndClosingBlankLines) {
  const std::vector<BytesCase> cases = {
      {"global lines, sections out of order and repeated, comments, blanks, white space, no '='",
       "top=1\n# global comment\n\n[RAND]\nseed=42\n[AI] trailing text\n  spaced   =   value  \nno equals here\n"
       "[GLOBAL]\nlate = yes\n[RAND]\nmore = 7",
       "[AI]\n  spaced = value  \n = \n\n"
       "[GLOBAL]\ntop = 1\n# global comment\n\nlate = yes\n\n"
       "[RAND]\nseed = 42\nmore = 7\n\n\n\n"},
      {"CR LF line ends", "top=1\r\n# c\r\n\r\n[RAND]\r\nseed=42\r\n",
       "[GLOBAL]\ntop = 1\n# c\n\n\n[RAND]\nseed = 42\n\n\n\n"},
      {"CR line ends", "top=1\r# c\r\r[RAND]\rseed=42\r", "[GLOBAL]\ntop = 1\n# c\n\n\n[RAND]\nseed = 42\n\n\n\n"},
      {"an empty file", "", "[GLOBAL]\n\n\n\n\n"},
      {"a first line that is a header", "[AI]\nx = 1\n", "[AI]\nx = 1\n\n[GLOBAL]\n\n\n\n"},
      {"names compared as unsigned bytes, verbatim", "[ai]\n[RAND]\n[AI]\n[\xC3\xA9]\n[ AI ]\n[]\n[GLOBAL]\n",
       "[]\n\n[ AI ]\n\n[AI]\n\n[GLOBAL]\n\n[RAND]\n\n[ai]\n\n[\xC3\xA9]\n\n\n\n"},
      {"lines that only look like headers or comments", "   \n[abc\nx[a]\n # note\n# note\n",
       "[GLOBAL]\n = \n = \n = \n = \n# note\n\n\n\n"},
      {"a UTF-8 signature before the first line is passed over", "\xEF\xBB\xBF[AI]\nx=1\n",
       "[AI]\nx = 1\n\n[GLOBAL]\n\n\n\n"},
      {"a signature alone is an empty file", "\xEF\xBB\xBF", "[GLOBAL]\n\n\n\n\n"},
      {"only one signature, and only before the first line",
       "\xEF\xBB\xBF\xEF\xBB\xBF[AI]\nx=1\n\xEF\xBB\xBF[B]\n", "[GLOBAL]\n = \nx = 1\n = \n\n\n\n"},
      // Keys that show which bytes were taken for a signature: none of them here.
      {"a part of a signature is text", "\xEF\xBBx=1\n\xEF\xBB\xBEy=2\n",
       "[GLOBAL]\n\xEF\xBBx = 1\n\xEF\xBB\xBEy = 2\n\n\n\n"},
      {"a signature further on leaves the first bytes alone", "a=1\n\xEF\xBB\xBF[B]\n",
       "[GLOBAL]\na = 1\n = \n\n\n\n"},
      {"a signature inside the first line is text", "k\xEF\xBB\xBF=1\n", "[GLOBAL]\nk\xEF\xBB\xBF = 1\n\n\n\n"},
  };
  for (const BytesCase& c : cases) EXPECT_EQ(Resaved(c.input), c.written) << c.what;
}

TEST_F(ConfigFileTest, LoadingPutsLinesIntoTheirSections) {
  const ConfigFile config = Loaded("a=1\n[S]\n  key = v  \nb = x = y\n[S]\nc=3\n");
  EXPECT_EQ(config["GLOBAL"].GetValue("a"), "1");
  EXPECT_EQ(config["S"].GetValue("key"), "") << "white space at the start of a key stays";
  EXPECT_EQ(config["S"].GetValue("  key"), "v  ");
  EXPECT_EQ(config["S"].GetValue("b"), "x = y");
  EXPECT_EQ(config["S"].GetKeys(), std::vector<std::string>({"  key", "b", "c"}));
}

TEST_F(ConfigFileTest, LoadedLinesCarryTheLineNumbersAnEditorShows) {
  // Headers count as lines; every kind of line end ends one; a signature is no line.
  ConfigFile config = Loaded(
      "\xEF\xBB\xBF"
      "a=1\r\n\r\n[S]\r\n# c\rb=2\n[T]\n\nc=3\n[S]\nd");
  const auto numbers = [&config](const std::string& name) {
    std::vector<int> found;
    for (const auto& line : config[name]) found.push_back(line->number);
    return found;
  };
  EXPECT_EQ(numbers("GLOBAL"), std::vector<int>({1, 2}));
  EXPECT_EQ(numbers("S"), std::vector<int>({4, 5, 10}));
  EXPECT_EQ(numbers("T"), std::vector<int>({7, 8}));
  EXPECT_EQ(config.first_header_line, 3);

  // Lines the program makes have none, and the written form shows none.
  config["T"]["new"] = "1";
  config["T"].AddLine("e = 5");
  EXPECT_EQ(numbers("T"), std::vector<int>({7, 8, 0, 0}));
  config.BuildText();
  EXPECT_EQ(config.text, "[GLOBAL]\na = 1\n\n\n[S]\n# c\nb = 2\n = \n\n[T]\n\nc = 3\nnew = 1\ne = 5\n\n\n");

  EXPECT_EQ(Loaded("a = 1\nb = 2\n").first_header_line, 0) << "no header";
  config.Clear();
  EXPECT_EQ(config.first_header_line, 0);
}

TEST_F(ConfigFileTest, SavedBytesLoadBackAsTheSameFileAndGrowByTheClosingLinesOnTheNextSave) {
  WriteBytes(dir / "base.txt", "# settings\nspeed = 3\n[AI]\nlevel=2\n");
  WriteBytes(dir / "more.txt",
             "speed=5\n# not copied\n\n[AI]\nnew = yes\n[RAND]\nseed = 9\n[EMPTY]\n# only a comment\n");
  ConfigFile base;
  ConfigFile more;
  ASSERT_TRUE(base.LoadFromFile("base.txt"));
  ASSERT_TRUE(more.LoadFromFile("more.txt"));
  base.Absorb(more);
  ASSERT_TRUE(base.SaveToFile("merged.txt"));
  const std::string merged = ReadBytes(dir / "merged.txt");
  EXPECT_EQ(merged,
            "[AI]\nlevel = 2\nnew = yes\n\n"
            "[GLOBAL]\n# settings\nspeed = 5\n\n"
            "[RAND]\nseed = 9\n\n\n\n");

  ConfigFile again;
  ASSERT_TRUE(again.LoadFromFile("merged.txt"));
  EXPECT_EQ(again.text, merged);
  ASSERT_TRUE(again.SaveToFile("again.txt"));
  EXPECT_EQ(ReadBytes(dir / "again.txt"),
            "[AI]\nlevel = 2\nnew = yes\n\n\n"
            "[GLOBAL]\n# settings\nspeed = 5\n\n\n"
            "[RAND]\nseed = 9\n\n\n\n\n\n\n");
  for (const char* section : {"AI", "GLOBAL", "RAND"}) {
    EXPECT_EQ(again[section].GetKeys().size(), base[section].GetKeys().size()) << section;
  }
}

TEST_F(ConfigFileTest, AbsorbAssignsEachKeyOfTheOtherFileByItsFirstValue) {
  ConfigFile target = Loaded("# a = commented\nb = 0\na = old\n[KEEP]\nk = 1\n");
  const ConfigFile source = Loaded("a = new\na = second\nc = 3\n[NOKEYS]\n# c\n\n[ADDED]\nx = 1\n");
  target.Absorb(source);
  target.BuildText();
  EXPECT_EQ(target.text,
            "[ADDED]\nx = 1\n\n"
            "[GLOBAL]\n# a = commented\nb = 0\na = new\nc = 3\n\n"
            "[KEEP]\nk = 1\n\n\n");
  EXPECT_EQ(target.FindSection("NOKEYS"), nullptr) << "a section without key lines creates nothing";

  const std::string before = target.text;
  target.Absorb(target);
  target.BuildText();
  EXPECT_EQ(target.text, before);
}

TEST_F(ConfigFileTest, AbsorbingTheEmptyKeyLandsOnABlankLineWhenThatComesFirst) {
  const ConfigFile empty_key = Loaded("= x\n");
  ConfigFile with_blank = Loaded("\na = 1\n");
  with_blank.Absorb(empty_key);
  with_blank.BuildText();
  EXPECT_EQ(with_blank.text, "[GLOBAL]\n\na = 1\n\n\n") << "stored on the blank line, which is written as it was";
  EXPECT_EQ(with_blank["GLOBAL"].FindLine("")->value, "x");

  // A comment's key is empty too, but a comment never takes a value.
  ConfigFile without_blank = Loaded("# note\na = 1\n");
  without_blank.Absorb(empty_key);
  without_blank.Absorb(Loaded("no equals\n"));
  without_blank.BuildText();
  EXPECT_EQ(without_blank.text, "[GLOBAL]\n# note\na = 1\n = \n\n\n")
      << "the second absorb finds the line the first made and gives it the empty value";
}

namespace {

// The merge as its rule reads, key by key through the index operators, each of
// which looks through the whole section: the oracle for the indexed merge.
void ReferenceAbsorb(ConfigFile& into, const ConfigFile& from) {
  for (const auto& [name, section] : from.sectionmap) {
    for (const std::string& key : section.GetKeys()) into[name][key] = section.GetValue(key);
  }
}

// The text of a file of `lines` lines drawn from every kind that the merge treats
// apart: headers of sections that both sides or only one side have, keys from a
// pool of `keys` names (so keys repeat, within a section and across both files),
// keys with white space that stays, comments that read like key lines, blank
// lines, key lines with an empty key, with and without "=".
std::string RandomConfigText(std::mt19937& rng, int lines, int keys, int first_section, int sections) {
  std::uniform_int_distribution<int> kind(0, 99), key(0, keys - 1),
      section(first_section, first_section + sections - 1);
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const int k = kind(rng);
    const std::string name = "k" + std::to_string(key(rng));
    const std::string value = "v" + std::to_string(i);
    if (k < 4) {
      text += "[S" + std::to_string(section(rng)) + "]";
    } else if (k < 60) {
      text += name + " = " + value;
    } else if (k < 70) {
      text += name + "=" + value;
    } else if (k < 74) {
      text += "  " + name + " = " + value;
    } else if (k < 82) {
      text += "# " + name + " = " + value;
    } else if (k < 92) {
      // blank
    } else if (k < 96) {
      text += "= " + value;
    } else {
      text += "junk " + value;
    }
    text += "\n";
  }
  return text;
}

}  // namespace

TEST_F(ConfigFileTest, AbsorbWritesWhatTheKeyByKeyMergeWritesForLargeMixedFiles) {
  // Few keys make many repeats and hits; many keys make mostly new lines. The
  // sections overlap in part, and only the source has S7 and S8.
  const struct { int lines, keys; } cases[] = {{2000, 30}, {2000, 300}, {3000, 4000}};
  std::mt19937 rng(20240611);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lines << " lines over " << c.keys << " keys");
    const std::string into_text = RandomConfigText(rng, c.lines, c.keys, 0, 6);
    const std::string from_text = RandomConfigText(rng, c.lines, c.keys, 3, 6);
    ConfigFile merged = Loaded(into_text);
    ConfigFile expected = Loaded(into_text);
    const ConfigFile from = Loaded(from_text);
    merged.Absorb(from);
    ReferenceAbsorb(expected, from);
    merged.BuildText();
    expected.BuildText();
    EXPECT_EQ(merged.text, expected.text);
    // Merging again finds every key in place: nothing is added the second time.
    merged.Absorb(from);
    merged.BuildText();
    EXPECT_EQ(merged.text, expected.text);
  }
}

TEST_F(ConfigFileTest, AbsorbOfAHundredThousandKeysKeepsPlacesAndAppendsInOrder) {
  // The target holds k0 to k99999 (with a comment that reads like the last key
  // line first); the source holds k50000 to k149999, every key twice. The known
  // result: the first half as it was, the second half with the source's first
  // values in their places, then the new keys in the source's order.
  const int n = 100000;
  std::string into_text = "[S]\n# k99999 = commented\n";
  std::string from_text = "[S]\n";
  for (int i = 0; i < n; ++i) into_text += "k" + std::to_string(i) + " = old" + std::to_string(i) + "\n";
  for (int i = n / 2; i < n / 2 + n; ++i) {
    from_text += "k" + std::to_string(i) + "=new" + std::to_string(i) + "\n";
    from_text += "k" + std::to_string(i) + "=again" + std::to_string(i) + "\n";
  }
  std::string expected = "[GLOBAL]\n\n[S]\n# k99999 = commented\n";
  for (int i = 0; i < n / 2 + n; ++i) {
    expected += "k" + std::to_string(i) + " = " + (i < n / 2 ? "old" : "new") + std::to_string(i) + "\n";
  }
  expected += "\n\n";

  ConfigFile config = Loaded(into_text);
  config.Absorb(Loaded(from_text));
  config.BuildText();
  EXPECT_TRUE(config.text == expected) << "the merged text differs from the known result";
}

TEST_F(ConfigFileTest, AMissingSectionThroughTheConstIndexThrowsAndTheOtherIndexCreatesIt) {
  ConfigFile config = Loaded("a = 1\n");
  const ConfigFile& constant = config;
  EXPECT_EQ(Thrown([&] { constant["nope"]; }),
            "ConfigFile::operator[](std::string) const - Section 'nope' doesn't exist in sectionmap!");
  EXPECT_EQ(config.FindSection("nope"), nullptr);
  config["nope"]["k"] = "v";
  EXPECT_EQ(constant["nope"].GetValue("k"), "v");
}

TEST_F(ConfigFileTest, SavingOverAReadOnlyFileThrowsAndLeavesFileAndTextAlone) {
  WriteBytes(dir / "locked.txt", "a = 1\n");
  fs.SetModeOverride(dir / "locked.txt", FS_MODE_READ | FS_MODE_FILE);
  ConfigFile config;
  ASSERT_TRUE(config.LoadFromFile("locked.txt"));
  EXPECT_EQ(Thrown([&] { config.SaveToFile("locked.txt"); }),
            "ConfigFile::SaveToFile - file locked.txt is read only!\n");
  EXPECT_EQ(config.text, "a = 1\n");
  EXPECT_EQ(ReadBytes(dir / "locked.txt"), "a = 1\n");
}

struct SaveFailureCase {
  const char* path;
  std::string error;  // the ERROR line after its prefix, with the absolute path
};

TEST_F(ConfigFileTest, AFailedSaveIsFalseWithOneLineNamingTheFileAndTheReason) {
  ConfigFile config = Loaded("a = 1\n");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "dev").c_str(), 0755), 0);
  std::vector<SaveFailureCase> cases = {
      {"no/such/folder/out.txt", "ConfigFile::SaveToFile - failed to open file '" + (dir / "no/such/folder/out.txt") +
                                     "' for writing: No such file or directory"},
      {"folder", "ConfigFile::SaveToFile - failed to open file '" + (dir / "folder") +
                     "' for writing: it is a folder, not a file"},
  };
  // A device of the test's own: a save that renamed over devices would otherwise
  // replace the machine's /dev/full.
  const std::string full = MakePrivateFullDevice(dir / "dev");
  if (!full.empty()) {
    // Written in place, as no device may be renamed over; the bytes fail at once.
    cases.push_back(
        {"dev/full", "ConfigFile::SaveToFile - failed to write file '" + full + "': No space left on device"});
  }
  for (const SaveFailureCase& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    EXPECT_FALSE(config.SaveToFile(c.path));
    EXPECT_EQ(Errors(log), "KAVEL ERROR    : " + c.error + "\n");
  }
  // A folder is named as the folder it is, not as a read-only file, whatever its
  // permissions say, and nothing is thrown.
  fs.SetModeOverride(dir / "folder", FS_MODE_READ);
  {
    LogCapture log;
    EXPECT_FALSE(config.SaveToFile("folder"));
    EXPECT_EQ(Errors(log), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to open file '" + (dir / "folder") +
                               "' for writing: it is a folder, not a file\n");
  }
  fs.ClearModeOverrides();
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({"dev", "folder"})) << "nothing left beside the files";
  EXPECT_TRUE(Entries(dir / "folder").empty());
  if (!full.empty()) {
    EXPECT_EQ(Entries(dir / "dev"), std::vector<std::string>({"full"}));
    struct stat status;
    ASSERT_EQ(lstat(full.c_str(), &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode)) << "the device was replaced";
  }

  LogCapture log;
  EXPECT_FALSE(config.SaveToFile(nullptr));
  EXPECT_EQ(Errors(log), "");
}

TEST_F(ConfigFileTest, AWriteThatFailsLeavesTheOldFileOrNone) {
  WriteBytes(dir / "kept.txt", "old = 1\n");
  ConfigFile config = Loaded("new = 2\n");
  {
    NoFileGrowth full;
    LogCapture log;
    EXPECT_FALSE(config.SaveToFile("kept.txt"));
    EXPECT_FALSE(config.SaveToFile("new.txt"));
    EXPECT_EQ(Errors(log), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to write file '" + (dir / "kept.txt") +
                               "': File too large\n"
                               "KAVEL ERROR    : ConfigFile::SaveToFile - failed to write file '" +
                               (dir / "new.txt") + "': File too large\n");
  }
  EXPECT_EQ(ReadBytes(dir / "kept.txt"), "old = 1\n");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({"kept.txt"})) << "no empty new file, no leftover";

  LogCapture log;
  ASSERT_TRUE(config.SaveToFile("kept.txt")) << log.Text();
  EXPECT_EQ(ReadBytes(dir / "kept.txt"), "[GLOBAL]\nnew = 2\n\n\n\n");
  EXPECT_EQ(Errors(log), "");
}

TEST_F(ConfigFileTest, ReplacingAFileKeepsItsPermissionsAndALinkToIt) {
  const ConfigFile config = Loaded("a = 1\n");
  const std::string written = "[GLOBAL]\na = 1\n\n\n\n";
  ConfigFile saving = config;

  WriteBytes(dir / "private.txt", "old\n");
  ASSERT_EQ(chmod((dir / "private.txt").c_str(), 0604), 0);
  ASSERT_TRUE(saving.SaveToFile("private.txt"));
  EXPECT_EQ(ReadBytes(dir / "private.txt"), written);
  EXPECT_EQ(PermissionsOf(dir / "private.txt"), 0604);
  // Bits the umask takes from a new file are given back.
  ASSERT_EQ(chmod((dir / "private.txt").c_str(), 0666), 0);
  const mode_t before = umask(022);
  const bool resaved = saving.SaveToFile("private.txt");
  umask(before);
  ASSERT_TRUE(resaved);
  EXPECT_EQ(PermissionsOf(dir / "private.txt"), 0666);

  ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
  WriteBytes(dir / "real/target.txt", "old\n");
  ASSERT_EQ(symlink("real/target.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_TRUE(saving.SaveToFile("link.txt"));
  struct stat status;
  ASSERT_EQ(lstat((dir / "link.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(ReadBytes(dir / "real/target.txt"), written);

  // A new file gets what every new file gets.
  const mode_t mask = umask(0);
  umask(mask);
  ASSERT_TRUE(saving.SaveToFile("fresh.txt"));
  EXPECT_EQ(PermissionsOf(dir / "fresh.txt"), static_cast<int>(0666 & ~mask));
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({"fresh.txt", "link.txt", "private.txt", "real"}));
  EXPECT_EQ(Entries(dir / "real"), std::vector<std::string>({"target.txt"}));
}

// A link to nothing stays a link as well: the file it names is made, where it
// names it.
TEST_F(ConfigFileTest, SavingThroughALinkToNothingCreatesTheFileItNamesAndKeepsTheLink) {
  const ConfigFile config = Loaded("a = 1\n");
  ConfigFile saving = config;
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
  ASSERT_EQ(symlink("real/target.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_TRUE(saving.SaveToFile("link.txt"));
  struct stat status;
  ASSERT_EQ(lstat((dir / "link.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link was replaced by a file";
  EXPECT_EQ(ReadBytes(dir / "real/target.txt"), "[GLOBAL]\na = 1\n\n\n\n");
  EXPECT_EQ(Entries(dir / "real"), std::vector<std::string>({"target.txt"}));

  // A folder the link names that does not exist is no place for the file.
  ASSERT_EQ(symlink("nowhere/target.txt", (dir / "astray.txt").c_str()), 0);
  LogCapture log;
  EXPECT_FALSE(saving.SaveToFile("astray.txt"));
  EXPECT_EQ(Errors(log), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to open file '" + (dir / "astray.txt") +
                             "' for writing: No such file or directory\n");
  ASSERT_EQ(lstat((dir / "astray.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));

  // Links that point at each other name no file at all.
  ASSERT_EQ(symlink("round.txt", (dir / "about.txt").c_str()), 0);
  ASSERT_EQ(symlink("about.txt", (dir / "round.txt").c_str()), 0);
  LogCapture looping;
  EXPECT_FALSE(saving.SaveToFile("round.txt"));
  EXPECT_EQ(Errors(looping), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to open file '" + (dir / "round.txt") +
                                 "' for writing: Too many levels of symbolic links\n");
  ASSERT_EQ(lstat((dir / "round.txt").c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(Entries(dir.Path()),
            std::vector<std::string>({"about.txt", "astray.txt", "link.txt", "real", "round.txt"}));
}

// Where a link to nothing points is read as the system reads it: an absolute target
// from the root, a relative one from the link's own folder, and a link to a link
// to nothing down to the last link, whose target is made.
TEST_F(ConfigFileTest, SavingThroughALinkToNothingFollowsAbsoluteTargetsAndChainsOfLinks) {
  const ConfigFile config = Loaded("a = 1\n");
  const std::string written = "[GLOBAL]\na = 1\n\n\n\n";
  ASSERT_EQ(mkdir((dir / "links").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "links/real").c_str(), 0755), 0);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in links/, target
    std::string made;                                        // the file that must be made
  };
  const Case cases[] = {
      {"an absolute target", {{"absolute.txt", dir / "real/absolute.txt"}}, dir / "real/absolute.txt"},
      {"a chain of two relative links",
       {{"first.txt", "second.txt"}, {"second.txt", "real/chained.txt"}},
       dir / "links/real/chained.txt"},
      {"a chain whose last link is absolute",
       {{"outer.txt", "inner.txt"}, {"inner.txt", dir / "real/inner.txt"}},
       dir / "real/inner.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& link : c.links)
      ASSERT_EQ(symlink(link.second.c_str(), (dir / ("links/" + link.first)).c_str()), 0);
    ConfigFile saving = config;
    LogCapture log;
    ASSERT_TRUE(saving.SaveToFile(("links/" + c.links.front().first).c_str())) << log.Text();
    EXPECT_EQ(ReadBytes(c.made), written);
    for (const auto& link : c.links) {
      struct stat status;
      ASSERT_EQ(lstat((dir / ("links/" + link.first)).c_str(), &status), 0);
      EXPECT_TRUE(S_ISLNK(status.st_mode)) << link.first << " was replaced by a file";
    }
  }
  EXPECT_EQ(Entries(dir / "real"), std::vector<std::string>({"absolute.txt", "inner.txt"}));
  EXPECT_EQ(Entries(dir / "links/real"), std::vector<std::string>({"chained.txt"}));
  EXPECT_EQ(Entries(dir / "links"),
            std::vector<std::string>({"absolute.txt", "first.txt", "inner.txt", "outer.txt", "real", "second.txt"}));
}

namespace {

// Saves in a child that dies at the save's first byte, where it stands, before any
// clean-up: what it leaves is what a save that died leaves. The child's process id,
// or -1 when the save was not stopped.
pid_t SaveStoppedAtItsFirstByte(ConfigFile& config, const char* name) {
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    std::signal(SIGXFSZ, SIG_DFL);
    setrlimit(RLIMIT_FSIZE, &none);
    config.SaveToFile(name);
    _exit(0);
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) return -1;
  return child;
}

}  // namespace

// The new file is made with the old one's permissions: had it been made with the
// usual ones and narrowed once written, anyone could read a private file
// meanwhile. A save stopped at its first byte shows the file as it was made.
TEST_F(ConfigFileTest, TheReplacingFileIsPrivateFromItsCreationWhenTheOldOneWas) {
  WriteBytes(dir / "private.txt", "old\n");
  ASSERT_EQ(chmod((dir / "private.txt").c_str(), 0600), 0);
  ConfigFile config = Loaded("a = 1\n");
  const pid_t child = SaveStoppedAtItsFirstByte(config, "private.txt");
  ASSERT_GT(child, 0) << "the save was not stopped";
  const std::vector<std::string> entries = Entries(dir.Path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], "private.txt");
  EXPECT_TRUE(IsTemporaryOf("private.txt", child, entries[1])) << entries[1];
  EXPECT_EQ(PermissionsOf(dir / entries[1]), 0600);
  EXPECT_EQ(ReadBytes(dir / "private.txt"), "old\n");
}

// A file may have a name as long as its folder allows: the temporary file beside
// it must fit the same bound, and is then named by the start of the name, cut
// before a character rather than inside one, and the usual ending.
TEST_F(ConfigFileTest, AFileWhoseNameIsAsLongAsANameMayBeIsSaved) {
  const long longest_name = pathconf(dir.Path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest_name, 40);
  const size_t longest = static_cast<size_t>(longest_name);
  // "\xc3\xa9" is one character of two bytes; the names are cut at every place of one.
  const std::string names[] = {
      std::string(longest, 'n'),
      std::string(longest - 1, 'n'),
      std::string(longest - 40, 'n'),
      "x" + [&] {
        std::string accents;
        while (accents.size() + 2 <= longest - 1) accents += "\xc3\xa9";
        return accents;
      }(),
      [&] {
        std::string accents;
        while (accents.size() + 2 <= longest) accents += "\xc3\xa9";
        return accents;
      }(),
  };
  ConfigFile config = Loaded("a = 1\n");
  const std::string written = "[GLOBAL]\na = 1\n\n\n\n";
  for (const std::string& name : names) {
    SCOPED_TRACE(std::to_string(name.size()) + " bytes");
    ASSERT_LE(name.size(), longest);
    // Replaced, and made where there is none, as through a link that points to it.
    for (const bool existing : {true, false}) {
      SCOPED_TRACE(existing ? "replaced" : "made");
      std::remove((dir / name).c_str());
      if (existing) WriteBytes(dir / name, "old\n");
      LogCapture log;
      EXPECT_TRUE(config.SaveToFile(name.c_str()));
      EXPECT_EQ(Errors(log), "");
      EXPECT_EQ(ReadBytes(dir / name), written);
      EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({name})) << "nothing left beside it";
    }

    // The temporary file of a save stopped at its first byte.
    const pid_t child = SaveStoppedAtItsFirstByte(config, name.c_str());
    ASSERT_GT(child, 0) << "the save was not stopped";
    std::vector<std::string> entries = Entries(dir.Path());
    entries.erase(std::remove(entries.begin(), entries.end(), name), entries.end());
    ASSERT_EQ(entries.size(), 1u);
    const std::string& temporary = entries[0];
    EXPECT_LE(temporary.size(), longest);
    const std::smatch ending = [&] {
      std::smatch match;
      std::regex_search(temporary, match,
                        std::regex("\\." + std::to_string(static_cast<long>(child)) + "-[0-9]+-[0-9a-f]{16}\\.tmp$"));
      return match;
    }();
    ASSERT_FALSE(ending.empty()) << temporary;
    const std::string start = temporary.substr(0, static_cast<size_t>(ending.position(0)));
    EXPECT_EQ(name.compare(0, start.size(), start), 0) << "not the start of the name: " << start;
    if (name.size() + ending.length(0) <= longest) {
      EXPECT_EQ(start, name) << "cut although the whole fits";
    } else {
      // As much of the name as fits, less at most the bytes of a character cut.
      EXPECT_GE(start.size() + ending.length(0) + 1, longest) << start;
      EXPECT_TRUE(start.empty() || (static_cast<unsigned char>(name[start.size()]) & 0xC0) != 0x80)
          << "cut inside a character";
    }
    std::remove((dir / temporary).c_str());
    std::remove((dir / name).c_str());
  }
}

// Another save's file is never taken over or removed, whether it is under way or
// died half way: a later save of the same file takes a name of its own.
TEST_F(ConfigFileTest, TheTemporaryFileOfAnotherSaveIsLeftAsItIs) {
  WriteBytes(dir / "kept.txt", "old\n");
  ConfigFile config = Loaded("a = 1\n");
  // What a save that died leaves: a child stopped at its first byte.
  const pid_t child = SaveStoppedAtItsFirstByte(config, "kept.txt");
  ASSERT_GT(child, 0) << "the save was not stopped";
  std::vector<std::string> others = Entries(dir.Path());
  others.erase(std::remove(others.begin(), others.end(), "kept.txt"), others.end());
  ASSERT_EQ(others.size(), 1u);
  // And the names an earlier version gave, by the process id alone, this one's
  // among them.
  for (long id : {static_cast<long>(getpid()), 1L}) {
    others.push_back("kept.txt." + std::to_string(id) + ".tmp");
    WriteBytes(dir / others.back(), "half of an earlier sav");
  }
  std::vector<std::string> before;
  for (const std::string& name : others) before.push_back(ReadBytes(dir / name));
  for (int save = 0; save < 3; ++save) {
    LogCapture log;
    ASSERT_TRUE(config.SaveToFile("kept.txt")) << log.Text();
    EXPECT_EQ(Errors(log), "");
  }
  EXPECT_EQ(ReadBytes(dir / "kept.txt"), "[GLOBAL]\na = 1\n\n\n\n");
  std::vector<std::string> expected = others;
  expected.push_back("kept.txt");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Entries(dir.Path()), expected) << "only the saves' own files come and go";
  for (size_t i = 0; i < others.size(); ++i) EXPECT_EQ(ReadBytes(dir / others[i]), before[i]) << others[i];
}

// Saves of one file at once, from two threads of one program: each takes a
// temporary file of its own, so both succeed and the file ends as the text of
// one of them, whole.
TEST_F(ConfigFileTest, SavesOfOneFileAtOnceEachSucceedAndTheFileIsTheTextOfOne) {
  Watchdog watchdog(120, "saves at once");
  const std::string path = dir / "shared.txt";
  ConfigFile sides[2] = {Loaded("side = A\n"), Loaded("side = B\n")};
  std::string texts[2];
  for (int i = 0; i < 2; ++i) {
    sides[i].BuildText();
    texts[i] = sides[i].text + "\n";
  }
  const int rounds = 200;
  int failures = 0;
  int wrong = 0;
  LogCapture log;
  for (int round = 0; round < rounds; ++round) {
    std::atomic<int> ready{0};
    bool saved[2] = {false, false};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
      threads[i] = std::thread([&, i] {
        // Released together, so that the two saves overlap.
        ready.fetch_add(1);
        while (ready.load() < 2) {}
        saved[i] = sides[i].SaveToFile(path.c_str());
      });
    }
    for (std::thread& thread : threads) thread.join();
    failures += !saved[0] + !saved[1];
    const std::string now = ReadBytes(path);
    if (!((saved[0] && now == texts[0]) || (saved[1] && now == texts[1]))) ++wrong;
  }
  EXPECT_EQ(failures, 0) << log.Text();
  EXPECT_EQ(wrong, 0) << "rounds whose file is not the text of a save that reported success";
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({"shared.txt"}));
}

// Two programs that share the folder and both run as process 1, as two containers
// would: the process id does not keep their saves apart.
TEST_F(ConfigFileTest, SavesOfTwoProgramsThatAreBothProcessOneKeepTheirOwnTemporaryFiles) {
  const std::string path = dir / "shared.txt";
  const int saves = 300;
  int pipes[2];
  ASSERT_EQ(pipe(pipes), 0);
  Watchdog watchdog(120, "two programs saving at once");
  // Each program: a process that makes a process id namespace and starts the
  // saver in it, which is process 1 there. Its status: the saves that failed, or
  // 100 when it was not process 1.
  auto start = [&](char side) {
    const pid_t outer = fork();
    if (outer != 0) return outer;
    if (unshare(CLONE_NEWPID) != 0) _exit(101);
    const pid_t saver = fork();
    if (saver < 0) _exit(102);
    if (saver == 0) {
      if (getpid() != 1) _exit(100);
      close(pipes[1]);
      char go = 0;
      if (read(pipes[0], &go, 1) != 0) _exit(103);
      int failed = 0;
      for (int i = 0; i < saves; ++i) {
        ConfigFile config;
        config.LoadFromText(std::string("side = ") + side + "\nsave = " + std::to_string(i) + "\n");
        if (!config.SaveToFile(path.c_str())) ++failed;
      }
      _exit(failed > 99 ? 99 : failed);
    }
    close(pipes[0]);
    close(pipes[1]);
    int status = 0;
    waitpid(saver, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 104);
  };
  const pid_t programs[2] = {start('A'), start('B')};
  close(pipes[0]);
  // Both are released at once: the pipe reads as its end for both when it closes.
  close(pipes[1]);
  int codes[2];
  for (int i = 0; i < 2; ++i) {
    int status = 0;
    ASSERT_EQ(waitpid(programs[i], &status, 0), programs[i]);
    ASSERT_TRUE(WIFEXITED(status));
    codes[i] = WEXITSTATUS(status);
  }
  if (codes[0] == 101 || codes[1] == 101) GTEST_SKIP() << "no process id namespace can be made here";
  EXPECT_EQ(codes[0], 0) << "saves of the first program that failed";
  EXPECT_EQ(codes[1], 0) << "saves of the second program that failed";
  const std::string text = ReadBytes(path);
  bool whole = false;
  for (const char* side : {"A", "B"}) {
    whole =
        whole || text == std::string("[GLOBAL]\nside = ") + side + "\nsave = " + std::to_string(saves - 1) + "\n\n\n\n";
  }
  EXPECT_TRUE(whole) << "not the last save of either program: " << text;
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({"shared.txt"}));
}

// A power loss right after a save must not bring the old file back: the folder's
// entry for the new file is synced once the rename has made it, in the folder that
// holds the file that was replaced, a link's target's when saved through a link.
TEST_F(ConfigFileTest, TheFolderIsSyncedAfterTheRename) {
  ConfigFile config = Loaded("a = 1\n");
  config.BuildText();
  const std::string written = config.text + "\n";
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "real").c_str(), 0755), 0);
  WriteBytes(dir / "real/target.txt", "old\n");
  ASSERT_EQ(symlink("real/target.txt", (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(symlink("real/new.txt", (dir / "dangling.txt").c_str()), 0);
  WriteBytes(dir / "sub/out.txt", "old\n");
  struct Case {
    const char* path;
    std::string file;    // the file replaced
    std::string folder;  // the folder synced
  };
  const Case cases[] = {
      {"sub/out.txt", dir / "sub/out.txt", dir / "sub"},
      {"sub/fresh.txt", dir / "sub/fresh.txt", dir / "sub"},
      {"link.txt", dir / "real/target.txt", dir / "real"},
      {"dangling.txt", dir / "real/new.txt", dir / "real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    {
      std::lock_guard<std::mutex> lock(sync_mutex);
      folder_syncs.clear();
      watched_file = c.file;
    }
    ASSERT_TRUE(config.SaveToFile(c.path));
    std::lock_guard<std::mutex> lock(sync_mutex);
    watched_file.clear();
    ASSERT_EQ(folder_syncs.size(), 1u);
    EXPECT_EQ(folder_syncs[0].first, InodeOf(c.folder)) << "another folder was synced";
    EXPECT_EQ(folder_syncs[0].second, written) << "synced before the rename";
  }
}

// A disk that fills with the last line end: the save fails, the old file stays.
TEST_F(ConfigFileTest, ADiskThatFillsAtTheLastByteFailsTheSaveAndKeepsTheOldFile) {
  WriteBytes(dir / "kept.txt", "old = 1\n");
  ConfigFile config = Loaded("new = 2\n");
  config.BuildText();
  const std::string written = config.text + "\n";
  LogCapture log;
  {
    FileSizeLimit full(written.size() - 1);
    EXPECT_FALSE(config.SaveToFile("kept.txt"));
  }
  EXPECT_EQ(Errors(log), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to write file '" + (dir / "kept.txt") +
                             "': File too large\n");
  EXPECT_EQ(ReadBytes(dir / "kept.txt"), "old = 1\n");
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({"kept.txt"}));
  {
    FileSizeLimit fits(written.size());
    ASSERT_TRUE(config.SaveToFile("kept.txt"));
  }
  EXPECT_EQ(ReadBytes(dir / "kept.txt"), written);
}

// A FIFO is written in place, at the pace its reader takes the text; without a
// reader the save fails at once rather than wait for one.
TEST_F(ConfigFileTest, AFifoIsWrittenInPlaceToItsReaderAndFailsWithoutOne) {
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  Watchdog watchdog(60, "saving into a FIFO");
  ConfigFile config;
  // More than a pipe holds, so that the writer has to wait for the reader.
  for (int i = 0; i < 20000; ++i) config["S"].AddLine("key" + std::to_string(i) + " = value");
  config.BuildText();
  const std::string written = config.text + "\n";

  const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(fcntl(reader, F_SETFL, 0), 0);
  std::string got;
  std::thread reading([&] {
    char buffer[4096];
    ssize_t n;
    // Until the writer closes; before it opens, an empty FIFO reads as its end.
    while ((n = read(reader, buffer, sizeof(buffer))) != 0 || got.empty()) {
      if (n > 0) got.append(buffer, static_cast<size_t>(n));
      if (n == 0) std::this_thread::yield();
    }
  });
  LogCapture log;
  const bool saved = config.SaveToFile("fifo");
  reading.join();
  close(reader);
  EXPECT_TRUE(saved) << log.Text();
  EXPECT_EQ(got.size(), written.size());
  EXPECT_TRUE(got == written);
  EXPECT_EQ(Errors(log), "");

  LogCapture unread;
  EXPECT_FALSE(config.SaveToFile("fifo"));
  EXPECT_EQ(Errors(unread), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to open file '" + (dir / "fifo") +
                                "' for writing: No such device or address\n");
  struct stat status;
  ASSERT_EQ(lstat((dir / "fifo").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "the FIFO was replaced";
  EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>({"fifo"}));
}

TEST_F(ConfigFileTest, AFileWithoutSectionsIsSavedAsTwoLineEnds) {
  ConfigFile config;
  ASSERT_TRUE(config.SaveToFile("nothing.txt"));
  EXPECT_EQ(ReadBytes(dir / "nothing.txt"), "\n\n");
}

// A FIFO nobody writes to would hold the start for ever, /dev/zero never ends,
// and a file of gigabytes would be held in memory whole.
TEST_F(ConfigFileTest, AFileThatCannotBeReadLoadsAsFalseWithALineSayingWhyAndLeavesTheFileEmpty) {
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  // One line of a byte more than a configuration file may hold.
  WriteBytes(dir / "huge.txt", "a = " + std::string(ConfigFile::kMaxConfigFileBytes - 3, 'x'));
  const std::string opening = "KAVEL ERROR    : MemFile::ReadFileIntoMemory - failed to open file '";
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {"missing.txt", opening + (dir / "missing.txt") + "' for reading: No such file or directory\n"},
      {"folder", opening + (dir / "folder") + "' for reading: it is a folder, not a file\n"},
      {"fifo", opening + (dir / "fifo") + "' for reading: it is a FIFO, not a regular file\n"},
      {"/dev/zero", opening + "/dev/zero' for reading: it is a device, not a regular file\n"},
      {"huge.txt", "KAVEL ERROR    : ConfigFile::LoadFromFile - the file '" + (dir / "huge.txt") +
                       "' holds 1048577 bytes, more than the 1048576 a configuration file may hold\n"},
  };
  Watchdog watchdog(60, "loading files that are no regular files");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ConfigFile config = Loaded("a = 1\n");
    LogCapture log;
    EXPECT_FALSE(config.LoadFromFile(c.path.c_str()));
    EXPECT_TRUE(config.sectionmap.empty());
    EXPECT_TRUE(config.text.empty());
    EXPECT_EQ(Errors(log), c.error);
  }
  ConfigFile config = Loaded("a = 1\n");
  EXPECT_FALSE(config.LoadFromFile(nullptr));
  EXPECT_TRUE(config.sectionmap.empty());

  // At the bound itself the file is read.
  WriteBytes(dir / "largest.txt", "a = " + std::string(ConfigFile::kMaxConfigFileBytes - 4, 'x'));
  ASSERT_TRUE(config.LoadFromFile("largest.txt"));
  EXPECT_EQ(config["GLOBAL"].GetValue("a").size(), static_cast<size_t>(ConfigFile::kMaxConfigFileBytes - 4));
}

TEST_F(ConfigFileTest, ClearDropsSectionsAndText) {
  ConfigFile config = Loaded("a = 1\n[S]\nb = 2\n");
  config.Clear();
  EXPECT_TRUE(config.sectionmap.empty());
  EXPECT_TRUE(config.text.empty());
}

TEST_F(ConfigFileTest, PathFailuresPassOutOfLoadingAndSaving) {
  const std::string refused = "GetAbsolutePathComponents - cannot resolve path '/../x'\n";
  ConfigFile config = Loaded("a = 1\n");
  EXPECT_EQ(Thrown([&] { config.LoadFromFile("/../x"); }), refused);
  EXPECT_TRUE(config.sectionmap.empty());
  EXPECT_EQ(Thrown([&] { config.SaveToFile("/../x"); }), refused);
}
