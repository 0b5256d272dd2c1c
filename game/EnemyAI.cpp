/*
 * Drives the enemy side. Each setup frees the last battery and builds a new one from the settings,
 * placing launchers above the window at fractions of its width read from the launcher string. Each
 * step advances the battery, and each Fire aims one missile at a random point on the window's
 * bottom edge. Events and drawing do nothing.
 */
#include "EnemyAI.hpp"

#include <string>

#include "GameGlobals.hpp"
#include "GameRandom.hpp"
#include "GameSettings.hpp"
#include "KavelException.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "MissileLauncher.hpp"
#include "SetupStrings.hpp"
#include "StringUtils.hpp"

EnemyAI::~EnemyAI() { Free(); }

void EnemyAI::Free() {
  // Deleting null does nothing, so Free may run before the first setup and again from the
  // destructor.
  delete battery;
  battery = nullptr;
}

void EnemyAI::Setup(const GameSettings& s) {
  Free();
  battery = new MissileBattery(s.enemy_num_missiles, CreateMissile, s.enemy_missile_speed, s.enemy_missile_exp_duration,
                               s.enemy_missile_exp_radius);
  const std::string& text = s.enemy_launcher_string;
  const LauncherString launchers = ReadLauncherString(text);
  if (!launchers.has_count) {
    throw KavelException(
        StringPrintF("EnemyAI::Setup - could not read number of launchers from nlstr '%s'\n", text.c_str()));
  }
  // The launchers before a missing position stay in the battery.
  for (float fraction : launchers.fractions) {
    battery->AddLauncher(
        CreateMissileLauncher(CreateMissile, screen_width * fraction, -100.0, s.enemy_time_between_launch));
  }
  if (!launchers.Complete()) {
    // The count of positions read so far is the zero-based number of the one that failed.
    throw KavelException(StringPrintF("EnemyAI::Setup - could not read launcher position #%d from '%s'\n",
                                      static_cast<int>(launchers.fractions.size()), launchers.rest.c_str()));
  }
}

void EnemyAI::Update(double dt) {
  if (battery) battery->Update(dt);
}

void EnemyAI::HandleEvent(KavelEvent) {}

void EnemyAI::Fire() {
  // No number is drawn while no launcher is ready, so a seed replays the same targets.
  if (!battery || !battery->ReadyToFire()) return;
  // A draw of 0.5 on an 800-wide window aims at column 400.
  const int x = static_cast<int>(RandomUnitFloat() * static_cast<float>(screen_width));
  battery->Fire(x, screen_height);
}

void EnemyAI::Draw() {}
