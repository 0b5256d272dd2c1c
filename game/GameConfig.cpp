#include "GameConfig.hpp"

#include <exception>

#include "FSInfo.hpp"
#include "FileSystem.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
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

struct KeyDefaults {
  KeyType type;
  const char* values[NUM_DIFFICULTIES];
  const char* comment;
};

// Custom equals medium in every key but the laser's blend mode.
const KeyDefaults key_defaults[NUM_CONFIG_KEYS] = {
    {INT_KEY, {"45", "90", "180", "250", "90"}, "Adjust the number of enemy missiles here"},
    {FLOAT_KEY, {"3.0", "2.5", "1.75", "1.5", "2.5"}, "Enemy time between launches"},
    {FLOAT_KEY, {"50", "70", "90", "110", "70"}, "Enemy missile speed"},
    {INT_KEY, {"20", "40", "60", "80", "40"}, "Enemy missile radius"},
    {FLOAT_KEY, {"4.0", "2.0", "0.5", "0.25", "2.0"}, "Enemy explosion time"},
    {STRING_KEY,
     {"1 0.5", "2 0.25 0.75", "3 0.25 0.5 0.75", "4 0.15 0.35 0.65 0.85", "2 0.25 0.75"},
     "Enemy launcher string : #launchers followed by fraction x positions (# [0.0,1.0] [0.0,1.0] ..."},
    {INT_KEY, {"80", "180", "360", "1000", "180"}, "Player number of missiles"},
    {FLOAT_KEY, {"0.25", "0.5", "0.5", "0.75", "0.5"}, "Player time between launches"},
    {FLOAT_KEY, {"250", "200", "150", "100", "200"}, "Player missile speed"},
    {INT_KEY, {"100", "80", "60", "40", "80"}, "Player missile radius"},
    {FLOAT_KEY, {"5.0", "3.5", "2.0", "1.0", "3.5"}, "Player explosion time"},
    {STRING_KEY, {"1", "3", "5", "7", "3"}, "Player launcher string : #number of missiles per spread"},
    {STRING_KEY, {"RGB", "RGB", "CMY", "CMY", "RGB"}, "Player laser color : valid values are 'RGB' 'CMY' or 'WWW'"},
    {STRING_KEY,
     {"SOLID", "BLEND", "SOLID", "BLEND", "SOLID"},
     "Player laser blend mode : valid values are 'SOLID' or 'BLEND'"},
    {FLOAT_KEY, {"40", "30", "20", "10", "30"}, "Player laser width"},
    {FLOAT_KEY, {"1.5", "1.0", "0.5", "0.25", "1.0"}, "Player laser duration"},
    {FLOAT_KEY, {"0.1", "0.3", "0.5", "0.6", "0.3"}, "Percentage of city left to win"},
    {INT_KEY, {"50", "80", "110", "150", "80"}, "Depth of shield"},
};

const char* TypeName(KeyType type) {
  switch (type) {
    case INT_KEY: return "an integer";
    case FLOAT_KEY: return "a number";
    default: return "a text";
  }
}

// Converts as std::stoi and std::stof do, so throws for a text that does not start
// with a number and for one out of the type's range.
void StoreValue(int key, const std::string& text, GameSettings& to) {
  switch (key) {
    case 0: to.enemy_num_missiles = std::stoi(text); break;
    case 1: to.enemy_time_between_launch = std::stof(text); break;
    case 2: to.enemy_missile_speed = std::stof(text); break;
    case 3: to.enemy_missile_exp_radius = std::stoi(text); break;
    case 4: to.enemy_missile_exp_duration = std::stof(text); break;
    case 5: to.enemy_launcher_string = text; break;
    case 6: to.player_num_missiles = std::stoi(text); break;
    case 7: to.player_time_between_launch = std::stof(text); break;
    case 8: to.player_missile_speed = std::stof(text); break;
    case 9: to.player_missile_exp_radius = std::stoi(text); break;
    case 10: to.player_missile_exp_duration = std::stof(text); break;
    case 11: to.player_launcher_string = text; break;
    case 12: to.player_laser_color_string = text; break;
    case 13: to.player_laser_blend_mode_string = text; break;
    case 14: to.player_laser_width = std::stof(text); break;
    case 15: to.player_laser_duration = std::stof(text); break;
    case 16: to.player_percent_city_left = std::stof(text); break;
    case 17: to.player_shield_depth = std::stoi(text); break;
  }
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
  // A missing folder "Data" makes both saves fail; the game runs on the defaults.
  if (!example.exists) config_file.SaveToFile(example_config_path);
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

void GameConfig::Load() {
  if (!LoadConfig()) throw KavelException("Failed to load config!\n" + failure_text);
}

bool GameConfig::ReadStoredConfig() {
  bool result = true;
  failure_text.clear();
  for (int difficulty = 0; difficulty < NUM_DIFFICULTIES; ++difficulty) {
    ConfigSection& ai = config_file["AI"];
    for (int key = 0; key < NUM_CONFIG_KEYS; ++key) {
      const std::string name = ConfigKeyName(key, difficulty);
      const std::string text = ai[name];
      try {
        StoreValue(key, text, difficulty_settings[difficulty]);
      } catch (const std::exception&) {
        KavelError() << StringPrintF("GameConfig::ReadStoredConfig - failed to parse config on difficulty %s\n",
                                     difficulty_names[difficulty]);
        failure_text +=
            StringPrintF("%s: key '%s' in section [AI] has the value '%s', which is not %s\n", SourceOf(name).c_str(),
                         name.c_str(), text.c_str(), TypeName(key_defaults[key].type));
        result = false;
        break;
      }
    }
  }
  return result;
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
