// The real program played through its window: keys and mouse by xdotool, what the
// game does seen on the screen and in its log.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "TorvaneProgram.hpp"

namespace torvane_test {
namespace {

int LowestMissileHead(const Screen& s) {
  const std::vector<int> rows = s.MissileHeadRows(s.Height() / 3);
  return rows.empty() ? -1 : *std::max_element(rows.begin(), rows.end());
}

const Rgb kBlack{0, 0, 0};

// A player's missile in flight over the unlit sky: a 3 by 3 square of pure white with
// black 5 pixels out on all four sides. The shield's white band and the white rims of
// explosions never have black all round.
bool PlayerMissileInTheSky(const Screen& s) {
  const Rgb white{255, 255, 255};
  for (int py = 6; py < s.Height() - 6; ++py) {
    for (int px = 6; px < s.Width() - 6; ++px) {
      bool head = true;
      for (int dy = -1; dy <= 1 && head; ++dy) {
        for (int dx = -1; dx <= 1 && head; ++dx) head = s.At(px + dx, py + dy) == white;
      }
      if (head && s.At(px - 5, py) == kBlack && s.At(px + 5, py) == kBlack && s.At(px, py - 5) == kBlack &&
          s.At(px, py + 5) == kBlack) {
        return true;
      }
    }
  }
  return false;
}

// One cannon of the easy game's "RGB" laser: where it stands and the channels of its
// colour.
struct Cannon {
  const char* name;
  double x, y;
  bool r, g, b;
};
const Cannon kCannons[] = {{"left, red", 0, 768, true, false, false},
                           {"middle, green", 512, 768, false, true, false},
                           {"right, blue", 1024, 768, false, false, true}};

// Points beside a cannon's beam aimed at (ax, ay): 8 pixels to either side of its
// centre line, beyond the aim point up in the sky, where its aim line alone lights
// nothing and the player's explosions around the aim point do not reach.
std::vector<std::pair<int, int>> BesideTheBeam(const Cannon& c, double ax, double ay) {
  const double length = std::hypot(ax - c.x, ay - c.y);
  const double ux = (ax - c.x) / length;
  const double uy = (ay - c.y) / length;
  std::vector<std::pair<int, int>> points;
  for (double row : {150.0, 100.0, 50.0}) {
    const double t = (row - c.y) / uy;
    for (int side : {-8, 8}) {
      points.emplace_back(static_cast<int>(c.x + t * ux - side * uy), static_cast<int>(c.y + t * uy + side * ux));
    }
  }
  return points;
}

// The sky lit by that cannon's colour alone: some of its channels, none of the others.
bool LitBy(const Cannon& c, const Rgb& p) {
  if ((!c.r && p.r) || (!c.g && p.g) || (!c.b && p.b)) return false;
  return p.r + p.g + p.b > 0;
}

// The game's laser is aimed at the pixel centre under the mouse at (600, 330).
const double kAimX = 600.5;
const double kAimY = 330.5;

// Each beam lights the points beside it, but for one that an enemy missile may cross.
bool BeamsLit(const Screen& s) {
  for (const Cannon& c : kCannons) {
    int lit = 0;
    for (const auto& p : BesideTheBeam(c, kAimX, kAimY)) lit += LitBy(c, s.At(p.first, p.second));
    if (lit < 5) return false;
  }
  return true;
}

bool BeamsDark(const Screen& s) {
  for (const Cannon& c : kCannons) {
    for (const auto& p : BesideTheBeam(c, kAimX, kAimY)) {
      if (!(s.At(p.first, p.second) == kBlack)) return false;
    }
  }
  return true;
}

std::string BeamsSeen(const Screen& s) {
  std::string seen;
  for (const Cannon& c : kCannons) {
    seen += std::string("\n  ") + c.name + ":";
    for (const auto& p : BesideTheBeam(c, kAimX, kAimY)) {
      const Rgb colour = s.At(p.first, p.second);
      seen += " (" + std::to_string(p.first) + ", " + std::to_string(p.second) + ") " + std::to_string(colour.r) + " " +
              std::to_string(colour.g) + " " + std::to_string(colour.b);
    }
  }
  return seen;
}

// The default easy game: the enemy's first missile falls into view, the player fires
// both weapons, Escape leads back to the menu and from there out of the program.
TEST_F(TorvaneProgramTest, KeyOneStartsAGameThatMovesAndEscapeLeavesItThenTheProgram) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  // The aim lines stay low, out of the way of the falling missile.
  ASSERT_TRUE(Mouse(512, 740));
  ASSERT_TRUE(Key("1"));
  ASSERT_TRUE(run.WaitForLog("Player::Setup - spread is 1", 20)) << "key 1 did not start Chicago";

  // The enemy fires at once from above the window; only the game's steps bring the
  // missile into view and then further down.
  int first = -1;
  ASSERT_TRUE(WaitForScreen([&](const Screen& s) { return (first = LowestMissileHead(s)) >= 0; }, 60))
      << "no enemy missile came into view";
  int second = -1;
  EXPECT_TRUE(WaitForScreen([&](const Screen& s) { return (second = LowestMissileHead(s)) >= first + 5; }, 30))
      << "the missile stayed at row " << first << " (last seen at " << second << ")";

  // Each click fires a missile from the bottom centre; they rise past the city.
  for (const char* at : {"300 300", "520 250", "700 330"}) {
    ASSERT_TRUE(Shell(std::string("xdotool mousemove --window ") + Id() + " " + at + " click 1"));
    Sleep(0.2);
  }
  EXPECT_TRUE(WaitForScreen(PlayerMissileInTheSky, 60)) << "no missile of the player's came into the sky";

  // Held, the laser fires on every event: the three beams light the sky on either
  // side of their aim lines, each in its cannon's colour, and fade once it is let go.
  // They widen with the game's steps, which a slow build takes more slowly.
  ASSERT_TRUE(Mouse(600, 330, "mousedown 3"));
  Sleep(0.6);
  const bool lit = WaitForScreen(BeamsLit, 60);
  ASSERT_TRUE(Mouse(600, 330, "mouseup 3"));
  KeepScreenshot("play");
  EXPECT_TRUE(lit) << "the beams are not lit:" << BeamsSeen(screen);
  EXPECT_TRUE(WaitForScreen(BeamsDark, 60))
      << "the beams' light stayed after the laser was let go";

  ASSERT_TRUE(Key("Escape"));
  EXPECT_TRUE(WaitForScreen(MenuShown, 30)) << "Escape in play did not return to the menu";
  ASSERT_TRUE(Key("Escape"));
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  const std::string log = run.Log();
  EXPECT_EQ(log.rfind("Torvane log:\n", 0), 0u);
  EXPECT_TRUE(InOrder(log, {"KAVEL INFO     : Game successfully created.\n", "KAVEL INFO     : Game closed.\n"}))
      << log;
  EXPECT_EQ(log.find("Failed to load Verdana.ttf!"), std::string::npos);
  EXPECT_EQ(log.find("Game encountered an exception"), std::string::npos);
}

// A cities file as an editor may save it, with a byte-order mark and CR LF line
// ends, plays its cities; a key whose city the file does not name leaves the menu
// shown and says so, at the start and at the press.
TEST_F(TorvaneProgramTest, TheMenuKeysPlayTheCitiesTheFileNamesAndNoOthers) {
  {
    SCOPED_TRACE("a byte-order mark");
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    {
      std::ofstream cities(run.Path("Data/Cities.txt"), std::ios::binary | std::ios::trunc);
      cities << "\xEF\xBB\xBF" "Chicago,Data/Cities/Chicago.bmp\r\nNew York,Data/Cities/NewYork.bmp\r\n";
    }
    ASSERT_NO_FATAL_FAILURE(Launch(run));
    EXPECT_EQ(run.Log().find("names no city 'Chicago'"), std::string::npos) << run.Log();
    ASSERT_TRUE(Key("1"));
    EXPECT_TRUE(run.WaitForLog("Player::Setup - spread is 1", 20)) << "key 1 did not start Chicago\n" << run.Log();
    EXPECT_TRUE(WaitForScreen([](const Screen& s) { return !MenuShown(s); }, 30)) << "the menu stayed";
    RequestClose(x, window);
    EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  }
  {
    SCOPED_TRACE("no Chicago");
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    {
      std::ofstream cities(run.Path("Data/Cities.txt"), std::ios::binary | std::ios::trunc);
      cities << "Chicago ,Data/Cities/Chicago.bmp\nHouston,Data/Cities/Houston.bmp\n";
    }
    ASSERT_NO_FATAL_FAILURE(Launch(run));
    EXPECT_TRUE(InOrder(run.Output(), {"KAVEL WARN     : Game::LoadCities - the cities file 'Data/Cities.txt' names no "
                                       "city 'Chicago', so the menu's key 1 starts no game.\n",
                                       "KAVEL WARN     : Game::LoadCities - the cities file 'Data/Cities.txt' names no "
                                       "city 'New York', so the menu's key 2 starts no game.\n",
                                       "Game successfully created."}))
        << run.Output();
    ASSERT_TRUE(Key("1"));
    EXPECT_TRUE(WaitFor(
        [&] {
          return run.Output().find("KAVEL WARN     : Game::HandleEvent - there is no city named 'Chicago' to play.\n") !=
                 std::string::npos;
        },
        20))
        << run.Output();
    // The frames drawn since show the menu still.
    Sleep(0.5);
    EXPECT_TRUE(WaitForScreen(MenuShown, 30)) << "the menu went";
    EXPECT_EQ(run.Log().find("Player::Setup"), std::string::npos) << "a game was started";
    ASSERT_TRUE(Key("3"));
    EXPECT_TRUE(run.WaitForLog("Player::Setup - spread is 5", 20)) << "key 3 did not start Houston\n" << run.Log();
    RequestClose(x, window);
    EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  }
}

// One fast enemy missile whose explosion is too small to harm the city: the game is
// won as soon as it is gone, and Escape on the won screen ends the program (the key
// first leads to the menu, which then takes it).
TEST_F(TorvaneProgramTest, AShortGameIsWonAndEscapeOnTheWonScreenQuits) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_TRUE(run.WriteConfig(
      "[AI]\n"
      "enemy_num_missiles_easy = 1\n"
      "enemy_missile_speed_easy = 1000\n"
      "enemy_missile_exp_radius_easy = 2\n"
      "enemy_missile_exp_duration_easy = 0.1\n"));
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  ASSERT_TRUE(Key("1"));
  // Aims the laser for the picture; the game may already be over.
  ASSERT_TRUE(Mouse(560, 330));
  ASSERT_TRUE(WaitForScreen(WonBannerShown, 60)) << "no won banner";
  EXPECT_FALSE(LostBannerShown(screen));
  KeepScreenshot("won");

  ASSERT_TRUE(Key("Escape"));
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  EXPECT_TRUE(InOrder(run.Log(), {"Player::Setup - spread is 1", "KAVEL INFO     : Game closed.\n"})) << run.Log();
  EXPECT_EQ(run.Log().find("Game encountered an exception"), std::string::npos);
}

// Explosions that reach the city and a win fraction of 1, so that the first pixel
// lost loses: the lost banner comes up, and key 1 there starts the next game at once.
TEST_F(TorvaneProgramTest, AShortGameIsLostAndKeyOneThereStartsTheNextGame) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_TRUE(run.WriteConfig(
      "[AI]\n"
      "enemy_num_missiles_easy = 5\n"
      "enemy_time_between_launch_easy = 0.2\n"
      "enemy_missile_speed_easy = 1000\n"
      "enemy_missile_exp_radius_easy = 300\n"
      "enemy_missile_exp_duration_easy = 0.3\n"
      "player_percent_city_left_easy = 1\n"));
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  ASSERT_TRUE(Key("1"));
  ASSERT_TRUE(WaitForScreen(LostBannerShown, 60)) << "no lost banner";
  EXPECT_FALSE(WonBannerShown(screen));
  screen.Save("lost.png");

  ASSERT_TRUE(Key("1"));
  EXPECT_TRUE(run.WaitForLog("Player::Setup - spread is 1", 20, 2)) << "key 1 on the lost screen started no game";
  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  EXPECT_NE(run.Log().find("KAVEL INFO     : Game closed.\n"), std::string::npos) << run.Log();
  EXPECT_EQ(run.Log().find("Game encountered an exception"), std::string::npos);
}

}  // namespace
}  // namespace torvane_test
