#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "Allegro5GraphicsContext.hpp"
#include "Game.hpp"
#include "GameTestWorld.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "Missile.hpp"
#include "PlayerAI.hpp"

namespace {

struct Rgb {
  int r, g, b;
};

// The scene is read back from the back buffer before any flip.
class GameDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGameWorld()) << "the Allegro system or the game window did not start";
    WriteGameData();
    ResetInputState();
    game.reset(new Game("Data/Cities.txt"));
    game->state = GAME_MENU;
    game->state = game->HandleEvent(KeyDownEvent(KEY_CODE_1));
    ASSERT_EQ(game->state, GAME_PLAYING);
    Allegro5GraphicsContext* window = dynamic_cast<Allegro5GraphicsContext*>(game_window);
    ASSERT_TRUE(window && window->display);
    back_buffer = al_get_backbuffer(window->display);
    mouse_x = 100;
    mouse_y = 100;
  }
  void TearDown() override {
    game.reset();
    ResetInputState();
  }

  Rgb At(int x, int y) {
    unsigned char r = 0, g = 0, b = 0;
    al_unmap_rgb(al_get_pixel(back_buffer, x, y), &r, &g, &b);
    return {r, g, b};
  }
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
  game->player->HandleEvent(MouseAxesEvent(600, 200, 0, 0, 1, 1, 0, 0));
  game->DrawGame();
  EXPECT_GT(BrightestAround(600, 200), 0);
  const Rgb off = At(640, 200);
  EXPECT_EQ(off.r + off.g + off.b, 0);
}

TEST_F(GameDrawingTest, MissilesAreDrawnFromTheTopOfTheWindowDown) {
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

}  // namespace
