// The collision and end-of-game half of the game's simulation step, on the real
// Chicago city and the real light buffer of a 1024 by 768 game window, with 10, 100
// and 500 missiles in play.
//
//   Step/N              Game::CheckCollisions then Game::CheckWinLose, as a step runs them.
//   StepPerPixelCount/N the same step with the city counted the way it was before: a
//                       call of al_get_pixel and al_unmap_rgba for every pixel.
//   CityCount, CityCountPerPixel  the city's count alone, the two ways.
//
// Before every timed step the scene is put back as it was (city whole, missiles in
// their starting places and states) and one frame is drawn, as in the game, where a
// step follows the frame whose light it reads; that part is not timed. The CPU column
// is the main thread's CPU time. Runs under Xvfb (or any X display).
#include <benchmark/benchmark.h>

#include <allegro5/allegro.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "AAMissile.hpp"
#include "Allegro5System.hpp"
#include "City.hpp"
#include "EnemyAI.hpp"
#include "Game.hpp"
#include "GameGlobals.hpp"
#include "KavelEvent.hpp"
#include "KavelGraphicsContext.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "MissileLauncher.hpp"
#include "PlayerAI.hpp"

namespace {

const int kKey1 = 28;

// The game's world as main leaves it, and an easy game on Chicago from the
// repository's own Data/.
Game* StartGame() {
  static Game* game = [] {
    if (chdir(KAVEL_SOURCE_DIR) != 0) {
      std::fprintf(stderr, "cannot enter %s\n", KAVEL_SOURCE_DIR);
      std::exit(1);
    }
    Allegro5System* system = GetAllegro5System();
    system->Initialize(2047);
    KavelGraphicsContext* window = system->CreateGraphicsContext("WIN", 1024, 768, 5);
    if (!window || !window->Valid()) {
      std::fprintf(stderr, "no game window (is DISPLAY set?)\n");
      std::exit(1);
    }
    game_system = system;
    game_window = window;
    screen_width = window->Width();
    screen_height = window->Height();
    game_timer = system->GetSystemTimer();
    game_font = window->DefaultFont();
    Game* made = new Game("Data/Cities.txt");
    made->state = GAME_MENU;
    KavelEvent key;
    key.type = KAVEL_EVENT_KEY_DOWN;
    key.keyboard.keycode = kKey1;
    made->state = made->HandleEvent(key);
    if (made->state != GAME_PLAYING) {
      std::fprintf(stderr, "the game did not start\n");
      std::exit(1);
    }
    return made;
  }();
  return game;
}

// A missile's place and state at the start of every step.
struct Placed {
  Missile* missile;
  double x, y, radius;
  int state;
};

// n missiles in a mid-game scene: two thirds of them the enemy's, falling over the
// whole window (some in the shield band, some on the city), a third the player's,
// half of those exploding over the city and the sky. Fixed positions, the same for
// every run.
class Scene {
 public:
  Scene(Game* game, int n) : game(game) {
    unsigned int seed = 12345;
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<unsigned int>(range));
    };
    const int top = game->current_city->Y();
    for (int i = 0; i < n; ++i) {
      const bool enemy = i % 3 != 2;
      AI* side = enemy ? static_cast<AI*>(game->enemy) : static_cast<AI*>(game->player);
      const double x = next(1024);
      const double y = enemy ? next(768) : top - 150 + next(400);
      const int max_radius = enemy ? 20 : 40;
      Missile* m = (enemy ? CreateMissile : CreateAAMissile)(x, 0, x, 768, 50.0, 4.0, max_radius);
      const bool exploding = !enemy && i % 2 == 0;
      placed.push_back({m, x, y, exploding ? 5.0 + next(max_radius - 5) : 0.0,
                        exploding ? MISSILE_FULL : MISSILE_FLYING});
      side->battery->launchers[0]->missiles.push_back(m);
    }
  }
  ~Scene() {
    game->enemy->battery->launchers[0]->ClearMissiles();
    game->player->battery->launchers[0]->ClearMissiles();
  }
  // The scene as it was, and one frame drawn over it.
  void Restore() {
    for (Placed& p : placed) {
      p.missile->x = p.x;
      p.missile->y = p.y;
      p.missile->radius = p.radius;
      p.missile->state = p.state;
    }
    game->current_city->Reset();
    game->Display();
  }

 private:
  Game* game;
  std::vector<Placed> placed;
};

// The count as it was: the whole bitmap locked in its own format, then every pixel
// through al_get_pixel and al_unmap_rgba.
int TransparentPixelsOneByOne(ALLEGRO_BITMAP* bitmap) {
  const bool locked = al_lock_bitmap(bitmap, ALLEGRO_PIXEL_FORMAT_ANY, ALLEGRO_LOCK_READONLY) != nullptr;
  const int count = CountPixelsRGBAEachPixel(bitmap, 0, 0, 0, 0);
  if (locked) al_unlock_bitmap(bitmap);
  return count;
}

// Game::CheckWinLose with the count above in place of City::RecountPixels.
int CheckWinLosePerPixel(Game* game) {
  City* city = game->current_city;
  const int w = city->original.Width();
  const int h = city->original.Height();
  const int left = w * h - TransparentPixelsOneByOne(city->workingcopy.bitmap);
  const double f = static_cast<double>(left) / city->Total();
  const double t = game->settings.player_percent_city_left;
  if ((f - t) / (1.0 - t) <= 0.0) return GAME_LOST;
  if (game->enemy->MissilesRemaining() == 0) return GAME_WON;
  return game->state;
}

// The step with one way or the other to end it.
template <int (*WinLose)(Game*)>
void RunStep(benchmark::State& state) {
  Game* game = StartGame();
  Scene scene(game, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    scene.Restore();
    state.ResumeTiming();
    game->CheckCollisions();
    benchmark::DoNotOptimize(WinLose(game));
  }
}

int CheckWinLose(Game* game) { return game->CheckWinLose(); }

void Step(benchmark::State& state) { RunStep<CheckWinLose>(state); }
void StepPerPixelCount(benchmark::State& state) { RunStep<CheckWinLosePerPixel>(state); }

void CityCount(benchmark::State& state) {
  Game* game = StartGame();
  City* city = game->current_city;
  for (auto _ : state) {
    city->RecountPixels();
    benchmark::DoNotOptimize(city->Left());
  }
}

void CityCountPerPixel(benchmark::State& state) {
  Game* game = StartGame();
  ALLEGRO_BITMAP* copy = game->current_city->workingcopy.bitmap;
  for (auto _ : state) benchmark::DoNotOptimize(TransparentPixelsOneByOne(copy));
}

BENCHMARK(Step)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(StepPerPixelCount)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(CityCount)->Unit(benchmark::kMicrosecond);
BENCHMARK(CityCountPerPixel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The program leaves its system to the end of the process; here it is shut down, so
  // that no worker of it outlives the game.
  if (game_system) {
    delete StartGame();
    game_system->Shutdown();
  }
  return 0;
}
