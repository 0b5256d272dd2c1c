#ifndef KAVEL_GAME_LOOP_HPP
#define KAVEL_GAME_LOOP_HPP

#include "KavelEvent.hpp"

class Game;

// What the main loop keeps for a whole run: the pause between a window's switch-out
// and switch-in, its own copy of the figures switch, the measurements behind the
// two figures, and the timer events of the current pass. A pass is DrawFrame, then
// StartPass, then HandleEvent for everything the system queue holds. It drives the
// game only through what the game offers (Display, Update, CheckInputs, HandleEvent
// and the state and figures it keeps), so the game can be run and tested without it.
class GameLoop {
 public:
  // Seconds from any fixed origin; only differences are used.
  using Clock = double (*)();

  explicit GameLoop(Game* game, Clock clock = nullptr);

  // Game::Display, measured while the figures are switched on.
  void DrawFrame();
  void StartPass();
  // Only the first timer event of a pass runs a step; the later ones run none.
  void HandleEvent(const KavelEvent& event);

  bool Paused() const { return paused; }
  bool FiguresOn() const { return figures; }
  int TimerEventsThisPass() const { return timer_events; }

 private:
  void RunChecks(const KavelEvent& event);

  Game* game;
  Clock clock;
  bool paused;
  bool figures;
  int frame_count;
  double frame_sum;
  int check_count;
  double check_sum;
  int timer_events;
};

#endif
