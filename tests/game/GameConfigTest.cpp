#include <gtest/gtest.h>

#include <sys/stat.h>
#include <string>
#include <vector>

#include "FakeFileSystem.hpp"
#include "GameConfig.hpp"
#include "GameSettings.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"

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

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class GameConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.SetCurrentDirectory(dir.Path());
    fs.ClearModeOverrides();
    mkdir((dir / "Data").c_str(), 0755);
  }

  std::string Data(const std::string& name) const { return dir / ("Data/" + name); }

  // LoadConfig over the defaults with this override file.
  bool LoadWithOverride(const std::string& override_text) {
    WriteBytes(Data("Config.txt"), override_text);
    return config.LoadConfig();
  }

  FakeFileSystem& fs = FakeFileSystem::Install();
  TempDirectory dir;
  GameConfig config;
};

}  // namespace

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
  LogCapture log;
  EXPECT_TRUE(config.LoadConfig());
  EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), kDefaultFile);
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
  EXPECT_FALSE(log.Contains("WARN")) << log.Text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
  EXPECT_EQ(config.FailureText(), "");
}

TEST_F(GameConfigTest, AnExistingExampleIsNeitherReadNorRewritten) {
  const std::string example = "[AI]\nenemy_num_missiles_easy = nonsense\n";
  WriteBytes(Data("ExampleConfig.txt"), example);
  EXPECT_TRUE(config.LoadConfig());
  EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), example);
  EXPECT_EQ(config.difficulty_settings[0].enemy_num_missiles, 45);
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
}

TEST_F(GameConfigTest, AMissingDataFolderLeavesTheDefaultsWithoutAMessage) {
  rmdir((dir / "Data").c_str());
  LogCapture log;
  EXPECT_TRUE(config.LoadConfig());
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), "");
  EXPECT_EQ(config.difficulty_settings[2].enemy_num_missiles, 180);
  EXPECT_FALSE(log.Contains("WARN")) << log.Text();
  EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
}

TEST_F(GameConfigTest, OverrideIsMergedKeyByKeyAndTheEffectiveFileShowsTheResult) {
  ASSERT_TRUE(LoadWithOverride(
      "stray = 1\n[AI]\nenemy_num_missiles_easy = 10\nextra_key = 5\n# ignored comment\n[ZZZ]\nz = 2\n[B]\nb = 3\n"));
  EXPECT_EQ(config.difficulty_settings[0].enemy_num_missiles, 10);
  EXPECT_EQ(config.difficulty_settings[1].enemy_num_missiles, 90);

  std::string expected = Replaced(kDefaultFile, "enemy_num_missiles_easy = 45\n", "enemy_num_missiles_easy = 10\n");
  // Unknown keys go after the section's final empty line; unknown sections take
  // their sorted places, lines before the first header the section "GLOBAL".
  expected = Replaced(expected, "player_shield_depth_custom = 80\n\n\n",
                      "player_shield_depth_custom = 80\n\nextra_key = 5\n\n[B]\nb = 3\n\n[GLOBAL]\nstray = 1\n\n");
  expected = Replaced(expected, "seed = 232\n\n", "seed = 232\n\n[ZZZ]\nz = 2\n\n");
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), expected);
  EXPECT_EQ(ReadBytes(Data("ExampleConfig.txt")), kDefaultFile) << "the example holds the defaults only";
}

TEST_F(GameConfigTest, AnUnreadableOverrideWarnsAndTheDefaultsStand) {
  mkdir(Data("Config.txt").c_str(), 0755);
  LogCapture log;
  EXPECT_TRUE(config.LoadConfig());
  EXPECT_TRUE(log.Contains("Could not load override config from file 'Data/Config.txt'")) << log.Text();
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), kDefaultFile);
}

TEST_F(GameConfigTest, AReadOnlyEffectiveFileStopsTheLoadWithAnException) {
  WriteBytes(Data("Config2.txt"), "old");
  fs.SetModeOverride(Data("Config2.txt"), FS_MODE_READ | FS_MODE_FILE);
  EXPECT_THROW(config.LoadConfig(), KavelException);
  EXPECT_EQ(ReadBytes(Data("Config2.txt")), "old");
}

TEST_F(GameConfigTest, ValuesConvertFromTheNumberAtTheStartOfTheirText) {
  ASSERT_TRUE(LoadWithOverride(
      "[AI]\nenemy_missile_speed_easy = 1e3\nplayer_num_missiles_easy = 2.9\nenemy_num_missiles_easy = 12abc\n"
      "player_laser_width_easy =   7.5 wide\nplayer_laser_color_string_easy = any text at all\n"));
  const GameSettings& easy = config.difficulty_settings[0];
  EXPECT_EQ(easy.enemy_missile_speed, 1000.0f);
  EXPECT_EQ(easy.player_num_missiles, 2);
  EXPECT_EQ(easy.enemy_num_missiles, 12);
  EXPECT_EQ(easy.player_laser_width, 7.5f);
  EXPECT_EQ(easy.player_laser_color_string, "any text at all") << "texts are not checked here";
}

TEST_F(GameConfigTest, EveryDefaultIsReadIntoItsField) {
  ASSERT_TRUE(config.LoadConfig());
  const GameSettings& hard = config.difficulty_settings[2];
  EXPECT_EQ(hard.enemy_num_missiles, 180);
  EXPECT_EQ(hard.enemy_time_between_launch, 1.75f);
  EXPECT_EQ(hard.enemy_missile_speed, 90.0f);
  EXPECT_EQ(hard.enemy_missile_exp_radius, 60);
  EXPECT_EQ(hard.enemy_missile_exp_duration, 0.5f);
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
  const char* type;
};

TEST_F(GameConfigTest, AValueThatDoesNotConvertStopsTheStartNamingFileKeyAndDifficulty) {
  const std::vector<BadValueCase> cases = {
      {"enemy_num_missiles_hard = many", "hard", "an integer"},
      {"player_shield_depth_easy = deep", "easy", "an integer"},
      {"enemy_missile_speed_custom =", "custom", "a number"},
      {"player_percent_city_left_insane = most", "insane", "a number"},
      {"enemy_missile_exp_radius_medium = 99999999999", "medium", "an integer"},
      {"player_laser_width_easy = 1e99", "easy", "a number"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.line);
    GameConfig fresh;
    WriteBytes(Data("Config.txt"), std::string("[AI]\n") + c.line + "\n");
    LogCapture log;
    EXPECT_FALSE(fresh.LoadConfig());
    EXPECT_EQ(log.Count("GameConfig::ReadStoredConfig - failed to parse config on difficulty "), 1) << log.Text();
    EXPECT_TRUE(log.Contains(std::string("failed to parse config on difficulty ") + c.difficulty)) << log.Text();

    const std::string key = std::string(c.line).substr(0, std::string(c.line).find(' '));
    try {
      GameConfig thrower;
      thrower.Load();
      ADD_FAILURE() << "Load did not throw";
    } catch (const KavelException& e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind("Failed to load config!\n", 0), 0u) << what;
      EXPECT_NE(what.find("Data/Config.txt: key '" + key + "' in section [AI]"), std::string::npos) << what;
      EXPECT_NE(what.find(std::string("which is not ") + c.type), std::string::npos) << what;
    }
  }
}

TEST_F(GameConfigTest, AFailedDifficultyKeepsTheFieldsBeforeTheBadKeyAndTheOthersAreReadAllTheSame) {
  config.difficulty_settings[2].player_num_missiles = -7;
  EXPECT_FALSE(LoadWithOverride("[AI]\nenemy_missile_exp_radius_hard = many\nenemy_num_missiles_custom = 1\n"));
  const GameSettings& hard = config.difficulty_settings[2];
  EXPECT_EQ(hard.enemy_missile_speed, 90.0f) << "read before the bad key";
  EXPECT_EQ(hard.enemy_missile_exp_duration, 0.0f) << "after the bad key: as before";
  EXPECT_EQ(hard.player_num_missiles, -7) << "after the bad key: as before";
  EXPECT_EQ(config.difficulty_settings[3].enemy_num_missiles, 250);
  EXPECT_EQ(config.difficulty_settings[4].enemy_num_missiles, 1);
  EXPECT_EQ(config.FailureText(),
            "Data/Config.txt: key 'enemy_missile_exp_radius_hard' in section [AI] has the value 'many', which is not "
            "an integer\n");
}

TEST_F(GameConfigTest, AKeyMissingFromTheSectionIsCreatedEmptyAndFails) {
  config.SetDefaults();
  config.config_file["AI"].RemoveLine("player_shield_depth_custom");
  LogCapture log;
  EXPECT_FALSE(config.ReadStoredConfig());
  EXPECT_TRUE(log.Contains("failed to parse config on difficulty custom")) << log.Text();
  ASSERT_NE(config.config_file["AI"].FindKeyLine("player_shield_depth_custom"), nullptr);
  EXPECT_EQ(config.FailureText(),
            "the configuration: key 'player_shield_depth_custom' in section [AI] has the value '', which is not an "
            "integer\n");
}

struct SeedCase {
  const char* rand_section;  // null for no section "RAND"
  int seed;
  const char* error_text;  // null when no ERROR line is expected
};

TEST_F(GameConfigTest, SeedIsReadFromTheRandomSectionOrIsMinusOne) {
  const std::vector<SeedCase> cases = {
      {"seed = 232\n", 232, nullptr},
      {"seed = 12abc\n", 12, nullptr},
      {"seed = -5\n", -5, nullptr},
      {"seed = abc\n", -1, "could not convert string (\"abc\") to integer for seed value!"},
      {"seed =\n", -1, "could not convert string (\"\") to integer for seed value!"},
      {"other = 3\n", -1, "could not convert string (\"\") to integer for seed value!"},
      {"seed = 99999999999\n", -1, "could not convert string (\"99999999999\") to integer"},
      {nullptr, -1, "GameConfig::GetSeed - could not convert string (\"\") to integer for seed value!"},
  };
  for (const SeedCase& c : cases) {
    SCOPED_TRACE(c.rand_section ? c.rand_section : "(no section)");
    GameConfig fresh;
    if (c.rand_section) fresh.config_file.LoadFromText(std::string("[RAND]\n") + c.rand_section);
    LogCapture log;
    EXPECT_EQ(fresh.GetSeed(), c.seed);
    if (c.error_text) {
      EXPECT_TRUE(log.Contains(c.error_text)) << log.Text();
    } else {
      EXPECT_FALSE(log.Contains("ERROR")) << log.Text();
    }
    EXPECT_EQ(fresh.config_file.FindSection("RAND") != nullptr, c.rand_section != nullptr) << "nothing is created";
  }
}

TEST_F(GameConfigTest, SettingsTakeEachFieldFromTheDifficultyChosenForItsKey) {
  ASSERT_TRUE(config.LoadConfig());
  config.SetDifficulty(1);
  EXPECT_EQ(GameSettings(config).player_laser_blend_mode_string, "BLEND");
  config.SetDifficulty(4);
  const GameSettings custom(config);
  EXPECT_EQ(custom.player_laser_blend_mode_string, "SOLID");

  // Custom equals medium in every other key.
  config.SetDifficulty(1);
  config.SetKeyDifficulty(13, 4);
  const GameSettings medium_but_blend(config);
  EXPECT_EQ(medium_but_blend.enemy_num_missiles, custom.enemy_num_missiles);
  EXPECT_EQ(medium_but_blend.enemy_time_between_launch, custom.enemy_time_between_launch);
  EXPECT_EQ(medium_but_blend.enemy_launcher_string, custom.enemy_launcher_string);
  EXPECT_EQ(medium_but_blend.player_laser_color_string, custom.player_laser_color_string);
  EXPECT_EQ(medium_but_blend.player_percent_city_left, custom.player_percent_city_left);
  EXPECT_EQ(medium_but_blend.player_shield_depth, custom.player_shield_depth);
  EXPECT_EQ(medium_but_blend.player_laser_blend_mode_string, "SOLID");

  config.SetDifficulty(0);
  config.SetKeyDifficulty(0, 2);
  config.SetKeyDifficulty(17, 3);
  const GameSettings mixed(config);
  EXPECT_EQ(mixed.enemy_num_missiles, 180);
  EXPECT_EQ(mixed.enemy_time_between_launch, 3.0f);
  EXPECT_EQ(mixed.player_shield_depth, 150);
}

TEST_F(GameConfigTest, OutOfRangeDifficultiesAndKeysAreRefused) {
  EXPECT_THROW(config.SetDifficulty(5), KavelException);
  EXPECT_THROW(config.SetDifficulty(-1), KavelException);
  EXPECT_THROW(config.SetKeyDifficulty(18, 0), KavelException);
  EXPECT_THROW(config.SetKeyDifficulty(0, 5), KavelException);
  EXPECT_THROW(ConfigKeyName(18, 0), KavelException);
  EXPECT_THROW(DifficultyName(5), KavelException);
  for (int key : config.key_difficulty) EXPECT_EQ(key, 0) << "a refused call changes nothing";
}

TEST(GameConfigNamesTest, NamesOfDifficultiesAndKeys) {
  EXPECT_EQ(DifficultyName(0), "easy");
  EXPECT_EQ(DifficultyName(4), "custom");
  EXPECT_EQ(ConfigKeyName(0, 0), "enemy_num_missiles_easy");
  EXPECT_EQ(ConfigKeyName(13, 3), "player_laser_blend_mode_string_insane");
  const std::vector<std::pair<const char*, int>> cases = {
      {"easy", 0},   {"Hard", 2}, {"MEDIUM", 1}, {"InSaNe", 3}, {"custom", 4},
      {"expert", 5}, {"", 5},     {" hard", 5},  {"hard ", 5},  {nullptr, 5},
  };
  for (const auto& [name, index] : cases) EXPECT_EQ(DifficultyFromName(name), index) << (name ? name : "(null)");
}
