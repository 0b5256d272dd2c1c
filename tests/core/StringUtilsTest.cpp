/*
 * Table-driven tests for the string helpers. They cover printf-style formatting with a fixed %p
 * form and a 1023-byte cap, splitting and replacing, and escaping bytes and Unicode format
 * characters as \x with two hex digits. They also cover quoting long file text with its length,
 * C-string whitespace, quote and search helpers, path text rules, menu mnemonics, and shortening
 * number text into a mantissa with an e exponent. Each row holds an input and its expected
 * outputs, and failures are tagged with the input.
 */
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

// Prints a value as exactly 16 lowercase hex digits with leading zeros, the form expected of %p.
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
  // A precision replaces the fixed 16 digits with a minimum count. Precision 4 on abcdef still
  // prints all six digits, and precision 2 on 1 prints 01, which a width of 8 then pads with
  // blanks.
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
  // The output stops at 1023 bytes, one short of the buffer so its terminating NUL fits; inputs of
  // 1024 bytes and more come back as their first 1023.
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
  // \n, \r and \r\n each end a line, while \n\r is two ends. An empty piece after the final end is
  // dropped, so "a\n" gives one line, but an empty text still gives one empty line. CountNewLines
  // gives the number of line ends plus one.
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
  // A trailing delimiter leaves an empty last field, and the text ends at an embedded NUL, so
  // "a,b\0,c" gives only a and b.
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
  // Unlike SplitByDelimiter, a final delimiter opens no empty field, an empty text gives no fields
  // and an empty delimiter keeps the text whole.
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
  // The search resumes behind each replacement: "aaa" with a replaced by aa gives six a's rather
  // than looping, and "aaaa" with aa replaced by b gives bb. An empty search text changes nothing.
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
  // Every byte that is not kept becomes \x with two lowercase hex digits. Whole UTF-8 sequences of
  // printable characters are kept. Overlong forms, code points above U+10FFFF, lone continuation
  // bytes and cut sequences are escaped byte by byte, and a cut sequence does not take the ASCII
  // byte after it.
  const Case cases[] = {
      {"printable ASCII, backslash and quote kept", "Chicago,Data\\C i t y's.bmp ~", "Chicago,Data\\C i t y's.bmp ~"},
      {"empty", "", ""},
      {"NUL, tab, CR, LF", std::string("a\0b\tc\rd\ne", 9), "a\\x00b\\x09c\\x0dd\\x0ae"},
      {"escape sequence and DEL", "\x1b[31mred\x7f", "\\x1b[31mred\\x7f"},
      {"two, three and four byte UTF-8", "S\xc3\xa3o \xe2\x82\xac \xf0\x9f\x8f\x99",
       "S\xc3\xa3o \xe2\x82\xac \xf0\x9f\x8f\x99"},
      // Next to the controls, the noncharacters and the end of the code space.
      {"the printable edges", "\xc2\xa0 \xef\xbf\xbd \xf4\x8f\xbf\xbd \xef\xb7\x8f \xef\xb7\xb0",
       "\xc2\xa0 \xef\xbf\xbd \xf4\x8f\xbf\xbd \xef\xb7\x8f \xef\xb7\xb0"},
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

// Characters that show nothing themselves but reorder, hide or break what a log
// line shows around them. Each is escaped byte by byte, between two letters that
// stay; the neighbours of each range stay whole.
TEST(EscapeNonPrintable, WritesFormatCharactersSeparatorsAndNoncharactersAsHex) {
  struct Case {
    const char* name;
    std::string character;
    bool escaped;
  };
  const Case cases[] = {
      {"soft hyphen U+00AD", "\xc2\xad", true},
      {"U+00AC beside it", "\xc2\xac", false},
      {"U+00AE beside it", "\xc2\xae", false},
      {"Arabic letter mark U+061C", "\xd8\x9c", true},
      {"Arabic number sign U+0600", "\xd8\x80", true},
      {"Mongolian vowel separator U+180E", "\xe1\xa0\x8e", true},
      {"U+200A before the zero-width space", "\xe2\x80\x8a", false},
      {"zero-width space U+200B", "\xe2\x80\x8b", true},
      {"left-to-right mark U+200E", "\xe2\x80\x8e", true},
      {"right-to-left mark U+200F", "\xe2\x80\x8f", true},
      {"U+2010 after the marks", "\xe2\x80\x90", false},
      {"U+2027 before the line separator", "\xe2\x80\xa7", false},
      {"line separator U+2028", "\xe2\x80\xa8", true},
      {"paragraph separator U+2029", "\xe2\x80\xa9", true},
      {"left-to-right embedding U+202A", "\xe2\x80\xaa", true},
      {"right-to-left override U+202E", "\xe2\x80\xae", true},
      {"U+202F after the overrides", "\xe2\x80\xaf", false},
      {"U+205F before the word joiner", "\xe2\x81\x9f", false},
      {"word joiner U+2060", "\xe2\x81\xa0", true},
      {"invisible plus U+2064", "\xe2\x81\xa4", true},
      {"left-to-right isolate U+2066", "\xe2\x81\xa6", true},
      {"pop directional isolate U+2069", "\xe2\x81\xa9", true},
      {"nominal digit shapes U+206F", "\xe2\x81\xaf", true},
      {"U+2070 after them", "\xe2\x81\xb0", false},
      {"first noncharacter U+FDD0", "\xef\xb7\x90", true},
      {"last of the block U+FDEF", "\xef\xb7\xaf", true},
      {"byte-order mark U+FEFF", "\xef\xbb\xbf", true},
      {"U+FEFE before it", "\xef\xbb\xbe", false},
      {"annotation anchor U+FFF9", "\xef\xbf\xb9", true},
      {"annotation terminator U+FFFB", "\xef\xbf\xbb", true},
      {"object replacement U+FFFC", "\xef\xbf\xbc", false},
      {"noncharacter U+FFFE", "\xef\xbf\xbe", true},
      {"noncharacter U+FFFF", "\xef\xbf\xbf", true},
      {"noncharacter U+1FFFE", "\xf0\x9f\xbf\xbe", true},
      {"noncharacter U+10FFFF", "\xf4\x8f\xbf\xbf", true},
      {"U+1FFFD before it", "\xf0\x9f\xbf\xbd", false},
      {"language tag U+E0001", "\xf3\xa0\x80\x81", true},
      {"tag space U+E0020", "\xf3\xa0\x80\xa0", true},
      {"cancel tag U+E007F", "\xf3\xa0\x81\xbf", true},
      {"variation selector U+E0100 after the tags", "\xf3\xa0\x84\x80", false},
  };
  for (const Case& c : cases) {
    // Builds the expected text by writing each byte of an escaped character as \x with two
    // lowercase hex digits; the letters around it show that its neighbours are left as they were.
    std::string expected = c.character;
    if (c.escaped) {
      expected.clear();
      static const char kHex[] = "0123456789abcdef";
      for (unsigned char byte : c.character) expected += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0x0F];
    }
    EXPECT_EQ(EscapeNonPrintable("a" + c.character + "b"), "a" + expected + "b") << c.name;
  }
}

// A text read from a file as a log line quotes it: escaped, and cut past the bound
// on a character's edge, with its whole length told.
TEST(QuoteFileText, EscapesAndCutsALongTextOnACharactersEdgeTellingItsLength) {
  const std::string euro = "\xe2\x82\xac";
  struct Case {
    const char* name;
    std::string text;
    size_t limit;
    std::string expected;
  };
  // The limit counts input bytes, not escaped output, so eight ESC bytes print as 32 characters.
  // Past the limit, the cut moves back to the start of a character that crosses it. For abcdef
  // followed by a three-byte euro sign, the sign would end at byte 9, so only abcdef is kept,
  // noted as (10 bytes).
  const Case cases[] = {
      {"short text as it is", "abc", 8, "abc"},
      {"exactly the bound", "abcdefgh", 8, "abcdefgh"},
      {"one byte past it", "abcdefghi", 8, "abcdefgh ... (9 bytes)"},
      {"escaped bytes count as the byte they were", std::string(9, '\x1b'), 8,
       "\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b\\x1b ... (9 bytes)"},
      {"a NUL does not end it", std::string("RGB\0RGB", 7), 8, "RGB\\x00RGB"},
      {"a character across the bound is left out whole", "abcdef" + euro + "z", 8, "abcdef ... (10 bytes)"},
      {"a character that ends at the bound stays", "abcde" + euro + "z", 8, "abcde" + euro + " ... (9 bytes)"},
      {"an escaped sequence across the bound is left out whole", "abcdef\xe2\x80\xaez", 8, "abcdef ... (10 bytes)"},
      {"a broken sequence is cut byte by byte", "abcdefg\xe2\x82", 8, "abcdefg\\xe2 ... (9 bytes)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteFileText(c.text, c.limit), c.expected) << c.name;
  }
  const std::string huge(10 * 1024 * 1024, 'A');
  // Without a limit argument, the text is cut after 64 bytes.
  EXPECT_EQ(QuoteFileText(huge), std::string(64, 'A') + " ... (10485760 bytes)");
}

// The reason a log line gives for a failed file operation.
TEST(SystemErrorText, NamesTheSystemsReasonAndNothingForNoError) {
  // Error 0 and negative numbers give the fixed text unknown error instead of a system message.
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
  // SkipLeadingWhiteSpace returns a pointer into the same text, but TrimTrailingWhiteSpace writes
  // into its argument. It therefore works on a malloc copy from CopyString, released with free.
  // All six of space, tab, newline, vertical tab, form feed and carriage return count.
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
  // The text must start with a double quote, or null comes back and out is cleared. The copy ends
  // at the next quote, with a backslash taken as an ordinary character, so the escaped-quote case
  // yields a backslash. An unterminated string keeps what was read in out and returns null, and
  // otherwise the result points just past the closing quote.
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
  // FindChar and FindString return an offset from start, or -1 when nothing is found or start is
  // negative or past the text. ReverseFindChar searches backwards from start and returns zero or a
  // negative offset, with 1 for not found. From start 2, the a at index 0 is -2, and start 6, the
  // NUL position, finds the a at index 3 as -3.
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
  // Returns the index of the parenthesis that closes the first opening one, counting nested pairs;
  // a text with no opening, or none that closes, gives -1.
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
  // GetFileExtension takes what follows the last dot, even across a backslash, so a.b\c gives b\c.
  // GetShortFileName cuts only at the last backslash, and GetDirectoryPath at the last slash of
  // either kind. RemoveTrailingSlash drops one final slash of either kind, and FixFilenameSlashes
  // turns forward slashes into backslashes.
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
  // A single & marks the next character as the mnemonic, shown by _ in a mask as long as the
  // visible text. && stands for a literal & with no mark, and a final & disappears. In a&&&b, the
  // pair gives & and the third & marks b.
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
  // Values of 1000 and above, and below 0.01, are written as a mantissa with e and an exponent,
  // and others as plain digits: 1500 gives 1.5e3 and 0.001 gives 1e-3, while 999.5 and 0.01 stay.
  // Leading zeros, trailing fraction zeros and exponent zeros go. A text that is not a number,
  // such as inf, leaves only its sign.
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
  // 0.1 has no exact binary form, so thirty significant digits show the value actually stored,
  // while exact values such as 12.5 lose their trailing zeros.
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
  // The point goes after point digits, and an exponent other than 0 is added with e: "15" with
  // point 1 and exponent 3 gives 1.5e3. A point past the digits just ends them, point 0 puts the
  // point first, and no digits leave only the sign.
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
