#ifndef KAVEL_GAME_CONFIG_HPP
#define KAVEL_GAME_CONFIG_HPP

#include <string>

#include "ConfigFile.hpp"
#include "GameSettings.hpp"

const int NUM_DIFFICULTIES = 5;
const int NUM_CONFIG_KEYS = 18;
// A quarter of the int range. Every point of a launcher's missiles' paths lies
// between the launcher and the bottom edge, so with launchers at most this far
// out, every position of a missile fits an int pixel coordinate and so does the
// difference of any two, with room to spare for the float rounding of the
// fraction times the width and for the width of any window.
const double kMaxLauncherDistance = 536870912.0;

// "easy", "medium", "hard", "insane", "custom". The menu plays the first three.
extern const char* const difficulty_names[NUM_DIFFICULTIES];
// In the field order of GameSettings.
extern const char* const config_key_names[NUM_CONFIG_KEYS];

// The files, below the working directory. The example is written only when
// missing; the override is merged over the defaults key by key; the effective
// configuration is written back at every start.
extern const char* const example_config_path;
extern const char* const override_config_path;
extern const char* const effective_config_path;

// The numbers of play for five difficulties, in the section "AI" as one key per
// key and difficulty, and the generator's seed in "RAND". Main thread only.
class GameConfig {
 public:
  GameConfig();

  // The built-in configuration in place of whatever the file held.
  void SetDefaults();
  // The defaults, the override merged over them, the files written, then every
  // difficulty read. False when a value of any difficulty does not convert to its
  // key's number type or is refused: the game must not start. Throws when an
  // existing effective file is not writable. The example is written when missing
  // or empty; a failed write is logged and the load goes on.
  bool LoadConfig();
  // Fills difficulty_settings from the section "AI", creating missing keys with
  // empty values. A number's whole text, but for white space around it, must be
  // the number, in its type's range: an int key takes whole numbers only. A
  // difficulty stops at its first value that does not convert; the others are read
  // all the same. Values that would leave a game undefined or unwinnable are
  // refused (false): numbers that are not finite, missile speeds of 0 or below,
  // negative counts, radii, depths, widths, durations and times, launcher
  // positions of the enemy's launcher string that put a launcher more than
  // kMaxLauncherDistance pixels from the left edge of a window screen_width wide,
  // and every text that a game's setup would refuse. Each value that fails gets an
  // ERROR line naming its file, key, difficulty and value.
  bool ReadStoredConfig();
  // -1, with an ERROR line, when "seed" in "RAND" is missing or its text is not a
  // whole number of the int range.
  int GetSeed();
  void SetDifficulty(int difficulty);
  void SetKeyDifficulty(int key, int difficulty);

  ConfigFile config_file;
  GameSettings difficulty_settings[NUM_DIFFICULTIES];
  int key_difficulty[NUM_CONFIG_KEYS];

 private:
  // One WARN line for each line of the override file that the game ignores: a key
  // it does not know, in a section it reads or not, a key above every header, a
  // line that is no key line, a key set again after its first line.
  void WarnIgnoredSettings() const;
  // The file a value of the section "AI" came from.
  std::string SourceOf(const std::string& key_name) const;
  // One ERROR line naming the file, key, difficulty and value, and why it fails.
  void LogBadValue(const std::string& key_name, int difficulty, const std::string& text,
                   const std::string& reason) const;

  // What the override file held, to tell which file a bad value came from.
  ConfigFile overrides;
};

// Out-of-range indexes are refused with a KavelException.
std::string DifficultyName(int index);
// Letters A to Z are lowered before comparing; NUM_DIFFICULTIES when no name is equal.
int DifficultyFromName(const char* name);
// As in 'enemy_num_missiles_easy'.
std::string ConfigKeyName(int key, int difficulty);

#endif
