/*
 * Runs the game's main loop. Game::Run shows the mouse cursor, then repeats passes that draw a
 * frame and handle every queued system event until the state becomes GAME_QUIT. GameLoop decides,
 * event by event, whether the game steps or only checks input. A switch-out pauses the game until
 * the next event that reaches the checks, and only the first timer event of a pass calls Update.
 * The T key toggles timing of Display and CheckInputs, whose rates over 60 calls become fps and
 * lps.
 */
#include "GameLoop.hpp"

#include <allegro5/allegro.h>

#include "Allegro5GraphicsContext.hpp"
#include "Game.hpp"
#include "GameGlobals.hpp"
#include "KavelEventHandler.hpp"
#include "KavelSystem.hpp"
#include "KavelTimer.hpp"
#include "ProgramTime.hpp"

namespace {

const int kKeyT = 20;
const int kMeasuredCalls = 60;

double ProgramClock() { return ProgramTime::Now().Seconds(); }

// A timer event names its timer; one that does not (a native timer converted
// without one) is taken as a tick of the game's own timer.
double SecondsOfTick(const KavelEvent& event) {
  if (event.timer.timer) return event.timer.timer->SecondsPerTick();
  if (game_timer) return game_timer->SecondsPerTick();
  // With neither timer known, a step is taken as one sixtieth of a second.
  return 1.0 / 60.0;
}

}  // namespace

GameLoop::GameLoop(Game* game, Clock clock)
    : game(game),
      clock(clock ? clock : &ProgramClock),
      paused(false),
      figures(false),
      frame_count(0),
      frame_sum(0.0),
      check_count(0),
      check_sum(0.0),
      timer_events(0) {}

void GameLoop::DrawFrame() {
  if (!figures) {
    game->Display();
    return;
  }
  const double before = clock();
  game->Display();
  frame_sum += clock() - before;
  if (++frame_count == kMeasuredCalls) {
    // Calls per second of Display alone, e.g. 60 calls taking 0.5 s in all give 120.
    game->fps = kMeasuredCalls / frame_sum;
    frame_count = 0;
    frame_sum = 0.0;
  }
}

void GameLoop::StartPass() { timer_events = 0; }

void GameLoop::HandleEvent(const KavelEvent& event) {
  switch (event.type) {
    case KAVEL_EVENT_DISPLAY_CLOSE:
      game->state = GAME_QUIT;
      // While paused, a close sets GAME_QUIT but skips the checks, so Game::HandleEvent cannot
      // overwrite that state.
      if (paused) return;
      break;
    case KAVEL_EVENT_DISPLAY_SWITCH_OUT: paused = true; return;
    // A switch-in only reaches RunChecks, which ends the pause as any checked event does.
    case KAVEL_EVENT_DISPLAY_SWITCH_IN: break;
    default:
      // The figures toggle is tested before the pause, so T works even while paused.
      if (event.type == KAVEL_EVENT_KEY_DOWN && event.keyboard.keycode == kKeyT) {
        figures = !figures;
        game->show_fps = figures;
      }
      if (paused) return;
      // Later timer events of the same pass are counted but run no step, so a backlog of ticks
      // never makes the game catch up.
      if (event.type == KAVEL_EVENT_TIMER && ++timer_events == 1) game->Update(SecondsOfTick(event));
      break;
  }
  RunChecks(event);
}

void GameLoop::RunChecks(const KavelEvent& event) {
  if (figures) {
    const double before = clock();
    game->CheckInputs();
    check_sum += clock() - before;
    if (++check_count == kMeasuredCalls) {
      game->lps = kMeasuredCalls / check_sum;
      check_count = 0;
      check_sum = 0.0;
    }
  } else {
    game->CheckInputs();
  }
  game->state = game->HandleEvent(event);
  // Any event that gets this far clears the pause.
  paused = false;
}

void Game::Run() {
  Allegro5GraphicsContext* window = dynamic_cast<Allegro5GraphicsContext*>(game_window);
  if (window && window->display) al_show_mouse_cursor(window->display);
  // Throws when the backend cannot make one, rather than waiting on nothing forever.
  KavelEventHandler* queue = game_system->GetSystemQueue();
  GameLoop loop(this);
  while (state != GAME_QUIT) {
    loop.DrawFrame();
    loop.StartPass();
    loop.HandleEvent(game_system->WaitForSystemEventAndUpdateState());
    while (queue->HasEvent(nullptr)) loop.HandleEvent(game_system->WaitForSystemEventAndUpdateState());
  }
}
