/*
 * Tests that building a Game from a cities file either succeeds with the expected cities, state
 * and pointer, or throws a KavelException whose text, and the log lines around it, say what
 * stopped it. SetUp starts the world and writes the standard game data. Each case then spoils one
 * file (cities, config, an image or the effective settings) and constructs through
 * ConstructionFailure, which turns a thrown exception into its text. LogCapture, made just before
 * a construction, lets a test check which lines were logged, how often and in what order.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "City.hpp"
#include "Game.hpp"
#include "GameTestWorld.hpp"
#include "KavelException.hpp"

namespace {

// Reads in binary so that line ends compare byte for byte; a file that cannot be opened gives an
// empty string.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class GameConstructionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An assertion in SetUp ends the test, so no case runs without a world, and the data is only
    // written once the world has started.
    ASSERT_TRUE(StartGameWorld()) << "the Allegro system or the game window did not start";
    WriteGameData();
  }

  // The text of the exception the construction throws; empty when it succeeds.
  std::string ConstructionFailure() {
    try {
      // The game is destroyed at the end of the try block, so an empty result also means
      // construction and destruction both finished without a KavelException.
      Game game("Data/Cities.txt");
    } catch (const KavelException& e) {
      return e.what();
    }
    return "";
  }
};

TEST_F(GameConstructionTest, ABadCitiesFileStopsTheGame) {
  struct Case {
    const char* name;
    const char* content;  // null: no file
    std::string failure;
  };
  const std::string no_comma = "No comma detected. Bad city file format.\nShould be 'cityname,path/to/city.bmp'\n";
  const Case cases[] = {
      {"missing", nullptr, "Could not open game setup file (Data/Cities.txt)!\n"},
      {"empty", "", "No cities detected!\n"},
      {"empty lines only", "\n\r\n\r\n", "No cities detected!\n"},
      {"a line without a comma after good ones", "Chicago,Data/city.bmp\r\nHouston Data/city.bmp\r\n", no_comma},
      {"a bitmap that does not load", "Chicago,Data/city.bmp\nHouston,Data/nothing.bmp\n",
       "Failed to load city (Data/nothing.bmp).\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing first gives the "missing" case no file at all and stops a case from seeing the
    // previous case's content.
    std::remove("Data/Cities.txt");
    if (c.content) WriteTextFile("Data/Cities.txt", c.content);
    LogCapture log;
    EXPECT_EQ(ConstructionFailure(), c.failure);
    // The exception logs its own text with the error prefix, so the log must hold exactly the
    // thrown message.
    EXPECT_TRUE(log.Contains("KAVEL ERROR    : " + c.failure)) << "the exception logs its text";
  }
}

TEST_F(GameConstructionTest, AMissingImageStopsTheGame) {
  struct Case {
    const char* file;
    std::string failure;
  };
  const Case cases[] = {
      {"Data/Images/CloudySky.png", "Failed to load background.\n"},
      {"Data/Images/OkPointer.bmp", "Failed to load okay pointer (Data/Images/OkPointer.bmp)!\n"},
      {"Data/Images/NoPointer.bmp", "Failed to load no pointer (Data/Images/NoPointer.bmp)!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Rewriting all the data each time means only this case's image is missing, not the ones
    // removed before it.
    WriteGameData();
    std::remove(c.file);
    // The cities are loaded by then; they must go with the half-built game.
    EXPECT_EQ(ConstructionFailure(), c.failure);
  }
}

// The player's log says which value of which file stopped the game, on a line of
// its own before the game's own failure.
TEST_F(GameConstructionTest, AConfigurationValueThatDoesNotConvertOrCannotBePlayedStopsTheGame) {
  struct Case {
    const char* line;
    const char* detail;
  };
  const Case cases[] = {
      {"enemy_num_missiles_insane = lots",
       "Data/Config.txt: key 'enemy_num_missiles_insane' of difficulty insane has the value 'lots', which is not an "
       "integer\n"},
      {"enemy_missile_speed_easy = 0",
       "Data/Config.txt: key 'enemy_missile_speed_easy' of difficulty easy has the value '0', which is not above 0\n"},
      {"enemy_launcher_string_custom = 1 nan",
       "Data/Config.txt: key 'enemy_launcher_string_custom' of difficulty custom has the value '1 nan', whose "
       "launcher position #0 is not a finite number\n"},
      {"player_laser_blend_mode_string_hard = Solid",
       "Data/Config.txt: key 'player_laser_blend_mode_string_hard' of difficulty hard has the value 'Solid', which is "
       "not 'SOLID' or 'BLEND'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteTextFile("Data/Config.txt", std::string("[AI]\n") + c.line + "\n");
    LogCapture log;
    // The thrown text is the same for every bad value; only the log says which key and why.
    EXPECT_EQ(ConstructionFailure(), "Failed to load config!\n");
    const std::string text = log.Text();
    const size_t detail = text.find("KAVEL ERROR    : GameConfig::ReadStoredConfig - " + std::string(c.detail));
    EXPECT_NE(detail, std::string::npos) << text;
    // The failure line must come after the detail line, so its position is compared with the
    // detail's.
    EXPECT_GT(text.find("KAVEL ERROR    : Failed to load config!\n"), detail) << text;
  }
  std::remove("Data/Config.txt");
}

// The effective settings file records an accepted start only: a start refused by
// the settings, the cities or an image leaves the file of the last accepted start.
TEST_F(GameConstructionTest, OnlyAnAcceptedStartWritesTheEffectiveSettings) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case refusals[] = {
      {"a setting", [] { WriteTextFile("Data/Config.txt", "[AI]\nenemy_num_missiles_easy = many\n"); }},
      {"no cities file", [] { std::remove("Data/Cities.txt"); }},
      {"a city's bitmap", [] { WriteTextFile("Data/Cities.txt", "Chicago,Data/nothing.bmp\n"); }},
      {"the sky", [] { std::remove("Data/Images/CloudySky.png"); }},
      {"a pointer", [] { std::remove("Data/Images/NoPointer.bmp"); }},
  };
  for (const Case& c : refusals) {
    SCOPED_TRACE(c.what);
    WriteGameData();
    // Removed so that its existence after a refused start can only mean the refused start wrote
    // it.
    std::remove("Data/Config2.txt");
    c.spoil();
    EXPECT_NE(ConstructionFailure(), "");
    EXPECT_NE(access("Data/Config2.txt", F_OK), 0) << "a refused start wrote the effective settings";
    // A marker stands for the last accepted start; a second refused start must leave it byte for
    // byte.
    WriteTextFile("Data/Config2.txt", "last accepted\n");
    EXPECT_NE(ConstructionFailure(), "");
    EXPECT_EQ(ReadFile("Data/Config2.txt"), "last accepted\n");
  }
  WriteGameData();
  // After the refusals, one accepted start must write the effective settings, including the value
  // 12 it was given.
  WriteTextFile("Data/Config.txt", "[AI]\nenemy_num_missiles_easy = 12\n");
  EXPECT_EQ(ConstructionFailure(), "");
  EXPECT_NE(ReadFile("Data/Config2.txt").find("\nenemy_num_missiles_easy = 12\n"), std::string::npos);
  std::remove("Data/Config.txt");
}

// A record of the settings made read-only is the player's to keep: the line says
// it is not written, and the game is built all the same.
TEST_F(GameConstructionTest, AReadOnlyEffectiveSettingsFileIsKeptAndTheGameIsBuilt) {
  WriteTextFile("Data/Config2.txt", "kept\n");
  // Mode 0444 makes the file read only for its owner and everyone else.
  ASSERT_EQ(chmod("Data/Config2.txt", 0444), 0);
  LogCapture log;
  EXPECT_EQ(ConstructionFailure(), "");
  EXPECT_TRUE(log.Contains("KAVEL ERROR    : ConfigFile::SaveToFile - file Data/Config2.txt is read only!\n"))
      << log.Text();
  EXPECT_EQ(ReadFile("Data/Config2.txt"), "kept\n");
  // Write permission is given back so that the data written by later tests can replace this file.
  chmod("Data/Config2.txt", 0644);
  std::remove("Data/Config2.txt");
}

TEST_F(GameConstructionTest, CitiesAreSplitAtTheirFirstCommaAndALaterLineReplacesAnEarlierOne) {
  WriteStandardCity("Data/tall.bmp", 300);
  WriteStandardCity("Data/a,b.bmp", 100);
  // Lone "\r" and "\r\n" both end a line, and "\r\r" makes an empty line, giving five reads:
  // "Chicago,Data/tall.bmp", "", "Chicago ,Data/city.bmp", "Houston,Data/a,b.bmp" and
  // "Chicago,Data/city.bmp". The empty line is read without stopping the game. The last Chicago
  // replaces the 300-pixel one, so its top is kCityTop rather than 768 - 300.
  WriteTextFile("Data/Cities.txt",
                "Chicago,Data/tall.bmp\r\rChicago ,Data/city.bmp\rHouston,Data/a,b.bmp\r\nChicago,Data/city.bmp");
  LogCapture log;
  Game game("Data/Cities.txt");
  ASSERT_EQ(game.cities.size(), 3u);
  EXPECT_EQ(game.cities["Chicago"]->Y(), kCityTop) << "the later line's bitmap";
  EXPECT_EQ(game.cities["Chicago "]->Y(), kCityTop) << "the blank belongs to the name";
  // Split at the first comma, Houston's path is "Data/a,b.bmp", the 100-pixel city, so its top is
  // 768 - 100 = 668.
  EXPECT_EQ(game.cities["Houston"]->Y(), 768 - 100);
  EXPECT_EQ(game.state, GAME_START);
  EXPECT_EQ(game.current_city, nullptr);
  EXPECT_EQ(game.current_pointer, &game.no_pointer);
  EXPECT_EQ(log.Count("KAVEL INFO     : line read for city = '"), 5);
  EXPECT_TRUE(log.Contains("line read for city = ''\n"));
  EXPECT_TRUE(log.Contains("line read for city = 'Houston,Data/a,b.bmp'\n"));
}

TEST_F(GameConstructionTest, AFileEndingInALineEndReadsOneLastEmptyLine) {
  LogCapture log;
  Game game("Data/Cities.txt");
  // Of the four reads of the standard file, the empty one comes after its final line end.
  EXPECT_EQ(log.Count("line read for city = '"), 4);
  EXPECT_EQ(log.Count("line read for city = ''"), 1);
}

// A directory opens for reading on this platform but never reads: it is a file
// without cities rather than an endless loop.
TEST_F(GameConstructionTest, ACitiesPathThatCannotBeReadHasNoCities) {
  // The watchdog ends the test if reading the directory never returns.
  Watchdog watchdog(60, "reading a directory as the cities file");
  std::remove("Data/Cities.txt");
  MakeFolder("Data/Cities.txt");
  const std::string failure = ConstructionFailure();
  ::rmdir("Data/Cities.txt");
  // Either outcome is accepted, depending on whether the directory opens at all.
  EXPECT_TRUE(failure == "No cities detected!\n" || failure == "Could not open game setup file (Data/Cities.txt)!\n")
      << failure;
}

TEST_F(GameConstructionTest, TheMagentaOfThePointersIsMadeTransparent) {
  Game game("Data/Cities.txt");
  unsigned char r, g, b, a;
  // Pixels that were magenta must read alpha 0 after loading.
  al_unmap_rgba(al_get_pixel(game.ok_pointer.bitmap, 1, 0), &r, &g, &b, &a);
  EXPECT_EQ(a, 0);
  al_unmap_rgba(al_get_pixel(game.no_pointer.bitmap, 0, 1), &r, &g, &b, &a);
  EXPECT_EQ(a, 0);
  // A pixel of another colour keeps its green and stays fully opaque, so only magenta is made
  // transparent.
  al_unmap_rgba(al_get_pixel(game.no_pointer.bitmap, 0, 0), &r, &g, &b, &a);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(a, 255);
}

}  // namespace
