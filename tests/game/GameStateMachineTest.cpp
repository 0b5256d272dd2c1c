/*
 * Drives the game's state machine along the main loop's path: each event first updates the
 * process-wide input state, then goes to GameLoop::HandleEvent, and the tests read Game::state,
 * the chosen city and both sides afterwards. The main fixture writes the data files, then builds a
 * fresh Game from Data/Cities.txt and a GameLoop over it for each test. A second fixture writes a
 * cities file without Houston, and a third edits one difficulty's settings so that side setup
 * throws. Tests often set game->state directly to enter a state without playing up to it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "City.hpp"
#include "EnemyAI.hpp"
#include "Game.hpp"
#include "GameLoop.hpp"
#include "GameTestWorld.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "KavelException.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "PlayerAI.hpp"

namespace {

class GameStateMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a window
    // and timer.
    ASSERT_TRUE(StartGameWorld()) << "the Allegro system or the game window did not start";
    WriteGameData();
    // Input state is global, so it is cleared before each game and again in TearDown; a key held
    // in one test then cannot reach the next.
    ResetInputState();
    game.reset(new Game("Data/Cities.txt"));
    loop.reset(new GameLoop(game.get()));
  }
  // The loop holds the game's raw pointer, so the loop is freed before the game it points to.
  void TearDown() override {
    loop.reset();
    game.reset();
    ResetInputState();
  }

  // One event as the main loop takes it: the input state first, then the game.
  void Feed(const KavelEvent& event) {
    UpdateInputState(event);
    loop->HandleEvent(event);
  }
  // A full press: the down event, then the up event, each through Feed.
  void Key(int code) {
    Feed(KeyDownEvent(code));
    Feed(KeyUpEvent(code));
  }
  // StartPass followed by any first event leaves GAME_START for the menu. The ASSERT only returns
  // from this helper, not from the calling test.
  void ToMenu() {
    loop->StartPass();
    Feed(GameTimerEvent());
    ASSERT_EQ(game->state, GAME_MENU);
  }
  // Only the key's down event: its up event would already let the enemy fire.
  void StartCity(int key) {
    // The state is forced to the menu, so this works from any state, including after an earlier
    // game ended.
    game->state = GAME_MENU;
    Feed(KeyDownEvent(key));
    ASSERT_EQ(game->state, GAME_PLAYING);
  }

  // Fresh in each test; tests reach into its public state, cities and sides directly.
  std::unique_ptr<Game> game;
  std::unique_ptr<GameLoop> loop;
};

// Each kind of first event is tried from a reset GAME_START after StartPass. One Update of a
// sixtieth of a second then does the same without any event.
TEST_F(GameStateMachineTest, TheFirstEventOfAnyKindOpensTheMenu) {
  const KavelEvent first_events[] = {GameTimerEvent(), MouseAxesEvent(5, 6, 0, 0, 1, 1, 0, 0), KeyUpEvent(KEY_CODE_A)};
  for (const KavelEvent& event : first_events) {
    SCOPED_TRACE(KavelEventName(event.type));
    game->state = GAME_START;
    loop->StartPass();
    Feed(event);
    EXPECT_EQ(game->state, GAME_MENU);
  }
  game->state = GAME_START;
  game->Update(1.0 / 60.0);
  EXPECT_EQ(game->state, GAME_MENU);
}

// Keys 1, 2 and 3 choose Chicago, New York and Houston. Their stocks are 45, 90 and 180 for the
// enemy and 80, 180 and 360 for the player.
TEST_F(GameStateMachineTest, MenuKeysStartTheirCityAtTheirDifficulty) {
  struct Case {
    int key;
    const char* city;
    int enemy_stock;
    int player_stock;
  };
  const Case cases[] = {
      {KEY_CODE_1, "Chicago", 45, 80}, {KEY_CODE_2, "New York", 90, 180}, {KEY_CODE_3, "Houston", 180, 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.city);
    game->state = GAME_MENU;
    Key(c.key);
    ASSERT_EQ(game->state, GAME_PLAYING);
    ASSERT_NE(game->current_city, nullptr);
    EXPECT_EQ(game->current_city->Name(), c.city);
    // The current city is the very object held in the cities map, compared by pointer.
    EXPECT_EQ(game->current_city, game->cities[c.city]);
    // A new start always shows the whole city.
    EXPECT_DOUBLE_EQ(game->current_city->FractionLeft(), 1.0);
    EXPECT_EQ(game->settings.enemy_num_missiles, c.enemy_stock);
    EXPECT_EQ(game->enemy->MissilesRemaining(), c.enemy_stock);
    EXPECT_EQ(game->player->MissilesRemaining(), c.player_stock);
  }
}

// Only Escape leaves the menu: A and W change nothing there and choose no city.
TEST_F(GameStateMachineTest, EscapeOnTheMenuQuitsAndOtherKeysLeaveItShown) {
  ToMenu();
  Key(KEY_CODE_A);
  Key(KEY_CODE_W);
  EXPECT_EQ(game->state, GAME_MENU);
  EXPECT_EQ(game->current_city, nullptr);
  Key(KEY_CODE_ESCAPE);
  EXPECT_EQ(game->state, GAME_QUIT);
}

TEST_F(GameStateMachineTest, KeysInPlayLeaveForTheMenuTheWonAndTheLostScreens) {
  // Each pair is a key and the state it leads to from play: Escape goes to the menu, W to the won
  // screen and L to the lost screen.
  const std::pair<int, int> cases[] = {{KEY_CODE_ESCAPE, GAME_MENU}, {KEY_CODE_W, GAME_WON}, {KEY_CODE_L, GAME_LOST}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    // StartCity forces the menu first, so each case begins a new Chicago game, whatever the last
    // case left.
    StartCity(KEY_CODE_1);
    Key(c.first);
    EXPECT_EQ(game->state, c.second);
  }
}

TEST_F(GameStateMachineTest, ThePlayersSideHearsEveryEventOfPlay) {
  StartCity(KEY_CODE_1);
  // The player's side records the pointer position from a mouse move during play.
  Feed(MouseAxesEvent(321, 123, 0, 0, 1, 1, 0, 0));
  EXPECT_EQ(game->player->mouse_x, 321);
  EXPECT_EQ(game->player->mouse_y, 123);
}

// After a game ends on W or L, the next key acts as on the menu: 1 starts Chicago, Escape quits,
// and any other key returns to the menu.
TEST_F(GameStateMachineTest, AKeyOnTheWonOrLostScreenIsAlsoHandledByTheMenu) {
  struct Case {
    int end_key;
    int key;
    int state;
  };
  const Case cases[] = {{KEY_CODE_W, KEY_CODE_1, GAME_PLAYING},   {KEY_CODE_L, KEY_CODE_1, GAME_PLAYING},
                        {KEY_CODE_W, KEY_CODE_ESCAPE, GAME_QUIT}, {KEY_CODE_L, KEY_CODE_ESCAPE, GAME_QUIT},
                        {KEY_CODE_W, KEY_CODE_A, GAME_MENU},      {KEY_CODE_L, KEY_CODE_T, GAME_MENU}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "end " << c.end_key << " then " << c.key);
    // Each case plays New York, so a later key 1 proves the menu picked Chicago afresh rather than
    // replaying the last city.
    StartCity(KEY_CODE_2);
    Key(c.end_key);
    ASSERT_NE(game->state, GAME_PLAYING);
    // Events without a key press leave the screen as it is.
    Feed(GameTimerEvent());
    Feed(MouseButtonEvent(true, 1, 10, 10));
    ASSERT_TRUE(game->state == GAME_WON || game->state == GAME_LOST);
    Key(c.key);
    EXPECT_EQ(game->state, c.state);
    if (c.state == GAME_PLAYING) {
      EXPECT_EQ(game->current_city->Name(), "Chicago");
      // Chicago's easy stock shows the difficulty came from the new key, not from the New York
      // game just played.
      EXPECT_EQ(game->enemy->MissilesRemaining(), 45);
    }
  }
}

TEST_F(GameStateMachineTest, AWindowCloseQuitsFromEveryState) {
  // The loop steps through the state values from GAME_START up to GAME_QUIT, excluding it, so it
  // relies on their order as integers.
  for (int state = GAME_START; state < GAME_QUIT; ++state) {
    SCOPED_TRACE(state);
    // The three states that need a current city get a real game started first, so the close meets
    // a city and sides in place.
    if (state == GAME_PLAYING || state == GAME_WON || state == GAME_LOST) StartCity(KEY_CODE_1);
    game->state = state;
    Feed(DisplayEvent(KAVEL_EVENT_DISPLAY_CLOSE));
    EXPECT_EQ(game->state, GAME_QUIT);
  }
}

// The first tick after a start fires one enemy missile. A second start clears the enemy's
// missiles, and its first tick fires at the same target x.
TEST_F(GameStateMachineTest, EveryStartReplaysTheSameEnemyFireAndReplacesTheSides) {
  StartCity(KEY_CODE_1);
  Feed(GameTimerEvent());
  std::vector<Missile*> first = game->enemy->GetMissiles();
  ASSERT_EQ(first.size(), 1u);
  const double first_target = first[0]->target_x;
  // Kept to show that going back to the menu changes neither the enemy's stock nor its missiles in
  // flight.
  const int stock_after_shot = game->enemy->MissilesRemaining();

  // Leaving for the menu keeps the last game's sides as they were.
  Key(KEY_CODE_ESCAPE);
  ASSERT_EQ(game->state, GAME_MENU);
  EXPECT_EQ(game->enemy->MissilesRemaining(), stock_after_shot);
  EXPECT_EQ(game->enemy->GetMissiles().size(), 1u);

  // Only the down event, as in StartCity, so nothing is fired before the empty check below.
  Feed(KeyDownEvent(KEY_CODE_1));
  ASSERT_EQ(game->state, GAME_PLAYING);
  EXPECT_TRUE(game->enemy->GetMissiles().empty());
  Feed(GameTimerEvent());
  std::vector<Missile*> second = game->enemy->GetMissiles();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0]->target_x, first_target);
}

// The city's working copy is cleared to transparent and recounted, which gives zero left. Escape
// and key 1 then restore the same City object to whole.
TEST_F(GameStateMachineTest, TheCityIsWholeAgainAtTheNextStart) {
  StartCity(KEY_CODE_1);
  City* city = game->current_city;
  // Drawing goes to the working copy until DrawToBackBuffer points it back at the window's back
  // buffer.
  game_window->SetDrawingTarget(&city->workingcopy);
  game_window->Clear(KavelColor(0, 0, 0, 0));
  game_window->DrawToBackBuffer();
  city->RecountPixels();
  ASSERT_EQ(city->FractionLeft(), 0.0);
  Key(KEY_CODE_ESCAPE);
  Key(KEY_CODE_1);
  EXPECT_EQ(game->current_city, city);
  EXPECT_DOUBLE_EQ(city->FractionLeft(), 1.0);
}

// Builds the world and data like the main fixture but overwrites the cities file: its second name
// ends in a blank, and Houston is absent. Each test builds its own Game so that the load's log can
// be captured.
class GameMenuWithoutHoustonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGameWorld());
    WriteGameData();
    WriteTextFile("Data/Cities.txt", "Chicago,Data/city.bmp\nNew York ,Data/city.bmp\n");
    ResetInputState();
  }
};

// A key whose city was not in the cities file leaves the menu shown, with a warning:
// there is no city to reset or draw.
TEST_F(GameMenuWithoutHoustonTest, AMenuKeyWithoutItsCityIsIgnored) {
  // Catches log lines written while it exists, which includes the Game constructor below.
  LogCapture loading;
  Game game("Data/Cities.txt");
  // Told at the start, before a key is pressed, for each key without its city.
  EXPECT_EQ(loading.Count("KAVEL WARN     : Game::LoadCities - the cities file 'Data/Cities.txt' names no city"), 2)
      << loading.Text();
  EXPECT_TRUE(loading.Contains("KAVEL WARN     : Game::LoadCities - the cities file 'Data/Cities.txt' names no city "
                               "'New York', so the menu's key 2 starts no game.\n"))
      << loading.Text();
  EXPECT_TRUE(loading.Contains("KAVEL WARN     : Game::LoadCities - the cities file 'Data/Cities.txt' names no city "
                               "'Houston', so the menu's key 3 starts no game.\n"))
      << loading.Text();
  GameLoop loop(&game);
  game.state = GAME_MENU;
  const std::pair<int, const char*> keys[] = {{KEY_CODE_2, "New York"}, {KEY_CODE_3, "Houston"}};
  for (const auto& key : keys) {
    // A fresh capture for each key holds only that key's warning.
    LogCapture log;
    KavelEvent down = KeyDownEvent(key.first);
    // Feeds the key down by hand, input state first, as Feed does in the main fixture.
    UpdateInputState(down);
    loop.HandleEvent(down);
    EXPECT_EQ(game.state, GAME_MENU);
    EXPECT_EQ(game.current_city, nullptr);
    EXPECT_TRUE(log.Contains(std::string("KAVEL WARN     : Game::HandleEvent - there is no city named '") + key.second +
                             "' to play.\n"))
        << log.Text();
  }
  // "New York " with its blank is a city of its own, which no key chooses.
  EXPECT_EQ(game.cities.count("New York "), 1u);
}

}  // namespace

namespace {

// Builds the world and data but no Game; each case makes its own, so one case's broken setting
// cannot leak into the next.
class GameBadSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGameWorld());
    WriteGameData();
    ResetInputState();
  }
};

// The load refuses such texts before a game is built; settings that reach the
// sides otherwise are still judged when a game starts, and the sides' exceptions
// leave the handler, to end the program through main.
TEST_F(GameBadSettingsTest, ASideThatCannotBeSetUpStopsTheStart) {
  struct Case {
    // A pointer to one string member of GameSettings, so a single loop can break a different
    // setting in each case.
    std::string GameSettings::*field;
    const char* value;
    const char* failure;
  };
  const Case cases[] = {
      {&GameSettings::enemy_launcher_string, "many",
       "EnemyAI::Setup - could not read number of launchers from nlstr 'many'\n"},
      {&GameSettings::player_launcher_string, "4", "Player::Setup - spread number is invalid (4)\n"},
      {&GameSettings::player_laser_color_string, "rgb",
       "Failed to read valid value from laser color string. str is 'rgb'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Game game("Data/Cities.txt");
    // Breaks only difficulty 0, the settings that key 1 starts with, as the failure on key 1
    // shows.
    game.config.difficulty_settings[0].*c.field = c.value;
    game.state = GAME_MENU;
    try {
      // Calls Game::HandleEvent directly, without the loop or the input state, so the exception
      // reaches this catch.
      game.HandleEvent(KeyDownEvent(KEY_CODE_1));
      ADD_FAILURE() << "the start did not throw";
    } catch (const KavelException& e) {
      EXPECT_EQ(std::string(e.what()), c.failure);
    }
    // The menu's other cities are not affected.
    EXPECT_EQ(game.HandleEvent(KeyDownEvent(KEY_CODE_2)), GAME_PLAYING);
  }
}

}  // namespace
