#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Allegro5GraphicsContext.hpp"
#include "Game.hpp"
#include "GameTestWorld.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "Laser.hpp"
#include "LaserCannon.hpp"
#include "LaserShot.hpp"
#include "Missile.hpp"
#include "PlayerAI.hpp"
#include "RecordingFont.hpp"
#include "RecordingGraphicsContext.hpp"

namespace {

struct Rgb {
  int r, g, b;
  bool White() const { return r == 255 && g == 255 && b == 255; }
};
std::ostream& operator<<(std::ostream& os, const Rgb& p) { return os << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

// A pixel of the back buffer and the colour it must show, within 3 a channel.
struct Probe {
  const char* what;
  int x, y;
  Rgb expected;
};

Rgb RgbAt(ALLEGRO_BITMAP* bitmap, int x, int y) {
  unsigned char r = 0, g = 0, b = 0;
  al_unmap_rgb(al_get_pixel(bitmap, x, y), &r, &g, &b);
  return {r, g, b};
}

// An easy game on Chicago, started with the mouse at (100, 100) and nothing in the
// air. The scene is read back from the back buffer before any flip, the light from
// the light buffer.
class GameDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGameWorld()) << "the Allegro system or the game window did not start";
    WriteGameData();
    ResetInputState();
    mouse_x = 100;
    mouse_y = 100;
    game.reset(new Game("Data/Cities.txt"));
    game->state = GAME_MENU;
    game->state = game->HandleEvent(KeyDownEvent(KEY_CODE_1));
    ASSERT_EQ(game->state, GAME_PLAYING);
    Allegro5GraphicsContext* window = dynamic_cast<Allegro5GraphicsContext*>(game_window);
    ASSERT_TRUE(window && window->display);
    back_buffer = al_get_backbuffer(window->display);
  }
  void TearDown() override {
    game.reset();
    ResetInputState();
  }

  Rgb At(int x, int y) { return RgbAt(back_buffer, x, y); }
  void ExpectProbes(const std::vector<Probe>& probes) {
    for (const Probe& p : probes) {
      const Rgb seen = At(p.x, p.y);
      EXPECT_NEAR(seen.r, p.expected.r, 3) << p.what << " " << seen;
      EXPECT_NEAR(seen.g, p.expected.g, 3) << p.what << " " << seen;
      EXPECT_NEAR(seen.b, p.expected.b, 3) << p.what << " " << seen;
    }
  }
  Rgb LightAt(int x, int y) { return RgbAt(game->cbuffer.bitmap, x, y); }
  // The brightest channel sum around a point: one-pixel lines may fall on either
  // side of it.
  int BrightestAround(int x, int y) {
    int best = 0;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const Rgb p = At(x + dx, y + dy);
        best = std::max(best, p.r + p.g + p.b);
      }
    }
    return best;
  }

  // The mouse moves there, as the framework and the player's side see it.
  void MoveMouse(int x, int y) {
    mouse_x = x;
    mouse_y = y;
    game->player->HandleEvent(MouseAxesEvent(x, y, 0, 0, 1, 1, 0, 0));
  }
  // A new laser of that colour set and blend mode, aimed at the mouse.
  void UseLaser(const char* colors, const char* mode) {
    game->settings.player_laser_color_string = colors;
    game->settings.player_laser_blend_mode_string = mode;
    game->player->laser->Setup(game->settings);
    game->player->laser->Aim(mouse_x, mouse_y);
  }
  void ClearMissiles() {
    game->enemy->battery->launchers[0]->ClearMissiles();
    game->player->battery->launchers[0]->ClearMissiles();
  }

  std::unique_ptr<Game> game;
  ALLEGRO_BITMAP* back_buffer = nullptr;
};

TEST_F(GameDrawingTest, WithoutLightTheSkyStaysBlackAndTheCityShieldAndPointerShow) {
  game->DrawGame();
  const Rgb sky = At(300, 150);
  EXPECT_EQ(sky.r + sky.g + sky.b, 0) << "the sky shows only where light falls";
  const Rgb building = At(300, 720);
  EXPECT_EQ(building.r, 150);
  EXPECT_EQ(building.g, 60);
  EXPECT_EQ(building.b, 30);
  const Rgb shield = At(512, 410);
  EXPECT_GT(shield.r, 200) << "the full shield is white along its inner edge";
  EXPECT_GT(shield.b, 200);
  // The pointer image is centred on the mouse: its top-left pixel is green.
  const Rgb pointer = At(mouse_x - 8, mouse_y - 8);
  EXPECT_EQ(pointer.g, 255);
  EXPECT_EQ(pointer.r, 0);
}

// Where the three aim lines of "RGB" cross their light adds up to white, and the
// sky shows there in its own colours; off the lines it stays black.
TEST_F(GameDrawingTest, TheAimLinesLightTheSkyWhereTheyFall) {
  MoveMouse(600, 200);
  game->DrawGame();
  EXPECT_GT(BrightestAround(600, 200), 0);
  const Rgb off = At(640, 200);
  EXPECT_EQ(off.r + off.g + off.b, 0);
}

// Before the mouse has moved in this game, its laser already aims where the mouse is:
// the aim lines show, and shots have their full length.
TEST_F(GameDrawingTest, ANewGameAimsItsLaserAtTheMouse) {
  Laser* laser = game->player->laser;
  EXPECT_EQ(laser->aim_x, 100.5);
  EXPECT_EQ(laser->aim_y, 100.5);
  game->DrawGame();
  EXPECT_TRUE(LightAt(100, 100).White()) << LightAt(100, 100);
  laser->Fire();
  for (const LaserShot* shot : laser->GetShots()) {
    EXPECT_GT(std::hypot(shot->x2 - shot->x1, shot->y2 - shot->y1), 1279.0f);
  }
}

// The game's own frame lights the pixel under the mouse white for every colour set,
// and the next step's collisions set off a missile on it: the aim lines cross at the
// pixel's centre.
TEST_F(GameDrawingTest, TheLightWhereTheAimLinesCrossSetsOffAMissileThere) {
  const struct {
    int x, y;
  } aims[] = {{600, 200}, {0, 0}, {1, 1}, {1023, 0}, {1022, 40}, {512, 150}, {511, 290}, {100, 290},
              {333, 17},  {850, 222}, {64, 128}, {700, 5}};
  for (const char* colors : {"RGB", "CMY", "WWW"}) {
    for (const auto& aim : aims) {
      SCOPED_TRACE(testing::Message() << colors << " aimed at (" << aim.x << ", " << aim.y << ")");
      MoveMouse(aim.x, aim.y);
      UseLaser(colors, "SOLID");
      ClearMissiles();
      Missile* target = PlaceMissile(*game, game->enemy, aim.x + 0.25, aim.y + 0.75);
      game->DrawGame();
      game->CheckCollisions();
      EXPECT_EQ(target->state, MISSILE_GROWING) << "light there " << LightAt(aim.x, aim.y);
    }
  }
}

// Beams add up in the light buffer: three dozen blended beams, each a twelfth of white
// along its centre, make white there and set off a missile they cover, though no aim
// line passes it any more.
TEST_F(GameDrawingTest, TheBeamsAddUpToLightThatSetsOffAMissile) {
  UseLaser("WWW", "BLEND");
  // On the left beam's centre line, above the shield.
  Missile* target = PlaceMissile(*game, game->enemy, 0.8 * 300.5, 768 + 0.8 * (100.5 - 768));
  const int x = static_cast<int>(target->x);
  const int y = static_cast<int>(target->y);
  MoveMouse(900, 100);
  game->DrawGame();
  game->CheckCollisions();
  ASSERT_EQ(target->state, MISSILE_FLYING) << "no aim line lights it";

  MoveMouse(300, 100);
  Laser* laser = game->player->laser;
  for (int i = 0; i < 36; ++i) laser->Fire();
  laser->Update(laser_duration / 2);  // at full width
  MoveMouse(900, 100);
  game->DrawGame();
  EXPECT_TRUE(LightAt(x, y).White()) << LightAt(x, y);
  game->CheckCollisions();
  EXPECT_EQ(target->state, MISSILE_GROWING);

  // Once the beams are gone, so is their light: the next frame neither shows the sky
  // there nor sets off the next missile to pass.
  laser->ClearShots();
  ClearMissiles();
  game->DrawGame();
  const Rgb light = LightAt(x, y);
  EXPECT_EQ(light.r + light.g + light.b, 0) << light;
  const Rgb sky = At(x, y);
  EXPECT_EQ(sky.r + sky.g + sky.b, 0) << sky;
  Missile* next = PlaceMissile(*game, game->enemy, x + 0.5, y + 0.5);
  game->CheckCollisions();
  EXPECT_EQ(next->state, MISSILE_FLYING);
}

// Over the black sky: a flying missile is a disc of its head colour, an explosion a
// disc from its centre colour (premultiplied, over black) to its rim colour.
TEST_F(GameDrawingTest, FlyingAndExplodingMissilesLeaveTheirPixels) {
  PlaceMissile(*game, game->enemy, 300.5, 150.5);
  PlaceMissile(*game, game->player, 600, 150, MISSILE_FULL, 20);
  PlaceMissile(*game, game->enemy, 800, 150, MISSILE_GROWING, 20);
  game->DrawGame();
  ExpectProbes({
      {"enemy head", 300, 150, {255, 0, 0}},       {"enemy head's edge", 302, 150, {255, 0, 0}},
      {"beside the head", 305, 150, {0, 0, 0}},    {"player's explosion centre", 600, 150, {0, 32, 128}},
      {"outside it", 623, 150, {0, 0, 0}},         {"enemy explosion centre", 800, 150, {127, 0, 0}},
  });
  const Rgb rim = At(618, 150);
  EXPECT_GT(rim.r, 150) << "the player's rim is white " << rim;
}

// The city and its shield are drawn before the missiles: a missile over a building or
// in the band shows in its own colours, an explosion over the city is blended over it.
TEST_F(GameDrawingTest, MissilesShowOverTheCityAndItsShield) {
  ASSERT_GE(700, kCityStandingTop);
  PlaceMissile(*game, game->enemy, 300.5, 700.5);
  PlaceMissile(*game, game->player, 450.5, 690.5);
  PlaceMissile(*game, game->enemy, 512.5, 410.5);
  PlaceMissile(*game, game->player, 600, 720, MISSILE_FULL, 20);
  game->DrawGame();
  ExpectProbes({
      {"enemy head over a building", 300, 700, {255, 0, 0}},
      {"player's head over a building", 450, 690, {255, 255, 255}},
      {"enemy head in the shield band", 512, 410, {255, 0, 0}},
      // Half of the brick (150, 60, 30) under the premultiplied (0, 32, 128, 128).
      {"player's explosion centre over a building", 600, 720, {75, 62, 143}},
      {"the building beside them", 330, 700, {150, 60, 30}},
  });
}

// Missiles are drawn from the top of the window down, whichever side they belong to:
// where two overlap, the lower one shows.
TEST_F(GameDrawingTest, ALowerMissileCoversAHigherOne) {
  // The enemy's come first in the list, so only the order of drawing puts the lower
  // red one over the higher white one.
  PlaceMissile(*game, game->enemy, 400.5, 203.5);
  PlaceMissile(*game, game->player, 400.5, 200.5);
  // And the other way round, with sides swapped.
  PlaceMissile(*game, game->enemy, 500.5, 200.5);
  PlaceMissile(*game, game->player, 500.5, 203.5);
  game->DrawGame();
  const Rgb red_lower = At(400, 202);
  EXPECT_EQ(red_lower.r, 255) << red_lower;
  EXPECT_EQ(red_lower.g, 0) << red_lower;
  const Rgb white_lower = At(500, 202);
  EXPECT_TRUE(white_lower.White()) << white_lower;
}

TEST_F(GameDrawingTest, MissilesAreSortedFromTheTopOfTheWindowDown) {
  std::vector<Missile*> missiles;
  for (double y : {300.0, 100.0, 200.9, 200.1}) missiles.push_back(CreateMissile(0, y, 0, y + 10, 1, 1, 1));
  std::sort(missiles.begin(), missiles.end(), CompareMissilesByY);
  EXPECT_EQ(missiles[0]->y, 100.0);
  EXPECT_EQ(static_cast<int>(missiles[1]->y), 200);
  EXPECT_EQ(static_cast<int>(missiles[2]->y), 200);
  EXPECT_EQ(missiles[3]->y, 300.0);
  EXPECT_FALSE(CompareMissilesByY(missiles[1], missiles[2]));
  EXPECT_FALSE(CompareMissilesByY(missiles[2], missiles[1]));
  for (Missile* m : missiles) delete m;
}

// A frame in every state draws without a city where there is none and ends with the
// back buffer as the target.
TEST_F(GameDrawingTest, EveryStateDrawsAFrame) {
  for (int state = GAME_START; state <= GAME_QUIT; ++state) {
    SCOPED_TRACE(state);
    game->state = state;
    game->show_fps = state % 2 == 0;
    game->Display();
    EXPECT_EQ(game_window->GetDrawingTarget(), game_window->GetBackBuffer());
  }
}

// The same game, drawn into a recording window: what each frame draws, in which font,
// colour and place, and in what order. The game's figures font is a recording font
// with lines 36 pixels high.
class GameFrameTest : public GameDrawingTest {
 protected:
  void SetUp() override {
    GameDrawingTest::SetUp();
    if (HasFatalFailure()) return;
    saved_window = game_window;
    saved_font = game_font;
    ASSERT_TRUE(recorder.Create(1024, 768, 0));
    game_window = &recorder;
    game_font = &figures_font;
  }
  void TearDown() override {
    if (saved_window) game_window = saved_window;
    if (saved_font) game_font = saved_font;
    GameDrawingTest::TearDown();
  }

  // The calls of one frame up to its flip, which must come.
  std::vector<std::string> Frame() {
    recorder.ClearCalls();
    recorder.text_draws.clear();
    game->Display();
    std::vector<std::string> calls = recorder.Calls();
    const auto flip = std::find(calls.begin(), calls.end(), "PrivateFlipDisplay()");
    EXPECT_NE(flip, calls.end()) << "the frame is flipped";
    calls.erase(flip, calls.end());
    return calls;
  }
  static std::string PointerDrawn(const char* path) { return std::string("Draw(") + path + ", 92, 92, 0)"; }

  RecordingGraphicsContext recorder{"Recorder"};
  RecordingFont figures_font{"figures font", 36};
  KavelGraphicsContext* saved_window = nullptr;
  KavelFont* saved_font = nullptr;
};

struct ExpectedText {
  bool figures_font;  // else the window's default font
  std::string text;
  float x, y;
  int r, g, b;
  int align;  // both alignments
};

TEST_F(GameFrameTest, EveryStateDrawsItsOwnTextsAndThePointerLast) {
  game->show_fps = true;
  game->fps = 59.5;
  game->lps = 123.456;
  const ExpectedText fps{true, "FPS : 59.50", 10, 10, 255, 127, 0, 0};
  const ExpectedText lps{true, "LPS : 123.46", 10, 46, 255, 127, 0, 0};
  const struct {
    int state;
    std::vector<ExpectedText> texts;
    bool scene;
  } cases[] = {
      {GAME_START, {}, false},
      {GAME_MENU,
       {{false, "ESC : Quit", 512, 344, 255, 0, 0, 1},
        {false, "1   : Chicago  - Easy", 512, 364, 0, 255, 0, 1},
        {false, "2   : New York - Medium", 512, 384, 0, 255, 255, 1},
        {false, "3   : Houston  - Hard", 512, 404, 255, 255, 0, 1}},
       false},
      {GAME_PLAYING, {fps, lps}, true},
      {GAME_WON, {fps, lps, {true, "WIN! WIN! WIN! WIN! WIN!", 512, 384, 0, 255, 0, 1}}, true},
      {GAME_LOST, {fps, lps, {true, "YOU LOSE! LOSE! LOSE! LOSE! LOSE!", 512, 384, 255, 0, 0, 1}}, true},
      {GAME_QUIT, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state);
    game->state = c.state;
    const std::vector<std::string> calls = Frame();
    ASSERT_EQ(recorder.text_draws.size(), c.texts.size());
    for (size_t i = 0; i < c.texts.size(); ++i) {
      const RecordingGraphicsContext::TextDraw& seen = recorder.text_draws[i];
      const ExpectedText& e = c.texts[i];
      SCOPED_TRACE(e.text);
      EXPECT_EQ(seen.text, e.text);
      EXPECT_EQ(seen.font, e.figures_font ? static_cast<KavelFont*>(&figures_font) : recorder.DefaultFont());
      EXPECT_EQ(seen.x, e.x);
      EXPECT_EQ(seen.y, e.y);
      EXPECT_EQ(seen.c.r, e.r);
      EXPECT_EQ(seen.c.g, e.g);
      EXPECT_EQ(seen.c.b, e.b);
      EXPECT_EQ(seen.c.a, 255);
      EXPECT_EQ(seen.halign, e.align);
      EXPECT_EQ(seen.valign, e.align);
    }
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "SetDrawingTarget(RecordingGraphicsContext::backbuffer)");
    if (c.scene) {
      EXPECT_EQ(calls.back(), PointerDrawn("Data/Images/NoPointer.bmp")) << "the pointer comes last";
    } else {
      EXPECT_EQ(std::count(calls.begin(), calls.end(), PointerDrawn("Data/Images/NoPointer.bmp")), 0);
    }
    if (c.state == GAME_START || c.state == GAME_MENU) {
      ASSERT_GE(calls.size(), 2u);
      EXPECT_EQ(calls[1], "Clear({0,0,0,255})");
    }
    if (c.state == GAME_QUIT) {
      EXPECT_EQ(calls.size(), 1u) << "nothing is drawn";
    }
  }

  game->show_fps = false;
  game->state = GAME_PLAYING;
  Frame();
  EXPECT_TRUE(recorder.text_draws.empty()) << "the figures are switched off";
}

// The pointer shows whether the player's launcher can fire: the input checks choose
// it on every event of play.
TEST_F(GameFrameTest, ThePointerIsOkWhileTheLauncherIsReadyAndNoRightAfterAShot) {
  EXPECT_EQ(game->CheckInputs(), GAME_PLAYING);
  EXPECT_EQ(game->current_pointer, &game->ok_pointer);
  std::vector<std::string> calls = Frame();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), PointerDrawn("Data/Images/OkPointer.bmp"));

  UpdateInputState(MouseButtonEvent(true, MOUSE_LMB, 100, 100));
  game->CheckInputs();
  ASSERT_EQ(game->player->GetMissiles().size(), 1u) << "the click fired";
  EXPECT_EQ(game->current_pointer, &game->no_pointer);
  calls = Frame();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), PointerDrawn("Data/Images/NoPointer.bmp"));
}

}  // namespace
