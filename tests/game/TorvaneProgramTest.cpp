// The program's start and its failures: what it does before a game is played.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "PrivateFullDevice.hpp"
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
      // The enemy would never fire: a game that could be neither won nor lost.
      {"no enemy launcher",
       [](TorvaneRun& run) { return run.WriteConfig("[AI]\nenemy_launcher_string_medium = 0\n"); },
       {"KAVEL ERROR    : GameConfig::ReadStoredConfig - Data/Config.txt: key 'enemy_launcher_string_medium' of "
        "difficulty medium has the value '0', which sets up no launcher: the enemy would never fire, and the game "
        "could be neither won nor lost\n",
        "KAVEL ERROR    : Failed to load config!\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    ASSERT_TRUE(WriteData(run, "Data/Config2.txt", "the last accepted start\n"));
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
    EXPECT_EQ(ReadFile(run.Path("Data/Config2.txt")), "the last accepted start\n")
        << "a refused start wrote the effective settings";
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
// Even as root a folder cannot be opened as a file; a device is not written at all.
TEST_F(TorvaneProgramTest, ALogFileThatCannotBeWrittenIsReportedWithItsReasonOnStandardOutput) {
  struct Case {
    const char* name;
    std::function<bool(TorvaneRun& run, const std::string& log)> make;
    const char* line;
  };
  const Case cases[] = {
      {"a folder", [](TorvaneRun&, const std::string& log) { return mkdir(log.c_str(), 0755) == 0; },
       "Failed to open TorvaneLog.txt! (it is a folder, not a file)\n"},
      // A device of the test's own: nothing here may touch the machine's.
      {"a device",
       [](TorvaneRun& run, const std::string& log) {
         const std::string device = MakePrivateFullDevice(run.Path(""));
         return !device.empty() && symlink(device.c_str(), log.c_str()) == 0;
       },
       "Failed to open TorvaneLog.txt! (it is a device, not a regular file)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    // Only root can make a device node: the case is left out where none can be made.
    if (!c.make(run, run.Path("TorvaneLog.txt"))) {
      std::cout << "[  SKIPPED ] no " << c.name << " can be made here" << std::endl;
      continue;
    }
    // Without cities the run ends by itself once the game is being built.
    std::remove(run.Path("Data/Cities.txt").c_str());
    run.Start();
    EXPECT_EQ(run.WaitForExit(60), EXIT_FAILURE);
    const std::string output = run.Output();
    EXPECT_TRUE(InOrder(output, {c.line, "Could not open game setup file (Data/Cities.txt)!", kRefused, kClosed}))
        << output;
  }
}

// A FIFO that nobody reads in place of a log would hold the program before its
// window (the log) or as its first thread is made (the thread log), a folder in
// place of the thread log or the example settings said nothing: each is named on
// the terminal, and the game plays on.
TEST_F(TorvaneProgramTest, ALogOrExampleThatIsNoRegularFileIsNamedAndTheGamePlaysOn) {
  struct Case {
    const char* name;
    const char* file;
    bool fifo;  // else a folder
    const char* line;
  };
  const Case cases[] = {
      {"a FIFO as the log", "TorvaneLog.txt", true,
       "Failed to open TorvaneLog.txt! (it is a FIFO, not a regular file)\n"},
      {"a FIFO as the thread log", "KavelThreadLog.txt", true,
       "KAVEL ERROR    : ThreadManager - failed to open the thread log KavelThreadLog.txt: it is a FIFO, not a "
       "regular file\n"},
      {"a folder as the thread log", "KavelThreadLog.txt", false,
       "KAVEL ERROR    : ThreadManager - failed to open the thread log KavelThreadLog.txt: it is a folder, not a "
       "file\n"},
      {"a folder as the example settings", "Data/ExampleConfig.txt", false,
       "/Data/ExampleConfig.txt' for writing: it is a folder, not a file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    std::remove(run.Path(c.file).c_str());
    ASSERT_EQ(c.fifo ? mkfifo(run.Path(c.file).c_str(), 0644) : mkdir(run.Path(c.file).c_str(), 0755), 0);
    run.Start();
    // The terminal has every line; the log may be the FIFO, which the test must
    // not open either.
    ASSERT_TRUE(WaitFor([&] { return run.Output().find("Game successfully created.") != std::string::npos; }, 60))
        << run.Output();
    EXPECT_NE(run.Output().find(c.line), std::string::npos) << run.Output();
    window = FindWindowOf(x, run.Pid(), 30);
    ASSERT_NE(window, 0u) << "no window of the program";
    RequestClose(x, window);
    EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
    struct stat status;
    ASSERT_EQ(lstat(run.Path(c.file).c_str(), &status), 0);
    EXPECT_EQ(c.fifo ? S_ISFIFO(status.st_mode) : S_ISDIR(status.st_mode), true) << "what stood there was replaced";
  }
}

// A record of the settings that the player made read-only is kept: the line says
// it is not written, and the game plays on.
TEST_F(TorvaneProgramTest, AReadOnlyEffectiveSettingsFileIsKeptAndTheGamePlaysOn) {
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_TRUE(WriteData(run, "Data/Config2.txt", "kept\n"));
  ASSERT_EQ(chmod(run.Path("Data/Config2.txt").c_str(), 0444), 0);
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  EXPECT_TRUE(InOrder(run.Log(), {"KAVEL ERROR    : ConfigFile::SaveToFile - file Data/Config2.txt is read only!\n",
                                  "Game successfully created."}))
      << run.Log();
  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  EXPECT_EQ(ReadFile(run.Path("Data/Config2.txt")), "kept\n");
}

}  // namespace
}  // namespace torvane_test
