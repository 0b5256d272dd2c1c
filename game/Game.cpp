/*
 * Runs the game object's life and its state machine. The constructor loads the configuration, the
 * cities and the images, and creates both sides; if any step throws, it frees what it built and
 * rethrows. Update, CheckInputs and HandleEvent move the state from start to menu, playing, won or
 * lost, and quit. StartGame turns a menu key into a city and a difficulty, then sets up both
 * sides. The cities map owns raw City pointers, which only ClearCities deletes; Free and
 * LoadCities both call it.
 */
#include "Game.hpp"

#include <utility>

#include "CitiesFile.hpp"
#include "City.hpp"
#include "EnemyAI.hpp"
#include "GameGlobals.hpp"
#include "GameRandom.hpp"
#include "InputPolls.hpp"
#include "InputState.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "Laser.hpp"
#include "PlayerAI.hpp"
#include "StringUtils.hpp"

namespace {

// HandleEvent reads kKey1 to kKey3 as a consecutive range and turns a key into a menu index with
// key - kKey1, giving 0, 1 or 2.
const int kKeyL = 12;
const int kKeyW = 23;
const int kKey1 = 28;
const int kKey3 = 30;
const int kKeyEscape = 59;

// A menu index picks both the city and the difficulty: StartGame passes the same index to
// SetDifficulty, so key 1 plays this first city on the first difficulty.
const char* const kMenuCities[] = {"Chicago", "New York", "Houston"};

}  // namespace

const char* const kBackgroundPath = "Data/Images/CloudySky.png";

Game::Game(std::string cities_file)
    : cities(),
      current_city(nullptr),
      cbuffer(screen_width, screen_height, 2),
      background(std::string(kBackgroundPath), 2),
      no_pointer(no_pointer_path, 2),
      ok_pointer(ok_pointer_path, 2),
      current_pointer(&no_pointer),
      state(GAME_START),
      enemy(nullptr),
      player(nullptr),
      config(),
      settings(),
      show_fps(false),
      lps(0.0),
      fps(0.0) {
  // The map holds raw pointers: without this the cities loaded before a failure
  // would outlive the half-built game.
  try {
    if (!config.LoadConfig()) throw KavelException("Failed to load config!\n");
    LoadCities(cities_file, screen_width, screen_height);
    if (!cbuffer.bitmap) throw KavelException("Failed to allocate cbuffer!\n");
    if (!background.bitmap) throw KavelException("Failed to load background.\n");
    if (!ok_pointer.bitmap) {
      throw KavelException(StringPrintF("Failed to load okay pointer (%s)!\n", ok_pointer_path.c_str()));
    }
    if (!no_pointer.bitmap) {
      throw KavelException(StringPrintF("Failed to load no pointer (%s)!\n", no_pointer_path.c_str()));
    }
    enemy = new EnemyAI();
    player = new PlayerAI();
    ConvertMaskToAlpha(&ok_pointer, 255, 0, 255, 255);
    ConvertMaskToAlpha(&no_pointer, 255, 0, 255, 255);
    SeedRandom(config.GetSeed());
    // Only now is the start accepted: a start refused by the cities or an image
    // leaves the file of the last accepted start as it was.
    config.SaveEffectiveConfig();
  } catch (...) {
    // The sides are still nullptr if an earlier step threw, and deleting nullptr does nothing, so
    // Free is sound at any point of construction.
    Free();
    throw;
  }
}

Game::~Game() { Free(); }

void Game::Free() {
  delete enemy;
  enemy = nullptr;
  delete player;
  player = nullptr;
  ClearCities();
}

void Game::ClearCities() {
  // Cleared first so it never points into a City deleted just below.
  current_city = nullptr;
  for (auto& entry : cities) delete entry.second;
  cities.clear();
}

void Game::LoadCities(std::string path, int width, int height) {
  ClearCities();
  // A name listed twice keeps its later City: the earlier one is deleted and replaced in its slot.
  LoadCitiesFile(path, [&](const std::string& name, const std::string& bitmap) {
    City* city = new City(name, bitmap, width, height);
    auto found = cities.find(name);
    if (found != cities.end()) {
      delete found->second;
      found->second = city;
    } else {
      cities[name] = city;
    }
  });
  // Said at the start, before a key that plays nothing leaves the player
  // wondering: the names must be the menu's exactly.
  for (int index = 0; index < 3; ++index) {
    if (cities.count(kMenuCities[index]) != 0) continue;
    KavelWarn() << StringPrintF("Game::LoadCities - the cities file '%s' names no city '%s', so the menu's key %d "
                                "starts no game.",
                                QuoteFileText(path, kQuotedPathBytes).c_str(), kMenuCities[index], index + 1)
                << std::endl;
  }
}

void Game::Update(double dt) {
  // GAME_START lasts for a single call, whichever of Update or CheckInputs comes first.
  if (state == GAME_START) {
    state = GAME_MENU;
  } else if (state == GAME_PLAYING) {
    enemy->Update(dt);
    player->Update(dt);
    CheckCollisions();
    // CheckWinLose returns the current state unless the city has fallen or the enemy's missiles
    // have run out.
    state = CheckWinLose();
  }
}

int Game::CheckInputs() {
  if (state == GAME_PLAYING) {
    enemy->Fire();
    player->Fire();
    // The pointer image follows the player's reload on every poll.
    current_pointer = player->CanFire() ? &ok_pointer : &no_pointer;
  } else if (state == GAME_WON || state == GAME_LOST) {
    if (AnyKeyPressed(nullptr)) state = GAME_MENU;
  } else if (state == GAME_START) {
    state = GAME_MENU;
  }
  return state;
}

int Game::HandleEvent(KavelEvent event) {
  const bool key_down = event.type == KAVEL_EVENT_KEY_DOWN;
  // Events that are not key presses get -1, which matches no key below.
  const int key = key_down ? event.keyboard.keycode : -1;
  switch (state) {
    case GAME_MENU:
      // For example, kKey3 gives index 2, so the third menu city is played on difficulty 2.
      if (key >= kKey1 && key <= kKey3) {
        const int index = key - kKey1;
        if (cities.count(kMenuCities[index]) == 0) {
          KavelWarn() << StringPrintF("Game::HandleEvent - there is no city named '%s' to play.", kMenuCities[index])
                      << std::endl;
          return state;
        }
        StartGame(index);
        return GAME_PLAYING;
      }
      if (key == kKeyEscape) return GAME_QUIT;
      return state;
    case GAME_PLAYING:
      // W and L end the game at once; the event still reaches both sides afterwards.
      if (key == kKeyEscape) {
        state = GAME_MENU;
      } else if (key == kKeyW) {
        state = GAME_WON;
      } else if (key == kKeyL) {
        state = GAME_LOST;
      }
      enemy->HandleEvent(event);
      player->HandleEvent(event);
      return state;
    case GAME_WON:
    case GAME_LOST:
      if (AnyKeyPressed(nullptr)) return GAME_MENU;
      return state;
    default: return state;
  }
}

void Game::StartGame(int index) {
  // HandleEvent checked this name before calling, so operator[] finds an existing entry and
  // inserts nothing.
  current_city = cities[kMenuCities[index]];
  current_city->Reset();
  config.SetDifficulty(index);
  // Rebuilt after SetDifficulty so that both setups read the chosen difficulty's values.
  settings = GameSettings(config);
  // Reseeding on every start makes each game with the same seed and city play the same.
  SeedRandom(config.GetSeed());
  enemy->Setup(settings);
  player->Setup(settings);
  // A new laser only follows the mouse once it moves; until then its cannons would end
  // at their origins, with no aim lines and shots of no length.
  if (player->laser) player->laser->Aim(mouse_x, mouse_y);
}

// Unlike StartGame, this leaves the city, the difficulty and the random seed as they are.
void Game::SetupAIs() {
  enemy->Setup(settings);
  player->Setup(settings);
}

int Game::EnemyMissilesRemaining() { return enemy->MissilesRemaining(); }
