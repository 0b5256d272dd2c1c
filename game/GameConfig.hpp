#ifndef KAVEL_GAME_CONFIG_HPP
#define KAVEL_GAME_CONFIG_HPP

#include <string>

#include "ConfigFile.hpp"
#include "GameSettings.hpp"

const int NUM_DIFFICULTIES = 5;
const int NUM_CONFIG_KEYS = 18;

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
  // key's number type: the game must not start. Throws when an existing effective
  // file is not writable.
  bool LoadConfig();
  // LoadConfig, with a KavelException naming the file, key and value of every
  // value that does not convert in place of the false result.
  void Load();
  // Fills difficulty_settings from the section "AI", creating missing keys with
  // empty values. A difficulty stops at its first value that does not convert;
  // the others are read all the same.
  bool ReadStoredConfig();
  // -1, with an ERROR line, when "seed" in "RAND" is missing or not a number.
  int GetSeed();
  void SetDifficulty(int difficulty);
  void SetKeyDifficulty(int key, int difficulty);
  // One line per value the last ReadStoredConfig could not convert, naming the
  // file it came from, the key and the value; empty when all converted.
  const std::string& FailureText() const { return failure_text; }

  ConfigFile config_file;
  GameSettings difficulty_settings[NUM_DIFFICULTIES];
  int key_difficulty[NUM_CONFIG_KEYS];

 private:
  std::string SourceOf(const std::string& key_name) const;

  // What the override file held, to tell which file a bad value came from.
  ConfigFile overrides;
  std::string failure_text;
};

// Out-of-range indexes are refused with a KavelException.
std::string DifficultyName(int index);
// Letters A to Z are lowered before comparing; NUM_DIFFICULTIES when no name is equal.
int DifficultyFromName(const char* name);
// As in 'enemy_num_missiles_easy'.
std::string ConfigKeyName(int key, int difficulty);

#endif
