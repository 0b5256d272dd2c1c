#include "LogText.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StringUtils.hpp"

namespace {

// What a message of these pieces shows, fed as the logger feeds them.
std::string Shown(const std::vector<std::string>& pieces) {
  LogLineFilter filter;
  std::string out;
  for (const std::string& piece : pieces) filter.Add(piece, out);
  filter.Finish(out);
  return out;
}

std::string Repeat(const std::string& text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

TEST(LogLineFilter, ShowsTextAndEscapesWhatActsOnATerminal) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text, a tab and line ends stay", {"a\tb\nc d\n"}, "a\tb\nc d\n"},
      {"a backslash stays", {"C:\\Data\\x1b"}, "C:\\Data\\x1b"},
      {"a colour and a clear", {"\x1b[31mred\x1b[2J"}, "\\x1b[31mred\\x1b[2J"},
      {"a window title", {"\x1b]0;title\x07"}, "\\x1b]0;title\\x07"},
      {"a carriage return would overwrite the line", {"ok\rKAVEL"}, "ok\\x0dKAVEL"},
      {"NUL, DEL and the other C0 bytes", {std::string("\0\x01\x7f\x1f", 4)}, "\\x00\\x01\\x7f\\x1f"},
      {"the C1 CSI as UTF-8 and as a lone byte", {"\xc2\x9b" "2J\x9b"}, "\\xc2\\x9b2J\\x9b"},
      {"printable UTF-8 stays", {"\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"}, "\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
      {"a right-to-left override", {"a\xe2\x80\xae" "b"}, "a\\xe2\\x80\\xaeb"},
      {"an overlong form and a surrogate", {"\xc0\xaf\xed\xa0\x80"}, "\\xc0\\xaf\\xed\\xa0\\x80"},
      // Pieces: a character split between them is shown whole.
      {"a two-byte character split in two", {"caf\xc3", "\xa9!"}, "caf\xc3\xa9!"},
      {"a four-byte character in three pieces", {"\xf0\x9f", "\x98", "\x80"}, "\xf0\x9f\x98\x80"},
      {"a C1 control split in two", {"\xc2", "\x9b"}, "\\xc2\\x9b"},
      {"a lead byte that nothing completes", {"x\xc3"}, "x\\xc3"},
      {"a lead byte followed by no continuation", {"\xc3", "x"}, "\\xc3x"},
      {"a lead byte at a line end", {"\xe6\x97", "\nnext"}, "\\xe6\\x97\nnext"},
      {"a lead byte before a wrong continuation", {"\xe0", "\x80"}, "\\xe0\\x80"},
      {"a continuation byte alone", {"\xa9"}, "\\xa9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(c.pieces), c.shown);
  }
}

// The settings' and the cities file's lines are escaped before they are logged:
// the filter must not escape them twice.
TEST(LogLineFilter, WhatEscapeNonPrintableWroteShowsUnchanged) {
  std::string every_byte;
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  const std::string hostile = every_byte + "\xe2\x80\xae\xef\xbb\xbf\xc3\xa9\xf4\x90\x80\x80";
  const std::string escaped = EscapeNonPrintable(hostile);
  EXPECT_EQ(Shown({escaped}), escaped);
  const std::string quoted = QuoteFileText(std::string(300, '\x1b'));
  EXPECT_EQ(Shown({quoted}), quoted);
}

// StringPrintF cuts at 1023 bytes, which can split a character: the half of it
// never reaches an output, the bytes before it are all shown.
TEST(LogLineFilter, TheHalfCharacterOfStringPrintFsCutIsEscaped) {
  const std::string name = Repeat("\xc3\xa9", 3000);
  const std::string cut = StringPrintF("%s", name.c_str());
  ASSERT_EQ(cut.size(), 1023u);
  ASSERT_EQ(static_cast<unsigned char>(cut.back()), 0xc3);
  EXPECT_EQ(Shown({cut, " end"}), Repeat("\xc3\xa9", 511) + "\\xc3 end");
}

TEST(LogLineFilter, ALongLineIsCutAtACharactersEdgeWithItsLength) {
  const size_t bound = LogLineFilter::kMaxLineBytes;
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string shown;
  };
  const Case cases[] = {
      {"one byte over", {std::string(bound + 1, 'a')}, std::string(bound, 'a') + " ... (4097 bytes)"},
      {"at the bound itself", {std::string(bound, 'a')}, std::string(bound, 'a')},
      {"a 65536-byte line in pieces", {std::string(60000, 'a'), std::string(5536, 'b')},
       std::string(bound, 'a') + " ... (65536 bytes)"},
      // 1024 escapes fill the line; none is cut in two.
      {"escapes", {"a" + std::string(2000, '\x1b')}, "a" + Repeat("\\x1b", 1023) + " ... (2001 bytes)"},
      {"two-byte characters", {"a" + Repeat("\xc3\xa9", 3000)}, "a" + Repeat("\xc3\xa9", 2047) + " ... (6001 bytes)"},
      // Each line has its own bound, and a cut line tells its own length.
      {"the next line starts anew", {std::string(bound + 10, 'a') + "\nshort\n"},
       std::string(bound, 'a') + " ... (4106 bytes)\nshort\n"},
      {"a line cut after one that was not", {"\x1b short\n" + std::string(bound + 1, 'b')},
       "\\x1b short\n" + std::string(bound, 'b') + " ... (4097 bytes)"},
      {"two cut lines", {std::string(bound + 10, 'a') + "\n" + std::string(bound + 20, 'b')},
       std::string(bound, 'a') + " ... (4106 bytes)\n" + std::string(bound, 'b') + " ... (4116 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Shown(c.pieces), c.shown);
  }
}

TEST(LogLineFilter, APrefixCountsTowardTheBoundButNotTowardTheToldLength) {
  LogLineFilter filter;
  std::string out;
  filter.Add("PREFIX: ", out, true);
  filter.Add(std::string(LogLineFilter::kMaxLineBytes, 'a'), out);
  filter.Add("\n", out);
  EXPECT_EQ(out, "PREFIX: " + std::string(LogLineFilter::kMaxLineBytes - 8, 'a') + " ... (4096 bytes)\n");
}

// The logger writes a piece that passes whole without copying it; the two ways
// must agree, and the bound must count what passed.
TEST(LogLineFilter, APieceThatPassesWholeIsCountedTowardTheBound) {
  LogLineFilter filter;
  std::string out;
  // Every byte, alone and at each place of the words the scan reads at once.
  for (int c = 0; c < 256; ++c) {
    for (size_t place = 0; place <= 17; ++place) {
      std::string text = std::string(place, 'a') + static_cast<char>(c) + std::string(17 - place, 'z');
      if (place == 17) text = std::string(1, static_cast<char>(c));
      std::string shown;
      LogLineFilter fresh;
      fresh.Add(text, shown);
      fresh.Finish(shown);
      EXPECT_EQ(filter.PassesWhole(text), shown == text) << "byte " << c << " at " << place;
    }
  }
  EXPECT_TRUE(filter.PassesWhole("plain\ttext"));
  EXPECT_TRUE(filter.PassesWhole("line\n"));
  EXPECT_FALSE(filter.PassesWhole("\x1b"));
  EXPECT_FALSE(filter.PassesWhole("\xc3\xa9"));
  const std::string half(LogLineFilter::kMaxLineBytes / 2, 'a');
  ASSERT_TRUE(filter.PassesWhole(half));
  filter.Passed(half);
  out += half;
  EXPECT_TRUE(filter.PassesWhole(half));
  filter.Passed(half);
  out += half;
  EXPECT_FALSE(filter.PassesWhole("b")) << "the line is full";
  filter.Add("b", out);
  filter.Add("\xc3", out);
  EXPECT_FALSE(filter.PassesWhole("c")) << "a byte is held";
  filter.Finish(out);
  EXPECT_EQ(out, half + half + " ... (4098 bytes)");

  // A piece that passed with a line end leaves the line after it counted.
  LogLineFilter lines;
  const std::string two = std::string(4000, 'a') + "\n" + "b";
  ASSERT_TRUE(lines.PassesWhole(two));
  lines.Passed(two);
  EXPECT_TRUE(lines.PassesWhole(std::string(LogLineFilter::kMaxLineBytes - 1, 'c')));
  EXPECT_FALSE(lines.PassesWhole(std::string(LogLineFilter::kMaxLineBytes, 'c')));
  std::string rest;
  lines.Add(std::string(LogLineFilter::kMaxLineBytes, 'c'), rest);
  lines.Finish(rest);
  EXPECT_EQ(rest, std::string(LogLineFilter::kMaxLineBytes - 1, 'c') + " ... (4097 bytes)");
}

}  // namespace
