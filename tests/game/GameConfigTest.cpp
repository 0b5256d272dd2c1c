/*
 * Tests GameConfig against a fake file system rooted in a temporary folder. The sources are the
 * built-in defaults and the player's override Data/Config.txt; the outputs are the example
 * Data/ExampleConfig.txt, written during the load, and the effective file Data/Config2.txt,
 * written only by SaveEffectiveConfig. Most cases build a fresh GameConfig, write an override and
 * call LoadConfig, or call SetDefaults and ReadStoredConfig to bypass the files, then compare the
 * captured ERROR and WARN lines byte for byte, so any change to a message's wording, order or
 * escaping fails here. A start is modelled as LoadConfig, then SaveEffectiveConfig only if the
 * load succeeded.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "EnemyAI.hpp"
#include "FakeFileSystem.hpp"
#include "FileSizeLimit.hpp"
#include "GameConfig.hpp"
#include "GameGlobals.hpp"
#include "GameSettings.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"
#include "Missile.hpp"
#include "MissileLauncher.hpp"
#include "PlayerAI.hpp"
#include "StringUtils.hpp"

namespace {

// What the first start writes to both the example and the effective file.
const char* const kDefaultFile = R"cfg([AI]

# Adjust the number of enemy missiles here
enemy_num_missiles_easy = 45
enemy_num_missiles_medium = 90
enemy_num_missiles_hard = 180
enemy_num_missiles_insane = 250
enemy_num_missiles_custom = 90

# Enemy time between launches
enemy_time_between_launch_easy = 3.0
enemy_time_between_launch_medium = 2.5
enemy_time_between_launch_hard = 1.75
enemy_time_between_launch_insane = 1.5
enemy_time_between_launch_custom = 2.5

# Enemy missile speed
enemy_missile_speed_easy = 50
enemy_missile_speed_medium = 70
enemy_missile_speed_hard = 90
enemy_missile_speed_insane = 110
enemy_missile_speed_custom = 70

# Enemy missile radius
enemy_missile_exp_radius_easy = 20
enemy_missile_exp_radius_medium = 40
enemy_missile_exp_radius_hard = 60
enemy_missile_exp_radius_insane = 80
enemy_missile_exp_radius_custom = 40

# Enemy explosion time
enemy_missile_exp_duration_easy = 4.0
enemy_missile_exp_duration_medium = 2.0
enemy_missile_exp_duration_hard = 0.5
enemy_missile_exp_duration_insane = 0.25
enemy_missile_exp_duration_custom = 2.0

# Enemy launcher string : #launchers followed by fraction x positions (# [0.0,1.0] [0.0,1.0] ...
enemy_launcher_string_easy = 1 0.5
enemy_launcher_string_medium = 2 0.25 0.75
enemy_launcher_string_hard = 3 0.25 0.5 0.75
enemy_launcher_string_insane = 4 0.15 0.35 0.65 0.85
enemy_launcher_string_custom = 2 0.25 0.75

# Player number of missiles
player_num_missiles_easy = 80
player_num_missiles_medium = 180
player_num_missiles_hard = 360
player_num_missiles_insane = 1000
player_num_missiles_custom = 180

# Player time between launches
player_time_between_launch_easy = 0.25
player_time_between_launch_medium = 0.5
player_time_between_launch_hard = 0.5
player_time_between_launch_insane = 0.75
player_time_between_launch_custom = 0.5

# Player missile speed
player_missile_speed_easy = 250
player_missile_speed_medium = 200
player_missile_speed_hard = 150
player_missile_speed_insane = 100
player_missile_speed_custom = 200

# Player missile radius
player_missile_exp_radius_easy = 100
player_missile_exp_radius_medium = 80
player_missile_exp_radius_hard = 60
player_missile_exp_radius_insane = 40
player_missile_exp_radius_custom = 80

# Player explosion time
player_missile_exp_duration_easy = 5.0
player_missile_exp_duration_medium = 3.5
player_missile_exp_duration_hard = 2.0
player_missile_exp_duration_insane = 1.0
player_missile_exp_duration_custom = 3.5

# Player launcher string : #number of missiles per spread
player_launcher_string_easy = 1
player_launcher_string_medium = 3
player_launcher_string_hard = 5
player_launcher_string_insane = 7
player_launcher_string_custom = 3

# Player laser color : valid values are 'RGB' 'CMY' or 'WWW'
player_laser_color_string_easy = RGB
player_laser_color_string_medium = RGB
player_laser_color_string_hard = CMY
player_laser_color_string_insane = CMY
player_laser_color_string_custom = RGB

# Player laser blend mode : valid values are 'SOLID' or 'BLEND'
player_laser_blend_mode_string_easy = SOLID
player_laser_blend_mode_string_medium = BLEND
player_laser_blend_mode_string_hard = SOLID
player_laser_blend_mode_string_insane = BLEND
player_laser_blend_mode_string_custom = SOLID

# Player laser width
player_laser_width_easy = 40
player_laser_width_medium = 30
player_laser_width_hard = 20
player_laser_width_insane = 10
player_laser_width_custom = 30

# Player laser duration
player_laser_duration_easy = 1.5
player_laser_duration_medium = 1.0
player_laser_duration_hard = 0.5
player_laser_duration_insane = 0.25
player_laser_duration_custom = 1.0

# Percentage of city left to win
player_percent_city_left_easy = 0.1
player_percent_city_left_medium = 0.3
player_percent_city_left_hard = 0.5
player_percent_city_left_insane = 0.6
player_percent_city_left_custom = 0.3

# Depth of shield
player_shield_depth_easy = 50
player_shield_depth_medium = 80
player_shield_depth_hard = 110
player_shield_depth_insane = 150
player_shield_depth_custom = 80


[RAND]
seed = 232



)cfg";

// Replaces only the first occurrence of `from`. For example, Replaced(kDefaultFile, "seed =
// 232\n", "seed = 77\n") yields the default text with just the seed line changed. If `from` is
// absent, the text comes back unchanged.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
  // returning void. An expected text built from a stale `from` therefore fails twice: once here,
  // and again where the result is compared.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The lines of the capture at one level, each with its line end: the loads also
// log every path they split.
std::string LinesOf(const LogCapture& log, const std::string& prefix) {
  std::string lines;
  for (const std::string& line : log.Lines()) {
    // rfind with a start position of 0 can only match at the very beginning, so this is a prefix
    // test. A line that merely contains the prefix somewhere else is not collected.
    if (line.rfind(prefix, 0) == 0) lines += line + "\n";
  }
  return lines;
}

// The prefix is matched without the padded colon. Expected strings in the tests spell out the full
// "KAVEL ERROR    : " form with its four spaces.
std::string Errors(const LogCapture& log) { return LinesOf(log, "KAVEL ERROR"); }

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  // Counts matches that do not overlap, because each search resumes after the whole previous
  // match. Occurrences("aaaa", "aa") is 2, not 3.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}
// Same prefix test for the warning level. It keeps WARN lines apart from ERROR lines and from any
// other lines the capture holds.
std::string Warnings(const LogCapture& log) { return LinesOf(log, "KAVEL WARN"); }

// The members are built in declaration order: the installed fake file system, then the temporary
// folder, then the GameConfig under test. SetUp runs only after all three exist.
class GameConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Relative paths such as "Data/Config.txt", which several log lines show as they are, resolve
    // inside this test's temporary folder.
    fs.SetCurrentDirectory(dir.Path());
    // The installed file system is reached through Install() and carries mode overrides. Clearing
    // them keeps a read-only mark set by another test from changing what this test sees.
    fs.ClearModeOverrides();
    // Every write goes under Data, so the folder must exist before any load. The tests that need
    // it missing remove it themselves.
    mkdir((dir / "Data").c_str(), 0755);
  }

  // Gives the full path under the temporary folder. Open failures log this full path, while
  // read-only refusals and override warnings log the relative "Data/..." form, so expected texts
  // use whichever one the message carries.
  std::string Data(const std::string& name) const { return dir / ("Data/" + name); }

  // LoadConfig over the defaults with this override file.
  bool LoadWithOverride(const std::string& override_text) {
    // The override is written before the load because LoadConfig reads the defaults first and then
    // lays this file over them.
    WriteBytes(Data("Config.txt"), override_text);
    // Returns false when any value of any difficulty is refused; ignored or unreadable lines alone
    // still return true.
    return config.LoadConfig();
  }

  // What a start that is accepted does: the load, then the effective file.
  static bool LoadAndSave(GameConfig& loading) {
    // Short-circuits on a refused load, so a refused start never writes Config2.txt, just as
    // TheLoadWritesNoEffectiveFile requires.
    if (!loading.LoadConfig()) return false;
    loading.SaveEffectiveConfig();
    return true;
  }

  FakeFileSystem& fs = FakeFileSystem::Install();
  TempDirectory dir;
  GameConfig config;
};

}  // namespace

// A config that was never loaded has no sections, zero numbers and empty strings for every
// difficulty. Every key also starts on difficulty index 0.
TEST_F(GameConfigTest, ConstructedEmptyWithZeroedSettings) {
  EXPECT_TRUE(config.config_file.sectionmap.empty());
  for (int d = 0; d < NUM_DIFFICULTIES; ++d) {
    EXPECT_EQ(config.difficulty_settings[d].enemy_num_missiles, 0);
    EXPECT_EQ(config.difficulty_settings[d].player_percent_city_left, 0.0f);
    EXPECT_EQ(config.difficulty_settings[d].player_laser_blend_mode_string, "");
  }
  for (int key : config.key_difficulty) EXPECT_EQ(key, 0);
}

TEST_F(GameConfigTest, FirstStartWritesTheDefaultsToTheExampleAndTheEffectiveFile) {
  // The capture is made before the load so that it also sees the example file being written.
  LogCapture log;
  EXPECT_TRUE(config.LoadConfig());
  EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), kDefaultFile);
  struct stat info;
  // stat returns nonzero for a missing path. The effective file must not exist until
  // SaveEffectiveConfig is called, even on a first start.
  EXPECT_NE(stat(Data("Config2.txt").c_str(), &info), 0) << "written before the start was accepted";
  config.SaveEffectiveConfig();
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
  // A first start with no override and writable files logs nothing at WARN or ERROR level.
  EXPECT_FALSE(log.Contains("WARN")) << log.Text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
}

// An empty example lists nothing: it is written, and one made read-only gets the
// line that says why it is not, and is kept.
TEST_F(GameConfigTest, AnExistingExampleIsNeitherReadNorRewrittenUnlessAFailedWriteLeftItEmpty) {
  // `after` is what the example must hold once the start is over; `errors` is the exact ERROR
  // text, empty when no ERROR line is expected.
  const struct {
    const char* what;
    const char* example;  // null: none
    bool read_only;
    std::string after;
    std::string errors;
  } cases[] = {
      {"missing", nullptr, false, kDefaultFile, ""},
      {"with text", "[AI]\nenemy_num_missiles_easy = nonsense\n", false, "[AI]\nenemy_num_missiles_easy = nonsense\n",
       ""},
      {"with one byte", "\n", false, "\n", ""},
      {"with one byte, made read-only", "\n", true, "\n", ""},
      {"empty", "", false, kDefaultFile, ""},
      {"empty, made read-only", "", true, "",
       "KAVEL ERROR    : ConfigFile::SaveToFile - file Data/ExampleConfig.txt is read only!\n"},
  };
  // Each case removes the example and clears overrides first, so no case inherits a file or mode
  // from the case before it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(Data("ExampleConfig.txt").c_str());
    fs.ClearModeOverrides();
    if (c.example) WriteBytes(Data("ExampleConfig.txt"), c.example);
    // FS_MODE_READ | FS_MODE_FILE makes the path read as a read-only regular file. The folder case
    // later uses FS_MODE_READ alone.
    if (c.read_only) fs.SetModeOverride(Data("ExampleConfig.txt"), FS_MODE_READ | FS_MODE_FILE);
    // A fresh GameConfig per case keeps settings and the parsed file from carrying over between
    // cases.
    GameConfig fresh;
    LogCapture log;
    EXPECT_TRUE(LoadAndSave(fresh));
    EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), c.after);
    // 45 is the easy default. Even an example holding "nonsense" for that key leaves it at 45,
    // showing the example is never read as settings.
    EXPECT_EQ(fresh.difficulty_settings[0].enemy_num_missiles, 45);
    // Config2.txt always gets the full defaults, whatever the example holds or whether writing the
    // example failed.
    EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
    EXPECT_EQ(Errors(log), c.errors);
  }
}

// A folder in the example's place is no file to write, whatever its permissions:
// the line says so, and the load goes on.
TEST_F(GameConfigTest, AFolderInTheExamplesPlaceIsNamedAndTheLoadGoesOn) {
  // A folder takes the example's name, so opening it for writing must fail with a message that
  // names it as a folder.
  ASSERT_EQ(mkdir(Data("ExampleConfig.txt").c_str(), 0755), 0);
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "read-only" : "writable");
    fs.ClearModeOverrides();
    // A read-only mark without FS_MODE_FILE keeps the path a folder. The expected line is the same
    // with or without the mark, so the folder check is what decides the message.
    if (read_only) fs.SetModeOverride(Data("ExampleConfig.txt"), FS_MODE_READ);
    // Removing Config2.txt first means the check that follows proves this iteration wrote it.
    std::remove(Data("Config2.txt").c_str());
    GameConfig fresh;
    LogCapture log;
    EXPECT_TRUE(LoadAndSave(fresh));
    EXPECT_EQ(Errors(log), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to open file '" +
                               Data("ExampleConfig.txt") + "' for writing: it is a folder, not a file\n");
    EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
  }
}

TEST_F(GameConfigTest, FilesThatCannotBeWrittenAreReportedAndTheDefaultsStand) {
  // With Data gone, both writes fail with the system's "No such file or directory". The example's
  // line comes first because it is written during the load and Config2.txt only at the save.
  rmdir((dir / "Data").c_str());
  {
    LogCapture log;
    EXPECT_TRUE(LoadAndSave(config));
    // Index 2 is hard, whose default is 180. Failed writes leave the loaded settings in place.
    EXPECT_EQ(config.difficulty_settings[2].enemy_num_missiles, 180);
    EXPECT_EQ(Errors(log),
              "KAVEL ERROR    : ConfigFile::SaveToFile - failed to open file '" + Data("ExampleConfig.txt") +
                  "' for writing: No such file or directory\n"
                  "KAVEL ERROR    : ConfigFile::SaveToFile - failed to open file '" +
                  Data("Config2.txt") + "' for writing: No such file or directory\n");
  }

  // A full disk: the files of an earlier start stay as they were, and the load
  // goes on with what it read.
  mkdir((dir / "Data").c_str(), 0755);
  // An empty example would normally be rewritten, as the case table above shows. Here the write is
  // made to fail so that the empty file survives.
  WriteBytes(Data("ExampleConfig.txt"), "");
  WriteBytes(Data("Config2.txt"), "earlier\n");
  WriteBytes(Data("Config.txt"), "[AI]\nenemy_num_missiles_easy = 10\n");
  {
    GameConfig full_disk;
    // While `full` lives, writes that would grow a file fail with "File too large", as the
    // expected ERROR lines show. It ends with its block.
    NoFileGrowth full;
    LogCapture log;
    EXPECT_TRUE(LoadAndSave(full_disk));
    // The override's 10 is applied even though neither output file could be written.
    EXPECT_EQ(full_disk.difficulty_settings[0].enemy_num_missiles, 10);
    EXPECT_EQ(Errors(log), "KAVEL ERROR    : ConfigFile::SaveToFile - failed to write file '" +
                               Data("ExampleConfig.txt") +
                               "': File too large\n"
                               "KAVEL ERROR    : ConfigFile::SaveToFile - failed to write file '" +
                               Data("Config2.txt") + "': File too large\n");
  }
  // A failed write leaves the earlier contents as they were, not truncated. Both files still hold
  // exactly what they held before.
  EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), "");
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), "earlier\n");

  // The next start with room to write mends both.
  GameConfig later;
  // `full` has gone out of scope, so this start writes both files. Config.txt still sets 10, which
  // is why the effective file carries 10 and not 45.
  EXPECT_TRUE(LoadAndSave(later));
  EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), kDefaultFile);
  EXPECT_EQ(ReadBytes(Data("Config2.txt")),
            Replaced(kDefaultFile, "enemy_num_missiles_easy = 45\n", "enemy_num_missiles_easy = 10\n"));
}

// The effective file holds the settings the game plays with, in the defaults'
// layout: the lines of the override that the game ignores (unknown keys and
// sections, keys above every header, junk, a key set again) are not copied.
TEST_F(GameConfigTest, TheEffectiveFileHoldsTheSettingsTheGameUsesAndNothingElse) {
  // A one-megabyte value on an unknown key shows that an ignored line is left out of the effective
  // file whatever its size.
  const std::string huge(1000 * 1000, 'x');
  // The easy key's first value, 10, wins over the later 11. "seed" under [AI] is ignored, and only
  // the [RAND] seed of 77 counts. The stray key, extra_key, the junk line, [ZZZ], [B] and "other"
  // all drop out.
  ASSERT_TRUE(LoadWithOverride("stray = 1\n[AI]\nenemy_num_missiles_easy = 10\nextra_key = " + huge +
                               "\n# ignored comment\njunk line\nenemy_num_missiles_easy = 11\nseed = 5\n"
                               "[ZZZ]\nz = 2\n[B]\nb = 3\n[RAND]\nseed = 77\nother = 4\n"));
  EXPECT_EQ(config.difficulty_settings[0].enemy_num_missiles, 10);
  // Index 1 is medium. A key the override never mentions keeps its default.
  EXPECT_EQ(config.difficulty_settings[1].enemy_num_missiles, 90);
  EXPECT_EQ(config.GetSeed(), 77);
  config.SaveEffectiveConfig();
  std::string expected = Replaced(kDefaultFile, "enemy_num_missiles_easy = 45\n", "enemy_num_missiles_easy = 10\n");
  expected = Replaced(expected, "seed = 232\n", "seed = 77\n");
  const std::string written = ReadBytes(Data("Config2.txt"));
  // Compared whole, shown cut: the ignored value is a megabyte.
  EXPECT_TRUE(written == expected) << written.size()
                                   << " bytes: " << written.substr(written.size() > 200 ? written.size() - 200 : 0);
  // The override never reaches the example, which keeps the defaults exactly.
  EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), kDefaultFile) << "the example holds the defaults only";
}

// The effective file shows what a game is played with: the load writes none, so
// that a start refused by the settings, or later by the cities or an image, leaves
// the file of the last accepted start as it was.
TEST_F(GameConfigTest, TheLoadWritesNoEffectiveFile) {
  const std::string bad = "[AI]\nplayer_laser_color_string_easy = " + std::string(1000 * 1000, 'X') + "\n";
  for (const std::string& text : {bad, std::string("[AI]\nplayer_laser_color_string_easy = WWW\n")}) {
    GameConfig fresh;
    WriteBytes(Data("Config.txt"), text);
    // The return value is ignored on purpose: the check is only whether the file appears, refused
    // or not.
    fresh.LoadConfig();
    struct stat info;
    EXPECT_NE(stat(Data("Config2.txt").c_str(), &info), 0) << "the load made the effective file";
  }
  // Stands for the file left by an earlier accepted start. Config.txt still holds the WWW override
  // from the loop's last iteration.
  WriteBytes(Data("Config2.txt"), "earlier\n");
  GameConfig again;
  EXPECT_TRUE(again.LoadConfig());
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), "earlier\n");
  again.SaveEffectiveConfig();
  EXPECT_EQ(ReadBytes(Data("Config2.txt")),
            Replaced(kDefaultFile, "player_laser_color_string_easy = RGB", "player_laser_color_string_easy = WWW"));
}

// What the override holds reaches the log as text: its control bytes escaped, a
// NUL shown and not ending the value, a long value cut with its length told.
TEST_F(GameConfigTest, TheOverridesBytesReachTheLogEscapedAndLongValuesCut) {
  const std::string file =
      "\x1b[2Jstray = 1\n"                   // 1
      "[\x1b[31m]\n"                         // 2
      "k\xe2\x80\xae = 1\n"                  // 3
      "[AI]\n"                               // 4
      "\x1b]0;title\x07\n"                   // 5
      "player_laser_color_string_easy = " +  // 6
      std::string("RGB\0RGB", 7) +
      "\n" +                                      //
      "player_laser_blend_mode_string_hard = " +  // 7
      std::string(1000 * 1000, 'A') + "\n";
  LogCapture log;
  EXPECT_FALSE(LoadWithOverride(file));
  const std::string at = "KAVEL WARN     : GameConfig::LoadConfig - Data/Config.txt: line ";
  EXPECT_EQ(Warnings(log),
            at + "1: key '\\x1b[2Jstray' stands above every section header and is ignored\n" + at +
                "3: key 'k\\xe2\\x80\\xae' is in the section [\\x1b[31m], which the game does not read, and is "
                "ignored\n" +
                at +
                "5: '\\x1b]0;title\\x07' is not a setting (key = value), a comment (a line that starts with #) or "
                "a section header ([name]) and is ignored\n");
  const std::string bad = "KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key '";
  // Neither refusal here is preceded by a "failed to parse config on difficulty" line. The colour
  // and blend-mode checks are text checks, not number conversions, and that line goes only with
  // conversion failures. A long value is cut to 64 bytes and followed by its length.
  EXPECT_EQ(Errors(log),
            bad +
                "player_laser_color_string_easy' of difficulty easy has the value 'RGB\\x00RGB', which is not "
                "'RGB', 'CMY' or 'WWW'\n" +
                bad + "player_laser_blend_mode_string_hard' of difficulty hard has the value '" + std::string(64, 'A') +
                " ... (1000000 bytes)', which is not 'SOLID' or 'BLEND'\n");
  // No raw escape byte may reach the log: every control byte in the file must appear in escaped
  // form.
  EXPECT_EQ(log.Text().find('\x1b'), std::string::npos);
  EXPECT_EQ(log.Text().find('\0'), std::string::npos);
}

// A file saved as UTF-16 is no text of settings: it is told as such, and its
// lines are told with their NULs escaped and their numbers the file's own, whatever
// its line ends and its byte order.
TEST_F(GameConfigTest, AUtf16OverrideIsToldAsSuchWithTheFilesLineNumbers) {
  struct Case {
    const char* name;
    bool big_endian;
    const char* line_end;
  };
  const Case cases[] = {
      {"little-endian, LF", false, "\n"},
      {"little-endian, CR LF", false, "\r\n"},
      {"little-endian, CR", false, "\r"},
      {"big-endian, CR LF", true, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string end = c.line_end;
    const std::string text = "[AI]" + end + "enemy_num_missiles_easy = 10" + end + end + "mine = 1" + end;
    // The two byte-order marks named in the expected warning, FE FF for big-endian and FF FE for
    // little-endian.
    std::string utf16 = c.big_endian ? "\xfe\xff" : "\xff\xfe";
    // Every byte, line ends included, is widened to two bytes with a NUL on the byte-order side.
    // CR LF thus becomes four bytes, yet the warnings must still count it as one line end.
    for (char ch : text) utf16 += c.big_endian ? std::string(1, '\0') + ch : std::string(1, ch) + '\0';
    LogCapture log;
    // The load still succeeds: no line is read as a setting, so nothing is refused and the
    // defaults stand.
    EXPECT_TRUE(LoadWithOverride(utf16));
    EXPECT_EQ(config.difficulty_settings[0].enemy_num_missiles, 45) << "the defaults stand";
    const std::string warnings = Warnings(log);
    const std::string at = "KAVEL WARN     : GameConfig::LoadConfig - Data/Config.txt: ";
    // find must return 0, so the UTF-16 warning is the very first warning line, ahead of the
    // per-line ones.
    EXPECT_EQ(warnings.find(at + "the file is UTF-16 text (it begins with " + (c.big_endian ? "FE FF" : "FF FE") +
                            "), which the game does not read: none of its lines is a setting; save it as UTF-8\n"),
              0u)
        << warnings;
    std::vector<int> numbers;
    for (std::string::size_type hit = warnings.find(at + "line "); hit != std::string::npos;
         hit = warnings.find(at + "line ", hit + 1)) {
      // Adding 5 skips the word "line " after the prefix. atoi then reads the digits and stops at
      // the colon.
      numbers.push_back(std::atoi(warnings.c_str() + hit + at.size() + 5));
    }
    EXPECT_EQ(numbers, std::vector<int>({1, 2, 4})) << warnings;
    const std::string key = c.big_endian ? "\\x00e\\x00n\\x00e\\x00m\\x00y" : "e\\x00n\\x00e\\x00m\\x00y";
    // Only the start of the key is checked. In the big-endian form it begins with an escaped NUL,
    // in the little-endian form with 'e'.
    EXPECT_NE(warnings.find(at + "line 2: key '" + key), std::string::npos) << warnings;
    EXPECT_EQ(log.Text().find('\0'), std::string::npos);
  }
}

// Without any header every key stands above the headers, whatever it sets.
TEST_F(GameConfigTest, TheKeysOfAFileWithoutHeadersStandAboveEveryHeader) {
  LogCapture log;
  // Without any header, every key counts as standing above the headers. Keys the game knows get a
  // hint naming their section; the unknown "mine" gets no hint.
  EXPECT_TRUE(LoadWithOverride("seed = 5\nenemy_num_missiles_easy = 10\nmine = 1\n"));
  const std::string at = "KAVEL WARN     : GameConfig::LoadConfig - Data/Config.txt: line ";
  EXPECT_EQ(Warnings(log),
            at + "1: key 'seed' stands above every section header and is ignored (it belongs under [RAND])\n" + at +
                "2: key 'enemy_num_missiles_easy' stands above every section header and is ignored (it belongs "
                "under [AI])\n" +
                at + "3: key 'mine' stands above every section header and is ignored\n");
  // None of the three lines is applied, so easy keeps its default of 45.
  EXPECT_EQ(config.difficulty_settings[0].enemy_num_missiles, 45);
}

TEST_F(GameConfigTest, AnUnreadableOverrideWarnsAndTheDefaultsStand) {
  // A folder in the override's place cannot be read as a file. The start goes on with a warning,
  // and the effective file gets the plain defaults.
  mkdir(Data("Config.txt").c_str(), 0755);
  LogCapture log;
  EXPECT_TRUE(LoadAndSave(config));
  EXPECT_TRUE(log.Contains("Could not load override config from file 'Data/Config.txt'")) << log.Text();
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
}

// What the file system's information counts as no file, or as an empty one, is
// still what the player put there: the line says why it is not read.
TEST_F(GameConfigTest, AnOverrideThatIsABrokenLinkOrCannotBeReadSaysWhy) {
  struct Case {
    const char* name;
    const char* target;  // of the link put in the file's place
    const char* failed;  // "open" or "read"
    const char* after;   // what follows the path in the ERROR line
  };
  const Case cases[] = {
      {"a link to nothing", "gone.txt", "open",
       " for reading: No such file or directory (it is a link to 'gone.txt', which leads to no file)"},
      {"a loop of links", "Config.txt", "open", " for reading: Too many levels of symbolic links"},
      {"a file that cannot be read", "/proc/self/mem", "read", ": Input/output error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(Data("Config.txt").c_str());
    // A relative link target resolves inside the link's own folder. "Config.txt" therefore points
    // at itself and forms a loop, while "gone.txt" leads nowhere.
    ASSERT_EQ(symlink(c.target, Data("Config.txt").c_str()), 0);
    LogCapture log;
    EXPECT_TRUE(LoadAndSave(config));
    // The ERROR line comes from the file reader and names the full path. The warning below names
    // the relative one, so the two lines must be checked separately.
    EXPECT_EQ(Errors(log), "KAVEL ERROR    : MemFile::ReadFileIntoMemory - failed to " + std::string(c.failed) +
                               " file '" + Data("Config.txt") + "'" + c.after + "\n");
    EXPECT_EQ(Warnings(log), "KAVEL WARN     : Could not load override config from file 'Data/Config.txt'\n");
    // Whatever the reason the override is unreadable, the defaults are what gets saved.
    EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
  }
}

// A player may make the record of the settings read-only to keep it: it is kept,
// with the line that says so, and the game plays on, as when a write fails.
TEST_F(GameConfigTest, AReadOnlyEffectiveFileIsKeptWithItsLineAndTheStartGoesOn) {
  // Content that differs from the defaults, so the check at the end proves the save did not
  // overwrite it.
  WriteBytes(Data("Config2.txt"), "old");
  fs.SetModeOverride(Data("Config2.txt"), FS_MODE_READ | FS_MODE_FILE);
  // Loaded before the capture begins, so the only ERROR line compared is the one from the save.
  ASSERT_TRUE(config.LoadConfig());
  LogCapture log;
  // A refused write must not throw: the start goes on, exactly as it does after a failed open or
  // write.
  EXPECT_NO_THROW(config.SaveEffectiveConfig());
  EXPECT_EQ(Errors(log), "KAVEL ERROR    : ConfigFile::SaveToFile - file Data/Config2.txt is read only!\n");
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), "old");
}

// `read` is a double, so it can hold both the int and the float expectations; 2147483647 is exact
// in a double.
struct NumberCase {
  bool int_key;       // enemy_num_missiles_easy, else player_laser_width_easy
  std::string value;  // as written after "key = "
  const char* refusal;  // the end of the ERROR line; null: read as `read`
  double read;
};

TEST_F(GameConfigTest, ANumberIsTheWholeTextOfItsValueAndFitsItsType) {
  const char* const no_int = "which is not an integer";
  const char* const big_int = "which is out of the range of an int";
  const char* const no_float = "which is not a number";
  const char* const big_float = "which is out of the range of a float";
  // The table shows that an int takes optional white space and a sign, but no fraction, exponent,
  // hexadecimal form, embedded NUL or empty text. A float takes exponents, hex floats such as
  // 0x1p3 = 8, and underflow to 0. A value that overflows its type is told as out of range, not as
  // unreadable.
  const std::vector<NumberCase> cases = {
      {true, "12", nullptr, 12},
      {true, "12 \t", nullptr, 12},  // white space around it
      {true, "+7", nullptr, 7},
      {true, "2147483647", nullptr, 2147483647.0},
      {true, "12abc", no_int, 0},
      {true, "2.9", no_int, 0},  // a whole number is asked for
      {true, "1e3", no_int, 0},
      {true, "12 13", no_int, 0},
      {true, "0x10", no_int, 0},
      {true, "- 5", no_int, 0},
      {true, std::string("12\0", 3), no_int, 0},
      {true, "", no_int, 0},
      {true, "2147483648", big_int, 0},
      {true, "-2147483649", big_int, 0},
      {true, "99999999999999999999999", big_int, 0},
      {true, "1e308", big_int, 0},
      {true, "-1e400", big_int, 0},
      {false, "7.5", nullptr, 7.5},
      {false, "7.5  ", nullptr, 7.5},
      {false, "1e3", nullptr, 1000},
      {false, "12", nullptr, 12},
      {false, "0x1p3", nullptr, 8},
      {false, "1e-50", nullptr, 0},  // too small for a float: the nearest it holds
      {false, "7.5 wide", no_float, 0},
      {false, "7,5", no_float, 0},
      {false, "1e", no_float, 0},
      {false, "fast", no_float, 0},
      {false, "", no_float, 0},
      {false, "1e308", big_float, 0},
      {false, "-1e39", big_float, 0},
  };
  for (const NumberCase& c : cases) {
    const std::string name = c.int_key ? "enemy_num_missiles_easy" : "player_laser_width_easy";
    SCOPED_TRACE(name + " = '" + c.value + "'");
    GameConfig fresh;
    // Each case writes a one-line override under [AI], so only the key under test differs from the
    // defaults.
    WriteBytes(Data("Config.txt"), "[AI]\n" + name + " = " + c.value + "\n");
    LogCapture log;
    // The load succeeds exactly when the case has no refusal.
    EXPECT_EQ(fresh.LoadConfig(), c.refusal == nullptr);
    const GameSettings& easy = fresh.difficulty_settings[0];
    if (c.refusal) {
      // The line shows the value whole, a NUL byte escaped.
      EXPECT_EQ(Errors(log),
                "KAVEL ERROR    : GameConfig::ReadStoredConfig - failed to parse config on difficulty easy\n"
                "KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key '" +
                    name + "' of difficulty easy has the value '" + EscapeNonPrintable(c.value) + "', " + c.refusal +
                    "\n");
      // 0 is the fresh object's zeroed value, not the default of 45 or 40. A refused key leaves
      // its field as it was before the load.
      EXPECT_EQ(c.int_key ? easy.enemy_num_missiles : easy.player_laser_width, 0.0) << "nothing is stored";
    } else {
      EXPECT_EQ(Errors(log), "");
      if (c.int_key) {
        // The casts make the comparison exact in the field's own type; for example 7.5 is exact as
        // a float.
        EXPECT_EQ(easy.enemy_num_missiles, static_cast<int>(c.read));
      } else {
        EXPECT_EQ(easy.player_laser_width, static_cast<float>(c.read));
      }
    }
  }
}

TEST_F(GameConfigTest, EveryDefaultIsReadIntoItsField) {
  // Index 2 is hard. Each expected value below is copied from the hard lines of the default text.
  ASSERT_TRUE(config.LoadConfig());
  const GameSettings& hard = config.difficulty_settings[2];
  EXPECT_EQ(hard.enemy_num_missiles, 180);
  EXPECT_EQ(hard.enemy_time_between_launch, 1.75f);
  EXPECT_EQ(hard.enemy_missile_speed, 90.0f);
  EXPECT_EQ(hard.enemy_missile_exp_radius, 60);
  EXPECT_EQ(hard.enemy_missile_exp_duration, 0.5f);
  // The launcher text is kept as written, not parsed into numbers, in the settings field.
  EXPECT_EQ(hard.enemy_launcher_string, "3 0.25 0.5 0.75");
  EXPECT_EQ(hard.player_num_missiles, 360);
  EXPECT_EQ(hard.player_time_between_launch, 0.5f);
  EXPECT_EQ(hard.player_missile_speed, 150.0f);
  EXPECT_EQ(hard.player_missile_exp_radius, 60);
  EXPECT_EQ(hard.player_missile_exp_duration, 2.0f);
  EXPECT_EQ(hard.player_launcher_string, "5");
  EXPECT_EQ(hard.player_laser_color_string, "CMY");
  EXPECT_EQ(hard.player_laser_blend_mode_string, "SOLID");
  EXPECT_EQ(hard.player_laser_width, 20.0f);
  EXPECT_EQ(hard.player_laser_duration, 0.5f);
  EXPECT_EQ(hard.player_percent_city_left, 0.5f);
  EXPECT_EQ(hard.player_shield_depth, 110);
}

struct BadValueCase {
  const char* line;
  const char* difficulty;
  const char* detail;  // the added line, after its prefix
};

// Each case names a different key and difficulty, so the file, key, difficulty and value in the
// message are all checked. An empty value after '=' is still reported, shown as ''.
TEST_F(GameConfigTest, AValueThatDoesNotConvertStopsTheStartNamingFileKeyDifficultyAndValue) {
  const std::vector<BadValueCase> cases = {
      {"enemy_num_missiles_hard = many", "hard",
       "Data/Config.txt: key 'enemy_num_missiles_hard' of difficulty hard has the value 'many', which is not an "
       "integer"},
      {"player_shield_depth_easy = deep", "easy",
       "Data/Config.txt: key 'player_shield_depth_easy' of difficulty easy has the value 'deep', which is not an "
       "integer"},
      {"enemy_missile_speed_custom =", "custom",
       "Data/Config.txt: key 'enemy_missile_speed_custom' of difficulty custom has the value '', which is not a "
       "number"},
      {"player_percent_city_left_insane = most", "insane",
       "Data/Config.txt: key 'player_percent_city_left_insane' of difficulty insane has the value 'most', which is "
       "not a number"},
      {"enemy_missile_exp_radius_medium = 99999999999", "medium",
       "Data/Config.txt: key 'enemy_missile_exp_radius_medium' of difficulty medium has the value '99999999999', "
       "which is out of the range of an int"},
      {"player_laser_width_easy = 1e99", "easy",
       "Data/Config.txt: key 'player_laser_width_easy' of difficulty easy has the value '1e99', which is out of the "
       "range of a float"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.line);
    GameConfig fresh;
    WriteBytes(Data("Config.txt"), std::string("[AI]\n") + c.line + "\n");
    LogCapture log;
    // One bad key is enough to refuse the whole load.
    EXPECT_FALSE(fresh.LoadConfig());
    // The line every failing difficulty gets, then the one that says what failed.
    const std::string expected = std::string(
                                     "KAVEL ERROR    : GameConfig::ReadStoredConfig - failed to parse config "
                                     "on difficulty ") +
                                 c.difficulty + "\nKAVEL ERROR    : GameConfig::ReadStoredConfig - " + c.detail + "\n";
    // Exactly two lines: the difficulty's parse line first, then the detail line.
    EXPECT_EQ(Errors(log), expected);
  }
}

// Keeps the text written and where it stood at each flush.
class FlushRecorder : public std::stringbuf {
 public:
  // The text length at each flush, so a test can tell whether a given position was ever flushed.
  std::vector<size_t> flushed_at;

 protected:
  // std::ostream calls the buffer's sync when it is flushed. Recording the text length then gives
  // the offset at which the flush happened. Returning 0 reports success.
  int sync() override {
    flushed_at.push_back(str().size());
    return 0;
  }
};

TEST_F(GameConfigTest, TheLineOfAFailingDifficultyEndsOnceAndIsFlushedLikeEveryLogLine) {
  FlushRecorder recorder;
  std::ostream out(&recorder);
  LogCapture log;
  // The recorder is added as an extra output, so it receives exactly the bytes the logger writes
  // and flushes.
  KavelLogger::Instance().AddOutput(out);
  // SetDefaults gives config_file every key, so ReadStoredConfig has a full section without any
  // file being read.
  config.SetDefaults();
  config.config_file["AI"]["enemy_num_missiles_hard"] = "many";
  EXPECT_FALSE(config.ReadStoredConfig());
  // Removed before the test ends, so the logger keeps no reference to `out` or `recorder` once
  // they go out of scope.
  KavelLogger::Instance().RemoveOutput(out);

  const std::string line = "failed to parse config on difficulty hard\n";
  const std::string text = recorder.str();
  const size_t end = text.find(line) + line.size();
  ASSERT_NE(text.find(line), std::string::npos) << text;
  // 17 is the length of "KAVEL ERROR    : ". The next line's prefix must follow right after the
  // single line end, with no blank line between.
  EXPECT_EQ(text.compare(end, 17, "KAVEL ERROR    : "), 0) << "exactly one line end: " << text;
  // A flush must have happened exactly at the end of that line, as it does for every other log
  // line.
  EXPECT_NE(std::find(recorder.flushed_at.begin(), recorder.flushed_at.end(), end), recorder.flushed_at.end())
      << "not flushed at its end";
}

TEST_F(GameConfigTest, AFailedDifficultyReadsEveryOtherKeyAndTheOthersAreReadAllTheSame) {
  // A value no default or override can give. It shows that the refused key leaves its field
  // untouched.
  config.difficulty_settings[2].enemy_missile_exp_radius = -7;
  LogCapture log;
  EXPECT_FALSE(LoadWithOverride("[AI]\nenemy_missile_exp_radius_hard = many\nenemy_num_missiles_custom = 1\n"));
  const GameSettings& hard = config.difficulty_settings[2];
  // Keys of hard read before the bad one keep their loaded values.
  EXPECT_EQ(hard.enemy_missile_speed, 90.0f) << "read before the bad key";
  EXPECT_EQ(hard.enemy_missile_exp_radius, -7) << "the bad key: as before";
  // Keys read after the bad one are still read, so one refusal does not stop the rest of the
  // difficulty.
  EXPECT_EQ(hard.enemy_missile_exp_duration, 0.5f) << "read after the bad key";
  EXPECT_EQ(hard.player_shield_depth, 110) << "read after the bad key";
  // Index 3, insane, is read as usual; index 4, custom, takes the override's 1 even though hard
  // failed.
  EXPECT_EQ(config.difficulty_settings[3].enemy_num_missiles, 250);
  EXPECT_EQ(config.difficulty_settings[4].enemy_num_missiles, 1);
  // Only two ERROR lines: hard's parse line and the one for its bad key.
  EXPECT_EQ(log.Count("KAVEL ERROR"), 2) << log.Text();
}

// A player who mends the one bad value named must not meet the next one only at
// the next start: every bad value of every difficulty has its own line, whatever
// came before it, and each failing difficulty its one line before them.
TEST_F(GameConfigTest, EveryBadValueOfEveryDifficultyIsNamedAtOnce) {
  const std::string prefix = "KAVEL ERROR    : GameConfig::ReadStoredConfig - ";
  const std::string parse = prefix + "failed to parse config on difficulty ";
  const std::string easy_abc = prefix +
                               "Data/Config.txt: key 'enemy_num_missiles_easy' of difficulty easy has the value "
                               "'abc', which is not an integer\n";
  const std::string easy_xyz = prefix +
                               "Data/Config.txt: key 'player_shield_depth_easy' of difficulty easy has the value "
                               "'xyz', which is not an integer\n";
  // `errors` is the exact ERROR text for that file.
  const struct {
    const char* what;
    std::string file;
    std::string errors;
  } cases[] = {
      {"two values of one difficulty that are no numbers",
       "[AI]\nenemy_num_missiles_easy = abc\nplayer_shield_depth_easy = xyz\n", parse + "easy\n" + easy_abc + easy_xyz},
      {"the second written first: the lines follow the keys' order",
       "[AI]\nplayer_shield_depth_easy = xyz\nenemy_num_missiles_easy = abc\n", parse + "easy\n" + easy_abc + easy_xyz},
      {"a value out of range after one that is no number",
       "[AI]\nenemy_num_missiles_easy = abc\nplayer_percent_city_left_easy = 2\n",
       parse + "easy\n" + easy_abc + prefix +
           "Data/Config.txt: key 'player_percent_city_left_easy' of difficulty easy has the value '2', which is not "
           "between 0 and 1\n"},
      {"a refused text and a number after it that does not convert",
       "[AI]\nplayer_laser_color_string_hard = pink\nplayer_laser_width_hard = wide\n",
       prefix +
           "Data/Config.txt: key 'player_laser_color_string_hard' of difficulty hard has the value 'pink', which is "
           "not 'RGB', 'CMY' or 'WWW'\n" +
           parse + "hard\n" + prefix +
           "Data/Config.txt: key 'player_laser_width_hard' of difficulty hard has the value 'wide', which is not a "
           "number\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    GameConfig fresh;
    WriteBytes(Data("Config.txt"), c.file);
    LogCapture log;
    EXPECT_FALSE(fresh.LoadConfig());
    EXPECT_EQ(Errors(log), c.errors);
  }

  // Every value of every difficulty bad: each of the 90 named, and each difficulty
  // told once.
  std::string every = "[AI]\n";
  for (int d = 0; d < NUM_DIFFICULTIES; ++d) {
    // 18 keys across 5 difficulties gives the 90 lines the count above refers to, each set to
    // "bad".
    for (int k = 0; k < NUM_CONFIG_KEYS; ++k) every += ConfigKeyName(k, d) + " = bad\n";
  }
  GameConfig fresh;
  WriteBytes(Data("Config.txt"), every);
  LogCapture log;
  EXPECT_FALSE(fresh.LoadConfig());
  const std::string errors = Errors(log);
  for (int d = 0; d < NUM_DIFFICULTIES; ++d) {
    // A difficulty's parse line appears exactly once, however many of its keys fail.
    EXPECT_EQ(Occurrences(errors, parse + difficulty_names[d] + "\n"), 1) << difficulty_names[d];
    for (int k = 0; k < NUM_CONFIG_KEYS; ++k) {
      // The search ends at "which ", so it matches number and text refusals alike; each of the 90
      // keys must be named exactly once.
      EXPECT_EQ(Occurrences(errors, "key '" + ConfigKeyName(k, d) + "' of difficulty " + difficulty_names[d] +
                                        " has the value 'bad', which "),
                1)
          << ConfigKeyName(k, d);
    }
  }
}

TEST_F(GameConfigTest, AKeyMissingFromTheSectionIsCreatedEmptyAndFails) {
  config.SetDefaults();
  // Leaves the section without that key, which no file or default would do.
  config.config_file["AI"].RemoveLine("player_shield_depth_custom");
  LogCapture log;
  EXPECT_FALSE(config.ReadStoredConfig());
  EXPECT_TRUE(log.Contains("failed to parse config on difficulty custom")) << log.Text();
  // The read recreates the missing key with an empty value rather than skipping it, and the empty
  // value is then refused.
  ASSERT_NE(config.config_file["AI"].FindKeyLine("player_shield_depth_custom"), nullptr);
  // When the values come from SetDefaults and not from a file, the message names "the
  // configuration" in place of a path.
  EXPECT_TRUE(
      log.Contains("GameConfig::ReadStoredConfig - the configuration: key 'player_shield_depth_custom' of "
                   "difficulty custom has the value '', which is not an integer\n"))
      << log.Text();
}

TEST_F(GameConfigTest, EveryDefaultOfEveryDifficultyIsAccepted) {
  // In the smallest and a very wide window: the launcher positions scale with it.
  const int saved_width = screen_width;
  // Launcher positions are fractions scaled by the window width. The defaults must pass at a width
  // of 1, 1024 and 16384 alike.
  for (int width : {1, 1024, 16384}) {
    SCOPED_TRACE(width);
    screen_width = width;
    GameConfig fresh;
    fresh.SetDefaults();
    LogCapture log;
    EXPECT_TRUE(fresh.ReadStoredConfig());
    EXPECT_EQ(Errors(log), "");
  }
  // Restored so later tests see the original width. A failed EXPECT does not return early, so this
  // line is always reached.
  screen_width = saved_width;
}

// What each number key makes of -1 and of 0: refused with the reason given, or
// played (null).
struct RangeCase {
  // The key without its difficulty suffix, in the order of config_key_names.
  const char* key;
  // The refusal reason for -1 and for 0; null means the value is played.
  const char* minus_one;
  const char* zero;
};

TEST_F(GameConfigTest, ValuesThatLeaveAGameUndefinedOrUnwinnableAreRefused) {
  const char* const below = "which is below 0";
  const char* const still = "which is not above 0";
  const char* const spread = "which is not a spread of 1, 3, 5 or 7 missiles";
  const char* const colors = "which is not 'RGB', 'CMY' or 'WWW'";
  const char* const mode = "which is not 'SOLID' or 'BLEND'";
  const char* const no_launcher =
      "which sets up no launcher: the enemy would never fire, and the game could be neither won nor lost";
  const std::vector<RangeCase> cases = {
      {"enemy_num_missiles", below, nullptr},
      {"enemy_time_between_launch", below, nullptr},
      {"enemy_missile_speed", still, still},
      {"enemy_missile_exp_radius", below, nullptr},
      {"enemy_missile_exp_duration", below, nullptr},
      // No launchers: the enemy never fires, and the game can be neither won nor lost.
      {"enemy_launcher_string", no_launcher, no_launcher},
      {"player_num_missiles", below, nullptr},
      {"player_time_between_launch", below, nullptr},
      {"player_missile_speed", still, still},
      {"player_missile_exp_radius", below, nullptr},
      {"player_missile_exp_duration", below, nullptr},
      {"player_launcher_string", spread, spread},
      {"player_laser_color_string", colors, colors},
      {"player_laser_blend_mode_string", mode, mode},
      {"player_laser_width", below, nullptr},
      {"player_laser_duration", below, nullptr},
      {"player_percent_city_left", "which is not between 0 and 1", nullptr},
      {"player_shield_depth", below, nullptr},
  };
  // Guards the indexing below: the table must cover every key.
  ASSERT_EQ(cases.size(), static_cast<size_t>(NUM_CONFIG_KEYS));
  for (int key = 0; key < NUM_CONFIG_KEYS; ++key) {
    const RangeCase& c = cases[key];
    // The table must follow the key order the code uses, or a row would be checked against the
    // wrong key.
    ASSERT_STREQ(c.key, config_key_names[key]) << "the table is in key order";
    for (const char* value : {"-1", "0"}) {
      // Chosen by the value's first character: '-' selects the -1 column.
      const char* reason = value[0] == '-' ? c.minus_one : c.zero;
      // Insane is used, but the same checks hold for every difficulty.
      const std::string name = std::string(c.key) + "_insane";
      SCOPED_TRACE(name + " = " + value);
      GameConfig fresh;
      WriteBytes(Data("Config.txt"), "[AI]\n" + name + " = " + value + "\n");
      LogCapture log;
      EXPECT_EQ(fresh.LoadConfig(), reason == nullptr);
      if (reason) {
        // A range refusal is one line on its own, with no "failed to parse" line, because the
        // value did convert. Speeds refuse 0 as well as -1; the share of the city accepts 0.
        EXPECT_EQ(Errors(log), "KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key '" + name +
                                   "' of difficulty insane has the value '" + value + "', " + reason + "\n");
      } else {
        EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
      }
    }
  }
}

// The text of a float that reads back as that float.
std::string FloatText(float value) { return StringPrintF("%.9g", static_cast<double>(value)); }

// `played` tells whether the load must accept the value.
struct StepBoundCase {
  const char* key;
  std::string value;
  bool played;
};

// The enemy's fire has to end for a game to be won or lost: a time between
// launches or an explosion time too long, or a missile speed too slow, for the
// game's steps ever to use up would hold it for good. The bound is where a step of
// 1/60 s is sure to change what it counts: the largest time (and the slowest speed)
// the load takes still moves the launcher, the explosion and the missile on.
TEST_F(GameConfigTest, EnemyTimesAndSpeedsThatTheStepsCannotUseUpAreRefused) {
  // The length of one game step, the 1/60 s in the messages.
  const double step = system_timer_rate;
  // A double has 52 fraction bits. Any value up to 2^52 steps therefore has a spacing no wider
  // than one step, so subtracting one step still changes it. At 1/60 s that is about 7.5e13
  // seconds.
  const double longest = std::ldexp(step, 52);
  float time_within = static_cast<float>(longest);
  // Rounding to float may land just above the bound; stepping one float toward zero gives the
  // largest float that does not exceed it.
  if (time_within > longest) time_within = std::nextafter(time_within, 0.0f);
  // The first float above the bound, which must be refused.
  const float time_beyond = std::nextafter(time_within, INFINITY);
  // The distance the test takes as the farthest flight, matching the missile built further down
  // that flies from (0, -100) to the far corner.
  const double flight = screen_width + screen_height + 101.0;
  float slowest = static_cast<float>(flight / longest);
  // The division may round the speed so low that the flight takes longer than the bound. In that
  // case the speed is raised by one float.
  if (flight / slowest > longest) slowest = std::nextafter(slowest, INFINITY);
  // The next float below the slowest accepted speed, which must be refused.
  const float too_slow = std::nextafter(slowest, 0.0f);
  const char* const too_long =
      "which is too long for the game's steps of 1/60 s ever to use up, and the game could be neither won nor lost";
  const char* const slow =
      "which is too slow for the game's steps of 1/60 s ever to bring a missile down, and the game could be "
      "neither won nor lost";
  const std::vector<StepBoundCase> cases = {
      {"enemy_time_between_launch", FloatText(time_within), true},
      {"enemy_time_between_launch", FloatText(time_beyond), false},
      {"enemy_time_between_launch", "1e30", false},
      {"enemy_time_between_launch", "3e38", false},
      {"enemy_missile_exp_duration", FloatText(time_within), true},
      {"enemy_missile_exp_duration", FloatText(time_beyond), false},
      {"enemy_missile_exp_duration", "1e30", false},
      {"enemy_missile_speed", FloatText(slowest), true},
      {"enemy_missile_speed", FloatText(too_slow), false},
      {"enemy_missile_speed", "1e-30", false},
      {"enemy_missile_speed", "1e-40", false},  // a float too small to be normal
      // The player's side does not decide whether the enemy's fire ends.
      {"player_time_between_launch", "1e30", true},
      {"player_missile_exp_duration", "1e30", true},
      {"player_missile_speed", "1e-30", true},
  };
  for (const StepBoundCase& c : cases) {
    const std::string name = std::string(c.key) + "_hard";
    SCOPED_TRACE(name + " = " + c.value);
    GameConfig fresh;
    WriteBytes(Data("Config.txt"), "[AI]\n" + name + " = " + c.value + "\n");
    LogCapture log;
    EXPECT_EQ(fresh.LoadConfig(), c.played);
    if (c.played) {
      EXPECT_EQ(Errors(log), "");
    } else {
      // The speed key has its own reason text; both time keys share the other.
      EXPECT_EQ(Errors(log), "KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key '" + name +
                                 "' of difficulty hard has the value '" + c.value + "', " +
                                 (std::string(c.key) == "enemy_missile_speed" ? slow : too_long) + "\n");
    }
  }

  // At the bound the steps still count: the launcher reloads, ...
  MissileLauncher launcher(&CreateMissile, 0.0, -100.0, time_within);
  // Firing starts the reload cooldown, which one step must then visibly lower.
  launcher.Fire(0.0, screen_height + 0.5, 50.0, 1.0, 20.0);
  const double cooldown = launcher.cooldown;
  launcher.Update(step);
  EXPECT_LT(launcher.cooldown, cooldown);
  // ... an explosion of any radius grows and shrinks, ...
  for (double radius : {1.0, 40.0, 2147483647.0}) {
    SCOPED_TRACE(radius);
    Missile growing(0.0, 0.0, 0.0, 0.0, 50.0, time_within, radius);
    growing.state = MISSILE_GROWING;
    // Just below max_radius, so one step must either raise the radius or reach MISSILE_FULL.
    growing.radius = std::nextafter(static_cast<double>(growing.max_radius), 0.0);
    const double before = growing.radius;
    growing.Update(step);
    EXPECT_TRUE(growing.radius > before || growing.state == MISSILE_FULL);
    growing.state = MISSILE_SHRINKING;
    // From max_radius, one shrinking step must bring the radius down.
    growing.radius = growing.max_radius;
    growing.Update(step);
    EXPECT_LT(growing.radius, static_cast<double>(growing.max_radius));
  }
  // ... and the slowest missile from farthest away comes down.
  Missile flying(0.0, -100.0, screen_width, screen_height + 0.5, slowest, 1.0, 20.0);
  // The flight starts at the distance the slowest accepted speed was derived from, so one step
  // must shorten it.
  const double distance = flying.distance_left;
  flying.Update(step);
  EXPECT_LT(flying.distance_left, distance);
  // Far beyond it, nothing moves any more.
  Missile stuck(0.0, 0.0, 0.0, 0.0, 50.0, 1e30, 40.0);
  stuck.state = MISSILE_GROWING;
  stuck.radius = 20.0;
  stuck.Update(step);
  EXPECT_EQ(stuck.radius, 20.0);
}

TEST_F(GameConfigTest, NumbersThatAreNotFiniteAreRefusedAndEveryBadValueIsNamed) {
  LogCapture log;
  // All errors come out in one pass, across two difficulties. "-inf" for the share of the city is
  // told as not finite rather than as out of range, so finiteness is judged first.
  EXPECT_FALSE(LoadWithOverride(
      "[AI]\nenemy_missile_speed_easy = nan\nplayer_laser_width_easy = inf\nplayer_percent_city_left_easy = -inf\n"
      "player_laser_duration_medium = -0.5\nenemy_missile_exp_duration_custom = NAN(1)\n"));
  // None of these lines is preceded by a parse line: each value converted and was then refused.
  const std::string prefix = "KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key '";
  EXPECT_EQ(
      Errors(log),
      prefix + "enemy_missile_speed_easy' of difficulty easy has the value 'nan', which is not a finite number\n" +
          prefix + "player_laser_width_easy' of difficulty easy has the value 'inf', which is not a finite number\n" +
          prefix +
          "player_percent_city_left_easy' of difficulty easy has the value '-inf', which is not a finite "
          "number\n" +
          prefix + "player_laser_duration_medium' of difficulty medium has the value '-0.5', which is below 0\n" +
          prefix +
          "enemy_missile_exp_duration_custom' of difficulty custom has the value 'NAN(1)', which is not a "
          "finite number\n");
}

struct LauncherCase {
  // The value as stored, which may include a NUL byte.
  std::string text;
  // The end of the ERROR line; null means played.
  const char* refusal;  // the end of the ERROR line; null: played
};

// A count and that many positions, each a fraction of the window's width, and
// nothing after them but white space.
TEST_F(GameConfigTest, ALauncherStringIsItsCountAndThatManyPositionsFromZeroToOne) {
  const char* const p0 = "whose launcher position #0 is not between 0 and 1";
  const char* const no_launcher =
      "which sets up no launcher: the enemy would never fire, and the game could be neither won nor lost";
  // Positions are numbered from 0. When several things are wrong, as in "2 1.5 trailing", only the
  // first is told. Text glued to the last position, or after a NUL, counts as going on past the
  // count. A count of 0 or below sets up no launcher.
  const std::vector<LauncherCase> cases = {
      {"1 0.5", nullptr},
      {"2 0 1", nullptr},  // the window's edges
      {"3 0.25 0.5 0.75 \t", nullptr},
      {"0", no_launcher},  // the enemy would never fire
      {"1 1.5", p0},
      {"1 -0.5", p0},
      {"2 0.5 1.0001", "whose launcher position #1 is not between 0 and 1"},
      {"1 3e38", p0},
      {"2 1.5 trailing", p0},  // the first thing wrong is told
      {"3 0.5 nan 0.5", "whose launcher position #1 is not a finite number"},
      {"1 -inf", "whose launcher position #0 is not a finite number"},
      {"1 0.5 0.7", "which goes on after the 1 launcher position that its count gives"},
      {"2 0.25 0.75 9", "which goes on after the 2 launcher positions that its count gives"},
      {"1 0.5abc", "which goes on after the 1 launcher position that its count gives"},
      {std::string("1 0.5\0 0.7", 10), "which goes on after the 1 launcher position that its count gives"},
      {"0 0.5", no_launcher},
      {"-4 0.5", no_launcher},
      {"-1", no_launcher},
      {"2 0.5", "whose launcher position #1 is missing or not a number"},
      {"3 0.1 x 0.3", "whose launcher position #1 is missing or not a number"},
      {"many", "which does not start with the number of launchers"},
      {"", "which does not start with the number of launchers"},
  };
  for (const LauncherCase& c : cases) {
    // Escaped, so the NUL case shows in the trace as text.
    SCOPED_TRACE(EscapeNonPrintable(c.text));
    GameConfig fresh;
    // The value is set straight into the defaults, so the messages name "the configuration" rather
    // than a file.
    fresh.SetDefaults();
    fresh.config_file["AI"]["enemy_launcher_string_hard"] = c.text;
    LogCapture log;
    EXPECT_EQ(fresh.ReadStoredConfig(), c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_EQ(Errors(log),
                "KAVEL ERROR    : GameConfig::ReadStoredConfig - the configuration: key 'enemy_launcher_string_hard' "
                "of difficulty hard has the value '" +
                    EscapeNonPrintable(c.text) + "', " + c.refusal + "\n");
    } else {
      EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
    }
  }
}

// The share of the city left at which the game is lost.
TEST_F(GameConfigTest, TheShareOfTheCityIsFromZeroToOne) {
  const struct {
    const char* value;
    bool played;
  } cases[] = {{"0", true}, {"1", true}, {"0.5", true}, {"1.0001", false}, {"-0.01", false}, {"50", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    GameConfig fresh;
    WriteBytes(Data("Config.txt"), std::string("[AI]\nplayer_percent_city_left_custom = ") + c.value + "\n");
    LogCapture log;
    EXPECT_EQ(fresh.LoadConfig(), c.played);
    if (c.played) {
      EXPECT_EQ(Errors(log), "");
    } else {
      EXPECT_EQ(Errors(log), std::string("KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key "
                                         "'player_percent_city_left_custom' of difficulty custom has the value '") +
                                 c.value + "', which is not between 0 and 1\n");
    }
  }
}

struct SetupStringCase {
  const char* key;
  const char* value;
  const char* refusal;  // the end of the ERROR line; null: played
  // Refused at the load although the setup would play it.
  bool load_only = false;
};

// Only KavelException counts as a refusal by a setup. Any other exception propagates out of the
// test and fails it.
bool SetupThrows(AI& side, const GameSettings& settings) {
  try {
    side.Setup(settings);
  } catch (const KavelException&) {
    return true;
  }
  return false;
}

// What a game's start would refuse, the load refuses, so that a bad text stops the
// program at its start and not when its difficulty is chosen.
TEST_F(GameConfigTest, TheTextsAGameStartReadsAreJudgedAtTheLoadAsTheSetupsJudgeThem) {
  const char* const launchers = "which does not start with the number of launchers";
  const char* const count = "whose number of launchers is not a whole number";
  const char* const count_range = "whose number of launchers is out of the range of an int";
  const char* const no_spread = "which is not a whole number of missiles per spread";
  const char* const spread = "which is not a spread of 1, 3, 5 or 7 missiles";
  const char* const signed_spread = "which is not a spread of 1, 3, 5 or 7 missiles written without a sign";
  const char* const colors = "which is not 'RGB', 'CMY' or 'WWW'";
  const char* const mode = "which is not 'SOLID' or 'BLEND'";
  const std::vector<SetupStringCase> cases = {
      // The setup makes no launcher; the load refuses a game the enemy never plays.
      {"enemy_launcher_string", "0",
       "which sets up no launcher: the enemy would never fire, and the game could be neither won nor lost", true},
      // The setup ignores what follows the positions; the load takes it for a
      // wrong count.
      {"enemy_launcher_string", "2 0.25 0.75 9", "which goes on after the 2 launcher positions that its count gives",
       true},
      {"enemy_launcher_string", "1 0.5abc", "which goes on after the 1 launcher position that its count gives", true},
      // The setup puts it out of sight.
      {"enemy_launcher_string", "1 1.5", "whose launcher position #0 is not between 0 and 1", true},
      {"enemy_launcher_string", "many", launchers},
      {"enemy_launcher_string", "2 0.25", "whose launcher position #1 is missing or not a number"},
      // The count is a count like the others: white space around it, a sign and a
      // leading zero as they take them.
      {"enemy_launcher_string", "+2\t0.25 0.75 ", nullptr},
      {"enemy_launcher_string", "01 0.5", nullptr},
      // The setup plays the number the count begins with, and reads the rest of
      // it as a position.
      {"enemy_launcher_string", "1.5", count, true},
      {"enemy_launcher_string", "2.25 0.75", count, true},
      {"enemy_launcher_string", "1+0.5", count, true},
      {"enemy_launcher_string", "0.5 0.5", count, true},
      {"enemy_launcher_string", "1e308", count_range},
      // The setup's count wraps to 1.
      {"enemy_launcher_string", "4294967297 0.5", count_range, true},
      {"player_launcher_string", "1", nullptr},
      {"player_launcher_string", "3", nullptr},
      {"player_launcher_string", "5", nullptr},
      // A count like the others: white space around it, and a leading zero, as they
      // take it.
      {"player_launcher_string", "7 \t", nullptr},
      {"player_launcher_string", "03", nullptr},
      // Unlike them, the spread takes no sign, which the setup passes over.
      {"player_launcher_string", "+3", signed_spread, true},
      {"player_launcher_string", "+7 ", signed_spread, true},
      {"player_launcher_string", "+4", spread},
      {"player_launcher_string", "4", spread},
      {"player_launcher_string", "0", spread},
      {"player_launcher_string", "9", spread},
      {"player_launcher_string", "-1", spread},
      {"player_launcher_string", "three", no_spread},
      {"player_launcher_string", "", no_spread},
      // The setup plays the number the text begins with; the load wants the whole
      // text a whole number.
      {"player_launcher_string", "7 missiles", no_spread, true},
      {"player_launcher_string", "3.9", no_spread, true},
      {"player_launcher_string", "3junk", no_spread, true},
      {"player_launcher_string", "5 7", no_spread, true},
      {"player_launcher_string", "1e308", spread, true},
      {"player_launcher_string", "1e309", spread, true},
      {"player_launcher_string", "4294967299", spread, true},
      {"player_laser_color_string", "RGB", nullptr},
      {"player_laser_color_string", "CMY", nullptr},
      {"player_laser_color_string", "WWW", nullptr},
      {"player_laser_color_string", "rgb", colors},
      {"player_laser_color_string", "RGB ", colors},
      {"player_laser_color_string", "RGBW", colors},
      {"player_laser_color_string", "", colors},
      {"player_laser_blend_mode_string", "SOLID", nullptr},
      {"player_laser_blend_mode_string", "BLEND", nullptr},
      {"player_laser_blend_mode_string", "solid", mode},
      {"player_laser_blend_mode_string", "BLEND!", mode},
  };
  for (const SetupStringCase& c : cases) {
    const std::string name = std::string(c.key) + "_medium";
    SCOPED_TRACE(name + " = '" + c.value + "'");
    GameConfig fresh;
    fresh.SetDefaults();
    fresh.config_file["AI"][name] = c.value;
    LogCapture log;
    EXPECT_EQ(fresh.ReadStoredConfig(), c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_EQ(Errors(log), "KAVEL ERROR    : GameConfig::ReadStoredConfig - the configuration: key '" + name +
                                 "' of difficulty medium has the value '" + c.value + "', " + c.refusal + "\n");
    } else {
      EXPECT_EQ(Errors(log), "");
    }
    // Index 1 is medium, the difficulty whose key each case set, so the settings carry the text
    // under test.
    fresh.SetDifficulty(1);
    const GameSettings settings(fresh);
    EnemyAI enemy;
    PlayerAI player;
    // || skips the player's setup once the enemy's throws. A setup must refuse exactly the texts
    // the load refuses, apart from the load-only ones.
    EXPECT_EQ(SetupThrows(enemy, settings) || SetupThrows(player, settings), c.refusal != nullptr && !c.load_only)
        << "the setups judge the text otherwise";
  }
}

struct SeedCase {
  // The body of [RAND], written after its header.
  const char* rand_section;  // null for no section "RAND"
  int seed;
  // A part of the first ERROR line, matched with Contains.
  const char* error_text;  // null when no ERROR line is expected
  // A printf format; its %s is filled with the stored value.
  const char* named;       // the end of the line that names the key
};

TEST_F(GameConfigTest, SeedIsTheWholeNumberOfTheRandomSectionOrMinusOne) {
  const char* const no_int = "has the value '%s', which is not an integer, so the seed is -1";
  const char* const missing = "is missing, so the seed is -1";
  // Unlike the missile counts, the seed takes a negative value. Any text that does not convert,
  // and a missing key, gives -1.
  const std::vector<SeedCase> cases = {
      {"seed = 232\n", 232, nullptr, nullptr},
      {"seed = -5\n", -5, nullptr, nullptr},
      {"seed = 12  \n", 12, nullptr, nullptr},
      {"seed = 12abc\n", -1, "could not convert string (\"12abc\") to integer for seed value!", no_int},
      {"seed = 2.9\n", -1, "could not convert string (\"2.9\") to integer for seed value!", no_int},
      {"seed = abc\n", -1, "could not convert string (\"abc\") to integer for seed value!", no_int},
      {"seed =\n", -1, "could not convert string (\"\") to integer for seed value!", no_int},
      {"other = 3\n", -1, "could not convert string (\"\") to integer for seed value!", missing},
      {"seed = 99999999999\n", -1, "could not convert string (\"99999999999\") to integer",
       "has the value '%s', which is out of the range of an int, so the seed is -1"},
      {nullptr, -1, "GameConfig::GetSeed - could not convert string (\"\") to integer for seed value!", missing},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.rand_section ? c.rand_section : "(no section)");
    GameConfig fresh;
    // LoadFromText loads no defaults, so the "other = 3" case really lacks the seed key, and the
    // null case has no [RAND] at all.
    if (c.rand_section) fresh.config_file.LoadFromText(std::string("[RAND]\n") + c.rand_section);
    LogCapture log;
    EXPECT_EQ(fresh.GetSeed(), c.seed);
    if (c.error_text) {
      EXPECT_TRUE(log.Contains(c.error_text)) << log.Text();
      // The stored value, used to build the second line. There is none when the section is
      // missing.
      const std::string value = c.rand_section ? fresh.config_file["RAND"].GetValue("seed") : "";
      EXPECT_TRUE(
          log.Contains("KAVEL ERROR    : GameConfig::GetSeed - the configuration: key 'seed' of the "
                       "section [RAND] " +
                       StringPrintF(c.named, value.c_str()) + "\n"))
          << log.Text();
      // Exactly two lines: the conversion failure, then the line that names the key and states the
      // -1.
      EXPECT_EQ(log.Count("KAVEL ERROR"), 2) << log.Text();
    } else {
      EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
    }
    // Only the presence of [RAND] is compared: GetSeed must not create the section when it is
    // missing.
    EXPECT_EQ(fresh.config_file.FindSection("RAND") != nullptr, c.rand_section != nullptr) << "nothing is created";
  }
}

// A bad seed does not stop the start: its lines name the file it came from, and
// show the file's bytes escaped and a long value cut.
TEST_F(GameConfigTest, ABadSeedOfTheOverrideNamesItsFileAndShowsItsValueSafely) {
  // Fits no int, so it is told as out of range and shown cut to 64 bytes with its length.
  const std::string huge(1000 * 1000, '7');
  struct Case {
    std::string value;
    std::string shown;
    const char* reason;
  };
  const Case cases[] = {
      {"abc", "abc", "which is not an integer"},
      {"1099511627776", "1099511627776", "which is out of the range of an int"},
      {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07", "which is not an integer"},
      {huge, std::string(64, '7') + " ... (1000000 bytes)", "which is out of the range of an int"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    GameConfig fresh;
    WriteBytes(Data("Config.txt"), "[RAND]\nseed = " + c.value + "\n");
    LogCapture log;
    // A bad seed does not refuse the load; GetSeed returns -1 after it.
    ASSERT_TRUE(fresh.LoadConfig());
    EXPECT_EQ(fresh.GetSeed(), -1);
    // Both lines show the same escaped, cut value, and the second names the override file.
    EXPECT_EQ(Errors(log), "KAVEL ERROR    : GameConfig::GetSeed - could not convert string (\"" + c.shown +
                               "\") to integer for seed value!\nKAVEL ERROR    : GameConfig::GetSeed - "
                               "Data/Config.txt: key 'seed' of the section [RAND] has the value '" +
                               c.shown + "', " + c.reason + ", so the seed is -1\n");
  }
}

TEST_F(GameConfigTest, EveryLineOfTheOverrideThatTheGameIgnoresGetsAWarningNamingItsLine) {
  const std::string file =
      "\xEF\xBB\xBF" "seed = 7\n"               // 1
      "stray = 1\r\n"                           // 2
      "\n"                                      // 3
      "[AI]\n"                                  // 4
      "enemy_num_misiles_easy = 10\n"           // 5
      "enemy_num_missiles_easy = 10\r"          // 6
      "# a comment\n"                           // 7
      "   \n"                                   // 8
      "enemy_num_missiles_easy 20\n"            // 9
      " # indented note\n"                      // 10
      "enemy_num_missiles_easy = 30\n"          // 11
      "seed = 9\n"                              // 12
      "[ai]\n"                                  // 13
      "player_num_missiles_easy = 5\n"          // 14
      "[RAND]\n"                                // 15
      "seed = 8\n"                              // 16
      "[GLOBAL]\n"                              // 17
      "late = 1\n"                              // 18
      "[AI\n";                                  // 19
  LogCapture log;
  EXPECT_TRUE(LoadWithOverride(file));
  const std::string at = "KAVEL WARN     : GameConfig::LoadConfig - Data/Config.txt: line ";
  const std::string no_setting =
      "' is not a setting (key = value), a comment (a line that starts with #) or a section header ([name]) and "
      "is ignored\n";
  // Blank lines, the comment and headers never warn. A key set again cites the line that first set
  // it, and a known key in the wrong place gets a hint naming its section.
  EXPECT_EQ(Warnings(log),
            at + "1: key 'seed' stands above every section header and is ignored (it belongs under [RAND])\n" +
                at + "2: key 'stray' stands above every section header and is ignored\n" +
                at + "5: key 'enemy_num_misiles_easy' is not a setting of the section [AI] and is ignored\n" +
                at + "9: 'enemy_num_missiles_easy 20" + no_setting +
                at + "10: ' # indented note" + no_setting +
                at + "11: key 'enemy_num_missiles_easy' is set again and is ignored: line 6 sets it\n" +
                at + "12: key 'seed' is not a setting of the section [AI] and is ignored (it belongs under [RAND])\n" +
                at + "14: key 'player_num_missiles_easy' is in the section [ai], which the game does not read, and "
                     "is ignored (it belongs under [AI])\n" +
                at + "18: key 'late' is in the section [GLOBAL], which the game does not read, and is ignored\n" +
                at + "19: '[AI" + no_setting);
  // What the lines do is unchanged: the first value of a key counts.
  EXPECT_EQ(config.difficulty_settings[0].enemy_num_missiles, 10);
  EXPECT_EQ(config.GetSeed(), 8);

  // A file of settings, comments and blank lines only has nothing to warn of.
  GameConfig clean;
  LogCapture clean_log;
  // CR LF line ends, "key=value" without spaces and an [AI] header repeated later all read without
  // a warning, and the second [AI] still adds its key.
  WriteBytes(Data("Config.txt"),
             "\xEF\xBB\xBF# mine\r\n\r\n[AI]\r\nenemy_num_missiles_easy=10\r\n  \r\n[RAND]\r\nseed = 3\r\n[AI]\r\n"
             "player_laser_color_string_hard = WWW\r\n");
  EXPECT_TRUE(clean.LoadConfig());
  EXPECT_EQ(Warnings(clean_log), "");
  EXPECT_EQ(clean.difficulty_settings[0].enemy_num_missiles, 10);
  EXPECT_EQ(clean.difficulty_settings[2].player_laser_color_string, "WWW");
  EXPECT_EQ(clean.GetSeed(), 3);
}

TEST_F(GameConfigTest, SettingsTakeEachFieldFromTheDifficultyChosenForItsKey) {
  ASSERT_TRUE(config.LoadConfig());
  config.SetDifficulty(1);
  // The blend mode is the key that differs between medium, BLEND, and custom, SOLID.
  EXPECT_EQ(GameSettings(config).player_laser_blend_mode_string, "BLEND");
  config.SetDifficulty(4);
  const GameSettings custom(config);
  EXPECT_EQ(custom.player_laser_blend_mode_string, "SOLID");

  // Medium but for the blend mode, which comes from custom.
  config.SetDifficulty(1);
  // Key 13 is player_laser_blend_mode_string, as ConfigKeyName(13, 3) confirms in the names test.
  config.SetKeyDifficulty(13, 4);
  const GameSettings medium_but_blend(config);
  // Every other key still reads medium; only the overridden key is read from custom.
  EXPECT_EQ(medium_but_blend.enemy_num_missiles, 90);
  EXPECT_EQ(medium_but_blend.enemy_time_between_launch, 2.5f);
  EXPECT_EQ(medium_but_blend.enemy_launcher_string, "2 0.25 0.75");
  EXPECT_EQ(medium_but_blend.player_laser_color_string, "RGB");
  EXPECT_EQ(medium_but_blend.player_laser_width, 30.0f);
  EXPECT_EQ(medium_but_blend.player_percent_city_left, 0.3f);
  EXPECT_EQ(medium_but_blend.player_shield_depth, 80);
  EXPECT_EQ(medium_but_blend.player_laser_blend_mode_string, "SOLID");

  // SetDifficulty resets every key's difficulty, so the per-key choices must come after it. The
  // easy 3.0 seen below for the launch time shows the earlier medium choice is gone.
  config.SetDifficulty(0);
  config.SetKeyDifficulty(0, 2);
  // Key 17, the last, is player_shield_depth, so 150 comes from insane.
  config.SetKeyDifficulty(17, 3);
  const GameSettings mixed(config);
  EXPECT_EQ(mixed.enemy_num_missiles, 180);
  EXPECT_EQ(mixed.enemy_time_between_launch, 3.0f);
  EXPECT_EQ(mixed.player_shield_depth, 150);
}

// The settings of a game, field by field, as the defaults give them.
struct ExpectedSettings {
  // The index passed to SetDifficulty; the fields below follow the key order.
  int difficulty;
  int enemy_num_missiles;
  float enemy_time_between_launch;
  float enemy_missile_speed;
  int enemy_missile_exp_radius;
  float enemy_missile_exp_duration;
  const char* enemy_launcher_string;
  int player_num_missiles;
  float player_time_between_launch;
  float player_missile_speed;
  int player_missile_exp_radius;
  float player_missile_exp_duration;
  const char* player_launcher_string;
  const char* player_laser_color_string;
  const char* player_laser_blend_mode_string;
  float player_laser_width;
  float player_laser_duration;
  float player_percent_city_left;
  int player_shield_depth;
};

// Every field of every difficulty reaches the game with its own value, none with a
// neighbour's.
TEST_F(GameConfigTest, EveryDifficultyReachesTheGameWithEachOfItsOwnValues) {
  // Copied from the default text. Custom equals medium except for the blend mode, so a field read
  // from the wrong difficulty shows as a mismatch.
  const ExpectedSettings cases[] = {
      {0, 45, 3.0f, 50.0f, 20, 4.0f, "1 0.5", 80, 0.25f, 250.0f, 100, 5.0f, "1", "RGB", "SOLID", 40.0f, 1.5f, 0.1f,
       50},
      {1, 90, 2.5f, 70.0f, 40, 2.0f, "2 0.25 0.75", 180, 0.5f, 200.0f, 80, 3.5f, "3", "RGB", "BLEND", 30.0f, 1.0f, 0.3f,
       80},
      {2, 180, 1.75f, 90.0f, 60, 0.5f, "3 0.25 0.5 0.75", 360, 0.5f, 150.0f, 60, 2.0f, "5", "CMY", "SOLID", 20.0f, 0.5f,
       0.5f, 110},
      {3, 250, 1.5f, 110.0f, 80, 0.25f, "4 0.15 0.35 0.65 0.85", 1000, 0.75f, 100.0f, 40, 1.0f, "7", "CMY", "BLEND",
       10.0f, 0.25f, 0.6f, 150},
      {4, 90, 2.5f, 70.0f, 40, 2.0f, "2 0.25 0.75", 180, 0.5f, 200.0f, 80, 3.5f, "3", "RGB", "SOLID", 30.0f, 1.0f, 0.3f,
       80},
  };
  ASSERT_TRUE(config.LoadConfig());
  for (const ExpectedSettings& e : cases) {
    // DifficultyName gives the trace a readable name instead of an index.
    SCOPED_TRACE(DifficultyName(e.difficulty));
    config.SetDifficulty(e.difficulty);
    const GameSettings s(config);
    EXPECT_EQ(s.enemy_num_missiles, e.enemy_num_missiles);
    EXPECT_EQ(s.enemy_time_between_launch, e.enemy_time_between_launch);
    EXPECT_EQ(s.enemy_missile_speed, e.enemy_missile_speed);
    EXPECT_EQ(s.enemy_missile_exp_radius, e.enemy_missile_exp_radius);
    EXPECT_EQ(s.enemy_missile_exp_duration, e.enemy_missile_exp_duration);
    EXPECT_EQ(s.enemy_launcher_string, e.enemy_launcher_string);
    EXPECT_EQ(s.player_num_missiles, e.player_num_missiles);
    EXPECT_EQ(s.player_time_between_launch, e.player_time_between_launch);
    EXPECT_EQ(s.player_missile_speed, e.player_missile_speed);
    EXPECT_EQ(s.player_missile_exp_radius, e.player_missile_exp_radius);
    EXPECT_EQ(s.player_missile_exp_duration, e.player_missile_exp_duration);
    EXPECT_EQ(s.player_launcher_string, e.player_launcher_string);
    EXPECT_EQ(s.player_laser_color_string, e.player_laser_color_string);
    EXPECT_EQ(s.player_laser_blend_mode_string, e.player_laser_blend_mode_string);
    EXPECT_EQ(s.player_laser_width, e.player_laser_width);
    EXPECT_EQ(s.player_laser_duration, e.player_laser_duration);
    EXPECT_EQ(s.player_percent_city_left, e.player_percent_city_left);
    EXPECT_EQ(s.player_shield_depth, e.player_shield_depth);
  }
}

TEST_F(GameConfigTest, OutOfRangeDifficultiesAndKeysAreRefused) {
  // 5 is one past custom; -1 is below easy.
  EXPECT_THROW(config.SetDifficulty(5), KavelException);
  EXPECT_THROW(config.SetDifficulty(-1), KavelException);
  // 18 equals the key count, one past the last key index of 17.
  EXPECT_THROW(config.SetKeyDifficulty(18, 0), KavelException);
  EXPECT_THROW(config.SetKeyDifficulty(0, 5), KavelException);
  EXPECT_THROW(ConfigKeyName(18, 0), KavelException);
  EXPECT_THROW(DifficultyName(5), KavelException);
  // The key choices were never set, so they must still be 0; none of the refused calls wrote a
  // value.
  for (int key : config.key_difficulty) EXPECT_EQ(key, 0) << "a refused call changes nothing";
}

TEST(GameConfigNamesTest, NamesOfDifficultiesAndKeys) {
  EXPECT_EQ(DifficultyName(0), "easy");
  EXPECT_EQ(DifficultyName(4), "custom");
  EXPECT_EQ(ConfigKeyName(0, 0), "enemy_num_missiles_easy");
  EXPECT_EQ(ConfigKeyName(13, 3), "player_laser_blend_mode_string_insane");
  // Matching ignores letter case but not surrounding spaces. Any name that is not found, including
  // null, gives 5, one past the last difficulty.
  const std::vector<std::pair<const char*, int>> cases = {
      {"easy", 0},   {"Hard", 2}, {"MEDIUM", 1}, {"InSaNe", 3}, {"custom", 4},
      {"expert", 5}, {"", 5},     {" hard", 5},  {"hard ", 5},  {nullptr, 5},
  };
  // The pair is unpacked with a structured binding. The null name is printed as "(null)" because
  // streaming a null char pointer is undefined.
  for (const auto& [name, index] : cases) EXPECT_EQ(DifficultyFromName(name), index) << (name ? name : "(null)");
}
