/*
 * Checks how ConfigLine splits one line of text into key and value and writes it back, and how
 * ConfigSection keeps such lines in order and looks them up by key. The parse table sets the
 * rules: the first '=' splits, the key loses trailing space and the value leading space, only a
 * leading '#' makes a comment, and text without '=' gets an empty key and value. The section tests
 * cover which lines each lookup and removal skips, what a missing key yields, and whether line
 * addresses and copies stay separate.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfigLine.hpp"
#include "ConfigSection.hpp"

namespace {

// One row of the parse table: the input text, the expected flags, key and value, and written, the
// text LineString should give back (key, " = ", value for a key line).
struct ParseCase {
  std::string text;
  bool comment;
  bool blank;
  std::string key;
  std::string value;
  std::string written;
};

// Appends the texts in order, so each line's index in the section equals its index in the vector.
ConfigSection SectionOf(const std::vector<std::string>& texts) {
  ConfigSection section;
  for (const std::string& text : texts) section.AddLine(text);
  return section;
}

}  // namespace

TEST(ConfigLine, ParsesBlankCommentAndKeyLines) {
  const std::vector<ParseCase> cases = {
      {"key=value", false, false, "key", "value", "key = value"},
      {"  key = value", false, false, "  key", "value", "  key = value"},
      {"key = value  ", false, false, "key", "value  ", "key = value  "},
      {"a = b = c", false, false, "a", "b = c", "a = b = c"},
      {"k\t=\tv\t", false, false, "k", "v\t", "k = v\t"},
      {"\v\fk \v= \f\rv", false, false, "\v\fk", "v", "\v\fk = v"},
      {"k=", false, false, "k", "", "k = "},
      {"k =   ", false, false, "k", "", "k = "},
      {"= x", false, false, "", "x", " = x"},
      {"   ", false, false, "", "", " = "},
      {"[abc", false, false, "", "", " = "},
      {"x[a]", false, false, "", "", " = "},
      {" # note", false, false, "", "", " = "},
      {"# note", true, false, "", "", "# note"},
      {"#a=b", true, false, "", "", "#a=b"},
      {"", false, true, "", "", ""},
  };
  for (const ParseCase& c : cases) {
    const ConfigLine line(c.text);
    EXPECT_EQ(line.comment, c.comment) << c.text;
    EXPECT_EQ(line.blank, c.blank) << c.text;
    EXPECT_EQ(line.line, c.text);
    EXPECT_EQ(line.key, c.key) << c.text;
    EXPECT_EQ(line.value, c.value) << c.text;
    EXPECT_EQ(line.LineString(), c.written) << c.text;
  }
  const ConfigLine empty;
  EXPECT_TRUE(empty.blank);
  EXPECT_FALSE(empty.comment);
  EXPECT_EQ(empty.LineString(), "");
}

TEST(ConfigLine, SettingKeyOrValueReparsesTheJoinedText) {
  ConfigLine line("a = 1");
  line.SetValue("  2");
  // SetValue joins the stored key and the new value with " = " and parses the result again, so "
  // 2" leaves the line "a =   2" and the value "2".
  EXPECT_EQ(line.line, "a =   2");
  EXPECT_EQ(line.value, "2");
  line.SetKey("b  ");
  EXPECT_EQ(line.key, "b");
  EXPECT_EQ(line.value, "2");

  // The joined text "x=y = z" splits at its first '=', so the '=' inside the key ends up in the
  // value.
  line.SetKeyValue("x=y", "z");
  EXPECT_EQ(line.key, "x");
  EXPECT_EQ(line.value, "y = z");

  line.SetKeyValue("#k", "v");
  EXPECT_TRUE(line.comment);
  EXPECT_EQ(line.key, "");
  EXPECT_EQ(line.LineString(), "#k = v");

  line.SetLine("");
  EXPECT_TRUE(line.blank);
  EXPECT_FALSE(line.comment);
}

TEST(ConfigSection, KeysAreListedInOrderRepeatsAndTheEmptyKeyIncluded) {
  const ConfigSection section = SectionOf({"a = 1", "# c", "", "a = 2", "junk"});
  EXPECT_EQ(section.GetKeys(), std::vector<std::string>({"a", "a", ""}));
  EXPECT_EQ(section.GetValue("a"), "1");
  EXPECT_EQ(section.NumLines(), 5);
}

TEST(ConfigSection, FindLineMatchesBlankLinesForTheEmptyKeyButFindKeyLineDoesNot) {
  // FindLine("") passes the comment and stops at the blank line, whose key is empty. FindKeyLine
  // also passes the blank line and stops at "junk", which parses to an empty key before "= v" is
  // reached.
  ConfigSection section = SectionOf({"# =x", "", "junk", "= v"});
  ASSERT_NE(section.FindLine(""), nullptr);
  EXPECT_TRUE(section.FindLine("")->blank);
  ASSERT_NE(section.FindKeyLine(""), nullptr);
  EXPECT_EQ(section.FindKeyLine("")->line, "junk");
  EXPECT_EQ(section.FindLine("missing"), nullptr);
  EXPECT_EQ(section.FindKeyLineIterator("missing"), section.end());
}

TEST(ConfigSection, AMissingKeyReadsEmptyAndGetsALineWhenAssigned) {
  ConfigSection section = SectionOf({"a = 1"});
  const std::string& missing = section.GetValue("b");
  EXPECT_EQ(missing, "");
  EXPECT_EQ(&missing, &ConfigSection().GetValue("other")) << "one shared empty string";

  // A missing key gets a new line "b = " and a reference to its value. Writing through that
  // reference leaves the stored text unchanged, while GetLineString rebuilds "b = 2" from key and
  // value.
  section["b"] = "2";
  ASSERT_EQ(section.NumLines(), 2);
  EXPECT_EQ(section.FindLine("b")->line, "b = ") << "assigning through the reference changes the value only";
  EXPECT_EQ(section.GetLineString(1), "b = 2");
  EXPECT_EQ(section.GetValue("b"), "2");

  section["a"] = "9";
  EXPECT_EQ(section.NumLines(), 2);
  EXPECT_EQ(section.GetLineString(0), "a = 9");

  section.SetValue("c", "3");
  section.AssignValue("c", "4");
  EXPECT_EQ(section.FindLine("c")->line, "c = 4");
  EXPECT_EQ(section.GetLineString(-1), "");
  EXPECT_EQ(section.GetLineString(section.NumLines()), "");
}

TEST(ConfigSection, RemoveLineDestroysTheFirstNonCommentLineWithTheKey) {
  ConfigSection section = SectionOf({"# a = 0", "a = 1", "", "a = 2"});
  section.RemoveLine("a");
  EXPECT_EQ(section.NumLines(), 3);
  EXPECT_EQ(section.GetValue("a"), "2");
  section.RemoveLine("");
  EXPECT_EQ(section.NumLines(), 2) << "the blank line has the empty key";
  section.RemoveLine("missing");
  EXPECT_EQ(section.NumLines(), 2);
}

TEST(ConfigSection, AddedLinesKeepTheirAddressesAndCopiesAreDeep) {
  ConfigSection section;
  section.AddComment("about a");
  section.AddBlankLine();
  section["a"] = "1";
  ConfigLine* a = section.FindLine("a");
  for (int i = 0; i < 1000; ++i) section.AddLine("k" + std::to_string(i) + " = v");
  // A thousand more lines leave the earlier line at the same address, so a pointer from FindLine
  // stays valid after later additions.
  EXPECT_EQ(section.FindLine("a"), a);
  EXPECT_EQ(section.GetLineString(0), "# about a");
  EXPECT_TRUE(section.FindLine("")->blank);

  ConfigSection copy = section;
  copy["a"] = "changed";
  EXPECT_EQ(section.GetValue("a"), "1");
  EXPECT_EQ(copy.NumLines(), section.NumLines());
}
