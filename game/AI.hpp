#ifndef KAVEL_AI_HPP
#define KAVEL_AI_HPP

#include <vector>

#include "KavelEvent.hpp"

class GameSettings;
class Missile;
class MissileBattery;

// One side of a game: set up from the running game's settings at every start, moved
// once a step, fed every event of play and asked to fire after each of them.
class AI {
 public:
  AI() : battery(nullptr) {}
  virtual ~AI() = default;
  AI(const AI&) = delete;
  AI& operator=(const AI&) = delete;

  // Replaces everything of the last game. Throws KavelException on malformed settings.
  virtual void Setup(const GameSettings& settings) = 0;
  virtual void Update(double dt) = 0;
  virtual void HandleEvent(KavelEvent event) = 0;
  virtual void Fire() = 0;
  virtual void Draw() = 0;

  // Every missile of the side's battery; they stay owned by their launchers.
  std::vector<Missile*> GetMissiles() const;
  // Stock plus missiles still in play; 0 before the first setup.
  int MissilesRemaining() const;

  MissileBattery* battery;  // owned by the derived class; null until the first setup
};

#endif
