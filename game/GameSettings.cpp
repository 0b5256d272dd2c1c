/*
 * Builds one game's settings by taking each of the 18 fields from the difficulty record that the
 * configuration chose for that key. Keys can therefore mix difficulties, e.g. the enemy missile
 * speed from "hard" with the player missile count from "easy". A difficulty index outside the five
 * records throws instead of reading past them.
 */
#include "GameSettings.hpp"

#include "GameConfig.hpp"
#include "KavelException.hpp"
#include "StringUtils.hpp"

namespace {

void CopyField(int key, const GameSettings& from, GameSettings& to) {
  // The case numbers follow the order of config_key_names and of GameSettings' fields; a key
  // outside 0 to 17 copies nothing.
  switch (key) {
    case 0: to.enemy_num_missiles = from.enemy_num_missiles; break;
    case 1: to.enemy_time_between_launch = from.enemy_time_between_launch; break;
    case 2: to.enemy_missile_speed = from.enemy_missile_speed; break;
    case 3: to.enemy_missile_exp_radius = from.enemy_missile_exp_radius; break;
    case 4: to.enemy_missile_exp_duration = from.enemy_missile_exp_duration; break;
    case 5: to.enemy_launcher_string = from.enemy_launcher_string; break;
    case 6: to.player_num_missiles = from.player_num_missiles; break;
    case 7: to.player_time_between_launch = from.player_time_between_launch; break;
    case 8: to.player_missile_speed = from.player_missile_speed; break;
    case 9: to.player_missile_exp_radius = from.player_missile_exp_radius; break;
    case 10: to.player_missile_exp_duration = from.player_missile_exp_duration; break;
    case 11: to.player_launcher_string = from.player_launcher_string; break;
    case 12: to.player_laser_color_string = from.player_laser_color_string; break;
    case 13: to.player_laser_blend_mode_string = from.player_laser_blend_mode_string; break;
    case 14: to.player_laser_width = from.player_laser_width; break;
    case 15: to.player_laser_duration = from.player_laser_duration; break;
    case 16: to.player_percent_city_left = from.player_percent_city_left; break;
    case 17: to.player_shield_depth = from.player_shield_depth; break;
  }
}

}  // namespace

GameSettings::GameSettings(const GameConfig& config) {
  for (int key = 0; key < NUM_CONFIG_KEYS; ++key) {
    const int difficulty = config.key_difficulty[key];
    // A difficulty written past the setters would read outside the records.
    if (difficulty < 0 || difficulty >= NUM_DIFFICULTIES) {
      throw KavelException(StringPrintF("GameSettings::GameSettings - difficulty %d of key %s is out of range!\n",
                                        difficulty, config_key_names[key]));
    }
    // A throw for a later key ends construction, so a settings object partly filled from earlier
    // keys is never seen.
    CopyField(key, config.difficulty_settings[difficulty], *this);
  }
}
