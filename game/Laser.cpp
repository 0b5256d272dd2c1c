/*
 * Owns the player's three laser cannons, at the bottom-left corner, the bottom centre and the
 * bottom-right corner. Aiming, firing, updating, drawing and clearing are forwarded to each cannon
 * in that order. Setup rebuilds the cannons from a game's settings. It picks their colours from
 * the colour-set and blend-mode strings and stores the laser's width and duration in the globals.
 */
#include "Laser.hpp"

#include <cmath>

#include "GameGlobals.hpp"
#include "GameSettings.hpp"
#include "Input.hpp"
#include "KavelColor.hpp"
#include "KavelException.hpp"
#include "LaserCannon.hpp"
#include "LaserShot.hpp"
#include "SetupStrings.hpp"
#include "StringUtils.hpp"

Laser::Laser() : aim_x(0.0), aim_y(0.0) {}

Laser::~Laser() { ClearCannons(); }

void Laser::Setup(const GameSettings& s) {
  // Deleting the old cannons first lets Setup run at every game start without piling them up.
  ClearCannons();
  // Each cannon's reach is the screen's diagonal, e.g. 1280 for 1024 by 768, so a beam from any
  // corner reaches every point.
  const double length =
      std::sqrt(static_cast<double>(screen_width) * screen_width + static_cast<double>(screen_height) * screen_height);
  const float bottom = static_cast<float>(screen_height);
  cannons.push_back(new LaserCannon(0.0f, bottom, length));
  cannons.push_back(new LaserCannon(static_cast<float>(screen_width / 2), bottom, length));
  cannons.push_back(new LaserCannon(static_cast<float>(screen_width), bottom, length));

  LaserBlendMode mode = LASER_SOLID;
  // A string the reader refuses throws after the cannons are built but before any of them is
  // coloured.
  if (!ReadLaserBlendMode(s.player_laser_blend_mode_string, mode)) {
    throw KavelException(StringPrintF("Laser blend mode not supported. Invalid value is '%s'.",
                                      s.player_laser_blend_mode_string.c_str()));
  }
  LaserColorSet set = LASER_RGB;
  if (!ReadLaserColorSet(s.player_laser_color_string, set)) {
    throw KavelException(StringPrintF("Failed to read valid value from laser color string. str is '%s'",
                                      s.player_laser_color_string.c_str()));
  }
  const KavelColor red(1.0f, 0.0f, 0.0f, 1.0f);
  const KavelColor green(0.0f, 1.0f, 0.0f, 1.0f);
  const KavelColor blue(0.0f, 0.0f, 1.0f, 1.0f);
  const KavelColor cyan(0.0f, 1.0f, 1.0f, 1.0f);
  const KavelColor magenta(1.0f, 0.0f, 1.0f, 1.0f);
  const KavelColor yellow(1.0f, 1.0f, 0.0f, 1.0f);
  const KavelColor white(1.0f, 1.0f, 1.0f, 1.0f);
  const KavelColor fading(1.0f, 1.0f, 1.0f, 0.0f);
  // The row taken is the colour set's value and the column is the cannon, so the set enum's order
  // must match red-green-blue, cyan-magenta-yellow, then white.
  const KavelColor colors[3][3] = {{red, green, blue}, {cyan, magenta, yellow}, {white, white, white}};
  // SOLID gives each cannon its colour twice; BLEND pairs it with transparent white as the second
  // colour.
  for (int i = 0; i < 3; ++i) cannons[i]->SetColors(colors[set][i], mode == LASER_SOLID ? colors[set][i] : fading);

  // Kept in the globals rather than per cannon, so the latest Setup governs every shot drawn
  // afterwards.
  laser_width = s.player_laser_width;
  laser_duration = s.player_laser_duration;
}

void Laser::Aim(int x, int y) {
  aim_x = x + 0.5;
  aim_y = y + 0.5;
  // Through the pixel's centre: aimed at its corner, the three one-pixel aim lines
  // of "RGB" would cross between pixels and light none of them white.
  for (LaserCannon* cannon : cannons) cannon->Aim(aim_x, aim_y);
}

void Laser::Fire() {
  for (LaserCannon* cannon : cannons) cannon->Fire();
}

void Laser::Update(double dt) {
  for (LaserCannon* cannon : cannons) cannon->Update(dt);
}

void Laser::Draw() const {
  for (const LaserCannon* cannon : cannons) {
    cannon->DrawShots();
    cannon->DrawAimLine();
  }
}

void Laser::ClearCannons() {
  for (LaserCannon* cannon : cannons) delete cannon;
  cannons.clear();
}

void Laser::ClearShots() {
  for (LaserCannon* cannon : cannons) cannon->ClearShots();
}

std::vector<LaserShot*> Laser::GetShots() const {
  std::vector<LaserShot*> all;
  // Shots are listed in cannon order: left, centre, right.
  for (const LaserCannon* cannon : cannons) all.insert(all.end(), cannon->shots.begin(), cannon->shots.end());
  return all;
}

void Laser::CheckInput() {
  // Fire runs on every check for which Input reports the right mouse button held.
  if (Input(INPUT_MS, HELD, MOUSE_RMB)) Fire();
}
