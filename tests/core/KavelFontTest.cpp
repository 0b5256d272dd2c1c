/*
 * These tests cover the font helpers: measuring text height over several lines, a font describing
 * itself, looking up fonts by name, and the process-wide default font settings.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "KavelFont.hpp"
#include "RecordingFont.hpp"
#include "RecordingImage.hpp"
#include "StringUtils.hpp"

namespace {

TEST(KavelFontTest, TextHeightCountsLinesAndTheSpacingBetweenThem) {
  RecordingFont font("measured", 20);
  struct Case {
    const char* text;
    int spacing;
    int height;
  };
  // Height is lines × font height + (lines − 1) × spacing. "a\r\nb\rc" splits into 3 lines, giving
  // 3×20 + 2×3 = 66. A trailing newline adds an empty line ("a\n" gives 40), and an empty string
  // still counts as one line (20).
  for (Case c :
       {Case{"one", 4, 20}, Case{"one\ntwo", 4, 44}, Case{"", 4, 20}, Case{"a\r\nb\rc", 3, 66}, Case{"a\n", 0, 40}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(font.TextHeight(c.text, c.spacing), c.height);
  }
}

TEST(KavelFontTest, DescribesItselfByNameLoadedSizeAndSource) {
  RecordingFont font("described", 19);
  // Loading records the requested height (-16) separately, while Height() stays at the 19 the font
  // was built with.
  ASSERT_TRUE(font.Load("Verdana.ttf", -16, 2, 2));
  EXPECT_EQ(font.LoadedHeight(), -16);
  EXPECT_EQ(font.Height(), 19);
  std::ostringstream out;
  font.DescribeTo(out, Indenter(1, 2));
  EXPECT_EQ(out.str(), std::string("  ") + font.FullName() + ". Height = -16. Source file = \"Verdana.ttf\"");
}

TEST(KavelFontTest, GetFontFindsFontsByNameOnly) {
  RecordingFont font("findable font");
  RecordingImage image(nullptr, "findable image");
  // Only fonts are searched. An image with the same name is not returned.
  EXPECT_EQ(GetFont("findable font"), &font);
  EXPECT_EQ(GetFont("findable image"), nullptr);
  EXPECT_EQ(GetFont("nobody"), nullptr);
}

TEST(KavelFontTest, ProcessWideDefaults) {
  EXPECT_EQ(DefaultFontPath(), "data/fonts/verdana.ttf");
  EXPECT_EQ(DefaultFontSize(), -20);
  EXPECT_EQ(DefaultFontFlags(), 0);
  // These setters change process-wide state, so any later test in the same process sees these
  // values.
  SetDefaultFontPath("other.ttf");
  SetDefaultFontSize(12);
  SetDefaultFontFlags(3);
  EXPECT_EQ(DefaultFontPath(), "other.ttf");
  EXPECT_EQ(DefaultFontSize(), 12);
  EXPECT_EQ(DefaultFontFlags(), 3);
}

}  // namespace
