#ifndef KAVEL_ENEMY_AI_HPP
#define KAVEL_ENEMY_AI_HPP

#include "AI.hpp"

// The computer's side: launchers 100 pixels above the window that fire single
// missiles at random points of the bottom edge whenever one has reloaded.
class EnemyAI : public AI {
 public:
  EnemyAI() = default;
  ~EnemyAI() override;

  // The launchers from enemy_launcher_string: a count, then each launcher's x as a
  // fraction of the window's width.
  void Setup(const GameSettings& settings) override;
  void Update(double dt) override;
  void HandleEvent(KavelEvent event) override;
  void Fire() override;
  void Draw() override;
  void Free();
};

#endif
