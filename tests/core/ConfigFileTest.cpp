#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "ConfigFile.hpp"
#include "FakeFileSystem.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"

namespace {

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
      {"CR line ends", "top=1\r# c\r\r[RAND]\rseed=42\r",
       "[GLOBAL]\ntop = 1\n# c\n\n\n[RAND]\nseed = 42\n\n\n\n"},
      {"an empty file", "", "[GLOBAL]\n\n\n\n\n"},
      {"a first line that is a header", "[AI]\nx = 1\n", "[AI]\nx = 1\n\n[GLOBAL]\n\n\n\n"},
      {"names compared as unsigned bytes, verbatim",
       "[ai]\n[RAND]\n[AI]\n[\xC3\xA9]\n[ AI ]\n[]\n[GLOBAL]\n",
       "[]\n\n[ AI ]\n\n[AI]\n\n[GLOBAL]\n\n[RAND]\n\n[ai]\n\n[\xC3\xA9]\n\n\n\n"},
      {"lines that only look like headers or comments", "   \n[abc\nx[a]\n # note\n# note\n",
       "[GLOBAL]\n = \n = \n = \n = \n# note\n\n\n\n"},
      {"a UTF-8 signature hides the first header", "\xEF\xBB\xBF[AI]\nx=1\n", "[GLOBAL]\n = \nx = 1\n\n\n\n"},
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

  ConfigFile without_blank = Loaded("a = 1\n");
  without_blank.Absorb(empty_key);
  without_blank.Absorb(Loaded("no equals\n"));
  without_blank.BuildText();
  EXPECT_EQ(without_blank.text, "[GLOBAL]\na = 1\n = \n\n\n")
      << "the second absorb finds the line the first made and gives it the empty value";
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

TEST_F(ConfigFileTest, SavingFailsWithFalseWhereTheBytesCannotGo) {
  ConfigFile config = Loaded("a = 1\n");
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  LogCapture log;
  EXPECT_FALSE(config.SaveToFile("no/such/folder/out.txt"));
  EXPECT_FALSE(config.SaveToFile("folder"));
  EXPECT_FALSE(config.SaveToFile("/dev/full")) << "a write that fails at the flush is no success";
  EXPECT_FALSE(config.SaveToFile(nullptr));
  EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
}

TEST_F(ConfigFileTest, AFileWithoutSectionsIsSavedAsTwoLineEnds) {
  ConfigFile config;
  ASSERT_TRUE(config.SaveToFile("nothing.txt"));
  EXPECT_EQ(ReadBytes(dir / "nothing.txt"), "\n\n");
}

TEST_F(ConfigFileTest, AFileThatCannotBeReadLoadsAsFalseAndLeavesTheFileEmpty) {
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  for (const char* path : {"missing.txt", "folder"}) {
    ConfigFile config = Loaded("a = 1\n");
    LogCapture log;
    EXPECT_FALSE(config.LoadFromFile(path)) << path;
    EXPECT_TRUE(config.sectionmap.empty()) << path;
    EXPECT_TRUE(config.text.empty()) << path;
    EXPECT_TRUE(log.Contains("MemFile::ReadFileIntoMemory - failed to open file '" + (dir / path) + "' for reading"))
        << log.Text();
  }
  ConfigFile config = Loaded("a = 1\n");
  EXPECT_FALSE(config.LoadFromFile(nullptr));
  EXPECT_TRUE(config.sectionmap.empty());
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
