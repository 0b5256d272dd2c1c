#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "SetupStrings.hpp"

namespace {

// The positions as sscanf reads them from the whole rest of the text, one after
// the other: what the reader must give, whatever way it takes.
std::vector<float> PositionsReadFromTheWholeRest(const std::string& text, std::string& rest) {
  std::vector<float> positions;
  int count = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%d%n", &count, &used) != 1) return positions;
  const char* at = text.c_str() + used;
  for (int i = 0; i < count; ++i) {
    float fraction = 0.0f;
    if (std::sscanf(at, "%f%n", &fraction, &used) != 1) {
      rest = at;
      break;
    }
    positions.push_back(fraction);
    at += used;
  }
  return positions;
}

}  // namespace

// Numbers that end where sscanf's one character of look-ahead decides: the reader
// looks at one number at a time and must stop where sscanf over the whole text
// stops.
TEST(ReadLauncherString, ReadsEachPositionAsSscanfReadsTheWholeRest) {
  const std::string cases[] = {
      "2 1e 0.5",    "2 1e+ 0.5", "2 1e+5 0.5",      "2 0x1p3 .5",      "2 0x 0.5",    "3 nan(12) inf -inf",
      "2 -.5e-1x 3", "2 1.5.5",   "1 \t\v\f\r\n0.5", "2 infinity nanx", "3 0.1 x 0.3", "2 0.5",
      "1 0.5 0.7",   "1 +.5",     "2 .e1 0.5",       "2 5e-50 1e40",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::string rest;
    const std::vector<float> expected = PositionsReadFromTheWholeRest(text, rest);
    const LauncherString read = ReadLauncherString(text);
    ASSERT_EQ(read.fractions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      if (expected[i] != expected[i]) {
        EXPECT_NE(read.fractions[i], read.fractions[i]) << i;
      } else {
        EXPECT_EQ(read.fractions[i], expected[i]) << i;
      }
    }
    EXPECT_EQ(read.rest, rest);
  }
}

// What follows the positions is kept, NUL bytes included, for the configuration
// to refuse; a text that lacks a position has nothing after it.
TEST(ReadLauncherString, KeepsWhatFollowsTheLastPosition) {
  EXPECT_EQ(ReadLauncherString("2 0.25 0.75 9").after, " 9");
  EXPECT_EQ(ReadLauncherString("1 0.5abc").after, "abc");
  EXPECT_EQ(ReadLauncherString(std::string("1 0.5\0x", 7)).after, std::string("\0x", 2));
  EXPECT_EQ(ReadLauncherString("0 0.5").after, " 0.5");
  EXPECT_EQ(ReadLauncherString("1 0.5").after, "");
  EXPECT_EQ(ReadLauncherString("2 0.5 x").after, "");
  EXPECT_EQ(ReadLauncherString("none").after, "");
}
