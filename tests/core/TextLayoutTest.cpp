/*
 * Checks how multi-line text is measured and laid out. GetTextAttributes splits a string into
 * lines and sums their height. The graphics context's DrawMultiLineTextString and
 * DrawGuiTextString turn that into one recorded text draw per line, plus an underline draw for
 * mnemonics. A RecordingFont supplies fixed widths for a few strings and a line height of 20,
 * which some tests change. A RecordingGraphicsContext keeps every draw, so the tests can compare
 * exact positions after Draws reduces them to Placed values.
 */
#include <gtest/gtest.h>

#include "RecordingFont.hpp"
#include "RecordingGraphicsContext.hpp"
#include "TextLayout.hpp"

namespace {

// Colour passed to every draw; only the mnemonic test checks that it reaches the recorded draws.
const KavelColor kInk(10, 20, 30, 255);

// One recorded text draw reduced to its string and position; positions compare with exact float
// equality because the expected coordinates are the whole numbers the layout truncates to.
struct Placed {
  std::string text;
  float x;
  float y;
  bool operator==(const Placed& o) const { return text == o.text && x == o.x && y == o.y; }
};

// Lets gtest print a mismatched Placed readably in failure messages.
std::ostream& operator<<(std::ostream& os, const Placed& p) {
  return os << "\"" << p.text << "\" at (" << p.x << ", " << p.y << ")";
}

class TextLayoutTest : public ::testing::Test {
 protected:
  // Widths for the strings whose alignment matters; other strings such as "a" are only drawn
  // left-aligned, where their width plays no part.
  TextLayoutTest() : font("layout font", 20) {
    font.SetWidth("short", 40);
    font.SetWidth("the longest", 100);
    font.SetWidth("middle", 60);
    font.SetWidth("odd", 41);
  }

  // Every line must be drawn with the fixture font and with alignment 0, 0, so the layout has
  // already turned centring and bottom alignment into plain top-left positions.
  std::vector<Placed> Draws() const {
    std::vector<Placed> placed;
    for (const auto& d : context.text_draws) {
      EXPECT_EQ(d.font, &font);
      EXPECT_EQ(d.halign, 0);
      EXPECT_EQ(d.valign, 0);
      placed.push_back(Placed{d.text, d.x, d.y});
    }
    return placed;
  }

  RecordingFont font;
  RecordingGraphicsContext context;
};

TEST_F(TextLayoutTest, AttributesOfThreeLines) {
  int count = 0;
  std::vector<std::string> lines;
  std::vector<int> widths;
  int max_width = 0;
  int total_height = 0;
  // Lines split on both \n and \r\n; the total height is 3 lines of 20 plus 2 gaps of 5 = 70, with
  // no spacing after the last line.
  GetTextAttributes("short\nthe longest\r\nmiddle", &font, 5, &count, &lines, &widths, &max_width, &total_height);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(lines, (std::vector<std::string>{"short", "the longest", "middle"}));
  EXPECT_EQ(widths, (std::vector<int>{40, 100, 60}));
  EXPECT_EQ(max_width, 100);
  EXPECT_EQ(total_height, 70);

  // A null widths pointer is accepted; a single line has no gap, so its height is just 20.
  GetTextAttributes("middle", &font, 5, &count, &lines, nullptr, &max_width, &total_height);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(max_width, 60);
  EXPECT_EQ(total_height, 20);
}

TEST_F(TextLayoutTest, AnEmptyTextHasNoLinesAndLeavesTheMeasuresAlone) {
  int count = 9;
  std::vector<std::string> lines{"stale"};
  std::vector<int> widths{7};
  int max_width = 11;
  int total_height = 12;
  // An empty string yields zero lines and clears the list, but widths, maximum width and height
  // keep their old values, so callers must check the count before reading them.
  GetTextAttributes("", &font, 5, &count, &lines, &widths, &max_width, &total_height);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(widths, std::vector<int>{7});
  EXPECT_EQ(max_width, 11);
  EXPECT_EQ(total_height, 12);

  // With no lines, drawing makes no call at all on the context.
  context.DrawMultiLineTextString(&font, "", 10, 10, kInk, 2, 1, 1);
  EXPECT_TRUE(context.Calls().empty());
}

TEST_F(TextLayoutTest, LinesArePlacedForEveryAlignment) {
  const std::string text = "short\nthe longest\nmiddle";  // total height 3 * 20 + 2 * 5 = 70
  struct Case {
    int halign;
    int valign;
    std::vector<Placed> expected;
  };
  // Each line advances by 20 + 5 = 25. Centring subtracts half the line's own width (short: 200 -
  // 40 / 2 = 180), right alignment the whole width (200 - 100 = 100). Valign 1 lifts the block by
  // half of 70 (100 - 35 = 65), valign 2 by all of it (30). Unknown codes 7 and 9 fall back to
  // left and top.
  const std::vector<Case> cases = {
      {0, 0, {{"short", 200, 100}, {"the longest", 200, 125}, {"middle", 200, 150}}},
      {1, 0, {{"short", 180, 100}, {"the longest", 150, 125}, {"middle", 170, 150}}},
      {2, 0, {{"short", 160, 100}, {"the longest", 100, 125}, {"middle", 140, 150}}},
      {0, 1, {{"short", 200, 65}, {"the longest", 200, 90}, {"middle", 200, 115}}},
      {0, 2, {{"short", 200, 30}, {"the longest", 200, 55}, {"middle", 200, 80}}},
      {1, 2, {{"short", 180, 30}, {"the longest", 150, 55}, {"middle", 170, 80}}},
      {7, 9, {{"short", 200, 100}, {"the longest", 200, 125}, {"middle", 200, 150}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "halign " << c.halign << " valign " << c.valign);
    // The context keeps draws across calls, so each case starts from an empty record.
    context.text_draws.clear();
    context.DrawMultiLineTextString(&font, text, 200, 100, kInk, 5, c.halign, c.valign);
    EXPECT_EQ(Draws(), c.expected);
  }
}

TEST_F(TextLayoutTest, AnOddTotalHeightMovesTheBlockUpByItsTruncatedHalf) {
  font.SetLineHeight(23);  // two lines with spacing 25: 23 + 25 + 23 = 71
  // Half of 71 is truncated to 35, so the first line sits at 100 - 35 = 65 and the second at 65 +
  // 23 + 25 = 113.
  context.DrawMultiLineTextString(&font, "short\nmiddle", 0, 100, kInk, 25, 0, 1);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"short", 0, 65}, {"middle", 0, 113}}));
}

TEST_F(TextLayoutTest, ALineIsCentredByItsOwnWidth) {
  // "odd" is 41 wide and 41 / 2 truncates to 20, giving 100 - 20 = 80, the same as for "short" (40
  // / 2 = 20).
  context.DrawMultiLineTextString(&font, "odd\nshort", 100, 0, kInk, 0, 1, 0);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"odd", 80, 0}, {"short", 80, 20}}));
}

TEST_F(TextLayoutTest, AFractionalSpacingCountsWholeInTheHeightAndAdvancesUnrounded) {
  int count = 0;
  std::vector<std::string> lines;
  int max_width = 0;
  int total_height = 0;
  // GetTextAttributes takes whole-number spacing, so 2.5 becomes 2 and the height is 3 * 20 + 2 *
  // 2 = 64.
  GetTextAttributes("a\nb\nc", &font, static_cast<int>(2.5f), &count, &lines, nullptr, &max_width, &total_height);
  EXPECT_EQ(total_height, 64);

  // Drawing keeps the fractional spacing: each line goes at the truncated previous position plus
  // 22.5, so 7 + 22.5 = 29.5 gives 29, and 29 + 22.5 = 51.5 gives 51.
  context.DrawMultiLineTextString(&font, "a\nb\nc", 10, 7, kInk, 2.5f, 0, 0);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"a", 10, 7}, {"b", 10, 29}, {"c", 10, 51}}));

  // Above the top edge the unrounded advance truncates toward zero, not downward.
  context.text_draws.clear();
  context.DrawMultiLineTextString(&font, "a\nb\nc", 10, -50, kInk, 2.5f, 0, 0);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"a", 10, -50}, {"b", 10, -27}, {"c", 10, -4}}));

  // Bottom-aligned, the block rises by the whole-number height 64.
  context.text_draws.clear();
  // 100 - 64 = 36, then 36 + 22.5 = 58.5 gives 58, and 58 + 22.5 = 80.5 gives 80.
  context.DrawMultiLineTextString(&font, "a\nb\nc", 10, 100, kInk, 2.5f, 0, 2);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"a", 10, 36}, {"b", 10, 58}, {"c", 10, 80}}));
}

TEST_F(TextLayoutTest, PositionsAreTruncatedTowardZero) {
  // 3.7 truncates to 3 and the next line lands at 23; negative origins go toward zero, -10.9 to
  // -10 and -3.7 to -3.
  context.DrawMultiLineTextString(&font, "a\nb", 10.9f, 3.7f, kInk, 0, 0, 0);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"a", 10, 3}, {"b", 10, 23}}));
  context.text_draws.clear();
  context.DrawMultiLineTextString(&font, "a", -10.9f, -3.7f, kInk, 0, 0, 0);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"a", -10, -3}}));
}

TEST_F(TextLayoutTest, EmptyLinesInsideATextKeepTheirPlace) {
  // Spacing 1 gives an advance of 21; the empty middle line is still drawn as an empty string,
  // while the trailing newline adds no fourth line.
  context.DrawMultiLineTextString(&font, "a\n\nb\n", 0, 0, kInk, 1, 0, 0);
  EXPECT_EQ(Draws(), (std::vector<Placed>{{"a", 0, 0}, {"", 0, 21}, {"b", 0, 42}}));
}

TEST_F(TextLayoutTest, MnemonicLettersAreUnderlinedATenthOfALineLower) {
  font.SetLineHeight(19);
  // A doubled ampersand becomes a literal one, and a single ampersand marks the next letter. The
  // underline is a second draw of spaces with an underscore under that letter (index 8, the "x").
  // It is lowered by line height / 10 in whole numbers: 19 gives 1, so 30 becomes 31. Both draws
  // keep x at 50.5 and keep the caller's alignment and colour.
  context.DrawGuiTextString(&font, "Save && E&xit", 50.5f, 30, kInk, 1, 2);
  ASSERT_EQ(context.text_draws.size(), 2u);
  const auto& caption = context.text_draws[0];
  const auto& underline = context.text_draws[1];
  EXPECT_EQ(caption.text, "Save & Exit");
  EXPECT_EQ(underline.text, "        _  ");
  EXPECT_EQ(caption.x, 50.5f);
  EXPECT_EQ(underline.x, 50.5f);
  EXPECT_EQ(caption.y, 30.0f);
  EXPECT_EQ(underline.y, 31.0f);
  for (const auto& d : context.text_draws) {
    EXPECT_EQ(d.halign, 1);
    EXPECT_EQ(d.valign, 2);
    EXPECT_EQ(d.c.r, kInk.r);
  }

  context.text_draws.clear();
  font.SetLineHeight(40);
  // A mnemonic on the first letter puts the underscore first; line height 40 lowers it by 4.
  context.DrawGuiTextString(&font, "&File", 0, 0, kInk, 0, 0);
  ASSERT_EQ(context.text_draws.size(), 2u);
  EXPECT_EQ(context.text_draws[0].text, "File");
  EXPECT_EQ(context.text_draws[1].text, "_   ");
  EXPECT_EQ(context.text_draws[1].y, 4.0f);
}

TEST_F(TextLayoutTest, NoFontDrawsNothing) {
  // A null font stops both functions before any call on the context.
  context.DrawMultiLineTextString(nullptr, "a\nb", 0, 0, kInk, 0, 0, 0);
  context.DrawGuiTextString(nullptr, "&a", 0, 0, kInk, 0, 0);
  EXPECT_TRUE(context.Calls().empty());
}

}  // namespace
