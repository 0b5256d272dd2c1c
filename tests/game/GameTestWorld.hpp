#ifndef KAVEL_TEST_GAME_TEST_WORLD_HPP
#define KAVEL_TEST_GAME_TEST_WORLD_HPP

#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "AAMissile.hpp"
#include "AI.hpp"
#include "Allegro5System.hpp"
#include "EnemyAI.hpp"
#include "Game.hpp"
#include "GameGlobals.hpp"
#include "KavelEvent.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelTimer.hpp"
#include "AllegroDisplayFixture.hpp"
#include "LogCapture.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "MissileLauncher.hpp"
#include "PlayerAI.hpp"
#include "Watchdog.hpp"

// The program itself leaves its system to the end of the process; a test process
// shuts it down so that no worker of it outlives the tests.
inline void ShutDownGameWorld() {
  if (!game_system) return;
  KavelSystem* system = game_system;
  game_system = nullptr;
  game_window = nullptr;
  game_timer = nullptr;
  game_font = nullptr;
  system->Shutdown();
}

// The game's world for tests: the Allegro 5 system with every subsystem, one game
// window "WIN" of 1024 by 768 with the OpenGL flag and the system timer, not started,
// in the game's globals, as main leaves them. Made once per test process.
inline bool StartGameWorld() {
  static const bool started = [] {
    RequireDisplay();
    Allegro5System* system = GetAllegro5System();
    if (!system) return false;
    system->Initialize(2047);
    // Away from the top-left corner, where other tests on the same server put their
    // small windows and click into them.
    al_set_new_window_position(400, 300);
    KavelGraphicsContext* window = system->CreateGraphicsContext("WIN", 1024, 768, 5);
    if (!window || !window->Valid()) return false;
    game_system = system;
    game_window = window;
    screen_width = window->Width();
    screen_height = window->Height();
    game_timer = system->GetSystemTimer();
    game_font = window->DefaultFont();
    std::atexit(ShutDownGameWorld);
    return game_timer != nullptr;
  }();
  return started;
}

inline void MakeFolder(const std::string& path) { ::mkdir(path.c_str(), 0755); }

inline void WriteTextFile(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}

// A bitmap whose pixels come from a function of the pixel, saved by its extension.

// The standard test city: 1024 by 200, its top half magenta, its bottom half brick.
// In a 1024 by 768 window it stands at y 568 with 102400 standing pixels, all of
// them at y 668 and below.
const int kCityTop = 568;
const int kCityStandingTop = 668;
const int kCityPixels = 1024 * 100;

inline void WriteStandardCity(const std::string& path, int height = 200) {
  WriteBitmap(path, 1024, height,
              [height](int, int y) { return y < height / 2 ? al_map_rgb(255, 0, 255) : al_map_rgb(150, 60, 30); });
}

// Data/ as the game reads it: the three menu cities, the sky and both pointers.
inline void WriteGameData() {
  MakeFolder("Data");
  MakeFolder("Data/Images");
  WriteStandardCity("Data/city.bmp");
  WriteTextFile("Data/Cities.txt", "Chicago,Data/city.bmp\nNew York,Data/city.bmp\nHouston,Data/city.bmp\n");
  WriteBitmap("Data/Images/CloudySky.png", 64, 48, [](int x, int y) { return al_map_rgb(x * 4, y * 5, 200); });
  auto pointer = [](int x, int y) { return (x + y) % 2 ? al_map_rgb(255, 0, 255) : al_map_rgb(0, 255, 0); };
  WriteBitmap("Data/Images/OkPointer.bmp", 16, 16, pointer);
  WriteBitmap("Data/Images/NoPointer.bmp", 16, 16, pointer);
  std::remove("Data/Config.txt");
}

// Puts a missile of one side of a running easy game in play, as its first launcher's,
// in the given state and radius: the enemy's of the easy radius 20, the player's of
// 100. It flies straight down.
inline Missile* PlaceMissile(Game& game, AI* side, double x, double y, int state = MISSILE_FLYING,
                             double radius = 0.0) {
  const bool enemy = side == static_cast<AI*>(game.enemy);
  MissileFactory factory = enemy ? CreateMissile : CreateAAMissile;
  Missile* m = factory(x, y, x, y + 1000.0, 50.0, 4.0, enemy ? 20 : 100);
  m->state = state;
  m->radius = radius;
  side->battery->launchers[0]->missiles.push_back(m);
  return m;
}

inline KavelEvent GameTimerEvent() {
  KavelEvent event;
  event.type = KAVEL_EVENT_TIMER;
  event.source = game_timer;
  event.timer.timer = game_timer;
  event.timer.raw_source = game_timer ? game_timer->NativeSource() : nullptr;
  event.timestamp = 1.0;
  return event;
}

inline KavelEvent DisplayEvent(KAVEL_EVENT_TYPE type) {
  KavelEvent event;
  event.type = type;
  event.source = game_window;
  event.window = game_window;
  return event;
}

// Allegro's key codes, as the game's events carry them.
enum TestKey {
  KEY_CODE_A = 1,
  KEY_CODE_L = 12,
  KEY_CODE_T = 20,
  KEY_CODE_W = 23,
  KEY_CODE_1 = 28,
  KEY_CODE_2 = 29,
  KEY_CODE_3 = 30,
  KEY_CODE_ESCAPE = 59
};

#endif
