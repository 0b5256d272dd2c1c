#ifndef KAVEL_GAME_SETTINGS_HPP
#define KAVEL_GAME_SETTINGS_HPP

#include <string>

class GameConfig;

// The numbers of one game, one field per configuration key in key order. Built
// from a configuration at every game start, each field from the difficulty the
// configuration chose for its key. A default record holds zeros and empty strings.
class GameSettings {
 public:
  GameSettings() = default;
  explicit GameSettings(const GameConfig& config);

  int enemy_num_missiles = 0;
  float enemy_time_between_launch = 0.0f;
  float enemy_missile_speed = 0.0f;
  int enemy_missile_exp_radius = 0;
  float enemy_missile_exp_duration = 0.0f;
  // "#launchers" followed by that many x positions as fractions of the width.
  std::string enemy_launcher_string;
  int player_num_missiles = 0;
  float player_time_between_launch = 0.0f;
  float player_missile_speed = 0.0f;
  int player_missile_exp_radius = 0;
  float player_missile_exp_duration = 0.0f;
  // The number of missiles in one spread.
  std::string player_launcher_string;
  // "RGB", "CMY" or "WWW"; checked by the laser.
  std::string player_laser_color_string;
  // "SOLID" or "BLEND"; checked by the laser.
  std::string player_laser_blend_mode_string;
  float player_laser_width = 0.0f;
  float player_laser_duration = 0.0f;
  float player_percent_city_left = 0.0f;
  // Read and checked like every key, though the shield's depth is fixed.
  int player_shield_depth = 0;
};

#endif
