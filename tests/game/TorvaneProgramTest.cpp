// The program's start and its failures: what it does before a game is played.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TorvaneProgram.hpp"

namespace torvane_test {
namespace {

const char* const kRefused = "KAVEL ERROR    : Game encountered an exception and needs to close.\n";
const char* const kClosed = "KAVEL INFO     : Game closed.\n";

bool WriteData(const TorvaneRun& run, const std::string& name, const std::string& bytes) {
  std::ofstream file(run.Path(name), std::ios::binary | std::ios::trunc);
  file << bytes;
  return static_cast<bool>(file);
}

// The file replaced by a FIFO that nobody writes to.
bool Fifo(const TorvaneRun& run, const std::string& name) {
  std::remove(run.Path(name).c_str());
  return mkfifo(run.Path(name).c_str(), 0644) == 0;
}

// A start the game refuses is told apart from a normal quit by its exit status,
// after the lines that say why.
TEST_F(TorvaneProgramTest, ARefusedStartLogsWhyAndEndsWithAFailureStatus) {
  struct Case {
    const char* name;
    std::function<bool(TorvaneRun&)> prepare;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"no cities file",
       [](TorvaneRun& run) { return std::remove(run.Path("Data/Cities.txt").c_str()) == 0; },
       {"KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n"}},
      {"an empty cities file",
       [](TorvaneRun& run) { return WriteData(run, "Data/Cities.txt", ""); },
       {"KAVEL ERROR    : No cities detected!\n",
        "KAVEL ERROR    : Game::LoadCities - the cities file 'Data/Cities.txt' is empty.\n"}},
      {"a folder as the cities file",
       [](TorvaneRun& run) {
         return std::remove(run.Path("Data/Cities.txt").c_str()) == 0 &&
                mkdir(run.Path("Data/Cities.txt").c_str(), 0755) == 0;
       },
       {"KAVEL ERROR    : No cities detected!\n",
        "KAVEL ERROR    : Game::LoadCities - the cities file 'Data/Cities.txt' is a folder, not a file.\n"}},
      // No file the game reads can hold its start: a FIFO nobody writes to would
      // wait for ever, /dev/zero would never end.
      {"a FIFO as the cities file",
       [](TorvaneRun& run) { return Fifo(run, "Data/Cities.txt"); },
       {"KAVEL ERROR    : No cities detected!\n",
        "KAVEL ERROR    : Game::LoadCities - the cities file 'Data/Cities.txt' is a FIFO, not a regular file.\n"}},
      {"the cities file linked to /dev/zero",
       [](TorvaneRun& run) {
         return std::remove(run.Path("Data/Cities.txt").c_str()) == 0 &&
                symlink("/dev/zero", run.Path("Data/Cities.txt").c_str()) == 0;
       },
       {"KAVEL ERROR    : No cities detected!\n",
        "KAVEL ERROR    : Game::LoadCities - the cities file 'Data/Cities.txt' is a device, not a regular file.\n"}},
      {"a FIFO as the settings and as the font, without cities",
       [](TorvaneRun& run) {
         return Fifo(run, "Data/Config.txt") && Fifo(run, "Verdana.ttf") &&
                std::remove(run.Path("Data/Cities.txt").c_str()) == 0;
       },
       {"KAVEL ERROR    : Failed to load font Verdana.ttf from disk: it is a FIFO, not a regular file.\n",
        "KAVEL WARN     : Failed to load Verdana.ttf!\n",
        "KAVEL ERROR    : MemFile::ReadFileIntoMemory - failed to open file '",
        "/Data/Config.txt' for reading: it is a FIFO, not a regular file\n",
        "KAVEL WARN     : Could not load override config from file 'Data/Config.txt'",
        "KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n"}},
      {"a cities line of ten megabytes",
       [](TorvaneRun& run) {
         return WriteData(run, "Data/Cities.txt", "Chicago," + std::string(10 << 20, 'x') + "\n");
       },
       {"KAVEL ERROR    : Game::LoadCities - line 1 of the cities file 'Data/Cities.txt' holds more than 65536 "
        "bytes.\n"}},
      {"a FIFO as a city's bitmap",
       [](TorvaneRun& run) {
         return WriteData(run, "Data/Cities.txt", "Chicago,Data/piped.bmp\n") && Fifo(run, "Data/piped.bmp");
       },
       {"KAVEL ERROR    : Failed to load Data/piped.bmp from disk: it is a FIFO, not a regular file.\n",
        "KAVEL ERROR    : Failed to load city (Data/piped.bmp).\n"}},
      {"a FIFO as the sky",
       [](TorvaneRun& run) { return Fifo(run, "Data/Images/CloudySky.png"); },
       {"KAVEL ERROR    : Failed to load Data/Images/CloudySky.png from disk: it is a FIFO, not a regular file.\n",
        "KAVEL ERROR    : Failed to load background.\n"}},
      {"a FIFO as a pointer",
       [](TorvaneRun& run) { return Fifo(run, "Data/Images/OkPointer.bmp"); },
       {"KAVEL ERROR    : Failed to load Data/Images/OkPointer.bmp from disk: it is a FIFO, not a regular file.\n",
        "KAVEL ERROR    : Failed to load okay pointer (Data/Images/OkPointer.bmp)!\n"}},
      {"a binary cities file",
       [](TorvaneRun& run) { return WriteData(run, "Data/Cities.txt", std::string("\x1b[2J\xff\0\x7f", 7)); },
       {"KAVEL INFO     : line read for city = '\\x1b[2J\\xff\\x00\\x7f'\n", "KAVEL ERROR    : No comma detected."}},
      {"a setting that is no number",
       [](TorvaneRun& run) { return run.WriteConfig("[AI]\nenemy_num_missiles_easy = many\n"); },
       {"KAVEL ERROR    : Failed to load config!\n"}},
      {"settings holding a terminal's control sequences",
       [](TorvaneRun& run) {
         return run.WriteConfig("\x1b]0;title\x07 = 1\n[AI]\nplayer_laser_color_string_easy = \x1b[2JRGB\n");
       },
       {"KAVEL WARN     : GameConfig::LoadConfig - Data/Config.txt: line 1: key '\\x1b]0;title\\x07' stands above "
        "every section header and is ignored\n",
        "KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key 'player_laser_color_string_easy' of "
        "difficulty easy has the value '\\x1b[2JRGB', which is not 'RGB', 'CMY' or 'WWW'\n",
        "KAVEL ERROR    : Failed to load config!\n"}},
      {"a sky that does not load",
       [](TorvaneRun& run) { return std::remove(run.Path("Data/Images/CloudySky.png").c_str()) == 0; },
       {"KAVEL ERROR    : Failed to load background.\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    ASSERT_TRUE(c.prepare(run));
    run.Start();
    EXPECT_EQ(run.WaitForExit(60), EXIT_FAILURE) << run.Output();
    const std::string log = run.Log();
    std::string::size_type at = 0;
    for (const std::string& line : c.lines) {
      at = log.find(line, at);
      ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << log;
    }
    EXPECT_TRUE(InOrder(log.substr(at), {kRefused, kClosed})) << log;
    EXPECT_EQ(log.find("Game successfully created."), std::string::npos);
    if (log.find("Failed to load config!") != std::string::npos) {
      struct stat info;
      EXPECT_NE(stat(run.Path("Data/Config2.txt").c_str(), &info), 0) << "a refused configuration was written";
    }
    EXPECT_LT(log.size(), 1u << 20) << "a line of the cities file was logged whole";
    // The player's bytes reach neither the log nor the terminal raw.
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.Output().find('\x1b'), std::string::npos);
  }
}

// A setting that a game's start could not use stops the program at its start,
// with a line that names it and a failure status, and not when its difficulty is
// chosen.
TEST_F(TorvaneProgramTest, ASettingAGameCannotStartWithStopsTheProgramAtItsStartWithAFailureStatus) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_TRUE(run.WriteConfig("[AI]\nplayer_launcher_string_easy = 4\n"));
  run.Start();
  EXPECT_EQ(run.WaitForExit(60), EXIT_FAILURE) << run.Output();
  const std::string log = run.Log();
  EXPECT_TRUE(InOrder(log, {"KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key "
                            "'player_launcher_string_easy' of difficulty easy has the value '4', which is not a "
                            "spread of 1, 3, 5 or 7 missiles\n",
                            "KAVEL ERROR    : Failed to load config!\n",
                            "KAVEL ERROR    : Game encountered an exception and needs to close.\n",
                            "KAVEL INFO     : Game closed.\n"}))
      << log;
  EXPECT_EQ(log.find("Game successfully created."), std::string::npos);
}

TEST_F(TorvaneProgramTest, WithoutTheFontTheGameWarnsAndCloseFromTheMenuEndsIt) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(false));
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  EXPECT_TRUE(InOrder(run.Log(), {"KAVEL WARN     : Failed to load Verdana.ttf!\n", "Game successfully created."}));
  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  EXPECT_NE(run.Log().find("KAVEL INFO     : Game closed.\n"), std::string::npos);
}

// A failure before the game is built is not caught: the process stops at once and
// reports it by its code.
TEST_F(TorvaneProgramTest, WithoutADisplayTheStartFailsWithoutClosingWords) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  run.Start(false);
  const int code = run.WaitForExit(60);
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -1) << "the program did not end";
  const std::string log = run.Log();
  EXPECT_NE(log.find("Failed to create valid window!"), std::string::npos) << log;
  EXPECT_EQ(log.find("Game closed."), std::string::npos);
}

// The game plays on without its log file, and the terminal says why there is none.
// Even as root a folder cannot be opened as a file, nor a full disk written.
TEST_F(TorvaneProgramTest, ALogFileThatCannotBeWrittenIsReportedWithItsReasonOnStandardOutput) {
  struct Case {
    const char* name;
    std::function<bool(const std::string& log)> make;
    const char* line;
  };
  const Case cases[] = {
      {"a folder", [](const std::string& log) { return mkdir(log.c_str(), 0755) == 0; },
       "Failed to open TorvaneLog.txt! (Is a directory)\n"},
      {"a full disk", [](const std::string& log) { return symlink("/dev/full", log.c_str()) == 0; },
       "Failed to open TorvaneLog.txt! (No space left on device)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    ASSERT_TRUE(c.make(run.Path("TorvaneLog.txt")));
    // Without cities the run ends by itself once the game is being built.
    std::remove(run.Path("Data/Cities.txt").c_str());
    run.Start();
    EXPECT_EQ(run.WaitForExit(60), EXIT_FAILURE);
    const std::string output = run.Output();
    EXPECT_TRUE(InOrder(output, {c.line, "Could not open game setup file (Data/Cities.txt)!", kRefused, kClosed}))
        << output;
  }
}

}  // namespace
}  // namespace torvane_test
