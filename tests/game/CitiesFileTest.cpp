#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BoundSocket.hpp"
#include "CitiesFile.hpp"
#include "CitiesFileReading.hpp"
#include "FakeFileSystem.hpp"
#include "KavelException.hpp"
#include "LogCapture.hpp"
#include "TemporaryFile.hpp"
#include "Watchdog.hpp"

namespace {

// What ReadCitiesFile hands on from these bytes, and the text it throws ("" when
// it does not).
std::string Read(const std::string& bytes, CityLines& got) {
  bool made = false;
  std::string failure = ReadCitiesBytes(bytes, got, &made);
  if (!made) throw std::runtime_error("no temporary file");
  return failure;
}

const char* const kNoComma = "No comma detected. Bad city file format.\nShould be 'cityname,path/to/city.bmp'\n";

TEST(CitiesFileTest, EachNonEmptyLineIsSplitAtItsFirstComma) {
  struct Case {
    const char* name;
    std::string bytes;
    CityLines lines;
    const char* failure;
  };
  const Case cases[] = {
      {"three line ends", "a,1\rb ,2\r\n\n c,3,4", {{"a", "1"}, {"b ", "2"}, {" c", "3,4"}}, ""},
      {"a NUL byte is kept", std::string("a\0b,x", 5), {{std::string("a\0b", 3), "x"}}, ""},
      {"nothing but a comma", ",\n", {{"", ""}}, ""},
      {"a bad line after good ones", "a,1\nb\nc,3\n", {{"a", "1"}}, kNoComma},
      {"empty", "", {}, "No cities detected!\n"},
      {"empty lines", "\r\n\n\r", {}, "No cities detected!\n"},
      // What looks empty to the player is skipped like an empty line.
      {"lines of spaces and tabs", " \n\t\r\n \t ", {}, "No cities detected!\n"},
      {"a blank line between cities", "a,1\n \t\nb,2", {{"a", "1"}, {"b", "2"}}, ""},
      {"spaces around a comma stay", " , ", {{" ", " "}}, ""},
      // As some editors begin a UTF-8 file: the mark is no part of the first name.
      {"a byte-order mark before the first city", "\xEF\xBB\xBF" "Chicago,x\r\n", {{"Chicago", "x"}}, ""},
      {"a byte-order mark on a line of its own", "\xEF\xBB\xBF\nChicago,x", {{"Chicago", "x"}}, ""},
      {"a byte-order mark alone", "\xEF\xBB\xBF", {}, "No cities detected!\n"},
      {"a byte-order mark on a later line is that line's",
       "a,1\n\xEF\xBB\xBF" "b,2",
       {{"a", "1"}, {"\xEF\xBB\xBF" "b", "2"}},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CityLines got;
    EXPECT_EQ(Read(c.bytes, got), c.failure);
    EXPECT_EQ(got, c.lines);
  }
}

TEST(CitiesFileTest, EveryLineIsLoggedAndAFailureOfTheCityPassesThrough) {
  FILE* file = TemporaryFileWith("a,1\n\nb,2\n");
  ASSERT_NE(file, nullptr);
  LogCapture log;
  int added = 0;
  EXPECT_THROW(ReadCitiesFile(file, "cities.txt",
                              [&](const std::string& name, const std::string&) {
                                ++added;
                                if (name == "b") throw std::runtime_error("no bitmap");
                              }),
               std::runtime_error);
  std::fclose(file);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(log.Count("KAVEL INFO     : line read for city = '"), 3) << log.Text();
  EXPECT_TRUE(log.Contains("line read for city = ''\n")) << log.Text();
}

// A binary file, or a line that holds a terminal's control sequence, reaches the
// log and the terminal as text; the city gets the bytes as they are.
TEST(CitiesFileTest, LinesAreLoggedWithTheirUnprintableBytesEscaped) {
  const std::string line = std::string("\x1b[2J\xff\xc3\xa9\t\x7f", 9) + std::string("\0,x\x01", 4);
  FILE* file = TemporaryFileWith(line + "\n");
  ASSERT_NE(file, nullptr);
  LogCapture log;
  CityLines got;
  ReadCitiesFile(file, "cities.txt",
                 [&](const std::string& name, const std::string& path) { got.emplace_back(name, path); });
  std::fclose(file);
  EXPECT_EQ(got, CityLines({{line.substr(0, 10), "x\x01"}}));
  EXPECT_TRUE(log.Contains("KAVEL INFO     : line read for city = '\\x1b[2J\\xff\xc3\xa9\\x09\\x7f\\x00,x\\x01'\n"))
      << log.Text();
}

// The mark a file begins with is passed over in the log too, and a file of only the
// mark is told as one of empty lines: it is not empty to whoever lists it.
TEST(CitiesFileTest, AByteOrderMarkIsNeitherLoggedNorCountedAsText) {
  FILE* file = TemporaryFileWith("\xEF\xBB\xBF" "Chicago,Data/Cities/Chicago.bmp\n");
  ASSERT_NE(file, nullptr);
  LogCapture log;
  CityLines got;
  ReadCitiesFile(file, "cities.txt",
                 [&](const std::string& name, const std::string& path) { got.emplace_back(name, path); });
  std::fclose(file);
  EXPECT_EQ(got, CityLines({{"Chicago", "Data/Cities/Chicago.bmp"}}));
  EXPECT_TRUE(log.Contains("KAVEL INFO     : line read for city = 'Chicago,Data/Cities/Chicago.bmp'\n")) << log.Text();

  FILE* mark_only = TemporaryFileWith("\xEF\xBB\xBF");
  ASSERT_NE(mark_only, nullptr);
  LogCapture refused;
  EXPECT_THROW(ReadCitiesFile(mark_only, "cities.txt", [](const std::string&, const std::string&) {}),
               KavelException);
  std::fclose(mark_only);
  EXPECT_TRUE(refused.Contains("KAVEL INFO     : line read for city = ''\n")) << refused.Text();
  EXPECT_TRUE(refused.Contains("Game::LoadCities - the cities file 'cities.txt' holds no city line, only empty lines."))
      << refused.Text();
}

// A long line is shown cut, with its length: a line of escapes is not cut by the
// log line's bound in the middle of an escape. The city still gets the whole line.
TEST(CitiesFileTest, ALongLineIsLoggedCutWithItsLength) {
  const std::string line = "City," + std::string(300, '\x1b');
  FILE* file = TemporaryFileWith(line + "\n");
  ASSERT_NE(file, nullptr);
  LogCapture log;
  CityLines got;
  ReadCitiesFile(file, "cities.txt",
                 [&](const std::string& name, const std::string& path) { got.emplace_back(name, path); });
  std::fclose(file);
  EXPECT_EQ(got, CityLines({{"City", line.substr(5)}}));
  std::string shown = "City,";
  for (int i = 0; i < 195; ++i) shown += "\\x1b";
  EXPECT_TRUE(log.Contains("KAVEL INFO     : line read for city = '" + shown + " ... (305 bytes)'\n")) << log.Text();
}

// A stream that hands out its bytes and then fails, as a disk that cannot be read.
FILE* FailingAfter(const std::string& bytes) {
  struct Source {
    std::string bytes;
    size_t at = 0;
  };
  cookie_io_functions_t functions = {};
  functions.read = [](void* cookie, char* buffer, size_t size) -> ssize_t {
    Source* source = static_cast<Source*>(cookie);
    if (source->at == source->bytes.size()) {
      errno = EIO;
      return -1;
    }
    const size_t n = std::min(size, source->bytes.size() - source->at);
    source->bytes.copy(buffer, n, source->at);
    source->at += n;
    return static_cast<ssize_t>(n);
  };
  functions.close = [](void* cookie) {
    delete static_cast<Source*>(cookie);
    return 0;
  };
  Source* source = new Source{bytes};
  FILE* file = fopencookie(source, "r", functions);
  if (!file) delete source;
  return file;
}

// Folders open for reading here and fail at the first read.
FILE* OpenFolder() {
  char pattern[] = "/tmp/cities-folder-XXXXXX";
  const char* folder = mkdtemp(pattern);
  if (!folder) return nullptr;
  FILE* file = std::fopen(folder, "rb");
  std::remove(folder);
  return file;
}

TEST(CitiesFileTest, AFileWithoutCitiesSaysWhichCaseItIsAndNamesTheFile) {
  struct Case {
    const char* name;
    std::function<FILE*()> open;
    const char* why;
  };
  const Case cases[] = {
      {"empty", [] { return TemporaryFileWith(""); }, "the cities file 'Data/Cities.txt' is empty."},
      {"empty lines", [] { return TemporaryFileWith("\n\r\n\r"); },
       "the cities file 'Data/Cities.txt' holds no city line, only empty lines."},
      {"blank lines", [] { return TemporaryFileWith(" \n\t\t\r\n"); },
       "the cities file 'Data/Cities.txt' holds no city line, only empty lines."},
      {"one line of spaces", [] { return TemporaryFileWith("   "); },
       "the cities file 'Data/Cities.txt' holds no city line, only empty lines."},
      {"a folder", OpenFolder, "the cities file 'Data/Cities.txt' is a folder, not a file."},
      {"unreadable", [] { return FailingAfter(""); },
       "the cities file 'Data/Cities.txt' cannot be read (Input/output error)."},
      {"unreadable after an empty line", [] { return FailingAfter("\n"); },
       "the cities file 'Data/Cities.txt' cannot be read (Input/output error)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FILE* file = c.open();
    ASSERT_NE(file, nullptr);
    LogCapture log;
    std::string failure;
    try {
      ReadCitiesFile(file, "Data/Cities.txt", [](const std::string&, const std::string&) {});
    } catch (const KavelException& e) {
      failure = e.what();
    }
    std::fclose(file);
    EXPECT_EQ(failure, "No cities detected!\n");
    const std::string lines = "KAVEL ERROR    : No cities detected!\n\nKAVEL ERROR    : Game::LoadCities - ";
    EXPECT_TRUE(log.Contains(lines + c.why + "\n")) << log.Text();
    EXPECT_EQ(log.Count("Game::LoadCities"), 1) << log.Text();
  }
}

TEST(CitiesFileTest, AReadErrorAfterACityKeepsTheCitiesReadAndIsLogged) {
  FILE* file = FailingAfter("a,1\nb,");
  ASSERT_NE(file, nullptr);
  LogCapture log;
  CityLines got;
  ReadCitiesFile(file, "Data/Cities.txt",
                 [&](const std::string& name, const std::string& path) { got.emplace_back(name, path); });
  std::fclose(file);
  EXPECT_EQ(got, CityLines({{"a", "1"}, {"b", ""}}));
  EXPECT_TRUE(
      log.Contains("KAVEL ERROR    : Game::LoadCities - the cities file 'Data/Cities.txt' cannot be read "
                   "(Input/output error). The cities read before the failure are kept.\n"))
      << log.Text();
}

// A line of megabytes is refused by its number, neither kept whole nor logged.
TEST(CitiesFileTest, ALineLongerThanTheBoundIsRefusedWithItsNumber) {
  const std::string longest(kMaxCityLineBytes, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    const char* failure;
  };
  const Case cases[] = {
      {"ten megabytes", "a,1\n\n" + std::string(10 << 20, 'x') + "\nb,2\n",
       "Game::LoadCities - line 3 of the cities file 'cities.txt' holds more than 65536 bytes.\n"},
      {"one byte too many", "a," + longest.substr(1) + "\n",
       "Game::LoadCities - line 1 of the cities file 'cities.txt' holds more than 65536 bytes.\n"},
      // The mark is no part of the line's bytes, and makes no room for a longer one.
      {"one byte too many after a byte-order mark", "\xEF\xBB\xBF" "a," + longest.substr(1) + "\n",
       "Game::LoadCities - line 1 of the cities file 'cities.txt' holds more than 65536 bytes.\n"},
      {"one byte too many on the second line", "\xEF\xBB\xBF\n" + longest + "x\n",
       "Game::LoadCities - line 2 of the cities file 'cities.txt' holds more than 65536 bytes.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    CityLines got;
    EXPECT_EQ(Read(c.bytes, got), c.failure);
    EXPECT_LT(log.Text().size(), 4096u) << "the line was logged";
  }
  for (const std::string mark : {"", "\xEF\xBB\xBF"}) {
    SCOPED_TRACE(mark.empty() ? "the longest line" : "the longest line after a byte-order mark");
    CityLines got;
    EXPECT_EQ(Read(mark + "a," + longest.substr(2) + "\n", got), "");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].first, "a");
    EXPECT_EQ(got[0].second.size(), kMaxCityLineBytes - 2);
  }
}

// Nothing is read from what is no regular file: a FIFO would wait for a writer
// for ever, /dev/zero would never end.
TEST(CitiesFileTest, ACitiesPathThatIsNoRegularFileIsRefusedWithoutReadingIt) {
  TempDirectory dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  struct Case {
    std::string path;
    std::string failure;
    std::string error;  // the ERROR line that follows, "" for none
  };
  const Case cases[] = {
      {dir / "fifo", "No cities detected!\n", "is a FIFO, not a regular file."},
      {"/dev/zero", "No cities detected!\n", "is a device, not a regular file."},
      {dir / "folder", "No cities detected!\n", "is a folder, not a file."},
  };
  Watchdog watchdog(60, "reading cities files that are no regular files");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    LogCapture log;
    std::string failure;
    try {
      LoadCitiesFile(c.path, [](const std::string&, const std::string&) {});
    } catch (const KavelException& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, c.failure);
    EXPECT_EQ(log.Count("line read for city"), 0);
    if (!c.error.empty()) {
      EXPECT_TRUE(
          log.Contains("KAVEL ERROR    : No cities detected!\n\nKAVEL ERROR    : Game::LoadCities - the "
                       "cities file '" +
                       c.path + "' " + c.error + "\n"))
          << log.Text();
    }
  }
  WriteBytes(dir / "cities.txt", "a,1\n");
  CityLines got;
  LoadCitiesFile(dir / "cities.txt",
                 [&](const std::string& name, const std::string& path) { got.emplace_back(name, path); });
  EXPECT_EQ(got, CityLines({{"a", "1"}}));
}

// A cities file that cannot be opened says why on the line after the one the
// exception logs, in the system's words and with what stands under the name.
TEST(CitiesFileTest, ACitiesFileThatCannotBeOpenedSaysWhy) {
  TempDirectory dir;
  ASSERT_EQ(symlink("gone.txt", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(symlink("loop", (dir / "loop").c_str()), 0);
  const int socket_fd = BoundSocket(dir / "socket");
  ASSERT_GE(socket_fd, 0);
  const std::pair<std::string, std::string> cases[] = {
      {dir / "missing", "No such file or directory"},
      {dir / "dangling", "No such file or directory (it is a link to 'gone.txt', which leads to no file)"},
      {dir / "loop", "Too many levels of symbolic links"},
      {dir / "socket", "No such device or address (it is a socket, not a regular file)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    LogCapture log;
    std::string failure;
    try {
      LoadCitiesFile(c.first, [](const std::string&, const std::string&) {});
    } catch (const KavelException& e) {
      failure = e.what();
    }
    EXPECT_EQ(failure, "Could not open game setup file (" + c.first + ")!\n");
    EXPECT_EQ(log.Text(), "KAVEL ERROR    : Could not open game setup file (" + c.first +
                              ")!\n\nKAVEL ERROR    : Game::LoadCities - the cities file '" + c.first +
                              "' cannot be opened: " + c.second + ".\n");
  }
  close(socket_fd);
}

// The line without a comma is named, by its number and its text, after the text
// the exception logs.
TEST(CitiesFileTest, ALineWithoutACommaIsNamedWithItsNumberAndItsText) {
  LogCapture log;
  CityLines got;
  EXPECT_EQ(Read("a,1\n\n\x1b[2JChicago Data/Chicago.bmp\nb,2\n", got), kNoComma);
  EXPECT_EQ(got, CityLines({{"a", "1"}}));
  EXPECT_TRUE(log.Contains(std::string("KAVEL ERROR    : ") + kNoComma +
                           "\nKAVEL ERROR    : Game::LoadCities - line 3 of the cities file 'cities.txt' holds no "
                           "comma: '\\x1b[2JChicago Data/Chicago.bmp'\n"))
      << log.Text();
}

}  // namespace
