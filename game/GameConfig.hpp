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
// missing or empty; the override's settings are merged over the defaults key by
// key; the effective configuration, the settings alone, is written back at every
// start that is accepted.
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
  // The defaults, the override's settings merged over them (every line the game
  // ignores gets a WARN line and is not merged), and every difficulty read. False
  // when a value of any difficulty does not convert to its key's number type or is
  // refused: the game must not start. The example is written when missing or
  // empty (or tried, for its line, when a folder stands in its place); a failed
  // write is logged and the load goes on. The effective file is not written here:
  // the start is only accepted once the rest of the game is built.
  bool LoadConfig();
  // Writes the effective file, for a start that is accepted. A write that fails,
  // and an existing file that is not writable, get their ERROR line and leave the
  // file as it was; the game plays on.
  void SaveEffectiveConfig();
  // Fills difficulty_settings from the section "AI", creating missing keys with
  // empty values. A number's whole text, but for white space around it, must be
  // the number, in its type's range: an int key takes whole numbers only, and so
  // do the player's spread and the enemy's number of launchers, counts too. Every
  // value of every difficulty is read and judged, after one that fails too; a
  // value that does not convert leaves its field as it was. Values that would
  // leave a game undefined, or one that could be neither won nor lost, are
  // refused (false): numbers that are not finite, missile speeds of 0 or below,
  // negative counts, radii, depths, widths, durations and times, a share of the
  // city outside 0 to 1, an enemy's launcher string that is not its count (a
  // whole number, at least 1) and that many positions from 0 to 1 with nothing
  // after them, an enemy's time between launches or explosion time too long, and
  // an enemy missile speed too slow, for the game's steps ever to use up, and
  // every text that a game's setup would refuse, and a spread written with a
  // sign. Each value is judged alone. Each value that fails gets an ERROR line
  // naming its file, key, difficulty and value, the value quoted as QuoteFileText
  // shows it.
  bool ReadStoredConfig();
  // -1, with two ERROR lines, the second naming the file and the key, when "seed"
  // in "RAND" is missing or its text is not a whole number of the int range.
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
  // The lines of the override file that set a setting of the game: the first line
  // of each key of "AI" and "RAND" that belongs there.
  ConfigFile UsedSettings() const;
  // The file a value of the section came from.
  std::string SourceOf(const char* section_name, const std::string& key_name) const;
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
