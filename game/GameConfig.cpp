#include "GameConfig.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "FSInfo.hpp"
#include "FileSystem.hpp"
#include "GameGlobals.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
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
  // Counts, radii, depths, widths, durations and reload times. 0 is a game all
  // the same: no missiles, an explosion that comes and goes in a step, a beam
  // that is gone in its first step, a launcher that is ready at every event.
  NOT_NEGATIVE,
  // Speeds: a missile that does not move never lands, so the enemy's stock never
  // runs out and the game cannot be won.
  ABOVE_ZERO,
  // The enemy's missile speed: above 0, and fast enough for the game's steps to
  // bring a missile down; a speed so small that a step moves it by less than its
  // distance can tell holds it in the air for good.
  ENEMY_SPEED,
  // The enemy's reload time and explosion time: not negative, and short enough for
  // the game's steps to use up. A launcher whose wait a step cannot shorten never
  // fires again, and an explosion whose radius a step cannot change never ends:
  // either way the enemy's missiles never run out, and without their hits the city
  // never falls.
  ENEMY_TIME,
  // A share of the city's pixels, which no value below 0 or above 1 can be: the
  // game's end would not depend on it.
  FRACTION,
  // The texts a game start reads, judged by the readers the setups use, so that
  // what a setup would refuse is refused here. The enemy's launcher string must
  // besides be its count and that many positions within the window's width, and
  // nothing more: a position outside it puts a launcher out of sight, and a
  // position past the count is more likely a wrong count than meant to be ignored.
  LAUNCHER_STRING,
  SPREAD,
  LASER_COLORS,
  BLEND_MODE,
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
    {FLOAT_KEY, ENEMY_TIME, {"3.0", "2.5", "1.75", "1.5", "2.5"}, "Enemy time between launches"},
    {FLOAT_KEY, ENEMY_SPEED, {"50", "70", "90", "110", "70"}, "Enemy missile speed"},
    {INT_KEY, NOT_NEGATIVE, {"20", "40", "60", "80", "40"}, "Enemy missile radius"},
    {FLOAT_KEY, ENEMY_TIME, {"4.0", "2.0", "0.5", "0.25", "2.0"}, "Enemy explosion time"},
    {STRING_KEY,
     LAUNCHER_STRING,
     {"1 0.5", "2 0.25 0.75", "3 0.25 0.5 0.75", "4 0.15 0.35 0.65 0.85", "2 0.25 0.75"},
     "Enemy launcher string : #launchers followed by fraction x positions (# [0.0,1.0] [0.0,1.0] ..."},
    {INT_KEY, NOT_NEGATIVE, {"80", "180", "360", "1000", "180"}, "Player number of missiles"},
    {FLOAT_KEY, NOT_NEGATIVE, {"0.25", "0.5", "0.5", "0.75", "0.5"}, "Player time between launches"},
    {FLOAT_KEY, ABOVE_ZERO, {"250", "200", "150", "100", "200"}, "Player missile speed"},
    {INT_KEY, NOT_NEGATIVE, {"100", "80", "60", "40", "80"}, "Player missile radius"},
    {FLOAT_KEY, NOT_NEGATIVE, {"5.0", "3.5", "2.0", "1.0", "3.5"}, "Player explosion time"},
    {STRING_KEY, SPREAD, {"1", "3", "5", "7", "3"}, "Player launcher string : #number of missiles per spread"},
    {STRING_KEY,
     LASER_COLORS,
     {"RGB", "RGB", "CMY", "CMY", "RGB"},
     "Player laser color : valid values are 'RGB' 'CMY' or 'WWW'"},
    {STRING_KEY,
     BLEND_MODE,
     {"SOLID", "BLEND", "SOLID", "BLEND", "SOLID"},
     "Player laser blend mode : valid values are 'SOLID' or 'BLEND'"},
    {FLOAT_KEY, NOT_NEGATIVE, {"40", "30", "20", "10", "30"}, "Player laser width"},
    {FLOAT_KEY, NOT_NEGATIVE, {"1.5", "1.0", "0.5", "0.25", "1.0"}, "Player laser duration"},
    {FLOAT_KEY, FRACTION, {"0.1", "0.3", "0.5", "0.6", "0.3"}, "Percentage of city left to win"},
    {INT_KEY, NOT_NEGATIVE, {"50", "80", "110", "150", "80"}, "Depth of shield"},
};

bool NameIsTaken(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

const char* TypeName(KeyType type) {
  switch (type) {
    case INT_KEY: return "an integer";
    case FLOAT_KEY: return "a number";
    default: return "a text";
  }
}

const char* RangeName(KeyType type) { return type == INT_KEY ? "an int" : "a float"; }

enum Conversion { CONVERTED, NOT_A_NUMBER, OUT_OF_RANGE };

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsWhiteSpaceOnly(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsWhiteSpace(c); });
}

// The text from its first byte that is not white space up to the white space after
// it (or its end).
std::string FirstWord(const std::string& text) {
  size_t start = 0;
  while (start < text.size() && IsWhiteSpace(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsWhiteSpace(text[end])) ++end;
  return text.substr(start, end - start);
}

// Whether a number read from the start of text up to end is the whole text, but
// for white space around it. A NUL byte ends the number's reading, not the text.
bool IsWholeText(const std::string& text, const char* end) {
  const char* start = text.c_str();
  if (end == start) return false;
  for (size_t i = static_cast<size_t>(end - start); i < text.size(); ++i) {
    if (!IsWhiteSpace(text[i])) return false;
  }
  return true;
}

// A whole number in base 10, nothing else: '12abc' and '2.9' are no integers.
Conversion ConvertInt(const std::string& text, int& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(start, &end, 10);
  if (IsWholeText(text, end)) {
    if (errno == ERANGE || number < INT_MIN || number > INT_MAX) return OUT_OF_RANGE;
    value = static_cast<int>(number);
    return CONVERTED;
  }
  // A number written another way: when no int holds it ('1e308'), that is the more
  // useful thing to say.
  const double real = std::strtod(start, &end);
  if (IsWholeText(text, end) && (real < INT_MIN || real > INT_MAX)) return OUT_OF_RANGE;
  return NOT_A_NUMBER;
}

// The whole text a number as strtof reads it ("nan" and "inf" included, for the
// range checks to refuse). Out of range when it is too large for a float; a number
// too small for one reads as the nearest that it holds, 0 at least.
Conversion ConvertFloat(const std::string& text, float& value) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  const float number = std::strtof(start, &end);
  if (!IsWholeText(text, end)) return NOT_A_NUMBER;
  if (errno == ERANGE && std::isinf(number)) return OUT_OF_RANGE;
  value = number;
  return CONVERTED;
}

Conversion StoreInt(const std::string& text, int& field, double& number) {
  const Conversion conversion = ConvertInt(text, field);
  number = field;
  return conversion;
}

Conversion StoreFloat(const std::string& text, float& field, double& number) {
  const Conversion conversion = ConvertFloat(text, field);
  number = field;
  return conversion;
}

// Stores the text's value in the key's field; a number that does not convert
// leaves the field as it was. number: the number stored (0 for a text).
Conversion StoreValue(int key, const std::string& text, GameSettings& to, double& number) {
  number = 0.0;
  switch (key) {
    case 0: return StoreInt(text, to.enemy_num_missiles, number);
    case 1: return StoreFloat(text, to.enemy_time_between_launch, number);
    case 2: return StoreFloat(text, to.enemy_missile_speed, number);
    case 3: return StoreInt(text, to.enemy_missile_exp_radius, number);
    case 4: return StoreFloat(text, to.enemy_missile_exp_duration, number);
    case 5: to.enemy_launcher_string = text; break;
    case 6: return StoreInt(text, to.player_num_missiles, number);
    case 7: return StoreFloat(text, to.player_time_between_launch, number);
    case 8: return StoreFloat(text, to.player_missile_speed, number);
    case 9: return StoreInt(text, to.player_missile_exp_radius, number);
    case 10: return StoreFloat(text, to.player_missile_exp_duration, number);
    case 11: to.player_launcher_string = text; break;
    case 12: to.player_laser_color_string = text; break;
    case 13: to.player_laser_blend_mode_string = text; break;
    case 14: return StoreFloat(text, to.player_laser_width, number);
    case 15: return StoreFloat(text, to.player_laser_duration, number);
    case 16: return StoreFloat(text, to.player_percent_city_left, number);
    case 17: return StoreInt(text, to.player_shield_depth, number);
  }
  return CONVERTED;
}

// The longest time the game's steps are sure to use up: a step of s seconds still
// changes every double of up to s * 2^52 (half its last place is below s / 2),
// and a radius that grows by radius * s / time each step changes while time is
// within the same bound. Some 2.4 million years in steps of 1/60 s.
double LongestTime() { return std::ldexp(static_cast<double>(system_timer_rate), 52); }

// No enemy missile flies farther than from a launcher's corner, 100 pixels above
// the window, to the opposite corner just below it.
double LongestFlight() {
  return static_cast<double>(std::max(screen_width, 1)) + static_cast<double>(std::max(screen_height, 1)) + 101.0;
}

const char* const kNeverEnds = "and the game could be neither won nor lost";

// Why a converted value cannot be played, as the end of a sentence; empty when it
// can. Each value is judged alone, so that settings taken from several
// difficulties are as playable as each difficulty.
std::string Refusal(const KeyDefaults& key, double number, const std::string& text) {
  if (key.type != STRING_KEY && !std::isfinite(number)) return "which is not a finite number";
  switch (key.range) {
    case NOT_NEGATIVE:
      if (number < 0.0) return "which is below 0";
      break;
    case ABOVE_ZERO:
      if (!(number > 0.0)) return "which is not above 0";
      break;
    case ENEMY_SPEED:
      if (!(number > 0.0)) return "which is not above 0";
      if (LongestFlight() / number > LongestTime()) {
        return std::string("which is too slow for the game's steps of 1/60 s ever to bring a missile down, ") +
               kNeverEnds;
      }
      break;
    case ENEMY_TIME:
      if (number < 0.0) return "which is below 0";
      if (number > LongestTime()) {
        return std::string("which is too long for the game's steps of 1/60 s ever to use up, ") + kNeverEnds;
      }
      break;
    case LAUNCHER_STRING: {
      const LauncherString launchers = ReadLauncherString(text);
      if (!launchers.has_count) return "which does not start with the number of launchers";
      // The count is a count like the others, up to the white space after it: the
      // setup would take '2.25 0.75' for two launchers at 0.25 and 0.75, and
      // '4294967297 0.5' for one.
      int count = 0;
      const Conversion conversion = ConvertInt(FirstWord(text), count);
      if (conversion == NOT_A_NUMBER) return "whose number of launchers is not a whole number";
      if (conversion == OUT_OF_RANGE) return "whose number of launchers is out of the range of an int";
      if (launchers.count < 1) {
        return std::string("which sets up no launcher: the enemy would never fire, ") + kNeverEnds;
      }
      for (size_t i = 0; i < launchers.fractions.size(); ++i) {
        const float fraction = launchers.fractions[i];
        if (!std::isfinite(fraction)) {
          return StringPrintF("whose launcher position #%d is not a finite number", static_cast<int>(i));
        }
        if (fraction < 0.0f || fraction > 1.0f) {
          return StringPrintF("whose launcher position #%d is not between 0 and 1", static_cast<int>(i));
        }
      }
      if (!launchers.Complete()) {
        return StringPrintF("whose launcher position #%d is missing or not a number",
                            static_cast<int>(launchers.fractions.size()));
      }
      if (!IsWhiteSpaceOnly(launchers.after)) {
        return StringPrintF("which goes on after the %d launcher position%s that its count gives", launchers.count,
                            launchers.count == 1 ? "" : "s");
      }
      break;
    }
    case SPREAD: {
      // A count like the others, read as they are read: what the setup would make
      // of '3.9', '3junk' or '1e308' (the number they begin with) is not what the
      // player wrote.
      int spread = 0;
      const Conversion conversion = ConvertInt(text, spread);
      if (conversion == NOT_A_NUMBER) return "which is not a whole number of missiles per spread";
      if (conversion == OUT_OF_RANGE || spread < 0 || !IsSupportedSpread(static_cast<unsigned int>(spread))) {
        return "which is not a spread of 1, 3, 5 or 7 missiles";
      }
      // Unlike the other counts, the spread is one of four numbers, written as the
      // example lists them: '+3' may as well mean three more than the default as a
      // spread of three, and is played as neither.
      if (FirstWord(text)[0] == '+') return "which is not a spread of 1, 3, 5 or 7 missiles written without a sign";
      break;
    }
    case LASER_COLORS: {
      LaserColorSet set = LASER_RGB;
      if (!ReadLaserColorSet(text, set)) return "which is not 'RGB', 'CMY' or 'WWW'";
      break;
    }
    case BLEND_MODE: {
      LaserBlendMode mode = LASER_SOLID;
      if (!ReadLaserBlendMode(text, mode)) return "which is not 'SOLID' or 'BLEND'";
      break;
    }
    case FRACTION:
      if (number < 0.0 || number > 1.0) return "which is not between 0 and 1";
      break;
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
  // disk, say), and lists nothing. A folder in its place, and an empty example made
  // read-only, are saved to all the same, for the save's line to say why they are
  // not written; the save changes neither.
  const bool example_is_empty = example.exists && (example.mode & FS_MODE_FILE) && example.size == 0;
  const bool example_is_folder = example.exists && !(example.mode & FS_MODE_FILE);
  if (!example.exists || example_is_empty || example_is_folder) {
    try {
      config_file.SaveToFile(example_config_path);
    } catch (const KavelException&) {
      // Read-only: its line is in the log already. The example only lists the
      // defaults; the game runs on what it has read, as after a failed write,
      // which says so itself.
    }
  }
  overrides.Clear();
  // A link that leads to no file, or a loop of links, is no file to the file
  // system's information, yet it is what the player put there: its reading fails
  // and says why.
  if (override_info.exists || NameIsTaken(override_info.path.Path())) {
    if (!overrides.LoadFromFile(override_config_path)) {
      KavelWarn() << StringPrintF("Could not load override config from file '%s'", override_config_path) << std::endl;
    }
    WarnIgnoredSettings();
    // Only the settings: the lines the game ignores (told above) are not copied,
    // so that the effective file shows what the game plays with.
    config_file.Absorb(UsedSettings());
  }
  return ReadStoredConfig();
}

void GameConfig::SaveEffectiveConfig() {
  try {
    config_file.SaveToFile(effective_config_path);
  } catch (const KavelException&) {
    // A file made read-only (its line is in the log already) is the player's to
    // keep; it only records the settings, and the game plays on without it, as
    // it does when the write itself fails.
  }
}

namespace {

// The section a key of the game belongs to; null for a key the game does not read.
const char* SectionOfSetting(const std::string& key) {
  static const std::set<std::string> ai_keys = [] {
    std::set<std::string> keys;
    for (int key = 0; key < NUM_CONFIG_KEYS; ++key) {
      for (int difficulty = 0; difficulty < NUM_DIFFICULTIES; ++difficulty) keys.insert(ConfigKeyName(key, difficulty));
    }
    return keys;
  }();
  if (key == "seed") return "RAND";
  return ai_keys.count(key) ? "AI" : nullptr;
}

}  // namespace

ConfigFile GameConfig::UsedSettings() const {
  ConfigFile used;
  for (const char* name : {"AI", "RAND"}) {
    const auto section = overrides.sectionmap.find(name);
    if (section == overrides.sectionmap.end()) continue;
    std::set<std::string> seen;
    for (const auto& line : section->second) {
      if (line->comment || line->blank) continue;
      const char* home = SectionOfSetting(line->key);
      // The first line of a key is the one that counts, as the merge takes it.
      if (!home || std::string(home) != name || !seen.insert(line->key).second) continue;
      used[name][line->key] = line->value;
    }
  }
  return used;
}

void GameConfig::WarnIgnoredSettings() const {
  const std::string& text = overrides.text;
  if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
    KavelWarn() << "GameConfig::LoadConfig - " << override_config_path << ": the file is UTF-16 text (it begins with "
                << (text[0] == '\xFF' ? "FF FE" : "FE FF")
                << "), which the game does not read: none of its lines is a setting; save it as UTF-8" << std::endl;
  }
  // In the order of the file, whatever section each line is in.
  std::vector<std::pair<int, std::string>> warnings;
  for (const auto& [name, section] : overrides.sectionmap) {
    const bool read = name == "AI" || name == "RAND";
    std::map<std::string, int> first_lines;
    for (const auto& line : section) {
      if (line->comment || line->blank) continue;
      const int number = line->number;
      const std::string where = StringPrintF("%s: line %d: ", override_config_path, number);
      if (line->line.find('=') == std::string::npos) {
        // A line of spaces is as good as an empty one.
        if (IsWhiteSpaceOnly(line->line)) continue;
        warnings.emplace_back(number,
                              where + "'" + QuoteFileText(line->line) +
                                  "' is not a setting (key = value), a comment (a line that starts with #) or a "
                                  "section header ([name]) and is ignored");
        continue;
      }
      const char* home = SectionOfSetting(line->key);
      const std::string key = QuoteFileText(line->key);
      const std::string hint = home && name != home ? StringPrintF(" (it belongs under [%s])", home) : "";
      if (name == "GLOBAL" && (overrides.first_header_line == 0 || number < overrides.first_header_line)) {
        warnings.emplace_back(number,
                              where + "key '" + key + "' stands above every section header and is ignored" + hint);
      } else if (!read) {
        warnings.emplace_back(number, where + "key '" + key + "' is in the section [" + QuoteFileText(name) +
                                          "], which the game does not read, and is ignored" + hint);
      } else if (!home || name != home) {
        warnings.emplace_back(
            number, where + "key '" + key + "' is not a setting of the section [" + name + "] and is ignored" + hint);
      } else {
        const auto first = first_lines.emplace(line->key, number);
        if (!first.second) {
          warnings.emplace_back(number, where + "key '" + key + "' is set again and is ignored: line " +
                                            std::to_string(first.first->second) + " sets it");
        }
      }
    }
  }
  std::stable_sort(warnings.begin(), warnings.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& warning : warnings) KavelWarn() << "GameConfig::LoadConfig - " << warning.second << std::endl;
}

bool GameConfig::ReadStoredConfig() {
  bool result = true;
  for (int difficulty = 0; difficulty < NUM_DIFFICULTIES; ++difficulty) {
    ConfigSection& ai = config_file["AI"];
    bool parse_failed = false;
    // Every key is read, after a bad one too: a player who mends the one value
    // named must not meet the next one only at the next start.
    for (int key = 0; key < NUM_CONFIG_KEYS; ++key) {
      const std::string name = ConfigKeyName(key, difficulty);
      const std::string text = ai[name];
      double number = 0.0;
      const Conversion conversion = StoreValue(key, text, difficulty_settings[difficulty], number);
      if (conversion != CONVERTED) {
        // Once for the difficulty, before the first of its values that fail. The
        // text ends the line; the flush makes it reach the log file at once, as
        // every other line does.
        if (!parse_failed) {
          KavelError() << StringPrintF("GameConfig::ReadStoredConfig - failed to parse config on difficulty %s\n",
                                       difficulty_names[difficulty])
                       << std::flush;
        }
        parse_failed = true;
        const KeyType type = key_defaults[key].type;
        LogBadValue(name, difficulty, text,
                    conversion == OUT_OF_RANGE ? std::string("which is out of the range of ") + RangeName(type)
                                               : std::string("which is not ") + TypeName(type));
        result = false;
        continue;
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
                               SourceOf("AI", name).c_str(), name.c_str(), difficulty_names[difficulty],
                               QuoteFileText(text).c_str(), reason.c_str())
               << std::endl;
}

std::string GameConfig::SourceOf(const char* section_name, const std::string& key_name) const {
  const auto section = overrides.sectionmap.find(section_name);
  if (section != overrides.sectionmap.end()) {
    for (const std::string& key : section->second.GetKeys()) {
      if (key == key_name) return override_config_path;
    }
  }
  return "the configuration";
}

int GameConfig::GetSeed() {
  std::string text;
  bool found = false;
  if (ConfigSection* rand = config_file.FindSection("RAND")) {
    if (ConfigLine* line = rand->FindLine("seed")) {
      text = line->value;
      found = true;
    }
  }
  int seed = 0;
  const Conversion conversion = ConvertInt(text, seed);
  if (conversion == CONVERTED) return seed;
  const std::string shown = QuoteFileText(text);
  KavelError() << StringPrintF("GameConfig::GetSeed - could not convert string (\"%s\") to integer for seed value!",
                               shown.c_str())
               << std::endl;
  if (!found) {
    KavelError() << "GameConfig::GetSeed - the configuration: key 'seed' of the section [RAND] is missing, so the "
                    "seed is -1"
                 << std::endl;
  } else {
    KavelError() << StringPrintF("GameConfig::GetSeed - %s: key 'seed' of the section [RAND] has the value '%s', %s",
                                 SourceOf("RAND", "seed").c_str(), shown.c_str(),
                                 conversion == OUT_OF_RANGE ? "which is out of the range of an int, so the seed is -1"
                                                            : "which is not an integer, so the seed is -1")
                 << std::endl;
  }
  return -1;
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
