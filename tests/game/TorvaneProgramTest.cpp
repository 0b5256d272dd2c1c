// The program's start and its failures: what it does before a game is played.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "CitiesFile.hpp"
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

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Binds a Unix socket at path, which stays after the test's process ends.
bool BoundSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof(address.sun_path)) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return bound;
}

std::string BigEndian32(uint32_t value) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
  return bytes;
}

std::string LittleEndian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  return out;
}

// The first bytes of a PNG image of that size, which is all that is read of one
// too large for the display.
std::string PngHeader(uint32_t w, uint32_t h) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian32(13) + "IHDR" + BigEndian32(w) + BigEndian32(h) +
         std::string("\x08\x06\x00\x00\x00", 5) + BigEndian32(0);
}

// A whole 24-bit BMP image of that size, white.
std::string WhiteBmp(uint32_t w, uint32_t h) {
  const uint32_t row = (w * 3 + 3) / 4 * 4;
  const uint32_t pixels = row * h;
  std::string bytes = "BM" + LittleEndian(54 + pixels, 4) + LittleEndian(0, 4) + LittleEndian(54, 4);
  bytes += LittleEndian(40, 4) + LittleEndian(w, 4) + LittleEndian(h, 4) + LittleEndian(1, 2) + LittleEndian(24, 2) +
           LittleEndian(0, 4) + LittleEndian(pixels, 4) + LittleEndian(2835, 4) + LittleEndian(2835, 4) +
           LittleEndian(0, 4) + LittleEndian(0, 4);
  for (uint32_t y = 0; y < h; ++y) bytes += std::string(w * 3, '\xff') + std::string(row - w * 3, '\0');
  return bytes;
}

// What the program wrote holds no byte that acts on a terminal (no control byte
// but tab and line end, no DEL, no C1 control) and no broken UTF-8, and no line of
// it is longer than the log's bound.
void ExpectOnlyText(const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    ASSERT_FALSE((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f) << "byte " << int(c) << " at " << at;
    const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    ASSERT_NE(length, 0u) << "broken UTF-8 at " << at;
    ASSERT_LE(at + length, text.size()) << "a half character at the end";
    for (size_t i = 1; i < length; ++i) {
      ASSERT_EQ(static_cast<unsigned char>(text[at + i]) & 0xC0, 0x80) << "broken UTF-8 at " << at;
    }
    ASSERT_FALSE(c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) << "a C1 control at " << at;
    at += length;
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) ASSERT_LE(line.size(), 4200u) << line.substr(0, 200);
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
       {"KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n",
        "KAVEL ERROR    : Game::LoadCities - the cities file 'Data/Cities.txt' cannot be opened: No such file or "
        "directory.\n"}},
      {"a socket as the cities file",
       [](TorvaneRun& run) {
         return std::remove(run.Path("Data/Cities.txt").c_str()) == 0 && BoundSocket(run.Path("Data/Cities.txt"));
       },
       {"KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n",
        "KAVEL ERROR    : Game::LoadCities - the cities file 'Data/Cities.txt' cannot be opened: No such device or "
        "address (it is a socket, not a regular file).\n"}},
      // The settings' reading fails and says why; the defaults stand, and the start
      // is refused for want of cities.
      {"a link to nothing as the settings, without cities",
       [](TorvaneRun& run) {
         return symlink("Mine.txt", run.Path("Data/Config.txt").c_str()) == 0 &&
                std::remove(run.Path("Data/Cities.txt").c_str()) == 0;
       },
       {"KAVEL ERROR    : MemFile::ReadFileIntoMemory - failed to open file '",
        "/Data/Config.txt' for reading: No such file or directory (it is a link to 'Mine.txt', which leads to no "
        "file)\n",
        "KAVEL WARN     : Could not load override config from file 'Data/Config.txt'\n",
        "KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n"}},
      {"a loop of links as the settings, without cities",
       [](TorvaneRun& run) {
         return symlink("Config.txt", run.Path("Data/Config.txt").c_str()) == 0 &&
                std::remove(run.Path("Data/Cities.txt").c_str()) == 0;
       },
       {"/Data/Config.txt' for reading: Too many levels of symbolic links\n",
        "KAVEL WARN     : Could not load override config from file 'Data/Config.txt'\n",
        "KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n"}},
      {"the settings linked to /proc/self/mem, without cities",
       [](TorvaneRun& run) {
         return symlink("/proc/self/mem", run.Path("Data/Config.txt").c_str()) == 0 &&
                std::remove(run.Path("Data/Cities.txt").c_str()) == 0;
       },
       {"KAVEL ERROR    : MemFile::ReadFileIntoMemory - failed to read file '",
        "/Data/Config.txt': Input/output error\n",
        "KAVEL WARN     : Could not load override config from file 'Data/Config.txt'\n",
        "KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n"}},
      {"an empty font and an empty sky",
       [](TorvaneRun& run) { return WriteData(run, "Verdana.ttf", "") && WriteData(run, "Data/Images/CloudySky.png", ""); },
       {"KAVEL ERROR    : Failed to load font Verdana.ttf from disk: it is empty.\n",
        "KAVEL WARN     : Failed to load Verdana.ttf!\n",
        "KAVEL ERROR    : Failed to load Data/Images/CloudySky.png from disk: it is empty.\n",
        "KAVEL ERROR    : Failed to load background.\n"}},
      {"a city without a bitmap path",
       [](TorvaneRun& run) { return WriteData(run, "Data/Cities.txt", "Chicago,\n"); },
       {"KAVEL ERROR    : Failed to load  from disk: No such file or directory (the path is empty).\n",
        "KAVEL ERROR    : Failed to load city ().\n"}},
      {"a line without a comma",
       [](TorvaneRun& run) { return WriteData(run, "Data/Cities.txt", "Chicago,Data/Cities/Chicago.bmp\n\nHouston\n"); },
       {"KAVEL ERROR    : No comma detected. Bad city file format.\nShould be 'cityname,path/to/city.bmp'\n",
        "KAVEL ERROR    : Game::LoadCities - line 3 of the cities file 'Data/Cities.txt' holds no comma: "
        "'Houston'\n"}},
      // The name and the path of a city hold NULs; its bitmap's path is the empty
      // text to the system.
      {"a cities file in UTF-16",
       [](TorvaneRun& run) {
         std::string utf16 = "\xff\xfe";
         for (char c : std::string("Chicago,Data/Cities/Chicago.bmp\r\n")) utf16 += std::string(1, c) + '\0';
         return WriteData(run, "Data/Cities.txt", utf16);
       },
       {"KAVEL ERROR    : Failed to load \\x00D\\x00a\\x00t\\x00a\\x00/",
        "KAVEL ERROR    : Failed to load city (\\x00D\\x00a\\x00t\\x00a\\x00/"}},
      // Longer than a path may be: shown cut on a character's edge, so that no line
      // holds half of one.
      {"a city's path of 3000 two-byte characters",
       [](TorvaneRun& run) { return WriteData(run, "Data/Cities.txt", "Chicago," + Repeat("\xc3\xa9", 3000) + "\n"); },
       {"KAVEL_CREATE   : Creating Allegro5Image object 'City::original - " + Repeat("\xc3\xa9", 100) +
            " ... (6000 bytes)' at ",
        "KAVEL ERROR    : Failed to load " + Repeat("\xc3\xa9", 100) + " ... (6000 bytes) from disk: File name too "
        "long.\n",
        "KAVEL ERROR    : Failed to load city (" + Repeat("\xc3\xa9", 100) + " ... (6000 bytes)).\n"}},
      // As long as a line may be: the path far longer than the system takes.
      {"a cities line of 65536 bytes",
       [](TorvaneRun& run) {
         return WriteData(run, "Data/Cities.txt", "Chicago," + std::string(kMaxCityLineBytes - 8, 'x') + "\n");
       },
       {"KAVEL ERROR    : Failed to load " + std::string(200, 'x') + " ... (65528 bytes) from disk: File name too "
        "long.\n",
        "KAVEL ERROR    : Failed to load city (" + std::string(200, 'x') + " ... (65528 bytes)).\n"}},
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
      // Refused with what it is, before a pixel of it is decoded: the display's
      // largest bitmap is the display's own.
      {"a sky larger than the display",
       [](TorvaneRun& run) { return WriteData(run, "Data/Images/CloudySky.png", PngHeader(100000, 100000)); },
       {"KAVEL ERROR    : Failed to load Data/Images/CloudySky.png from disk: it is 100000 x 100000 pixels, more "
        "than the ",
        " pixels the display takes.\n", "KAVEL ERROR    : Failed to load background.\n"}},
      {"a city wider than the display",
       [](TorvaneRun& run) {
         return WriteData(run, "Data/wide.bmp", WhiteBmp(65535, 16)) &&
                WriteData(run, "Data/Cities.txt", "Chicago,Data/wide.bmp\n");
       },
       {"KAVEL ERROR    : Failed to load Data/wide.bmp from disk: it is 65535 x 16 pixels, more than the ",
        " pixels the display takes.\n", "KAVEL ERROR    : Failed to load city (Data/wide.bmp).\n"}},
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
    ExpectOnlyText(log);
    ExpectOnlyText(run.Output());
  }
}

// A city's bitmap under a name that holds a terminal's control sequences (a colour,
// a window title, a clear of the screen as the C1 CSI in UTF-8 and as a lone byte)
// is loaded and played; every line that names it, on the terminal and in the log,
// shows the name escaped.
TEST_F(TorvaneProgramTest, ACitysPathWithControlSequencesReachesNeitherTheTerminalNorTheLogRaw) {
  const std::string path = "Data/Cities/\x1b[31m\x1b]0;title\x07\xc2\x9b" "2J\x9b" "Chicago.bmp";
  const std::string shown = "Data/Cities/\\x1b[31m\\x1b]0;title\\x07\\xc2\\x9b2J\\x9bChicago.bmp";
  TorvaneRun run;
  ASSERT_TRUE(run.Prepare(true));
  ASSERT_EQ(std::rename(run.Path("Data/Cities/Chicago.bmp").c_str(), run.Path(path).c_str()), 0);
  ASSERT_TRUE(WriteData(run, "Data/Cities.txt", "Chicago," + path + "\nHouston,Data/Cities/Houston.bmp\n"));
  ASSERT_NO_FATAL_FAILURE(Launch(run));
  RequestClose(x, window);
  EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
  const std::string log = run.Log();
  for (const std::string& text : {log, run.Output()}) {
    ExpectOnlyText(text);
    EXPECT_TRUE(InOrder(text, {"KAVEL INFO     : line read for city = 'Chicago," + shown + "'\n",
                               "KAVEL_CREATE   : Creating Allegro5Image object 'City::original - " + shown + "' at ",
                               "KAVEL_CREATE   : Creating Allegro5Image object 'City::workingcopy - " + shown + "' at ",
                               "KAVEL INFO     : Loaded image " + shown + " from file at size ",
                               "KAVEL INFO     : " + shown + " pixel count = ", "Game successfully created.",
                               "KAVEL_DESTROY  : Destroying kavel object Allegro5Image City::workingcopy - " + shown,
                               "KAVEL_DESTROY  : Destroying kavel object Allegro5Image City::original - " + shown,
                               kClosed}))
        << text;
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

// A game whose terminal has gone (its output piped to a pager that was closed) is
// not ended by it, neither by the lines written before the system starts nor by
// those after: it is refused, or played and closed, as it would be.
TEST_F(TorvaneProgramTest, AnOutputWhoseReaderHasGoneEndsNoGame) {
  {
    SCOPED_TRACE("a refused start");
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    ASSERT_EQ(std::remove(run.Path("Data/Cities.txt").c_str()), 0);
    run.OutputToAGoneReader();
    run.Start();
    EXPECT_EQ(run.WaitForExit(60), EXIT_FAILURE) << run.Output();
    EXPECT_TRUE(InOrder(run.Log(), {"KAVEL ERROR    : Could not open game setup file (Data/Cities.txt)!\n", kRefused,
                                    kClosed}))
        << run.Log();
  }
  {
    SCOPED_TRACE("a start played and closed");
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    run.OutputToAGoneReader();
    ASSERT_NO_FATAL_FAILURE(Launch(run));
    ASSERT_TRUE(Key("1"));
    EXPECT_TRUE(run.WaitForLog("Player::Setup - spread is 1", 20)) << run.Log();
    RequestClose(x, window);
    EXPECT_EQ(run.WaitForExit(30), 0) << run.Output();
    EXPECT_NE(run.Log().find(kClosed), std::string::npos) << run.Log();
  }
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
// the terminal, and the game plays on. So is an example settings file that cannot
// be written, a read-only folder or an empty file made read-only: it only lists the
// defaults.
TEST_F(TorvaneProgramTest, ALogOrExampleThatIsNoRegularFileIsNamedAndTheGamePlaysOn) {
  enum Kind { FIFO, FOLDER, EMPTY_FILE };
  struct Case {
    const char* name;
    const char* file;
    Kind kind;
    mode_t mode;
    const char* line;
  };
  const Case cases[] = {
      {"a FIFO as the log", "TorvaneLog.txt", FIFO, 0644,
       "Failed to open TorvaneLog.txt! (it is a FIFO, not a regular file)\n"},
      {"a FIFO as the thread log", "KavelThreadLog.txt", FIFO, 0644,
       "KAVEL ERROR    : ThreadManager - failed to open the thread log KavelThreadLog.txt: it is a FIFO, not a "
       "regular file\n"},
      {"a folder as the thread log", "KavelThreadLog.txt", FOLDER, 0755,
       "KAVEL ERROR    : ThreadManager - failed to open the thread log KavelThreadLog.txt: it is a folder, not a "
       "file\n"},
      {"a folder as the example settings", "Data/ExampleConfig.txt", FOLDER, 0755,
       "/Data/ExampleConfig.txt' for writing: it is a folder, not a file\n"},
      {"a read-only folder as the example settings", "Data/ExampleConfig.txt", FOLDER, 0555,
       "/Data/ExampleConfig.txt' for writing: it is a folder, not a file\n"},
      {"an empty read-only example settings file", "Data/ExampleConfig.txt", EMPTY_FILE, 0444,
       "KAVEL ERROR    : ConfigFile::SaveToFile - file Data/ExampleConfig.txt is read only!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TorvaneRun run;
    ASSERT_TRUE(run.Prepare(true));
    const std::string path = run.Path(c.file);
    std::remove(path.c_str());
    if (c.kind == FIFO) {
      ASSERT_EQ(mkfifo(path.c_str(), c.mode), 0);
    } else if (c.kind == FOLDER) {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    } else {
      ASSERT_TRUE(WriteData(run, c.file, ""));
    }
    // The permissions as given, whatever the umask takes from new files.
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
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
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_EQ(c.kind == FIFO ? S_ISFIFO(status.st_mode) : c.kind == FOLDER ? S_ISDIR(status.st_mode)
                                                                            : S_ISREG(status.st_mode) && !status.st_size,
              true)
        << "what stood there was replaced";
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
