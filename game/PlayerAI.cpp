/*
 * Builds and drives the player's side. Setup replaces the laser and battery and picks the launcher
 * factory from the spread number; HandleEvent tracks the mouse as the aim point; Fire turns the
 * current button inputs into battery and laser shots.
 */
#include "PlayerAI.hpp"

#include <string>

#include "AAMissile.hpp"
#include "GameGlobals.hpp"
#include "GameSettings.hpp"
#include "InputGroup.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "Laser.hpp"
#include "MissileBattery.hpp"
#include "SetupStrings.hpp"
#include "SpreadMissileLauncher.hpp"
#include "StringUtils.hpp"

PlayerAI::PlayerAI()
    : laser(nullptr),
      mouse_x(screen_width / 2),
      mouse_y(screen_height / 2),
      lmb_press(INPUT_MS, PRESS, MOUSE_LMB),
      lmb_held(INPUT_MS, HELD, MOUSE_LMB),
      rmb_press(INPUT_MS, PRESS, MOUSE_RMB),
      rmb_held(INPUT_MS, HELD, MOUSE_RMB),
      launcher_factory(nullptr) {}

PlayerAI::~PlayerAI() { Free(); }

void PlayerAI::Free() {
  delete battery;
  battery = nullptr;
  delete laser;
  laser = nullptr;
}

void PlayerAI::Setup(const GameSettings& s) {
  // Free comes first, so a repeated Setup drops the previous laser and battery. If a later step
  // throws, whatever was already made stays owned and Free releases it.
  Free();
  laser = new Laser();
  laser->Setup(s);
  battery = new MissileBattery(s.player_num_missiles, CreateAAMissile, s.player_missile_speed,
                               s.player_missile_exp_duration, s.player_missile_exp_radius);
  const std::string& text = s.player_launcher_string;
  unsigned int spread = 0;
  if (!ReadSpread(text, spread)) {
    throw KavelException(StringPrintF("Failed to read spread number from player launcher str '%s'", text.c_str()));
  }
  KavelInfo() << StringPrintF("Player::Setup - spread is %u\n", spread) << std::endl;
  // ReadSpread accepts any unsigned number, so values other than 1, 3, 5 and 7, wrapped negatives
  // included, end in the default throw.
  switch (spread) {
    case 1: launcher_factory = CreateMissileLauncher; break;
    case 3: launcher_factory = CreateSpreadLauncher3; break;
    case 5: launcher_factory = CreateSpreadLauncher5; break;
    case 7: launcher_factory = CreateSpreadLauncher7; break;
    default:
      throw KavelException(StringPrintF("Player::Setup - spread number is invalid (%d)\n", static_cast<int>(spread)));
  }
  // In an 800-pixel-wide window the launcher stands at x = 400.5, the centre of pixel column 400,
  // on the bottom edge y = screen_height.
  battery->AddLauncher(
      launcher_factory(CreateAAMissile, screen_width * 0.5 + 0.5, screen_height, s.player_time_between_launch));
}

void PlayerAI::Update(double dt) {
  if (battery) battery->Update(dt);
  if (laser) laser->Update(dt);
}

void PlayerAI::HandleEvent(KavelEvent event) {
  if (event.type != KAVEL_EVENT_MOUSE_AXES) return;
  mouse_x = event.mouse.x;
  mouse_y = event.mouse.y;
  if (laser) laser->Aim(mouse_x, mouse_y);
}

void PlayerAI::Fire() {
  if (battery && (lmb_press || lmb_held) && battery->ReadyToFire()) battery->Fire(mouse_x, mouse_y);
  // The laser fires once per call, without any reload check, for as long as the right button
  // counts as pressed or held.
  if (laser && (rmb_press || rmb_held)) laser->Fire();
}

void PlayerAI::Draw() {
  if (battery) battery->DrawMissiles();
}

void PlayerAI::DrawLasers() {
  if (laser) laser->Draw();
}

bool PlayerAI::CanFire() const { return battery && battery->ReadyToFire(); }
