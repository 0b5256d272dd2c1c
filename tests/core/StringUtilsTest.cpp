#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "StringUtils.hpp"

namespace {

using Lines = std::vector<std::string>;

std::string Hex16(uintptr_t value) {
  char buffer[32];
  std::snprintf(buffer, sizeof(buffer), "%016lx", static_cast<unsigned long>(value));
  return buffer;
}

TEST(StringPrintF, FormatsWithThePrintfRules) {
  const size_t big = 123456789012ULL;
  EXPECT_EQ(StringPrintF("%d-%s-%c", 42, "abc", 'x'), "42-abc-x");
  EXPECT_EQ(StringPrintF("%zu %lld %lf", big, -5LL, 1.5), "123456789012 -5 1.500000");
  EXPECT_EQ(StringPrintF("%5.2f|%-3d|%03d", 3.14159, 7, 7), " 3.14|7  |007");
  EXPECT_EQ(StringPrintF("100%% sure"), "100% sure");
  EXPECT_EQ(StringPrintF("%*d", 4, 9), "   9");
}

TEST(StringPrintF, PointerIsSixteenLowercaseHexDigitsWithoutPrefix) {
  int object = 0;
  const void* address = &object;
  const std::string digits = Hex16(reinterpret_cast<uintptr_t>(address));
  const void* small = reinterpret_cast<void*>(uintptr_t{0xABCDEF});
  const void* one = reinterpret_cast<void*>(uintptr_t{1});
  struct Case {
    std::string out;
    std::string expected;
  };
  // The compiler warns of '#' and of a precision with %p; the formatter must still
  // take them and keep every later argument in its place.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#endif
  const Case cases[] = {
      {StringPrintF("%p", address), digits},
      {StringPrintF("at 0x%p!", address), "at 0x" + digits + "!"},
      {StringPrintF("%p", static_cast<void*>(nullptr)), "0000000000000000"},
      {StringPrintF("%p", small), "0000000000abcdef"},
      {StringPrintF("%s %p %d %%p", "x", one, 3), "x 0000000000000001 3 %p"},
      // The '#' flag would add a prefix the texts write themselves.
      {StringPrintF("%#p", small), "0000000000abcdef"},
      // A width pads with blanks; the arguments behind a `*` stay in step.
      {StringPrintF("[%20p]", small), "[    0000000000abcdef]"},
      {StringPrintF("[%*p] %d", 20, small, 7), "[    0000000000abcdef] 7"},
      {StringPrintF("[%-*p] %d", 18, small, 7), "[0000000000abcdef  ] 7"},
      {StringPrintF("[%.*p] %s", 4, small, "next"), "[abcdef] next"},
      {StringPrintF("[%*.*p] %d %p", 8, 2, one, 7, one), "[      01] 7 0000000000000001"},
  };
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
  for (const Case& c : cases) EXPECT_EQ(c.out, c.expected);
}

TEST(StringPrintF, OutputIsCutAtTheBufferLessOne) {
  struct Case {
    size_t length;
    size_t expected;
  };
  const Case cases[] = {{0, 0}, {1022, 1022}, {1023, 1023}, {1024, 1023}, {1025, 1023}, {5000, 1023}};
  for (const Case& c : cases) {
    const std::string text(c.length, 'q');
    const std::string out = StringPrintF("%s", text.c_str());
    EXPECT_EQ(out.size(), c.expected) << "input length " << c.length;
    EXPECT_EQ(out, text.substr(0, c.expected));
  }
}

TEST(SplitByNewLines, LineEndsTable) {
  struct Case {
    const char* text;
    Lines lines;
    int count;
  };
  const Case cases[] = {
      {"", {""}, 1},
      {"a", {"a"}, 1},
      {"a\n", {"a"}, 2},
      {"a\n\n", {"a", ""}, 3},
      {"a\r\n\r\nb", {"a", "", "b"}, 3},
      {"\r\n", {""}, 2},
      {"\n\r", {"", ""}, 3},
      {"a\rb\nc", {"a", "b", "c"}, 3},
      {"\n", {""}, 2},
      {"\n\nx", {"", "", "x"}, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitByNewLines(c.text), c.lines) << "text '" << c.text << "'";
    EXPECT_EQ(CountNewLines(c.text), c.count) << "text '" << c.text << "'";
  }
}

TEST(SplitByDelimiter, EveryFieldIncludingATrailingEmptyOne) {
  struct Case {
    std::string text;
    std::list<std::string> fields;
  };
  const Case cases[] = {
      {"a,b,", {"a", "b", ""}}, {"", {""}},       {",", {"", ""}},
      {"a,,b", {"a", "", "b"}}, {"abc", {"abc"}}, {std::string("a,b\0,c", 6), {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitByDelimiter(c.text, ','), c.fields) << "text '" << c.text << "'";
}

TEST(SplitByDelimiters, TrailingDelimiterGivesNoEmptyLastField) {
  struct Case {
    const char* text;
    const char* delimiters;
    Lines fields;
  };
  const Case cases[] = {
      {"a,b,", ",", {"a", "b"}},
      {",a", ",", {"", "a"}},
      {"a,,b", ",", {"a", "", "b"}},
      {"", ",", {}},
      {"abc", ",", {"abc"}},
      {"a,b", "", {"a,b"}},
      {",", ",", {""}},
      // A longer delimiter is matched as a whole, and the next field starts behind it.
      {"a, b, c", ", ", {"a", "b", "c"}},
      {"a b,c", ", ", {"a b,c"}},
      {"x::y::", "::", {"x", "y"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitByDelimiters(c.text, c.delimiters), c.fields)
        << "text '" << c.text << "' delimiters '" << c.delimiters << "'";
  }
}

TEST(ReplaceAll, ReplacesEachHitAndResumesBehindTheReplacement) {
  struct Case {
    const char* text;
    const char* find;
    const char* replacement;
    const char* expected;
  };
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"},   {"aaa", "a", "aa", "aaaaaa"},
      {"abab", "ab", "", ""},         {"hello", "", "x", "hello"},
      {"hello", "xyz", "q", "hello"}, {"path\\to\\file", "\\", "/", "path/to/file"},
      {"aaaa", "aa", "b", "bb"},      {"", "a", "b", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceAll(c.text, c.find, c.replacement), c.expected)
        << "'" << c.text << "' find '" << c.find << "' by '" << c.replacement << "'";
  }
}

TEST(EscapeNonPrintable, KeepsPrintableTextAndWritesEveryOtherByteAsHex) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"printable ASCII, backslash and quote kept", "Chicago,Data\\C i t y's.bmp ~", "Chicago,Data\\C i t y's.bmp ~"},
      {"empty", "", ""},
      {"NUL, tab, CR, LF", std::string("a\0b\tc\rd\ne", 9), "a\\x00b\\x09c\\x0dd\\x0ae"},
      {"escape sequence and DEL", "\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"two, three and four byte UTF-8", "S\xc3\xa3o \xe2\x82\xac \xf0\x9f\x8f\x99",
       "S\xc3\xa3o \xe2\x82\xac \xf0\x9f\x8f\x99"},
      {"the edges of the code space", "\xc2\xa0 \xef\xbf\xbf \xf4\x8f\xbf\xbf",
       "\xc2\xa0 \xef\xbf\xbf \xf4\x8f\xbf\xbf"},
      {"C1 control characters", "\xc2\x80\xc2\x9b\xc2\x9f", "\\xc2\\x80\\xc2\\x9b\\xc2\\x9f"},
      {"lone continuation bytes", "\x80x\xbf", "\\x80x\\xbf"},
      {"lead bytes that never start a sequence", "\xc0\xaf\xc1\xbf\xf5\x80\x80\x80\xff",
       "\\xc0\\xaf\\xc1\\xbf\\xf5\\x80\\x80\\x80\\xff"},
      {"overlong three and four byte forms", "\xe0\x9f\xbf\xf0\x8f\xbf\xbf", "\\xe0\\x9f\\xbf\\xf0\\x8f\\xbf\\xbf"},
      {"surrogates", "\xed\xa0\x80\xed\x9f\xbf", "\\xed\\xa0\\x80\xed\x9f\xbf"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"a sequence cut by the end", "ok\xe2\x82", "ok\\xe2\\x82"},
      {"a sequence cut by ASCII", "\xe2\x82z\xc3", "\\xe2\\x82z\\xc3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeNonPrintable(c.text), c.expected) << c.name;
  }
}

// The reason a log line gives for a failed file operation.
TEST(SystemErrorText, NamesTheSystemsReasonAndNothingForNoError) {
  EXPECT_EQ(SystemErrorText(ENOSPC), "No space left on device");
  EXPECT_EQ(SystemErrorText(EISDIR), "Is a directory");
  EXPECT_EQ(SystemErrorText(0), "unknown error");
  EXPECT_EQ(SystemErrorText(-1), "unknown error");
}

TEST(WhiteSpace, SkipLeadingAndTrimTrailing) {
  struct Case {
    const char* text;
    const char* skipped;
    const char* trimmed;
  };
  const Case cases[] = {
      {"  \t\n\v\f\rabc \t", "abc \t", "  \t\n\v\f\rabc"},
      {"   ", "", ""},
      {"", "", ""},
      {"x", "x", "x"},
      // 8-bit characters are not white space and must not be read as negative codes.
      {"\xa0\xff z \xe9", "\xa0\xff z \xe9", "\xa0\xff z \xe9"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(SkipLeadingWhiteSpace(c.text), c.skipped);
    char* copy = CopyString(c.text);
    ASSERT_NE(copy, nullptr);
    TrimTrailingWhiteSpace(copy);
    EXPECT_STREQ(copy, c.trimmed);
    std::free(copy);
  }
}

TEST(ReadQuotedString, CopiesUpToTheClosingQuote) {
  struct Case {
    const char* text;
    const char* out;
    int rest_offset;  // -1: null result
  };
  const Case cases[] = {
      {"\"abc\" rest", "abc", 5},
      {"\"\"", "", 2},
      {"abc\"", "", -1},
      {" \"abc\"", "", -1},
      {"\"unterminated", "unterminated", -1},
      {"\"a\\\"b\"", "a\\", 4},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    const char* rest = ReadQuotedString(c.text, out);
    EXPECT_EQ(out, c.out) << c.text;
    if (c.rest_offset < 0) {
      EXPECT_EQ(rest, nullptr) << c.text;
    } else {
      EXPECT_EQ(rest, c.text + c.rest_offset) << c.text;
    }
  }
}

TEST(CopyString, IsAMallocCopy) {
  char* copy = CopyString("kavel");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "kavel");
  copy[0] = 'K';
  std::free(copy);
}

TEST(Searching, OffsetsRelativeToTheStart) {
  const char* text = "abcabc";
  struct Case {
    int start;
    char c;
    int find;
    int reverse;
  };
  const Case cases[] = {
      {0, 'a', 0, 0},   {1, 'a', 2, -1},  {2, 'a', 1, -2}, {5, 'c', 0, 0},    {0, 'x', -1, 1},
      {-1, 'a', -1, 1}, {6, 'a', -1, -3}, {7, 'a', -1, 1}, {100, 'a', -1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindChar(text, c.start, c.c), c.find) << "start " << c.start << " char " << c.c;
    EXPECT_EQ(ReverseFindChar(text, c.start, c.c), c.reverse) << "start " << c.start << " char " << c.c;
  }
  EXPECT_EQ(ReverseFindChar("abc", 2, 'a'), -2);
  EXPECT_EQ(ReverseFindChar("abc", 2, 'x'), 1);

  struct StringCase {
    int start;
    const char* find;
    int offset;
  };
  const StringCase string_cases[] = {{0, "bc", 1}, {2, "bc", 2},  {5, "bc", -1}, {0, "zz", -1},
                                     {6, "a", -1}, {50, "a", -1}, {-3, "a", -1}, {3, "", 0}};
  for (const StringCase& c : string_cases) {
    EXPECT_EQ(FindString(text, c.start, c.find), c.offset) << "start " << c.start << " find '" << c.find << "'";
  }
}

TEST(FindClosingParenthesis, ClosesTheFirstOpening) {
  struct Case {
    const char* text;
    int index;
  };
  const Case cases[] = {{"(a)", 2}, {"f(a(b)c)d", 7}, {"()", 1}, {"(((", -1}, {"", -1}, {"abc", -1}, {"x(y", -1}};
  for (const Case& c : cases) EXPECT_EQ(FindClosingParenthesis(c.text), c.index) << c.text;
}

TEST(Paths, PureTextRules) {
  struct Case {
    const char* path;
    const char* extension;
    const char* short_name;
    const char* directory;
    const char* no_trailing_slash;
    const char* fixed;
  };
  const Case cases[] = {
      {"dir/file.txt", "txt", "dir/file.txt", "dir", "dir/file.txt", "dir\\file.txt"},
      {"dir\\sub/file", "", "sub/file", "dir\\sub", "dir\\sub/file", "dir\\sub\\file"},
      {"file.", "", "file.", "", "file.", "file."},
      {"", "", "", "", "", ""},
      {"a.b\\c", "b\\c", "c", "a.b", "a.b\\c", "a.b\\c"},
      {"dir\\", "", "", "dir", "dir", "dir\\"},
      {"dir/", "", "dir/", "dir", "dir", "dir\\"},
      {"\\root", "", "root", "", "\\root", "\\root"},
      {"archive.tar.gz", "gz", "archive.tar.gz", "", "archive.tar.gz", "archive.tar.gz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetFileExtension(c.path), c.extension) << c.path;
    EXPECT_EQ(GetShortFileName(c.path), c.short_name) << c.path;
    EXPECT_EQ(GetDirectoryPath(c.path), c.directory) << c.path;
    EXPECT_EQ(RemoveTrailingSlash(c.path), c.no_trailing_slash) << c.path;
    EXPECT_EQ(FixFilenameSlashes(c.path), c.fixed) << c.path;
  }
}

TEST(Mnemonics, VisibleTextAndUnderlineMask) {
  struct Case {
    const char* text;
    const char* visible;
    const char* mask;
  };
  const Case cases[] = {
      {"Save && E&xit", "Save & Exit", "        _  "},
      {"&File", "File", "_   "},
      {"Plain", "Plain", "     "},
      {"End&", "End", "   "},
      {"&&", "&", " "},
      {"&", "", ""},
      {"", "", ""},
      {"a&&&b", "a&b", "  _"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemoveMnemonics(c.text), c.visible) << c.text;
    EXPECT_EQ(MnemonicUnderlineMask(c.text), c.mask) << c.text;
  }
}

TEST(NormalizeNumberString, Table) {
  struct Case {
    const char* text;
    const char* normalised;
  };
  const Case cases[] = {
      {"1500", "1.5e3"},  {"1000", "1e3"},
      {"100", "100"},     {"-1.5", "-1.5"},
      {"-0.5", "-0.5"},   {"0", "0"},
      {"25e-3", "0.025"}, {"2.5E-3", "2.5e-3"},
      {"1e+20", "1e20"},  {"inf", ""},
      {"-inf", "-"},      {"12.50", "12.5"},
      {"150", "150"},     {"0.01", "0.01"},
      {"999.5", "999.5"}, {"0.001", "1e-3"},
      {"0.0", "0"},       {"007", "7"},
      {"1e007", "1e7"},   {"1.5e-0", "1.5"},
      {"12", "12"},       {"0.1", "0.1"},
      {"1e2", "100"},     {"1e-2", "0.01"},
      {"1e", "1"},        {"123456", "1.23456e5"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeNumberString(c.text), c.normalised) << "text '" << c.text << "'";
}

TEST(GetDoubleString, ThirtySignificantDigitsNormalised) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {0.1, "0.100000000000000005551115123126"},
      {1500.0, "1.5e3"},
      {0.0, "0"},
      {12.5, "12.5"},
      {-2.0, "-2"},
      {1e20, "1e20"},
      {0.5, "0.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDoubleString(c.value), c.text) << c.value;
}

TEST(BuildNumberString, Table) {
  struct Case {
    bool negative;
    const char* digits;
    int point;
    int exponent;
    const char* text;
  };
  const Case cases[] = {
      {false, "15", 1, 3, "1.5e3"}, {true, "5", 1, 0, "-5"},       {false, "025", 1, 0, "0.25"},
      {false, "5", 0, 0, ".5"},     {false, "12", 5, 0, "12"},     {false, "", 0, 0, ""},
      {true, "", 0, 0, "-"},        {false, "1", 1, -12, "1e-12"}, {false, "123", 2, 0, "12.3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildNumberString(c.negative, c.digits, c.point, c.exponent), c.text)
        << c.digits << " point " << c.point << " exponent " << c.exponent;
  }
}

}  // namespace
