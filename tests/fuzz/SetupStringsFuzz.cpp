// Feeds arbitrary texts to the readers of the strings a game start takes from the
// configuration, and to the setups that act on them: the enemy's launcher string,
// the player's spread and the laser's blend mode and colour set. The input holds
// the four texts one a line, the way the configuration holds them. Each setup must
// refuse exactly what its reader could not read, after building what came before.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EnemyAI.hpp"
#include "GameSettings.hpp"
#include "KavelException.hpp"
#include "Laser.hpp"
#include "LaserCannon.hpp"
#include "MissileBattery.hpp"
#include "PlayerAI.hpp"
#include "SetupStrings.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Fields(const std::string& bytes, size_t count) {
  std::vector<std::string> fields(1);
  for (char c : bytes) {
    if (c == '\n' && fields.size() < count) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  fields.resize(count);
  return fields;
}

bool Throws(AI& side, const GameSettings& s) {
  try {
    side.Setup(s);
  } catch (const KavelException&) {
    return true;
  }
  return false;
}

// The reading as sscanf does it over the whole rest of the text at each position.
void RequireReadAsTheWholeRest(const std::string& text, const LauncherString& read) {
  int count = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%d%n", &count, &used) != 1) {
    Require(!read.has_count);
    return;
  }
  Require(read.has_count && read.count == count);
  const char* rest = text.c_str() + used;
  size_t i = 0;
  for (; static_cast<int>(i) < count; ++i) {
    float fraction = 0.0f;
    if (std::sscanf(rest, "%f%n", &fraction, &used) != 1) break;
    Require(i < read.fractions.size());
    Require(std::memcmp(&fraction, &read.fractions[i], sizeof(float)) == 0 ||
            (std::isnan(fraction) && std::isnan(read.fractions[i])));
    rest += used;
  }
  Require(i == read.fractions.size());
  if (!read.Complete()) Require(read.rest == rest);
}

void CheckLauncherString(const std::string& text, GameSettings s) {
  const LauncherString read = ReadLauncherString(text);
  RequireReadAsTheWholeRest(text, read);
  Require(read.count >= 0 || read.fractions.empty());
  Require(read.fractions.size() <= static_cast<size_t>(read.count > 0 ? read.count : 0));
  if (!read.has_count) Require(read.count == 0 && read.fractions.empty());
  if (read.Complete()) {
    Require(read.rest.empty());
    // The end of the text, from where the reading of the last number stopped.
    Require(read.after.size() <= text.size() &&
            text.compare(text.size() - read.after.size(), read.after.size(), read.after) == 0);
  } else {
    Require(read.after.empty());
    if (read.has_count) {
      // Where reading stopped, within the text the setup sees.
      const std::string seen = text.c_str();
      Require(read.rest.size() <= seen.size() &&
              seen.compare(seen.size() - read.rest.size(), read.rest.size(), read.rest) == 0);
    }
  }

  s.enemy_launcher_string = text;
  EnemyAI enemy;
  Require(Throws(enemy, s) == !read.Complete());
  Require(enemy.battery != nullptr);
  Require(enemy.battery->launchers.size() == read.fractions.size());
}

void CheckPlayerStrings(const std::string& spread_text, const std::string& colors, const std::string& mode,
                        GameSettings s) {
  unsigned int spread = 0;
  const bool has_spread = ReadSpread(spread_text, spread);
  LaserBlendMode blend = LASER_SOLID;
  const bool has_mode = ReadLaserBlendMode(mode, blend);
  Require(has_mode == (mode == "SOLID" || mode == "BLEND"));
  LaserColorSet set = LASER_RGB;
  const bool has_set = ReadLaserColorSet(colors, set);
  Require(has_set == (colors == "RGB" || colors == "CMY" || colors == "WWW"));

  s.player_launcher_string = spread_text;
  s.player_laser_color_string = colors;
  s.player_laser_blend_mode_string = mode;
  PlayerAI player;
  const bool valid_spread = has_spread && (spread == 1 || spread == 3 || spread == 5 || spread == 7);
  // What the configuration's load refuses.
  Require(!has_spread || IsSupportedSpread(spread) == valid_spread);
  Require(Throws(player, s) == !(has_mode && has_set && valid_spread));
  // The laser is built before it judges its strings; the battery only after.
  Require(player.laser != nullptr && player.laser->cannons.size() == 3);
  Require((player.battery != nullptr) == (has_mode && has_set));
  if (player.battery) Require(player.battery->launchers.size() == (valid_spread ? 1u : 0u));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> fields = Fields(std::string(reinterpret_cast<const char*>(data), size), 4);
  GameSettings s;
  s.enemy_num_missiles = 45;
  s.enemy_time_between_launch = 3.0f;
  s.enemy_missile_speed = 50.0f;
  s.enemy_missile_exp_radius = 20;
  s.enemy_missile_exp_duration = 4.0f;
  s.player_num_missiles = 80;
  s.player_time_between_launch = 0.25f;
  s.player_missile_speed = 250.0f;
  s.player_missile_exp_radius = 100;
  s.player_missile_exp_duration = 5.0f;
  s.player_laser_width = 40.0f;
  s.player_laser_duration = 1.5f;
  CheckLauncherString(fields[0], s);
  CheckPlayerStrings(fields[1], fields[2], fields[3], s);
  return 0;
}
