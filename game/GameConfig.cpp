#include "GameConfig.hpp"

#include <cmath>
#include <exception>

#include "FSInfo.hpp"
#include "FileSystem.hpp"
#include "GameGlobals.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "SetupStrings.hpp"
#include "StringUtils.hpp"

const char* const difficulty_names[NUM_DIFFICULTIES] = {"easy", "medium", "hard", "insane", "custom"};

const char* const config_key_names[NUM_CONFIG_KEYS] = {
    "enemy_num_missiles",        "enemy_time_between_launch",      "enemy_missile_speed",
    "enemy_missile_exp_radius",  "enemy_missile_exp_duration",     "enemy_launcher_string",
    "player_num_missiles",       "player_time_between_launch",     "player_missile_speed",
    "player_missile_exp_radius", "player_missile_exp_duration",    "player_launcher_string",
    "player_laser_color_string", "player_laser_blend_mode_string", "player_laser_width",
    "player_laser_duration",     "player_percent_city_left",       "player_shield_depth"};

const char* const example_config_path = "Data/ExampleConfig.txt";
const char* const override_config_path = "Data/Config.txt";
const char* const effective_config_path = "Data/Config2.txt";

namespace {

enum KeyType { INT_KEY, FLOAT_KEY, STRING_KEY };

// What a converted value must be for a game to be defined and winnable. Every
// number must be finite besides.
enum KeyRange {
  ANY_VALUE,
  // Counts, radii, depths, widths, durations and reload times. 0 is a game all
  // the same: no missiles, an explosion that comes and goes in a step, a beam
  // that is gone in its first step, a launcher that is ready at every event.
  NOT_NEGATIVE,
  // Speeds: a missile that does not move never lands, so the enemy's stock never
  // runs out and the game cannot be won.
  ABOVE_ZERO,
  // The enemy's launcher string: every launcher position it gives must fit a pixel
  // coordinate. The rest of the text is the setup's to judge.
  LAUNCHER_POSITIONS,
};

struct KeyDefaults {
  KeyType type;
  KeyRange range;
  const char* values[NUM_DIFFICULTIES];
  const char* comment;
};

// Custom equals medium in every key but the laser's blend mode.
const KeyDefaults key_defaults[NUM_CONFIG_KEYS] = {
    {INT_KEY, NOT_NEGATIVE, {"45", "90", "180", "250", "90"}, "Adjust the number of enemy missiles here"},
    {FLOAT_KEY, NOT_NEGATIVE, {"3.0", "2.5", "1.75", "1.5", "2.5"}, "Enemy time between launches"},
    {FLOAT_KEY, ABOVE_ZERO, {"50", "70", "90", "110", "70"}, "Enemy missile speed"},
    {INT_KEY, NOT_NEGATIVE, {"20", "40", "60", "80", "40"}, "Enemy missile radius"},
    {FLOAT_KEY, NOT_NEGATIVE, {"4.0", "2.0", "0.5", "0.25", "2.0"}, "Enemy explosion time"},
    {STRING_KEY,
     LAUNCHER_POSITIONS,
     {"1 0.5", "2 0.25 0.75", "3 0.25 0.5 0.75", "4 0.15 0.35 0.65 0.85", "2 0.25 0.75"},
     "Enemy launcher string : #launchers followed by fraction x positions (# [0.0,1.0] [0.0,1.0] ..."},
    {INT_KEY, NOT_NEGATIVE, {"80", "180", "360", "1000", "180"}, "Player number of missiles"},
    {FLOAT_KEY, NOT_NEGATIVE, {"0.25", "0.5", "0.5", "0.75", "0.5"}, "Player time between launches"},
    {FLOAT_KEY, ABOVE_ZERO, {"250", "200", "150", "100", "200"}, "Player missile speed"},
    {INT_KEY, NOT_NEGATIVE, {"100", "80", "60", "40", "80"}, "Player missile radius"},
    {FLOAT_KEY, NOT_NEGATIVE, {"5.0", "3.5", "2.0", "1.0", "3.5"}, "Player explosion time"},
    {STRING_KEY, ANY_VALUE, {"1", "3", "5", "7", "3"}, "Player launcher string : #number of missiles per spread"},
    {STRING_KEY,
     ANY_VALUE,
     {"RGB", "RGB", "CMY", "CMY", "RGB"},
     "Player laser color : valid values are 'RGB' 'CMY' or 'WWW'"},
    {STRING_KEY,
     ANY_VALUE,
     {"SOLID", "BLEND", "SOLID", "BLEND", "SOLID"},
     "Player laser blend mode : valid values are 'SOLID' or 'BLEND'"},
    {FLOAT_KEY, NOT_NEGATIVE, {"40", "30", "20", "10", "30"}, "Player laser width"},
    {FLOAT_KEY, NOT_NEGATIVE, {"1.5", "1.0", "0.5", "0.25", "1.0"}, "Player laser duration"},
    {FLOAT_KEY, ANY_VALUE, {"0.1", "0.3", "0.5", "0.6", "0.3"}, "Percentage of city left to win"},
    {INT_KEY, NOT_NEGATIVE, {"50", "80", "110", "150", "80"}, "Depth of shield"},
};

const char* TypeName(KeyType type) {
  switch (type) {
    case INT_KEY: return "an integer";
    case FLOAT_KEY: return "a number";
    default: return "a text";
  }
}

// Converts as std::stoi and std::stof do, so throws for a text that does not start
// with a number and for one out of the type's range. Returns the number stored (0
// for a text).
double StoreValue(int key, const std::string& text, GameSettings& to) {
  switch (key) {
    case 0: return to.enemy_num_missiles = std::stoi(text);
    case 1: return to.enemy_time_between_launch = std::stof(text);
    case 2: return to.enemy_missile_speed = std::stof(text);
    case 3: return to.enemy_missile_exp_radius = std::stoi(text);
    case 4: return to.enemy_missile_exp_duration = std::stof(text);
    case 5: to.enemy_launcher_string = text; break;
    case 6: return to.player_num_missiles = std::stoi(text);
    case 7: return to.player_time_between_launch = std::stof(text);
    case 8: return to.player_missile_speed = std::stof(text);
    case 9: return to.player_missile_exp_radius = std::stoi(text);
    case 10: return to.player_missile_exp_duration = std::stof(text);
    case 11: to.player_launcher_string = text; break;
    case 12: to.player_laser_color_string = text; break;
    case 13: to.player_laser_blend_mode_string = text; break;
    case 14: return to.player_laser_width = std::stof(text);
    case 15: return to.player_laser_duration = std::stof(text);
    case 16: return to.player_percent_city_left = std::stof(text);
    case 17: return to.player_shield_depth = std::stoi(text);
  }
  return 0.0;
}

// Why a converted value cannot be played, as the end of a sentence; empty when it
// can.
std::string Refusal(const KeyDefaults& key, double number, const std::string& text) {
  if (key.type != STRING_KEY && !std::isfinite(number)) return "which is not a finite number";
  switch (key.range) {
    case NOT_NEGATIVE:
      if (number < 0.0) return "which is below 0";
      break;
    case ABOVE_ZERO:
      if (!(number > 0.0)) return "which is not above 0";
      break;
    case LAUNCHER_POSITIONS: {
      const LauncherString launchers = ReadLauncherString(text);
      for (size_t i = 0; i < launchers.fractions.size(); ++i) {
        if (!std::isfinite(launchers.fractions[i])) {
          return StringPrintF("whose launcher position #%d is not a finite number", static_cast<int>(i));
        }
        // In double, where no float times an int overflows.
        // The setup multiplies in float, which can round a position past the
        // bound by one float step at most: far inside the half of the int range
        // left beyond it.
        const double x = static_cast<double>(screen_width) * launchers.fractions[i];
        if (std::fabs(x) > kMaxLauncherDistance) {
          return StringPrintF(
              "whose launcher position #%d puts a launcher more than %.0f pixels from the window's "
              "left edge",
              static_cast<int>(i), kMaxLauncherDistance);
        }
      }
      break;
    }
    case ANY_VALUE: break;
  }
  return "";
}

void CheckDifficulty(int difficulty, const char* operation) {
  if (difficulty < 0 || difficulty >= NUM_DIFFICULTIES) {
    throw KavelException(StringPrintF("%s - difficulty %d is out of range!\n", operation, difficulty));
  }
}

void CheckKey(int key, const char* operation) {
  if (key < 0 || key >= NUM_CONFIG_KEYS) {
    throw KavelException(StringPrintF("%s - key %d is out of range!\n", operation, key));
  }
}

}  // namespace

GameConfig::GameConfig() {
  for (int& difficulty : key_difficulty) difficulty = 0;
}

void GameConfig::SetDefaults() {
  config_file.Clear();
  config_file["RAND"]["seed"] = "232";
  ConfigSection& ai = config_file["AI"];
  for (int key = 0; key < NUM_CONFIG_KEYS; ++key) {
    ai.AddBlankLine();
    ai.AddComment(key_defaults[key].comment);
    for (int difficulty = 0; difficulty < NUM_DIFFICULTIES; ++difficulty) {
      ai[ConfigKeyName(key, difficulty)] = key_defaults[key].values[difficulty];
    }
  }
  ai.AddBlankLine();
}

bool GameConfig::LoadConfig() {
  SetDefaults();
  const FSInfo example = GetFileInfo(example_config_path);
  const FSInfo override_info = GetFileInfo(override_config_path);
  // An empty example is what a failed write of an earlier start leaves (a full
  // disk, say); one made read-only is left as it is.
  const bool example_is_empty =
      example.exists && (example.mode & FS_MODE_FILE) && (example.mode & FS_MODE_WRITE) && example.size == 0;
  // A failed save says so itself; the game runs on what it has read all the same.
  if (!example.exists || example_is_empty) config_file.SaveToFile(example_config_path);
  overrides.Clear();
  if (override_info.exists) {
    if (!overrides.LoadFromFile(override_config_path)) {
      KavelWarn() << StringPrintF("Could not load override config from file '%s'", override_config_path) << std::endl;
    }
    config_file.Absorb(overrides);
  }
  config_file.SaveToFile(effective_config_path);
  return ReadStoredConfig();
}

bool GameConfig::ReadStoredConfig() {
  bool result = true;
  for (int difficulty = 0; difficulty < NUM_DIFFICULTIES; ++difficulty) {
    ConfigSection& ai = config_file["AI"];
    for (int key = 0; key < NUM_CONFIG_KEYS; ++key) {
      const std::string name = ConfigKeyName(key, difficulty);
      const std::string text = ai[name];
      double number = 0.0;
      try {
        number = StoreValue(key, text, difficulty_settings[difficulty]);
      } catch (const std::exception&) {
        // The text ends the line; the flush makes it reach the log file at once,
        // as every other line does.
        KavelError() << StringPrintF("GameConfig::ReadStoredConfig - failed to parse config on difficulty %s\n",
                                     difficulty_names[difficulty])
                     << std::flush;
        LogBadValue(name, difficulty, text, std::string("which is not ") + TypeName(key_defaults[key].type));
        result = false;
        break;
      }
      const std::string refusal = Refusal(key_defaults[key], number, text);
      if (!refusal.empty()) {
        LogBadValue(name, difficulty, text, refusal);
        result = false;
      }
    }
  }
  return result;
}

void GameConfig::LogBadValue(const std::string& name, int difficulty, const std::string& text,
                             const std::string& reason) const {
  KavelError() << StringPrintF("GameConfig::ReadStoredConfig - %s: key '%s' of difficulty %s has the value '%s', %s",
                               SourceOf(name).c_str(), name.c_str(), difficulty_names[difficulty], text.c_str(),
                               reason.c_str())
               << std::endl;
}

std::string GameConfig::SourceOf(const std::string& key_name) const {
  const auto section = overrides.sectionmap.find("AI");
  if (section != overrides.sectionmap.end()) {
    for (const std::string& key : section->second.GetKeys()) {
      if (key == key_name) return override_config_path;
    }
  }
  return "the configuration";
}

int GameConfig::GetSeed() {
  std::string text;
  if (ConfigSection* rand = config_file.FindSection("RAND")) {
    if (ConfigLine* line = rand->FindLine("seed")) text = line->value;
  }
  try {
    return std::stoi(text);
  } catch (...) {
    KavelError() << StringPrintF("GameConfig::GetSeed - could not convert string (\"%s\") to integer for seed value!",
                                 text.c_str())
                 << std::endl;
    return -1;
  }
}

void GameConfig::SetDifficulty(int difficulty) {
  CheckDifficulty(difficulty, "GameConfig::SetDifficulty");
  for (int& entry : key_difficulty) entry = difficulty;
}

void GameConfig::SetKeyDifficulty(int key, int difficulty) {
  CheckKey(key, "GameConfig::SetKeyDifficulty");
  CheckDifficulty(difficulty, "GameConfig::SetKeyDifficulty");
  key_difficulty[key] = difficulty;
}

std::string DifficultyName(int index) {
  CheckDifficulty(index, "DifficultyName");
  return difficulty_names[index];
}

int DifficultyFromName(const char* name) {
  if (!name) return NUM_DIFFICULTIES;
  std::string lowered(name);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (int index = 0; index < NUM_DIFFICULTIES; ++index) {
    if (lowered == difficulty_names[index]) return index;
  }
  return NUM_DIFFICULTIES;
}

std::string ConfigKeyName(int key, int difficulty) {
  CheckKey(key, "ConfigKeyName");
  CheckDifficulty(difficulty, "ConfigKeyName");
  return std::string(config_key_names[key]) + "_" + difficulty_names[difficulty];
}
