#ifndef KAVEL_GAME_HPP
#define KAVEL_GAME_HPP

#include <map>
#include <string>

#include "Allegro5Image.hpp"
#include "GameConfig.hpp"
#include "GameSettings.hpp"
#include "KavelEvent.hpp"

class City;
class EnemyAI;
class Missile;
class PlayerAI;

// The sky, the largest image the game loads.
extern const char* const kBackgroundPath;

// The state machine's states.
enum GameState { GAME_START = 0, GAME_MENU = 1, GAME_PLAYING = 2, GAME_WON = 3, GAME_LOST = 4, GAME_QUIT = 5 };

// The one game object: the cities, the light buffer, the sky and pointer images, the
// configuration and both sides, with the main loop and the state machine that run
// them. Everything runs on the main thread. Construction throws KavelException on
// any failure and leaves nothing behind.
class Game {
 public:
  explicit Game(std::string cities_file);
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;
  ~Game();

  void Free();
  void ClearCities();
  void LoadCities(std::string path, int width, int height);

  // The main loop, built on GameLoop and defined with it: the loop drives the game
  // through the operations below and the game knows nothing of the loop. Returns
  // once the state is GAME_QUIT.
  void Run();
  void Update(double dt);
  int CheckInputs();
  int HandleEvent(KavelEvent event);

  void Display();
  void DrawGame();
  void CheckCollisions();
  int CheckWinLose();

  void SetupAIs();
  int EnemyMissilesRemaining();

  std::map<std::string, City*> cities;
  City* current_city;
  Allegro5Image cbuffer;
  Allegro5Image background;
  Allegro5Image no_pointer;
  Allegro5Image ok_pointer;
  Allegro5Image* current_pointer;
  int state;
  EnemyAI* enemy;
  PlayerAI* player;
  GameConfig config;
  GameSettings settings;
  bool show_fps;
  double lps;
  double fps;

 private:
  void StartGame(int index);
};

// The drawing order of the missiles: higher in the window (a smaller integer row)
// first.
bool CompareMissilesByY(const Missile* a, const Missile* b);

#endif
