#include "GameLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "City.hpp"
#include "EnemyAI.hpp"
#include "Game.hpp"
#include "GameTestWorld.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "KavelEventHandler.hpp"
#include "KavelSystem.hpp"
#include "Missile.hpp"
#include "PlayerAI.hpp"

namespace {

double fake_now = 0.0;
double fake_call_time = 0.01;
// Every reading is fake_call_time after the last one, so each measured call lasts
// that long.
double FakeClock() { return fake_now += fake_call_time; }

double Travelled(const Missile* m) { return std::hypot(m->x - m->start_x, m->y - m->start_y); }

class GameLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGameWorld()) << "the Allegro system or the game window did not start";
    WriteGameData();
    ResetInputState();
    game.reset(new Game("Data/Cities.txt"));
    loop.reset(new GameLoop(game.get(), &FakeClock));
  }
  void TearDown() override {
    loop.reset();
    game.reset();
    ResetInputState();
  }

  void Feed(const KavelEvent& event) {
    UpdateInputState(event);
    loop->HandleEvent(event);
  }
  // A pass of the main loop over the given events.
  void Pass(const std::vector<KavelEvent>& events) {
    loop->DrawFrame();
    loop->StartPass();
    for (const KavelEvent& event : events) Feed(event);
  }
  // Houston: three enemy launchers, each ready at the start.
  void StartHouston() {
    game->state = GAME_MENU;
    Pass({KeyDownEvent(KEY_CODE_3)});
    ASSERT_EQ(game->state, GAME_PLAYING);
  }

  std::unique_ptr<Game> game;
  std::unique_ptr<GameLoop> loop;
};

// However many ticks queued up while a frame was drawn, one step runs; every tick
// still reaches the checks, where each ready enemy launcher fires.
TEST_F(GameLoopTest, OnlyTheFirstTimerEventOfAPassRunsAStep) {
  StartHouston();
  const KavelEvent tick = GameTimerEvent();
  Pass({tick, tick, tick});
  EXPECT_EQ(loop->TimerEventsThisPass(), 3);
  std::vector<Missile*> missiles = game->enemy->GetMissiles();
  ASSERT_EQ(missiles.size(), 3u) << "every timer event goes through the checks";
  for (const Missile* m : missiles) EXPECT_EQ(Travelled(m), 0.0);

  Pass({tick, tick, tick});
  const double step = game->settings.enemy_missile_speed * game_timer->SecondsPerTick();
  missiles = game->enemy->GetMissiles();
  ASSERT_EQ(missiles.size(), 3u);
  for (const Missile* m : missiles) EXPECT_NEAR(Travelled(m), step, 1e-9);

  // A new pass starts counting again.
  Pass({tick});
  EXPECT_EQ(loop->TimerEventsThisPass(), 1);
  for (const Missile* m : game->enemy->GetMissiles()) EXPECT_NEAR(Travelled(m), 2 * step, 1e-9);
}

// Non-timer events of a pass run no step, before or after its first tick.
TEST_F(GameLoopTest, OtherEventsRunNoStep) {
  StartHouston();
  Pass({GameTimerEvent()});
  ASSERT_EQ(game->enemy->GetMissiles().size(), 1u);
  Pass({MouseAxesEvent(1, 2, 0, 0, 1, 1, 0, 0), KeyUpEvent(KEY_CODE_A)});
  for (const Missile* m : game->enemy->GetMissiles()) EXPECT_EQ(Travelled(m), 0.0);
}

TEST_F(GameLoopTest, BetweenSwitchOutAndSwitchInNothingReachesTheGameButTAndClose) {
  StartHouston();
  Pass({GameTimerEvent()});
  ASSERT_EQ(game->enemy->GetMissiles().size(), 1u);
  Pass({DisplayEvent(KAVEL_EVENT_DISPLAY_SWITCH_OUT)});
  ASSERT_TRUE(loop->Paused());

  // Ticks, keys and clicks change nothing; the screen is still drawn every pass.
  for (int i = 0; i < 5; ++i) Pass({GameTimerEvent(), KeyDownEvent(KEY_CODE_W), MouseButtonEvent(true, 1, 9, 9)});
  EXPECT_EQ(game->state, GAME_PLAYING);
  std::vector<Missile*> missiles = game->enemy->GetMissiles();
  ASSERT_EQ(missiles.size(), 1u) << "no launcher fired while paused";
  EXPECT_EQ(Travelled(missiles[0]), 0.0);
  EXPECT_EQ(game->player->GetMissiles().size(), 0u);

  // T still switches the figures.
  Pass({KeyDownEvent(KEY_CODE_T)});
  EXPECT_TRUE(game->show_fps);
  Pass({KeyDownEvent(KEY_CODE_T)});
  EXPECT_FALSE(game->show_fps);
  EXPECT_TRUE(loop->Paused());

  // The switch-in is itself handled: its checks fire the next ready launcher.
  Pass({DisplayEvent(KAVEL_EVENT_DISPLAY_SWITCH_IN)});
  EXPECT_FALSE(loop->Paused());
  EXPECT_EQ(game->enemy->GetMissiles().size(), 2u);
  Pass({GameTimerEvent()});
  EXPECT_GT(Travelled(game->enemy->GetMissiles()[0]), 0.0);
}

TEST_F(GameLoopTest, AMenuKeyWhilePausedStartsNothing) {
  game->state = GAME_MENU;
  Pass({DisplayEvent(KAVEL_EVENT_DISPLAY_SWITCH_OUT), KeyDownEvent(KEY_CODE_1)});
  EXPECT_EQ(game->state, GAME_MENU);
  EXPECT_EQ(game->current_city, nullptr);
}

TEST_F(GameLoopTest, AWindowCloseWhilePausedStillQuits) {
  StartHouston();
  Pass({DisplayEvent(KAVEL_EVENT_DISPLAY_SWITCH_OUT), DisplayEvent(KAVEL_EVENT_DISPLAY_CLOSE)});
  EXPECT_EQ(game->state, GAME_QUIT);
}

// Sixty measured calls make a figure; the counts keep their values while the figures
// are off.
TEST_F(GameLoopTest, TheFiguresAreSixtyDividedByTheTimeOfSixtyMeasuredCalls) {
  fake_call_time = 0.01;
  game->state = GAME_MENU;
  Pass({KeyDownEvent(KEY_CODE_T)});
  ASSERT_TRUE(game->show_fps);
  // The pass that switched the figures on measured its checks but not its frame.
  for (int i = 0; i < 29; ++i) Pass({KeyUpEvent(KEY_CODE_A)});
  Pass({KeyDownEvent(KEY_CODE_T)});
  ASSERT_FALSE(game->show_fps);
  for (int i = 0; i < 10; ++i) Pass({KeyUpEvent(KEY_CODE_A)});
  EXPECT_EQ(game->fps, 0.0);
  EXPECT_EQ(game->lps, 0.0);
  Pass({KeyDownEvent(KEY_CODE_T)});
  for (int i = 0; i < 29; ++i) Pass({KeyUpEvent(KEY_CODE_A)});
  EXPECT_EQ(game->fps, 0.0) << "59 frames measured so far";
  EXPECT_NEAR(game->lps, 100.0, 1e-6);
  Pass({});
  EXPECT_NEAR(game->fps, 100.0, 1e-6);

  fake_call_time = 0.02;
  for (int i = 0; i < 60; ++i) Pass({KeyUpEvent(KEY_CODE_A)});
  EXPECT_NEAR(game->fps, 50.0, 1e-6);
  EXPECT_NEAR(game->lps, 50.0, 1e-6);
}

// The real loop: events queued in the system queue are taken, the input state is
// kept up to date from them (key 1 starts Chicago), and a close ends the run.
TEST_F(GameLoopTest, RunTakesTheSystemQueueUntilAWindowClose) {
  KavelEventHandler* queue = game_system->GetSystemQueue();
  ASSERT_NE(queue, nullptr);
  queue->Clear(nullptr);
  const KavelEvent events[] = {GameTimerEvent(), KeyDownEvent(KEY_CODE_1), KeyUpEvent(KEY_CODE_1), GameTimerEvent(),
                               DisplayEvent(KAVEL_EVENT_DISPLAY_CLOSE)};
  for (const KavelEvent& event : events) queue->RespondToEvent(event, nullptr);
  Watchdog watchdog(60, "Game::Run with a close queued");
  game->Run();
  EXPECT_EQ(game->state, GAME_QUIT);
  ASSERT_NE(game->current_city, nullptr);
  EXPECT_EQ(game->current_city->Name(), "Chicago");
  EXPECT_EQ(game->enemy->GetMissiles().size(), 1u);
}

}  // namespace
