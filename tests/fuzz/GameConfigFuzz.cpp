// Merges arbitrary bytes, as the override file, over the built-in configuration
// and reads every difficulty the way the game does at start-up. Whatever the
// reading accepts must make a game that can be played: every number finite and in
// its range, an enemy whose fire can end, both sides set up from it without a
// failure, and, after a few seconds of play, every missile where a pixel
// coordinate can hold it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ConfigFile.hpp"
#include "EnemyAI.hpp"
#include "GameConfig.hpp"
#include "GameGlobals.hpp"
#include "GameRandom.hpp"
#include "GameSettings.hpp"
#include "KavelException.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "PlayerAI.hpp"
#include "SetupStrings.hpp"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool FitsAnInt(double value) {
  return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<int>::max();
}

void RequirePlayable(const GameSettings& s) {
  for (float number : {s.enemy_time_between_launch, s.enemy_missile_exp_duration, s.player_time_between_launch,
                       s.player_missile_exp_duration, s.player_laser_width, s.player_laser_duration}) {
    Require(std::isfinite(number) && number >= 0.0f);
  }
  for (float speed : {s.enemy_missile_speed, s.player_missile_speed}) Require(std::isfinite(speed) && speed > 0.0f);
  Require(s.player_percent_city_left >= 0.0f && s.player_percent_city_left <= 1.0f);
  for (int count : {s.enemy_num_missiles, s.enemy_missile_exp_radius, s.player_num_missiles,
                    s.player_missile_exp_radius, s.player_shield_depth}) {
    Require(count >= 0);
  }
  // Every launcher within the window's width, and nothing after the positions.
  const LauncherString launchers = ReadLauncherString(s.enemy_launcher_string);
  Require(launchers.Complete());
  // The enemy's fire can end, for the game to be won or lost: it has a launcher,
  // and a step of the game still shortens its reload, changes its explosions'
  // radius and moves its missiles, however large or far away they are.
  Require(launchers.count >= 1);
  const double step = 1.0 / 60.0;
  const double reload = s.enemy_time_between_launch;
  Require(reload - step < reload);
  const double radius = s.enemy_missile_exp_radius;
  const double growth = radius / s.enemy_missile_exp_duration;
  if (radius > 0.0 && std::isfinite(growth)) Require(radius + growth * step > radius && radius - growth * step < radius);
  const double flight = screen_width + screen_height + 101.0;
  Require(flight - s.enemy_missile_speed * step < flight);
  for (float fraction : launchers.fractions) Require(fraction >= 0.0f && fraction <= 1.0f);
  for (char c : launchers.after) Require(c == ' ' || (c >= '\t' && c <= '\r'));
  // The enemy's number of launchers is a whole number, with white space or
  // nothing after it, and the number the setup reads.
  {
    const std::string& text = s.enemy_launcher_string;
    char* end = nullptr;
    const long count = std::strtol(text.c_str(), &end, 10);
    Require(end != text.c_str() && count == launchers.count);
    const size_t at = static_cast<size_t>(end - text.c_str());
    Require(at == text.size() || text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'));
  }
  // The player's spread is the whole text, but for white space around it, and
  // written without a sign.
  const std::string& spread = s.player_launcher_string;
  char* end = nullptr;
  const long fan = std::strtol(spread.c_str(), &end, 10);
  Require(end != spread.c_str() && (fan == 1 || fan == 3 || fan == 5 || fan == 7));
  for (char c : spread) Require((c >= '0' && c <= '9') || c == ' ' || (c >= '\t' && c <= '\r'));
  for (size_t i = static_cast<size_t>(end - spread.c_str()); i < spread.size(); ++i) {
    Require(spread[i] == ' ' || (spread[i] >= '\t' && spread[i] <= '\r'));
  }
}

void RequireOnScreenScale(const AI& side) {
  for (const Missile* m : side.GetMissiles()) {
    Require(FitsAnInt(m->x) && FitsAnInt(m->y) && FitsAnInt(m->radius));
  }
}

// Both sides as a game start sets them up, then play with both firing as fast as
// they reload. A text the reading accepted must not fail a setup.
void Play(const GameSettings& s, int seed) {
  SeedRandom(seed);
  EnemyAI enemy;
  PlayerAI player;
  try {
    enemy.Setup(s);
    player.Setup(s);
  } catch (const KavelException&) {
    std::abort();
  }
  for (int step = 0; step < 30; ++step) {
    enemy.Fire();
    if (player.battery) player.battery->Fire(step * 37 % screen_width, step * 23 % screen_height);
    enemy.Update(1.0 / 60.0);
    player.Update(1.0 / 60.0);
    RequireOnScreenScale(enemy);
    RequireOnScreenScale(player);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ConfigFile overrides;
  overrides.LoadFromText(std::string(reinterpret_cast<const char*>(data), size));
  GameConfig config;
  config.SetDefaults();
  config.config_file.Absorb(overrides);
  const bool accepted = config.ReadStoredConfig();
  const int seed = config.GetSeed();
  if (!accepted) return 0;
  for (int difficulty = 0; difficulty < NUM_DIFFICULTIES; ++difficulty) {
    config.SetDifficulty(difficulty);
    const GameSettings settings(config);
    RequirePlayable(settings);
    Play(settings, seed);
  }
  return 0;
}
