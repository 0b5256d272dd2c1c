#ifndef KAVEL_PLAYER_AI_HPP
#define KAVEL_PLAYER_AI_HPP

#include "AI.hpp"
#include "Input.hpp"
#include "MissileLauncher.hpp"

class Laser;

// The player's side: one launcher at the bottom centre that fires anti-air missiles
// (singly or in fans) at the mouse on the left button, and the three-cannon laser on
// the right button.
class PlayerAI : public AI {
 public:
  // Aimed at the window's centre until the mouse moves.
  PlayerAI();
  ~PlayerAI() override;

  // A new laser, then the battery with its one launcher, whose fan size comes from
  // player_launcher_string (1, 3, 5 or 7).
  void Setup(const GameSettings& settings) override;
  void Update(double dt) override;
  // Mouse movement re-aims the launcher and the laser; button events never move the
  // aim point.
  void HandleEvent(KavelEvent event) override;
  // On the input state of the current event.
  void Fire() override;
  void Draw() override;
  void Free();

  // Into the light buffer, while it is the drawing target.
  void DrawLasers();
  // A launcher has reloaded; selects the pointer image.
  bool CanFire() const;

  Laser* laser;  // owned; null until the first setup
  int mouse_x;
  int mouse_y;
  Input lmb_press;
  Input lmb_held;
  Input rmb_press;
  Input rmb_held;
  LauncherFactory launcher_factory;
};

#endif
