#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_primitives.h>

#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>
#include <string>

#include "AAMissile.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "City.hpp"
#include "EnemyAI.hpp"
#include "Game.hpp"
#include "GameTestWorld.hpp"
#include "InputTestSupport.hpp"
#include "Missile.hpp"
#include "MissileBattery.hpp"
#include "MissileLauncher.hpp"
#include "PlayerAI.hpp"
#include "Shield.hpp"

namespace {

const double kPi = 3.14159265358979323846;

struct Pixel {
  int r, g, b, a;
};

Pixel PixelAt(ALLEGRO_BITMAP* bitmap, int x, int y) {
  unsigned char r = 0, g = 0, b = 0, a = 0;
  al_unmap_rgba(al_get_pixel(bitmap, x, y), &r, &g, &b, &a);
  return {r, g, b, a};
}

bool Transparent(const Pixel& p) { return p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0; }

// An easy game on Chicago with no missile in the air and no light in the buffer;
// missiles are then put where each case needs them.
class GameCollisionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartGameWorld()) << "the Allegro system or the game window did not start";
    WriteGameData();
    ResetInputState();
    game.reset(new Game("Data/Cities.txt"));
    game->state = GAME_MENU;
    game->state = game->HandleEvent(KeyDownEvent(KEY_CODE_1));
    ASSERT_EQ(game->state, GAME_PLAYING);
    city = game->current_city;
    ASSERT_EQ(city->Y(), kCityTop);
    ASSERT_EQ(city->Total(), kCityPixels);
    PaintLight([] { al_clear_to_color(al_map_rgba(0, 0, 0, 255)); });
  }
  void TearDown() override {
    game_window->DrawToBackBuffer();
    game.reset();
  }

  Missile* Enemy(double x, double y, int state = MISSILE_FLYING, double radius = 0.0) {
    return PlaceMissile(*game, game->enemy, x, y, state, radius);
  }
  Missile* Player(double x, double y, int state = MISSILE_FLYING, double radius = 0.0) {
    return PlaceMissile(*game, game->player, x, y, state, radius);
  }

  // Draws straight into the light buffer with Allegro.
  template <class F>
  void PaintLight(F paint) {
    game_window->SetDrawingTarget(&game->cbuffer);
    paint();
    game_window->DrawToBackBuffer();
  }
  // Leaves exactly `standing` opaque pixels in the working copy.
  void LeaveStanding(int standing) {
    game_window->SetDrawingTarget(&city->workingcopy);
    al_clear_to_color(al_map_rgba(0, 0, 0, 0));
    const int rows = standing / 1024;
    if (rows > 0) al_draw_filled_rectangle(0, 100, 1024, 100 + rows, al_map_rgb(10, 20, 30));
    for (int i = 0; i < standing % 1024; ++i) al_put_pixel(i, 150, al_map_rgb(10, 20, 30));
    game_window->DrawToBackBuffer();
  }

  std::unique_ptr<Game> game;
  City* city = nullptr;
};

TEST_F(GameCollisionsTest, AnExplosionErasesItsDiscFromTheCity) {
  Player(300, 700, MISSILE_FULL, 10);
  game->CheckCollisions();
  ALLEGRO_BITMAP* copy = city->workingcopy.bitmap;
  EXPECT_TRUE(Transparent(PixelAt(copy, 300, 700 - kCityTop)));
  EXPECT_TRUE(Transparent(PixelAt(copy, 309, 700 - kCityTop)));
  EXPECT_FALSE(Transparent(PixelAt(copy, 300, 715 - kCityTop)));
  EXPECT_FALSE(Transparent(PixelAt(copy, 312, 700 - kCityTop)));
  city->RecountPixels();
  const int erased = city->Total() - city->Left();
  EXPECT_GT(erased, 250);
  EXPECT_LT(erased, 400);
  // The window's target and blender are back as they were.
  EXPECT_EQ(game_window->GetDrawingTarget(), game_window->GetBackBuffer());
}

// Contact uses truncated centres and radii, rim included.
TEST_F(GameCollisionsTest, AnExplosionSetsOffFlyingMissilesWhoseCentreItCovers) {
  struct Case {
    double x, y;
    bool set_off;
  };
  const Case cases[] = {{520, 200, true},  {520.9, 200.9, true}, {521, 200, false},  {512, 216, true},
                        {513, 216, false}, {500, 180, true},     {500, 179.5, false}};
  Player(500, 200, MISSILE_FULL, 20.7);
  std::vector<Missile*> flying;
  for (const Case& c : cases) flying.push_back(Enemy(c.x, c.y));
  game->CheckCollisions();
  for (size_t i = 0; i < flying.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "(" << cases[i].x << ", " << cases[i].y << ")");
    EXPECT_EQ(flying[i]->state, cases[i].set_off ? MISSILE_GROWING : MISSILE_FLYING);
    // Set off where it is, not at its target.
    EXPECT_EQ(flying[i]->x, cases[i].x);
  }
}

TEST_F(GameCollisionsTest, FlyingMissilesNeverSetEachOtherOff) {
  Missile* a = Player(400, 150);
  Missile* b = Enemy(400.5, 150.5);
  Missile* c = Enemy(400, 150);
  game->CheckCollisions();
  EXPECT_EQ(a->state, MISSILE_FLYING);
  EXPECT_EQ(b->state, MISSILE_FLYING);
  EXPECT_EQ(c->state, MISSILE_FLYING);
}

TEST_F(GameCollisionsTest, EnemyExplosionsSetOffThePlayersMissilesAndLeaveExplosionsAsTheyAre) {
  Missile* own_flying = Player(710, 150);
  Missile* own_shrinking = Player(705, 150, MISSILE_SHRINKING, 5);
  Missile* dead = Player(700, 150, MISSILE_DEAD);
  Missile* enemy = Enemy(700, 150, MISSILE_FULL, 30);
  game->CheckCollisions();
  EXPECT_EQ(own_flying->state, MISSILE_GROWING);
  EXPECT_EQ(own_shrinking->state, MISSILE_SHRINKING);
  EXPECT_EQ(dead->state, MISSILE_DEAD);
  EXPECT_EQ(enemy->state, MISSILE_FULL);
}

// Every enemy missile whose centre lies in the band costs pi m squared per step,
// whatever its state; the player's missiles pass through.
TEST_F(GameCollisionsTest, EnemyMissilesExplodeOnTheShieldAndWearItDown) {
  const double full = city->GetShield().Strength();
  ASSERT_TRUE(city->ShieldHitTest(512, 360));
  Missile* flying = Enemy(512, 360);
  Missile* exploding = Enemy(540, 360, MISSILE_FULL, 5);
  Missile* own = Player(480, 360);
  game->CheckCollisions();
  EXPECT_EQ(flying->state, MISSILE_GROWING);
  EXPECT_EQ(exploding->state, MISSILE_FULL);
  EXPECT_EQ(own->state, MISSILE_FLYING);
  const double per_missile = kPi * 20 * 20;
  EXPECT_NEAR(city->GetShield().Strength(), full - 2 * per_missile, 1e-6);
  game->CheckCollisions();
  EXPECT_NEAR(city->GetShield().Strength(), full - 4 * per_missile, 1e-6);
}

TEST_F(GameCollisionsTest, EnemyMissilesExplodeOnStandingPixelsOnly) {
  Missile* on_building = Enemy(300, 700);
  Missile* in_the_gap = Enemy(300, 600);
  Missile* own = Player(330, 700);
  ASSERT_FALSE(city->ShieldHitTest(300, 600));
  game->CheckCollisions();
  EXPECT_EQ(on_building->state, MISSILE_GROWING);
  EXPECT_EQ(on_building->y, 700);
  EXPECT_EQ(in_the_gap->state, MISSILE_FLYING);
  EXPECT_EQ(own->state, MISSILE_FLYING);
}

// Only pure white in the last frame's light sets a missile off, of either side.
TEST_F(GameCollisionsTest, PureWhiteLightSetsMissilesOff) {
  PaintLight([] {
    al_put_pixel(700, 250, al_map_rgb(255, 255, 255));
    al_put_pixel(720, 250, al_map_rgb(254, 255, 255));
    al_put_pixel(740, 250, al_map_rgb(255, 255, 254));
    al_put_pixel(760, 250, al_map_rgba(255, 255, 255, 0));
    al_put_pixel(0, 0, al_map_rgb(255, 255, 255));
  });
  Missile* white = Enemy(700.7, 250.2);
  Missile* own = Player(760, 250);
  Missile* nearly = Enemy(720, 250);
  Missile* yellowish = Enemy(740, 250);
  Missile* outside = Enemy(-5, -3);
  game->CheckCollisions();
  EXPECT_EQ(white->state, MISSILE_GROWING);
  EXPECT_EQ(own->state, MISSILE_GROWING) << "alpha is not compared";
  EXPECT_EQ(nearly->state, MISSILE_FLYING);
  EXPECT_EQ(yellowish->state, MISSILE_FLYING);
  EXPECT_EQ(outside->state, MISSILE_FLYING);
}

// The light is read at each missile's truncated centre, however near the edges; a
// centre outside the buffer reads nothing, whatever lies next to it or at the same
// place in memory one row on.
TEST_F(GameCollisionsTest, TheLightIsReadAtEachMissileUpToTheEdgesOfTheBuffer) {
  PaintLight([] {
    const ALLEGRO_COLOR white = al_map_rgb(255, 255, 255);
    for (const auto& p : {std::make_pair(0, 0), {1023, 767}, {1023, 100}, {0, 101}, {1023, 0}, {5, 767}, {300, 300}}) {
      al_put_pixel(p.first, p.second, white);
    }
  });
  struct Case {
    double x, y;
    bool set_off;
  } cases[] = {
      {-0.7, -0.2, true},       // truncates to (0, 0)
      {1023.9, 767.9, true},    // the last pixel
      {1024, 100, false},       // right of (1023, 100), where (0, 101) lies in memory
      {-1, 1, false},           // left of (0, 1), where (1023, 0) lies in memory
      {5, 768, false},          // below (5, 767)
      {-1.2, 0, false},         // truncates to -1
      {300.5, 300.5, true},     // two missiles on one pixel
      {300.2, 300.9, true},
      {301, 300, false},
  };
  std::vector<Missile*> missiles;
  for (const Case& c : cases) missiles.push_back(Player(c.x, c.y));
  game->CheckCollisions();
  for (size_t i = 0; i < missiles.size(); ++i) {
    EXPECT_EQ(missiles[i]->state, cases[i].set_off ? MISSILE_GROWING : MISSILE_FLYING)
        << "(" << cases[i].x << ", " << cases[i].y << ")";
  }
}

// Many missiles over scattered light: each is set off exactly when the pixel under it,
// read from the whole buffer, is white.
TEST_F(GameCollisionsTest, ManyMissilesAreSetOffByTheWhiteUnderThemAlone) {
  std::mt19937 random(7);
  std::vector<std::pair<int, int>> white;
  PaintLight([&] {
    for (int i = 0; i < 300; ++i) {
      const int x = std::uniform_int_distribution<int>(0, 1023)(random);
      const int y = std::uniform_int_distribution<int>(0, 767)(random);
      al_put_pixel(x, y, i % 3 ? al_map_rgb(255, 255, 255) : al_map_rgb(255, 254, 255));
      if (i % 3) white.emplace_back(x, y);
    }
  });
  std::vector<Missile*> missiles;
  for (int i = 0; i < 400; ++i) {
    if (i % 2 == 0 && !white.empty()) {
      const auto& p = white[(i / 2) % white.size()];
      missiles.push_back(Player(p.first + 0.5, p.second + 0.25));
    } else {
      missiles.push_back(Player(std::uniform_real_distribution<double>(-20, 1044)(random),
                                std::uniform_real_distribution<double>(-20, 788)(random)));
    }
  }
  ALLEGRO_BITMAP* light = game->cbuffer.bitmap;
  std::vector<bool> expected;
  ASSERT_NE(al_lock_bitmap(light, ALLEGRO_PIXEL_FORMAT_ANY_32_WITH_ALPHA, ALLEGRO_LOCK_READONLY), nullptr);
  for (Missile* m : missiles) {
    unsigned char r = 0, g = 0, b = 0;
    al_unmap_rgb(al_get_pixel(light, static_cast<int>(m->x), static_cast<int>(m->y)), &r, &g, &b);
    expected.push_back(r == 255 && g == 255 && b == 255);
  }
  al_unlock_bitmap(light);
  game->CheckCollisions();
  int set_off = 0;
  for (size_t i = 0; i < missiles.size(); ++i) {
    EXPECT_EQ(missiles[i]->state, expected[i] ? MISSILE_GROWING : MISSILE_FLYING)
        << "(" << missiles[i]->x << ", " << missiles[i]->y << ")";
    set_off += expected[i];
  }
  EXPECT_GT(set_off, 150);
}

TEST_F(GameCollisionsTest, TheEndOfAGameIsDecidedLossFirst) {
  // Easy: a tenth of the city must stand.
  ASSERT_FLOAT_EQ(game->settings.player_percent_city_left, 0.1f);
  struct Case {
    const char* name;
    float threshold;  // the fraction of the city that must stand
    int standing;     // -1 for the whole city
    bool stock_left;
    bool missile_in_play;
    int state;
  };
  const Case cases[] = {
      {"whole city with stock", 0.1f, -1, true, false, GAME_PLAYING},
      {"no stock, none in play", 0.1f, -1, false, false, GAME_WON},
      {"no stock, the last one still exploding", 0.1f, -1, false, true, GAME_PLAYING},
      // 0.1f lies a little above a tenth, so a tenth standing is below it.
      {"a tenth standing", 0.1f, kCityPixels / 10, true, false, GAME_LOST},
      {"one pixel more than a tenth", 0.1f, kCityPixels / 10 + 1, true, false, GAME_PLAYING},
      // A half is exact in both: the city standing at the threshold itself is lost.
      {"exactly half standing, half must stand", 0.5f, kCityPixels / 2, true, false, GAME_LOST},
      {"one pixel more than half", 0.5f, kCityPixels / 2 + 1, true, false, GAME_PLAYING},
      {"nothing standing and no stock", 0.1f, 0, false, false, GAME_LOST},
      // All of it must stand: the whole city goes on (its quotient is not a number),
      // a single lost pixel loses.
      {"all must stand, whole city", 1.0f, -1, true, false, GAME_PLAYING},
      {"all must stand, whole city and no stock", 1.0f, -1, false, false, GAME_WON},
      {"all must stand, one pixel lost", 1.0f, kCityPixels - 1, true, false, GAME_LOST},
      // More than all of it: never lost this way.
      {"more than all, nothing standing", 1.5f, 0, true, false, GAME_PLAYING},
      {"more than all, nothing standing and no stock", 1.5f, 0, false, false, GAME_WON},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    game->state = GAME_MENU;
    game->state = game->HandleEvent(KeyDownEvent(KEY_CODE_1));
    ASSERT_EQ(game->state, GAME_PLAYING);
    game->settings.player_percent_city_left = c.threshold;
    if (c.standing >= 0) LeaveStanding(c.standing);
    if (!c.stock_left) game->enemy->battery->left = 0;
    if (c.missile_in_play) Enemy(100, 100, MISSILE_SHRINKING, 3);
    EXPECT_EQ(game->CheckWinLose(), c.state);
  }
}

// Contact is judged exactly however far apart the two are: a launcher 49 window
// widths out, an explosion radius above 46,340, and positions beyond int's range,
// whose squared distances overflow an int and even 64 bits.
TEST_F(GameCollisionsTest, ContactIsJudgedExactlyAtAnyDistance) {
  const double far_x = 1024 * 49.0;
  const double huge = 1e300;
  struct Case {
    const char* what;
    double ex, ey, radius;  // the player's explosion
    double fx, fy;          // the enemy's flying missile
    bool set_off;
  };
  const Case cases[] = {
      {"from a launcher 49 widths out, far from the explosion", 300, 100, 100, far_x, 100, false},
      {"both far out, on the rim", far_x, 100, 100, far_x + 60, 180, true},
      {"both far out, a pixel beyond the rim", far_x, 100, 100, far_x + 60, 181, false},
      {"a radius of 50000, on its rim", 500, 100, 50000, 30500, 40100, true},
      {"a radius of 50000, a pixel beyond its rim", 500, 100, 50000, 30500, 40101, false},
      {"beyond int's range, on opposite sides", huge, huge, huge, -huge, -huge, false},
      {"beyond int's range, held at its end", -huge, 100, 100, -huge, 150, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    game->player->battery->launchers[0]->ClearMissiles();
    game->enemy->battery->launchers[0]->ClearMissiles();
    Player(c.ex, c.ey, MISSILE_FULL, c.radius);
    Missile* flying = Enemy(c.fx, c.fy);
    game->CheckCollisions();
    EXPECT_EQ(flying->state, c.set_off ? MISSILE_GROWING : MISSILE_FLYING);
  }
}

// Such a missile (a speed that is not a number puts it there) lies on no pixel: it
// hits no city, no shield and no light, and no explosion reaches it or comes from it.
TEST_F(GameCollisionsTest, AMissileWhosePositionIsNotANumberTouchesNothing) {
  const double nan = std::nan("");
  PaintLight([] { al_clear_to_color(al_map_rgb(255, 255, 255)); });
  const double full = city->GetShield().Strength();
  Missile* lost = Enemy(nan, nan);
  Missile* lost_height = Enemy(300, nan);
  Missile* lost_exploding = Player(nan, 700, MISSILE_FULL, 40);
  game->CheckCollisions();
  EXPECT_EQ(lost->state, MISSILE_FLYING);
  EXPECT_EQ(lost_height->state, MISSILE_FLYING);
  EXPECT_EQ(lost_exploding->state, MISSILE_FULL);
  EXPECT_EQ(city->GetShield().Strength(), full);
  city->RecountPixels();
  EXPECT_EQ(city->Left(), city->Total()) << "a lost explosion erases nothing";
}

// The collisions of a step are judged on the states the step began with: what is set
// off in it acts from the next step.
TEST_F(GameCollisionsTest, AMissileSetOffInAStepSetsOffNothingElseInThatStep) {
  // The city sets it off after the contacts are judged; its explosion, still of
  // radius 0, reaches the player's missile on its pixel only in the next step.
  Missile* own = Player(300.5, 700.5);
  Missile* on_building = Enemy(300, 700);
  game->CheckCollisions();
  EXPECT_EQ(on_building->state, MISSILE_GROWING);
  EXPECT_EQ(own->state, MISSILE_FLYING);
  game->CheckCollisions();
  EXPECT_EQ(own->state, MISSILE_GROWING);

  // Set off in its own turn it still counts as flying for the rest of that turn. A
  // flying missile has no radius in play, where what it touches its setter touches
  // too; given one, it shows the rule.
  Missile* first = Player(600, 150, MISSILE_FLYING, 30);
  Missile* setter = Enemy(600, 175, MISSILE_FULL, 5);
  Missile* beyond_the_setter = Enemy(600, 120);
  game->CheckCollisions();
  EXPECT_EQ(first->state, MISSILE_GROWING);
  EXPECT_EQ(setter->state, MISSILE_FULL);
  EXPECT_EQ(beyond_the_setter->state, MISSILE_FLYING);
}

// The collisions draw into the city's working copy and put the window back as they
// found it: its target and target stack, its blender and the depth of its blender
// stack.
TEST_F(GameCollisionsTest, TheWindowsTargetAndBlenderAreLeftAsTheyWere) {
  Allegro5GraphicsContext* window = dynamic_cast<Allegro5GraphicsContext*>(game_window);
  ASSERT_NE(window, nullptr);
  Player(300, 700, MISSILE_FULL, 10);
  const struct {
    const char* what;
    KavelImage* pushed;  // null: the back buffer, nothing pushed
    bool own_blender;
  } cases[] = {{"the back buffer", nullptr, false}, {"a pushed target and a blender", &game->background, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.pushed) window->PushDrawingTarget(c.pushed);
    if (c.own_blender) window->SetNoPMAlphaBlender();
    KavelImage* target = window->GetDrawingTarget();
    const size_t stack = window->TargetStack().size();
    const size_t blenders = window->BlenderStack().size();
    const Allegro5GraphicsContext::Blender blender = window->CurrentBlender();
    game->CheckCollisions();
    EXPECT_EQ(window->GetDrawingTarget(), target);
    EXPECT_EQ(al_get_target_bitmap(), static_cast<Allegro5Image*>(target)->bitmap);
    EXPECT_EQ(window->TargetStack().size(), stack);
    EXPECT_EQ(window->BlenderStack().size(), blenders);
    const Allegro5GraphicsContext::Blender after = window->CurrentBlender();
    EXPECT_EQ(after.op, blender.op);
    EXPECT_EQ(after.src, blender.src);
    EXPECT_EQ(after.dst, blender.dst);
    if (c.own_blender) window->RestoreLastBlendingState();
    if (c.pushed) window->PopDrawingTarget();
  }
}

// One whole step: the sides move, the collisions run, and the test decides.
TEST_F(GameCollisionsTest, AStepThatLeavesTooLittleCityLosesTheGame) {
  LeaveStanding(kCityPixels / 10 + 300);
  Player(500, kCityStandingTop + 4, MISSILE_FULL, 40);
  game->Update(1.0 / 60.0);
  EXPECT_EQ(game->state, GAME_LOST);
}

}  // namespace
