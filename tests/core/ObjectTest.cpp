/*
 * Tests Indenter, KavelObjectInfo and KavelObject naming and logging. A full name has the form
 * "Class name : (MARK eid at 0x<16 hex digits>)", with the mark EID while the object lives and XXX
 * once it is destroyed; ExpectedFullName builds that string. Indenter yields level * spaces blanks
 * with its inputs clamped. The logging tests compare LogCapture console text with log files
 * written through SendLogToFile.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <type_traits>

#include "Indenter.hpp"
#include "KavelLogger.hpp"
#include "KavelObject.hpp"
#include "KavelObjectRegistry.hpp"
#include "LogCapture.hpp"
#include "StringUtils.hpp"

namespace {

class Widget : public KavelObject {
 public:
  Widget(std::string name, bool log) : KavelObject("Widget", std::move(name), log) {}
};

// For example, class Widget, name w, eid 12 at 0x1000 gives "Widget w : (EID   12 at
// 0x0000000000001000)", the eid padded to four places.
std::string ExpectedFullName(const char* cls, const char* name, const char* mark, int eid, const void* address) {
  return StringPrintF("%s %s : (%s %4d at 0x%016lx)", cls, name, mark, eid,
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)));
}

TEST(Indenter, ConstructionClampsAndSettersRebuild) {
  struct Case {
    int level;
    int spaces;
    int want_level;
    int want_spaces;
    size_t blanks;
  };
  // A negative level becomes 0 and 0 spaces becomes 1; the blanks are level * spaces, so level 2
  // with 3 spaces gives 6.
  const Case cases[] = {{-2, 0, 0, 1, 0}, {2, 3, 2, 3, 6}, {1, 3, 1, 3, 3}, {0, 5, 0, 5, 0}, {4, 1, 4, 1, 4}};
  for (const Case& c : cases) {
    const Indenter indent(c.level, c.spaces);
    EXPECT_EQ(indent.Level(), c.want_level);
    EXPECT_EQ(indent.Spaces(), c.want_spaces);
    EXPECT_EQ(indent.Indent(), std::string(c.blanks, ' '));
  }
  // The default is level 0 with 3 spaces per level, so no blanks.
  const Indenter plain;
  EXPECT_EQ(plain.Level(), 0);
  EXPECT_EQ(plain.Spaces(), 3);
  EXPECT_EQ(plain.Indent(), "");

  Indenter indent(1, 2);
  // Setters rebuild the text: level 1 with 4 spaces gives 4 blanks, then level 2 gives 8, and
  // streaming the Indenter writes those blanks.
  indent.SetSpaces(4);
  EXPECT_EQ(indent.Indent(), "    ");
  indent.SetLevel(2);
  std::ostringstream out;
  out << indent << "x";
  EXPECT_EQ(out.str(), "        x");
}

// Stepping down at level 0 stays at 0. The postfix forms return a copy of the old value: before
// holds level 1 while indent moves on to 2.
TEST(Indenter, StepsUpAndDownButNotBelowZero) {
  Indenter indent(0, 2);
  --indent;
  EXPECT_EQ(indent.Level(), 0);
  indent--;
  EXPECT_EQ(indent.Level(), 0);
  ++indent;
  EXPECT_EQ(indent.Indent(), "  ");
  const Indenter before = indent++;
  EXPECT_EQ(before.Level(), 1);
  EXPECT_EQ(indent.Level(), 2);
  EXPECT_EQ(indent.Indent(), "    ");
  const Indenter before_down = indent--;
  EXPECT_EQ(before_down.Level(), 2);
  EXPECT_EQ(indent.Indent(), "  ");
}

// A default record has no object, an empty name and is not destroyed. Setters rebuild the full
// name at once; SetDestroyed switches the mark to XXX. SetInfo with nullptr gives eid -1 and a
// zero address while keeping the class name and the XXX mark.
TEST(KavelObjectInfo, DefaultRecordIsEmptyAndSettersRebuildTheFullName) {
  const KavelObjectInfo empty;
  EXPECT_EQ(empty.GetObject(), nullptr);
  EXPECT_FALSE(empty.Destroyed());
  EXPECT_EQ(empty.ShortName(), "");
  EXPECT_EQ(empty.ClassName(), "");
  EXPECT_EQ(empty.FullName(), "");

  Widget widget("w", false);
  KavelObjectInfo info(&widget, "Cls", "name");
  EXPECT_EQ(info.FullName(), ExpectedFullName("Cls", "name", "EID", widget.Eid(), &widget));
  info.SetShortName("other");
  info.SetClassName("Kind");
  EXPECT_EQ(info.FullName(), ExpectedFullName("Kind", "other", "EID", widget.Eid(), &widget));
  info.SetDestroyed();
  EXPECT_TRUE(info.Destroyed());
  EXPECT_EQ(info.FullName(), ExpectedFullName("Kind", "other", "XXX", widget.Eid(), &widget));
  info.SetInfo(nullptr, "none");
  EXPECT_EQ(info.FullName(), "Kind none : (XXX   -1 at 0x0000000000000000)");
}

// FullName, ShortName and ClassName return C strings, hence EXPECT_STREQ; the registry returns the
// same full name for the eid.
TEST(KavelObject, FullNameNamesClassNameEidAndAddress) {
  Widget widget("A5EH::mutex", false);
  EXPECT_STREQ(widget.FullName(), ExpectedFullName("Widget", "A5EH::mutex", "EID", widget.Eid(), &widget).c_str());
  EXPECT_STREQ(widget.ShortName(), "A5EH::mutex");
  EXPECT_STREQ(widget.ClassName(), "Widget");
  EXPECT_EQ(widget.Info().GetObject(), &widget);
  EXPECT_EQ(KavelObjectRegistry::Instance().FullName(widget.Eid()), widget.FullName());
}

// Streaming an object writes its full name and a newline; DescribeTo with Indenter(2, 3) puts 6
// blanks before it.
TEST(KavelObject, DescribeToWritesTheIndentedFullNameAndEndsTheLine) {
  Widget widget("described", false);
  std::ostringstream plain;
  plain << widget;
  EXPECT_EQ(plain.str(), std::string(widget.FullName()) + "\n");
  std::ostringstream indented;
  widget.DescribeTo(indented, Indenter(2, 3));
  EXPECT_EQ(indented.str(), "      " + std::string(widget.FullName()) + "\n");
}

// A rename keeps the eid, moves the name lookup to the new name, updates the class name the
// registry returns, and logs nothing.
TEST(KavelObject, RenamingKeepsTheEidAndMovesTheNameLookup) {
  Widget widget("before-rename", false);
  const int eid = widget.Eid();
  LogCapture capture;
  widget.SetShortName("after-rename");
  widget.SetClassName("Gadget");
  EXPECT_EQ(widget.Eid(), eid);
  EXPECT_EQ(GetKavelObjectByName("before-rename"), nullptr);
  EXPECT_EQ(GetKavelObjectByName("after-rename"), &widget);
  EXPECT_STREQ(widget.ClassName(), "Gadget");
  EXPECT_EQ(KavelObjectClassName(eid), "Gadget");
  EXPECT_STREQ(widget.FullName(), ExpectedFullName("Gadget", "after-rename", "EID", eid, &widget).c_str());
  EXPECT_EQ(capture.Text(), "");
}

// A copy registers as a new object with the next eid, the same names and the same logged flag, and
// logs the warning exactly once. Lookup by the shared name still returns the original, registered
// first.
TEST(KavelObject, CopyConstructionWarnsOnceAndTakesANewEid) {
  Widget original("copied", true);
  LogCapture capture;
  Widget copy(original);
  EXPECT_EQ(capture.Count("KAVEL WARN     : WARNING : KavelObject copy constructor called. RHS Object name will be "
                          "duplicated.\n"),
            1);
  EXPECT_EQ(copy.Eid(), original.Eid() + 1);
  EXPECT_STREQ(copy.ShortName(), "copied");
  EXPECT_STREQ(copy.ClassName(), "Widget");
  EXPECT_TRUE(copy.Logged());
  EXPECT_EQ(KavelObjectNameCount("copied"), 2);
  EXPECT_EQ(GetKavelObjectByName("copied"), &original);
}

// No copy assignment exists on either type, so no object can take another's eid by assignment.
TEST(KavelObject, HasNoCopyAssignmentThatWouldShareAnEid) {
  EXPECT_FALSE(std::is_copy_assignable<KavelObject>::value);
  EXPECT_FALSE(std::is_copy_assignable<Widget>::value);
}

// LogDescription writes the indented full name into the log file, while the console shows only the
// bare info prefix. The guard's scope ends the entry before the log is pointed away from
// description.txt.
TEST(KavelObject, LogDescriptionGoesToTheLogFileAlone) {
  Widget widget("logged-description", false);
  LogCapture capture;
  // The header becomes the first line of the file.
  ASSERT_TRUE(SendLogToFile("description.txt", "header", false));
  {
    KavelLogGuard guard = KavelInfo();
    widget.LogDescription(guard, Indenter(1, 3));
    guard << std::endl;
  }
  SendLogToFile("/nonexistent-dir/x.txt", "", false);
  std::ifstream in("description.txt");
  std::stringstream file;
  file << in.rdbuf();
  EXPECT_EQ(file.str(), "header\nKAVEL INFO     :    " + std::string(widget.FullName()) + "\n\n");
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : \n");
}

// An object's name may come from a file (a city's bitmap path): its description
// reaches the log file as text, and a logged object's creation and destruction
// lines too.
TEST(KavelObject, NamesReachTheLogAsText) {
  // The name carries escape and control bytes; shown is how the log is expected to write them,
  // each byte as a backslash, x and two hex digits.
  const std::string name = "City::original - Data/\x1b]0;title\x07\xc2\x9b" "2J\x9b.bmp";
  const std::string shown = "City::original - Data/\\x1b]0;title\\x07\\xc2\\x9b2J\\x9b.bmp";
  LogCapture capture;
  ASSERT_TRUE(SendLogToFile("hostile-description.txt", "header", false));
  {
    Widget widget(name, true);
    {
      KavelLogGuard guard = KavelInfo();
      widget.LogDescription(guard, Indenter(1, 3));
      guard << std::endl;
    }
    KavelInfo() << widget << std::endl;
  }
  SendLogToFile("/nonexistent-dir/x.txt", "", false);
  // Read in binary mode, so bytes come back exactly as written.
  std::ifstream in("hostile-description.txt", std::ios::binary);
  std::stringstream file;
  file << in.rdbuf();
  // Neither the file nor the console text may contain any of the raw bytes.
  for (const std::string& text : {file.str(), capture.Text()}) {
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos) << text;
    EXPECT_EQ(text.find('\x9b'), std::string::npos) << text;
  }
  EXPECT_TRUE(capture.Contains("KAVEL_CREATE   : Creating Widget object '" + shown + "' at ")) << capture.Text();
  EXPECT_TRUE(capture.Contains("KAVEL_DESTROY  : Destroying kavel object Widget " + shown + " : (EID ")) << capture.Text();
  EXPECT_TRUE(capture.Contains("KAVEL INFO     : Widget " + shown + " : (EID ")) << capture.Text();
  EXPECT_NE(file.str().find("KAVEL INFO     :    Widget " + shown + " : (EID "), std::string::npos) << file.str();
}

}  // namespace
