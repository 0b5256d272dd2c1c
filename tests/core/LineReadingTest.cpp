/*
 * Tests the line-reading helpers: both forms of GetLinePlatformIndependent, the length-limited
 * GetLineWithin, PeekNextChar, SkipWhiteSpace and ReadInt. Table-driven cases run over in-memory
 * streams, temporary files and pipes, so each FILE* behaviour is checked on both a seekable and a
 * non-seekable source. LF, CR and CR LF are all expected to end a line. Where the FILE* form's
 * look-ahead changes the result, the case records that separately.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "LineReading.hpp"

namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

// A FILE* over bytes: a seekable temporary file, or the read end of a pipe, which
// cannot seek (as a terminal or a pipe from another program cannot).
FILE* SeekableStream(const std::string& bytes) {
  FILE* file = std::tmpfile();
  if (!file) return nullptr;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  // Rewinding puts the read position back at the first byte; without it the first read would find
  // the end of file at once.
  std::rewind(file);
  return file;
}

FILE* PipeStream(const std::string& bytes) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  // Small inputs only: the whole text fits in the pipe's buffer.
  const ssize_t written = write(fds[1], bytes.data(), bytes.size());
  // The write end is closed before any reading, so the reader meets end of file after the bytes
  // instead of blocking on a pipe that could still get more.
  close(fds[1]);
  if (written != static_cast<ssize_t>(bytes.size())) {
    close(fds[0]);
    return nullptr;
  }
  // The FILE* from fdopen takes over the descriptor, so the caller's fclose also closes the read
  // end.
  return fdopen(fds[0], "rb");
}

// This caps the calls so that a reader which never reports the end cannot loop forever. It is well
// above the four lines of the longest expected result.
const int kMaxCalls = 32;

// Every line the stream form gives, the last one being the call that left the
// stream at its end.
Lines StreamLines(const std::string& bytes) {
  std::istringstream in(bytes);
  Lines lines;
  std::string line;
  for (int i = 0; i < kMaxCalls; ++i) {
    GetLinePlatformIndependent(in, line);
    lines.push_back(line);
    // The check comes after the push so the call that reached the end is kept. For example,
    // "one\ntwo" gives "one" with the stream still good, then "two" with eof set, and stops at two
    // entries.
    if (!in.good()) break;
  }
  return lines;
}

Lines FileLines(FILE* file) {
  Lines lines;
  std::string line;
  for (int i = 0; i < kMaxCalls; ++i) {
    GetLinePlatformIndependent(file, line);
    lines.push_back(line);
    // Like the stream form, this stops after the call that set the end-of-file or error flag,
    // keeping that call's line.
    if (std::feof(file) || std::ferror(file)) break;
  }
  return lines;
}

struct LineCase {
  std::string input;
  Lines stream_lines;
  // What the FILE* form gives where it differs: after a final CR, its look-ahead
  // leaves the stream short of its end, so one more call finds the end.
  Lines file_lines;
};

// An empty file_lines means the FILE* form must match stream_lines. For "a\r", the stream form
// stops at "a", but the FILE* form needs one more call and gives "a", "". Every expected list is
// non-empty, because a call at the end still pushes an empty line.
const std::vector<LineCase>& LineCases() {
  static const std::vector<LineCase> cases = {
      {"a\r\nb\rc\n", {"a", "b", "c", ""}, {}},
      {"one\ntwo", {"one", "two"}, {}},
      {"x", {"x"}, {}},
      {"\n\n", {"", "", ""}, {}},
      {"\r\n\r\n", {"", "", ""}, {}},
      {"a\rb", {"a", "b"}, {}},
      {"a\r", {"a"}, {"a", ""}},
      {"\r\r", {"", ""}, {"", "", ""}},
      {"", {""}, {}},
      {"a\0b\n"s, {"a\0b"s, ""}, {}},
      {"\n\rz", {"", "", "z"}, {}},
  };
  return cases;
}

// Failure messages would otherwise print raw CR, LF and NUL bytes, hiding which line ending a case
// used.
std::string Shown(const std::string& text) {
  std::string shown;
  for (char c : text) {
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (c == '\0') shown += "\\0";
    else shown += c;
  }
  return shown;
}

}  // namespace

TEST(LineReading, StreamFormSplitsAtLfCrAndCrLf) {
  for (const LineCase& c : LineCases()) EXPECT_EQ(StreamLines(c.input), c.stream_lines) << Shown(c.input);
}

TEST(LineReading, FileFormSplitsAlikeOnSeekableAndPipedStreams) {
  for (const LineCase& c : LineCases()) {
    const Lines& expected = c.file_lines.empty() ? c.stream_lines : c.file_lines;
    FILE* seekable = SeekableStream(c.input);
    ASSERT_NE(seekable, nullptr);
    EXPECT_EQ(FileLines(seekable), expected) << "seekable " << Shown(c.input);
    std::fclose(seekable);

    FILE* piped = PipeStream(c.input);
    ASSERT_NE(piped, nullptr);
    EXPECT_EQ(FileLines(piped), expected) << "pipe " << Shown(c.input);
    std::fclose(piped);
  }
}

// A line longer than the limit is cut there and reported, its rest left for the
// next read: a line of any length is never held whole.
TEST(LineReading, ALineWithinTheLimitIsReadWholeALongerOneIsCutAndReported) {
  struct Case {
    std::string input;
    bool within;
    std::string line;
    int next;  // the character the next read meets
  };
  // With a limit of 3, "abcd\n" gives "abc", reports false and leaves 'd' as the next character.
  // "abc" with nothing after it fills the limit exactly and still counts as within it.
  const Case cases[] = {
      {"abc\nz", true, "abc", 'z'},   {"abc\r\nz", true, "abc", 'z'}, {"abc\rz", true, "abc", 'z'},
      {"abc", true, "abc", EOF},       {"abcd\n", false, "abc", 'd'},  {"abcdefgh", false, "abc", 'd'},
      {"\nz", true, "", 'z'},
  };
  for (const Case& c : cases) {
    for (bool piped : {false, true}) {
      SCOPED_TRACE(Shown(c.input) + (piped ? " piped" : " seekable"));
      FILE* file = piped ? PipeStream(c.input) : SeekableStream(c.input);
      ASSERT_NE(file, nullptr);
      // Starting from "stale" shows that the call replaces the line, so "\nz" must give an empty
      // string rather than leave the old text.
      std::string line = "stale";
      EXPECT_EQ(GetLineWithin(file, line, 3), c.within);
      EXPECT_EQ(line, c.line);
      EXPECT_EQ(std::fgetc(file), c.next);
      std::fclose(file);
    }
  }
}

TEST(LineReading, AStreamAtItsEndGivesAnEmptyLineWithoutReading) {
  std::istringstream in("x");
  std::string line;
  GetLinePlatformIndependent(in, line);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(in.eof());
  line = "stale";
  GetLinePlatformIndependent(in, line);
  EXPECT_EQ(line, "");

  FILE* file = SeekableStream("x");
  ASSERT_NE(file, nullptr);
  GetLinePlatformIndependent(file, line);
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(std::feof(file));
  line = "stale";
  // At the end the FILE* form returns the stream it was given and clears the line. Given null, it
  // returns null but still clears the line.
  EXPECT_EQ(GetLinePlatformIndependent(file, line), file);
  EXPECT_EQ(line, "");
  std::fclose(file);

  line = "stale";
  EXPECT_EQ(GetLinePlatformIndependent(static_cast<FILE*>(nullptr), line), nullptr);
  EXPECT_EQ(line, "");
}

TEST(LineReading, PeekLeavesTheCharacterAndTheEndStateAsTheyWere) {
  EXPECT_EQ(PeekNextChar(nullptr), -1);
  for (auto make : {&SeekableStream, &PipeStream}) {
    FILE* file = make("ab");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PeekNextChar(file), 'a');
    EXPECT_EQ(PeekNextChar(file), 'a');
    EXPECT_EQ(std::fgetc(file), 'a');
    EXPECT_EQ(PeekNextChar(file), 'b');
    EXPECT_EQ(std::fgetc(file), 'b');
    // Peeking at the end, before any read has failed, gives EOF without setting the end-of-file
    // flag. Once a read has set that flag, peeking gives -1.
    EXPECT_EQ(PeekNextChar(file), EOF);
    EXPECT_FALSE(std::feof(file)) << "looking ahead does not set the end of file";
    EXPECT_EQ(std::fgetc(file), EOF);
    EXPECT_EQ(PeekNextChar(file), -1) << "a stream at its end";
    std::fclose(file);
  }

  FILE* write_only = std::fopen("/dev/null", "w");
  ASSERT_NE(write_only, nullptr);
  // Reading from a write-only stream sets its error flag, which gives a stream in error for the
  // peek check.
  std::fgetc(write_only);
  ASSERT_TRUE(std::ferror(write_only));
  EXPECT_EQ(PeekNextChar(write_only), -1) << "a stream in error";
  std::fclose(write_only);
}

TEST(LineReading, SkipWhiteSpaceStopsAtTheFirstOtherCharacterVerticalTabIncluded) {
  struct Case {
    std::string input;
    int result;
  };
  const std::vector<Case> cases = {
      {" \t\n\f\r5", '5'}, {"\v5", '\v'}, {"x", 'x'}, {"   ", EOF}, {"", EOF},
  };
  for (const Case& c : cases) {
    FILE* file = PipeStream(c.input);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(SkipWhiteSpace(file), c.result) << Shown(c.input);
    EXPECT_EQ(std::fgetc(file), c.result) << "left unread: " << Shown(c.input);
    std::fclose(file);
  }
}

TEST(LineReading, ReadIntReadsOneDecimalInteger) {
  struct Case {
    const char* input;
    bool ok;
    int value;
  };
  const std::vector<Case> cases = {
      {"  42 x", true, 42}, {"-7", true, -7}, {"\n+3\n", true, 3}, {"x1", false, 0}, {"", false, 0},
  };
  for (const Case& c : cases) {
    FILE* file = SeekableStream(c.input);
    ASSERT_NE(file, nullptr);
    int value = 0;
    EXPECT_EQ(ReadInt(file, &value), c.ok) << c.input;
    // The value is checked only on success; these cases set no expectation for it after a failed
    // read.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.input;
    }
    std::fclose(file);
  }
  int value = 0;
  EXPECT_FALSE(ReadInt(nullptr, &value));
}
