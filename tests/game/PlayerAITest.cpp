/*
 * Tests PlayerAI. Setup reads GameSettings into a MissileBattery with one launcher at the bottom
 * centre, chosen by the spread text, and into a laser with three cannons. HandleEvent tracks the
 * mouse, and Fire, run after each event, launches missiles while the left button is held and the
 * launcher has reloaded, and adds laser shots while the right button is held. Update ages both the
 * missiles and the laser. The fixture feeds each event through UpdateInputState, HandleEvent and
 * Fire in that order, and restores the laser_width and laser_duration globals that Setup changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "AAMissile.hpp"
#include "GameGlobals.hpp"
#include "GameSettings.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "KavelException.hpp"
#include "Laser.hpp"
#include "LaserCannon.hpp"
#include "LogCapture.hpp"
#include "MissileBattery.hpp"
#include "MissileLauncher.hpp"
#include "PlayerAI.hpp"
#include "RecordingGraphicsContext.hpp"
#include "SpreadMissileLauncher.hpp"

namespace {

const double kStep = 1.0 / 60.0;

// The values every test compares against: 80 missiles, 0.5 s between launches, speed 250, radius
// 100, duration 5 and a laser 40 wide lasting 1.5 s; only the launcher text varies.
GameSettings PlayerSettings(const std::string& spread = "1") {
  GameSettings s;
  s.player_num_missiles = 80;
  s.player_time_between_launch = 0.5f;
  s.player_missile_speed = 250.0f;
  s.player_missile_exp_radius = 100;
  s.player_missile_exp_duration = 5.0f;
  s.player_launcher_string = spread;
  s.player_laser_color_string = "RGB";
  s.player_laser_blend_mode_string = "SOLID";
  s.player_laser_width = 40.0f;
  s.player_laser_duration = 1.5f;
  return s;
}

// Every test starts from an input state without buttons and puts the laser globals
// back.
class PlayerAITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputState();
    saved_width = laser_width;
    saved_duration = laser_duration;
  }
  void TearDown() override {
    ResetInputState();
    laser_width = saved_width;
    laser_duration = saved_duration;
  }

  // The input state of one more event of the kind the game passes to the checks.
  void NextEvent(const KavelEvent& event) {
    // The input state is updated first, so Fire sees the buttons as of this event.
    UpdateInputState(event);
    player.HandleEvent(event);
    player.Fire();
  }
  // A timer event with no source, standing for one frame between other events.
  void Tick() { NextEvent(RawTimerEvent(nullptr)); }

  PlayerAI player;
  double saved_width = 0.0;
  double saved_duration = 0.0;
};

}  // namespace

TEST_F(PlayerAITest, BeforeSetupItAimsAtTheCentreAndHasNothing) {
  // Before Setup the aim is at (512, 384).
  EXPECT_EQ(player.mouse_x, 512);
  EXPECT_EQ(player.mouse_y, 384);
  EXPECT_EQ(player.battery, nullptr);
  EXPECT_EQ(player.laser, nullptr);
  EXPECT_EQ(player.launcher_factory, nullptr);
  EXPECT_FALSE(player.CanFire());
  EXPECT_EQ(player.MissilesRemaining(), 0);
  // Each call is made with no battery or laser, and none of them fails.
  UpdateInputState(MouseButtonEvent(true, MOUSE_LMB));
  player.Fire();
  player.Update(kStep);
  player.Draw();
  player.DrawLasers();
  player.HandleEvent(MouseAxesEvent(10, 20, 0, 0, 1, 1, 0, 0));
  EXPECT_EQ(player.mouse_x, 10);
  EXPECT_EQ(player.mouse_y, 20);
}

TEST_F(PlayerAITest, SpreadChoosesTheLauncherAtTheBottomCentre) {
  const struct {
    const char* text;
    LauncherFactory factory;
    int per_shot;
  } cases[] = {{"1", CreateMissileLauncher, 1},
               {"3", CreateSpreadLauncher3, 3},
               {" 5 and more", CreateSpreadLauncher5, 5},
               {"7", CreateSpreadLauncher7, 7}};
  for (const auto& c : cases) {
    LogCapture log;
    player.Setup(PlayerSettings(c.text));
    EXPECT_EQ(player.launcher_factory, c.factory) << c.text;
    ASSERT_NE(player.battery, nullptr);
    ASSERT_EQ(player.battery->launchers.size(), 1u);
    const MissileLauncher* launcher = player.battery->launchers[0];
    // The half-pixel x centres the launcher; y is the bottom edge.
    EXPECT_EQ(launcher->x, 512.5);
    EXPECT_EQ(launcher->y, 768.0);
    EXPECT_EQ(launcher->reload_time, 0.5);
    EXPECT_EQ(launcher->MissilesPerShot(), c.per_shot);
    // Battery and launcher settings come straight from PlayerSettings.
    EXPECT_EQ(player.battery->left, 80);
    EXPECT_EQ(player.battery->speed, 250.0);
    EXPECT_EQ(player.battery->duration, 5.0);
    EXPECT_EQ(player.battery->radius, 100.0);
    ASSERT_NE(player.laser, nullptr);
    EXPECT_EQ(player.laser->cannons.size(), 3u);
    EXPECT_EQ(laser_width, 40.0);
    // Setup logs the spread it read before building anything from it.
    EXPECT_TRUE(log.Contains("KAVEL INFO     : Player::Setup - spread is " + std::to_string(c.per_shot) + "\n"))
        << log.Text();
  }
}

TEST_F(PlayerAITest, InvalidSpreadIsLoggedAndThenRejected) {
  const struct {
    const char* text;
    const char* logged;
    const char* message;
  } cases[] = {
      {"4", "Player::Setup - spread is 4\n", "Player::Setup - spread number is invalid (4)\n"},
      {"0", "Player::Setup - spread is 0\n", "Player::Setup - spread number is invalid (0)\n"},
      {"-1", "Player::Setup - spread is 4294967295\n", "Player::Setup - spread number is invalid (-1)\n"},
      {"many", nullptr, "Failed to read spread number from player launcher str 'many'"},
      {"", nullptr, "Failed to read spread number from player launcher str ''"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    try {
      player.Setup(PlayerSettings(c.text));
      ADD_FAILURE() << "no exception for '" << c.text << "'";
    } catch (const KavelException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    if (c.logged) {
      const std::string text = log.Text();
      const size_t spread = text.find(c.logged);
      ASSERT_NE(spread, std::string::npos) << text;
      EXPECT_LT(spread, text.find(c.message)) << "the spread is logged before the failure";
    } else {
      EXPECT_FALSE(log.Contains("spread is"));
    }
    // The laser and an empty battery are built before the spread is checked, and they stay after
    // the throw.
    ASSERT_NE(player.battery, nullptr) << "a failed setup keeps what it had built";
    EXPECT_TRUE(player.battery->launchers.empty());
    EXPECT_NE(player.laser, nullptr);
  }
}

TEST_F(PlayerAITest, LaserSettingsFailBeforeTheBatteryIsBuilt) {
  GameSettings s = PlayerSettings("3");
  // This colour text makes Setup throw after building the laser but before building the battery,
  // so nothing can fire.
  s.player_laser_color_string = "RGBW";
  EXPECT_THROW(player.Setup(s), KavelException);
  EXPECT_NE(player.laser, nullptr);
  EXPECT_EQ(player.battery, nullptr);
  EXPECT_FALSE(player.CanFire());
}

TEST_F(PlayerAITest, ClickBeforeAnyMovementFiresAtTheCentre) {
  player.Setup(PlayerSettings("1"));
  EXPECT_TRUE(player.CanFire());
  // The click position is ignored; the aim stays at the centre with half a pixel added: 512.5,
  // 384.5.
  NextEvent(MouseButtonEvent(true, MOUSE_LMB, 100, 100));
  std::vector<Missile*> missiles = player.GetMissiles();
  ASSERT_EQ(missiles.size(), 1u);
  EXPECT_NE(dynamic_cast<AAMissile*>(missiles[0]), nullptr);
  EXPECT_EQ(missiles[0]->target_x, 512.5) << "button events never move the aim point";
  EXPECT_EQ(missiles[0]->target_y, 384.5);
  // Firing started the cooldown, so the launcher is not ready.
  EXPECT_FALSE(player.CanFire());
}

TEST_F(PlayerAITest, MouseMovementAimsTheLauncherAndTheLaser) {
  player.Setup(PlayerSettings("3"));
  NextEvent(MouseAxesEvent(300, 200, 0, 0, 5, 5, 0, 0));
  EXPECT_EQ(player.mouse_x, 300);
  EXPECT_EQ(player.mouse_y, 200);
  // The laser's aim follows the mouse with the same half-pixel offset.
  EXPECT_EQ(player.laser->aim_x, 300.5);
  EXPECT_EQ(player.laser->aim_y, 200.5);
  EXPECT_TRUE(player.GetMissiles().empty()) << "movement alone fires nothing";
  NextEvent(MouseButtonEvent(true, MOUSE_LMB, 300, 200));
  std::vector<Missile*> fan = player.GetMissiles();
  ASSERT_EQ(fan.size(), 3u);
  EXPECT_EQ(fan[0]->target_x, 300.5);
  EXPECT_EQ(fan[0]->target_y, 200.5);
  EXPECT_EQ(player.battery->left, 79) << "a fan takes one from the stock";
}

TEST_F(PlayerAITest, HoldingTheLeftButtonFiresWheneverTheLauncherHasReloaded) {
  player.Setup(PlayerSettings("1"));
  // Aims straight up at (512, 100) before pressing.
  NextEvent(MouseAxesEvent(512, 100, 0, 0, 0, -10, 0, 0));
  NextEvent(MouseButtonEvent(true, MOUSE_LMB, 512, 100));
  ASSERT_EQ(player.battery->left, 79);
  std::vector<int> shot_steps;
  for (int step = 1; step <= 180; ++step) {
    // Update runs before each Tick so the cooldown has fallen by the time Fire checks it.
    player.Update(kStep);
    const int before = player.battery->left;
    Tick();
    if (player.battery->left != before) shot_steps.push_back(step);
  }
  ASSERT_GE(shot_steps.size(), 5u) << "one shot about every 0.5 s over 3 s";
  ASSERT_LE(shot_steps.size(), 6u);
  for (size_t i = 1; i < shot_steps.size(); ++i) {
    EXPECT_GE(shot_steps[i] - shot_steps[i - 1], 30);
    EXPECT_LE(shot_steps[i] - shot_steps[i - 1], 31);
  }
  const int left = player.battery->left;
  NextEvent(MouseButtonEvent(false, MOUSE_LMB, 512, 100));
  for (int step = 0; step < 60; ++step) {
    player.Update(kStep);
    Tick();
  }
  // The release event passes through Fire too, so it must not fire.
  EXPECT_EQ(player.battery->left, left) << "released, it stops firing";
}

TEST_F(PlayerAITest, TheStockRunsOut) {
  GameSettings s = PlayerSettings("1");
  s.player_num_missiles = 2;
  // With no reload time, ten ticks could fire ten times, but the stock of 2 stops them.
  s.player_time_between_launch = 0.0f;
  player.Setup(s);
  NextEvent(MouseButtonEvent(true, MOUSE_LMB));
  for (int i = 0; i < 10; ++i) Tick();
  EXPECT_EQ(player.battery->left, 0);
  EXPECT_EQ(player.GetMissiles().size(), 2u);
  EXPECT_TRUE(player.CanFire()) << "the pointer shows a reloaded launcher even without stock";
}

TEST_F(PlayerAITest, HoldingTheRightButtonAddsAShotPerCannonOnEveryEvent) {
  player.Setup(PlayerSettings("1"));
  NextEvent(MouseButtonEvent(true, MOUSE_RMB));
  EXPECT_EQ(player.laser->GetShots().size(), 3u) << "the press fires";
  // The tick and the axes event each add one shot per cannon: 3 + 3 + 3 = 9.
  Tick();
  NextEvent(MouseAxesEvent(100, 100, 0, 0, 1, 1, 0, 0));
  EXPECT_EQ(player.laser->GetShots().size(), 9u);
  for (const LaserCannon* cannon : player.laser->cannons) EXPECT_EQ(cannon->shots.size(), 3u);
  EXPECT_TRUE(player.GetMissiles().empty()) << "the right button fires no missile";
  // Neither the release nor the tick after it adds shots.
  NextEvent(MouseButtonEvent(false, MOUSE_RMB));
  Tick();
  EXPECT_EQ(player.laser->GetShots().size(), 9u);
  // 2 s is longer than the 1.5 s laser duration, so every shot expires.
  player.Update(2.0);
  EXPECT_TRUE(player.laser->GetShots().empty()) << "the update ages the laser too";
}

TEST_F(PlayerAITest, EverySetupReplacesTheBatteryAndTheLaser) {
  // A fan of seven missiles and a laser shot exist before the second Setup.
  player.Setup(PlayerSettings("7"));
  NextEvent(MouseButtonEvent(true, MOUSE_LMB));
  NextEvent(MouseButtonEvent(true, MOUSE_RMB));
  ASSERT_EQ(player.GetMissiles().size(), 7u);
  // A fresh battery and laser leave no missiles or shots and a full stock of 80.
  player.Setup(PlayerSettings("1"));
  EXPECT_TRUE(player.GetMissiles().empty());
  EXPECT_TRUE(player.laser->GetShots().empty());
  EXPECT_EQ(player.MissilesRemaining(), 80);
}

TEST_F(PlayerAITest, DrawDrawsTheBatterysMissiles) {
  RecordingGraphicsContext window;
  KavelGraphicsContext* saved = game_window;
  game_window = &window;
  // Setup comes after the window swap; the three missiles from the click start at the launcher
  // (512.5, 768) and are drawn in the player's white head colour.
  player.Setup(PlayerSettings("3"));
  NextEvent(MouseButtonEvent(true, MOUSE_LMB));
  player.Draw();
  EXPECT_EQ(window.CallsNamed("DrawFilledCircle").size(), 3u);
  EXPECT_EQ(window.Calls()[0], "DrawFilledCircle(512.5, 768, 3, {255,255,255,255})");
  // Puts the real window back; the fixture restores only the input state and laser globals.
  game_window = saved;
}
