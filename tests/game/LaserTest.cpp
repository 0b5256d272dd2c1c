/*
 * Checks the laser's three layers without drawing. LaserShot widens and narrows over its life,
 * tests points against its line and builds its beam's six vertices. LaserCannon aims a line of
 * fixed length from its origin and fires shots along it. Laser sets up three cannons from
 * GameSettings, aims them together, and fires, ages and clears all their shots. Cannons take each
 * shot's width and duration from the globals laser_width and laser_duration, which Laser::Setup
 * writes, so the fixture saves and restores them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameGlobals.hpp"
#include "GameSettings.hpp"
#include "InputState.hpp"
#include "InputTestSupport.hpp"
#include "KavelException.hpp"
#include "Laser.hpp"
#include "LaserCannon.hpp"
#include "LaserShot.hpp"
#include "LogCapture.hpp"

namespace {

// One sixtieth of a second for each update step.
const double kStep = 1.0 / 60.0;

// Settings with only the laser fields set: width 30 and duration 1 unless given.
GameSettings LaserSettings(const std::string& colors, const std::string& mode, float width = 30.0f,
                           float duration = 1.0f) {
  GameSettings s;
  s.player_laser_color_string = colors;
  s.player_laser_blend_mode_string = mode;
  s.player_laser_width = width;
  s.player_laser_duration = duration;
  return s;
}

struct Rgba {
  float r, g, b, a;
};

// EXPECT_FLOAT_EQ allows only a few units of float rounding per channel, and each failure names
// its case.
void ExpectColor(const KavelColor& c, Rgba e, const std::string& what) {
  EXPECT_FLOAT_EQ(c.fr, e.r) << what;
  EXPECT_FLOAT_EQ(c.fg, e.g) << what;
  EXPECT_FLOAT_EQ(c.fb, e.b) << what;
  EXPECT_FLOAT_EQ(c.fa, e.a) << what;
}

// The laser globals belong to every test; each puts them back.
class LaserTest : public ::testing::Test {
 protected:
  // Saved before the test body writes them, and written back in TearDown even if the test fails.
  void SetUp() override {
    saved_width = laser_width;
    saved_duration = laser_duration;
  }
  void TearDown() override {
    laser_width = saved_width;
    laser_duration = saved_duration;
  }
  double saved_width = 0.0;
  double saved_duration = 0.0;
};

}  // namespace

// The width rises linearly to full_width at half the duration and falls back. A 40-wide shot of 1
// s gives 20 at 0.25 s, 40 at 0.5 s and 20 at 0.75 s.
TEST(LaserShotTest, WidensToItsFullWidthAtHalfItsLifeAndNarrowsBack) {
  LaserShot shot(0.0f, 0.0f, 100.0f, 0.0f, 40.0f, 1.0f);
  EXPECT_EQ(shot.time_left, 1.0f);
  EXPECT_EQ(shot.width, 0.0f);
  const struct {
    double at;
    float width;
  } marks[] = {{0.25, 20.0f}, {0.5, 40.0f}, {0.75, 20.0f}};
  double t = 0.0;
  for (const auto& mark : marks) {
    // Update takes the time since the last call, so each mark passes the difference; it returns
    // false while the shot lives.
    EXPECT_FALSE(shot.Update(mark.at - t));
    t = mark.at;
    EXPECT_NEAR(shot.width, mark.width, 1e-4) << mark.at;
  }
}

// In steps of 1/60 a 1 s shot ends on step 60 or 61, since float rounding of the running time
// decides which, so both are accepted.
TEST(LaserShotTest, ExpiresInTheFirstStepThatTakesItsTimeBelowZero) {
  LaserShot shot(0.0f, 0.0f, 100.0f, 0.0f, 40.0f, 1.0f);
  int steps = 1;
  while (!shot.Update(kStep) && steps < 1000) ++steps;
  EXPECT_GE(steps, 60);
  EXPECT_LE(steps, 61) << "about 1 s after it was fired";
}

// A zero duration survives an update of zero time with no width, and ends at the first real step.
TEST(LaserShotTest, ShotWithoutDurationHasNoWidth) {
  LaserShot shot(0.0f, 0.0f, 100.0f, 0.0f, 40.0f, 0.0f);
  EXPECT_FALSE(shot.Update(0.0));
  EXPECT_EQ(shot.width, 0.0f);
  EXPECT_TRUE(shot.Update(kStep));
}

// Hits measures from the pixel's centre, half a pixel right and down, to the whole line, against
// half the current width. A width of 10 gives a reach of 5.
TEST(LaserShotTest, HitsWithinHalfItsCurrentWidthOfItsLine) {
  LaserShot shot(0.0f, 100.0f, 200.0f, 100.0f, 10.0f, 1.0f);
  EXPECT_FALSE(shot.Hits(50, 100)) << "a new shot has no width";
  shot.Update(0.5);
  ASSERT_FLOAT_EQ(shot.width, 10.0f);
  EXPECT_TRUE(shot.Hits(50, 100));
  EXPECT_TRUE(shot.Hits(50, 104)) << "pixel centre 104.5 lies 4.5 from the line";
  EXPECT_FALSE(shot.Hits(50, 105)) << "5.5 is beyond half the width";
  EXPECT_TRUE(shot.Hits(50, 95)) << "95.5 lies 4.5 away on the other side";
  EXPECT_TRUE(shot.Hits(500, 100)) << "the line, not the segment";
}

// Vertices 0 and 3 lie on the line's start and end in the core colour scaled by 1/12. The other
// four lie half the width to each side in the edge colour, unscaled.
TEST(LaserShotTest, BeamIsAFanFromTheDimCoreLineToTheEdgeColourAtItsSides) {
  // The expected core scale of 1/12 holds only at 60 frames a second.
  ASSERT_EQ(frame_rate, 60);
  LaserShot shot(100.0f, 500.0f, 100.0f, 100.0f, 20.0f, 1.0f);  // straight up
  shot.Update(0.5);
  ASSERT_FLOAT_EQ(shot.width, 20.0f);
  const KavelColor core(0.0f, 1.0f, 1.0f, 1.0f);
  const KavelColor edge(0.5f, 0.25f, 1.0f, 1.0f);
  LaserVertex v[6];
  shot.BeamVertices(core, edge, v);
  // Up is angle -90 degrees: its left (-180) is -x, its right (0) is +x.
  const float expected[6][2] = {{100, 500}, {90, 500}, {90, 100}, {100, 100}, {110, 100}, {110, 500}};
  const float k = 1.0f / 12.0f;
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].x, expected[i][0], 1e-3) << i;
    EXPECT_NEAR(v[i].y, expected[i][1], 1e-3) << i;
    const bool centre = i == 0 || i == 3;
    EXPECT_FLOAT_EQ(v[i].r, centre ? 0.0f : 0.5f) << i;
    EXPECT_FLOAT_EQ(v[i].g, centre ? k : 0.25f) << i;
    EXPECT_FLOAT_EQ(v[i].b, centre ? k : 1.0f) << i;
    EXPECT_FLOAT_EQ(v[i].a, centre ? k : 1.0f) << i;
  }
}

// A cannon's end is its origin plus its length along the angle. Aiming at (300, 368) from (0, 768)
// gives the direction (300, -400), a 3-4-5 triangle, so a length of 1280 ends at (768, 768 -
// 1024).
TEST_F(LaserTest, CannonAimsItsWholeLengthAndFiresAlongIt) {
  LaserCannon cannon(0.0f, 768.0f, 1280.0);
  EXPECT_EQ(cannon.end_x, 0.0f);
  EXPECT_EQ(cannon.end_y, 768.0f);
  EXPECT_EQ(cannon.angle, 0.0);
  cannon.Aim(300, 368);  // a 3-4-5 triangle
  EXPECT_NEAR(cannon.end_x, 768.0f, 1e-3);
  EXPECT_NEAR(cannon.end_y, 768.0f - 1024.0f, 1e-3);
  EXPECT_DOUBLE_EQ(cannon.angle, std::atan2(-400.0, 300.0));

  // Fire reads these globals at the moment of firing, so the shot carries 12 and 0.75.
  laser_width = 12.0;
  laser_duration = 0.75;
  cannon.Fire();
  ASSERT_EQ(cannon.shots.size(), 1u);
  const LaserShot* first = cannon.shots[0];
  EXPECT_EQ(first->x1, 0.0f);
  EXPECT_EQ(first->y1, 768.0f);
  EXPECT_EQ(first->x2, cannon.end_x);
  EXPECT_EQ(first->y2, cannon.end_y);
  EXPECT_EQ(first->full_width, 12.0f);
  EXPECT_EQ(first->duration, 0.75f);

  // Aiming along the bottom edge gives angle 0, with the end a full length to the right at x 1280.
  cannon.Aim(1000, 768);
  EXPECT_NEAR(cannon.end_x, 1280.0f, 1e-3);
  EXPECT_NEAR(first->x2, 768.0f, 1e-3) << "a shot keeps its own end when the cannon moves";
  cannon.Fire();
  EXPECT_EQ(cannon.shots[1]->y2, 768.0f);
}

// Shots of 0.1 s and 1 s alternate. After 0.2 s the short ones are gone, and the long ones keep
// their firing order.
TEST_F(LaserTest, CannonDropsExpiredShotsAndKeepsTheOthersInOrder) {
  LaserCannon cannon(0.0f, 0.0f, 10.0);
  laser_duration = 0.1;
  cannon.Fire();
  laser_duration = 1.0;
  cannon.Fire();
  laser_duration = 0.1;
  cannon.Fire();
  laser_duration = 1.0;
  cannon.Fire();
  std::vector<LaserShot*> before = cannon.shots;
  cannon.Update(0.2);
  EXPECT_EQ(cannon.shots, std::vector<LaserShot*>({before[1], before[3]}));
  cannon.ClearShots();
  EXPECT_TRUE(cannon.shots.empty());
}

// The cannons stand at the left, middle and right of the bottom edge. Each length of 1280 is the
// diagonal of the 1024 by 768 window.
TEST_F(LaserTest, SetupPlacesThreeCannonsOnTheBottomEdge) {
  // The test world's window size reaches Setup through these globals.
  ASSERT_EQ(screen_width, 1024);
  ASSERT_EQ(screen_height, 768);
  Laser laser;
  EXPECT_EQ(laser.aim_x, 0.0);
  EXPECT_TRUE(laser.cannons.empty());
  laser.Setup(LaserSettings("RGB", "SOLID", 40.0f, 1.5f));
  ASSERT_EQ(laser.cannons.size(), 3u);
  const float xs[] = {0.0f, 512.0f, 1024.0f};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(laser.cannons[i]->origin_x, xs[i]);
    EXPECT_EQ(laser.cannons[i]->origin_y, 768.0f);
    EXPECT_EQ(laser.cannons[i]->length, 1280.0) << "the window's diagonal";
  }
  // Setup copies the settings' width and duration into the globals the cannons fire with.
  EXPECT_EQ(laser_width, 40.0);
  EXPECT_EQ(laser_duration, 1.5);

  // A second setup still leaves three cannons, not six.
  laser.Setup(LaserSettings("WWW", "BLEND"));
  EXPECT_EQ(laser.cannons.size(), 3u) << "a second setup replaces the cannons";
}

// SOLID gives each cannon an edge equal to its core. BLEND gives a fully transparent black edge,
// so its beams fade out at their sides.
TEST_F(LaserTest, ColourSetsAndBlendModesGiveEachCannonItsColours) {
  const Rgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, cyan{0, 1, 1, 1}, magenta{1, 0, 1, 1},
      yellow{1, 1, 0, 1}, white{1, 1, 1, 1}, fading{0, 0, 0, 0};
  const struct {
    const char* colors;
    Rgba cores[3];
  } sets[] = {{"RGB", {red, green, blue}}, {"CMY", {cyan, magenta, yellow}}, {"WWW", {white, white, white}}};
  for (const auto& set : sets) {
    for (const char* mode : {"SOLID", "BLEND"}) {
      Laser laser;
      laser.Setup(LaserSettings(set.colors, mode));
      for (int i = 0; i < 3; ++i) {
        const std::string what = std::string(set.colors) + " " + mode + " #" + std::to_string(i);
        ExpectColor(laser.cannons[i]->core, set.cores[i], what);
        ExpectColor(laser.cannons[i]->edge, std::string(mode) == "SOLID" ? set.cores[i] : fading, what);
      }
    }
  }
}

// Names are case-sensitive, and empty strings are refused; each text is both logged and thrown.
// The failed setup leaves three cannons in place, while laser_width keeps 1.0 rather than the 99
// asked for.
TEST_F(LaserTest, UnknownBlendModeOrColourSetThrowsWithTheCannonsInPlace) {
  const struct {
    const char* colors;
    const char* mode;
    const char* text;
  } cases[] = {
      {"RGB", "solid", "Laser blend mode not supported. Invalid value is 'solid'."},
      {"rgb", "SOLID", "Failed to read valid value from laser color string. str is 'rgb'"},
      {"xyz", "ADD", "Laser blend mode not supported. Invalid value is 'ADD'."},
      {"", "BLEND", "Failed to read valid value from laser color string. str is ''"},
      {"RGB", "", "Laser blend mode not supported. Invalid value is ''."},
  };
  for (const auto& c : cases) {
    laser_width = 1.0;
    Laser laser;
    LogCapture log;
    try {
      laser.Setup(LaserSettings(c.colors, c.mode, 99.0f));
      ADD_FAILURE() << "no exception for " << c.colors << " " << c.mode;
    } catch (const KavelException& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    EXPECT_TRUE(log.Contains(c.text)) << "the exception logs its text";
    EXPECT_EQ(laser.cannons.size(), 3u);
    EXPECT_EQ(laser_width, 1.0) << "the globals are only set by a setup that succeeds";
  }
}

// Aim adds half a pixel to both coordinates, so every cannon's line passes through the centre of
// the aimed pixel.
TEST_F(LaserTest, AimsEveryCannonAtThePixelCentre) {
  Laser laser;
  laser.Setup(LaserSettings("RGB", "SOLID"));
  laser.Aim(300, 200);
  EXPECT_EQ(laser.aim_x, 300.5);
  EXPECT_EQ(laser.aim_y, 200.5);
  for (const LaserCannon* cannon : laser.cannons) {
    EXPECT_DOUBLE_EQ(cannon->angle, std::atan2(200.5 - cannon->origin_y, 300.5 - cannon->origin_x));
    // The pixel's centre lies on every aim line, not its corner.
    const double t = (300.5 - cannon->origin_x) / (cannon->end_x - cannon->origin_x);
    EXPECT_NEAR(cannon->origin_y + t * (cannon->end_y - cannon->origin_y), 200.5, 1e-3);
  }
}

// GetShots lists the shots cannon by cannon, each cannon's in firing order, so two fires give
// cannon 0 indices 0 and 1, cannon 1 indices 2 and 3, and cannon 2 indices 4 and 5.
TEST_F(LaserTest, FireAddsAShotToEveryCannonAndUpdateAgesThem) {
  Laser laser;
  laser.Setup(LaserSettings("CMY", "BLEND", 20.0f, 0.5f));
  laser.Aim(512, 100);
  laser.Fire();
  laser.Fire();
  std::vector<LaserShot*> shots = laser.GetShots();
  ASSERT_EQ(shots.size(), 6u);
  EXPECT_EQ(shots[0], laser.cannons[0]->shots[0]);
  EXPECT_EQ(shots[2], laser.cannons[1]->shots[0]);
  EXPECT_EQ(shots[5], laser.cannons[2]->shots[1]);
  // At 0.25 s a 0.5 s shot is at its full width of 20; by 0.55 s every shot has expired.
  laser.Update(0.25);
  EXPECT_NEAR(shots[3]->width, 20.0f, 1e-4);
  laser.Update(0.3);
  EXPECT_TRUE(laser.GetShots().empty());
  laser.Fire();
  // ClearShots removes the shots but keeps the cannons.
  laser.ClearShots();
  EXPECT_TRUE(laser.GetShots().empty());
  EXPECT_EQ(laser.cannons.size(), 3u);
}

// A right-button press counts as held only after the next input update, here a mouse move. While
// held, each CheckInput fires all three cannons once; after the release it fires nothing.
TEST_F(LaserTest, CheckInputFiresWhileTheRightButtonIsHeld) {
  ResetInputState();
  Laser laser;
  laser.Setup(LaserSettings("RGB", "SOLID"));
  UpdateInputState(MouseButtonEvent(true, MOUSE_RMB));
  laser.CheckInput();
  EXPECT_TRUE(laser.GetShots().empty()) << "a press is not yet held";
  UpdateInputState(MouseAxesEvent(5, 5, 0, 0, 1, 1, 0, 0));
  laser.CheckInput();
  EXPECT_EQ(laser.GetShots().size(), 3u);
  UpdateInputState(MouseButtonEvent(false, MOUSE_RMB));
  laser.CheckInput();
  EXPECT_EQ(laser.GetShots().size(), 3u);
  // Leaves the global input state clear for later tests.
  ResetInputState();
}
