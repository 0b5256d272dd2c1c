#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CitiesFile.hpp"
#include "CitiesFileReading.hpp"
#include "LogCapture.hpp"
#include "TemporaryFile.hpp"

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
  EXPECT_THROW(ReadCitiesFile(file,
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

}  // namespace
