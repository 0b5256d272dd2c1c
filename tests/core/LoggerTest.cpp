#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "KavelLogger.hpp"
#include "LogCapture.hpp"
#include "PrivateFullDevice.hpp"
#include "StringUtils.hpp"
#include "Watchdog.hpp"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Puts the logger back to "everything on" for the next test.
class LoggerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    KavelLogger::Instance().SetGlobalLoggingLevel(KAVEL_LOG_LEVEL_INFO);
    TurnLogOff();
    TurnLogOn();
    SendLogToFile("/nonexistent-dir/none.txt", "", false);
  }
  LogCapture capture;
};

TEST_F(LoggerTest, EveryEntryPointWritesItsSeventeenCharacterPrefix) {
  struct Case {
    KavelLogGuard (*entry)();
    const char* prefix;
  };
  const Case cases[] = {
      {&KavelInfo, "KAVEL INFO     : "}, {&KavelLog, "KAVEL INFO     : "},   {&KavelLogInfo, "KAVEL INFO     : "},
      {&KavelWarn, "KAVEL WARN     : "}, {&KavelError, "KAVEL ERROR    : "}, {&KavelCritical, "KAVEL CRITICAL : "},
  };
  for (const Case& c : cases) {
    capture.Clear();
    c.entry() << "text " << 7 << ' ' << 2.5 << std::endl;
    EXPECT_EQ(capture.Text(), std::string(c.prefix) + "text 7 2.5\n");
    EXPECT_EQ(std::string(c.prefix).size(), 17u);
  }
  capture.Clear();
  KavelLogWithPrefix("KAVEL_CREATE   : ") << "made" << std::endl;
  EXPECT_EQ(capture.Text(), "KAVEL_CREATE   : made\n");
}

TEST_F(LoggerTest, LevelPrefixTable) {
  const char* expected[] = {
      "KAVEL INFO     : ", "KAVEL WARN     : ", "KAVEL ERROR    : ", "KAVEL CRITICAL : ", "KAVEL LOG NONE : "};
  for (int level = 0; level <= 4; ++level) {
    EXPECT_STREQ(KavelLogger::LevelPrefix(static_cast<KAVEL_LOGGING_LEVEL>(level)), expected[level]);
  }
}

TEST_F(LoggerTest, ThresholdDecidesWhichLevelsAreWrittenAtAll) {
  // Rows: threshold; columns: INFO, WARN, ERROR, CRITICAL, object-lifetime prefix.
  struct Case {
    KAVEL_LOGGING_LEVEL threshold;
    bool written[5];
  };
  const Case cases[] = {
      {KAVEL_LOG_LEVEL_INFO, {true, true, true, true, true}},
      {KAVEL_LOG_LEVEL_WARN, {false, true, true, true, true}},
      {KAVEL_LOG_LEVEL_ERROR, {false, false, true, true, true}},
      {KAVEL_LOG_LEVEL_CRITICAL, {false, false, false, true, true}},
      {KAVEL_LOG_LEVEL_NONE, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    KavelLogger::Instance().SetGlobalLoggingLevel(c.threshold);
    KavelLogGuard (*entries[])() = {&KavelInfo, &KavelWarn, &KavelError, &KavelCritical};
    for (int i = 0; i < 5; ++i) {
      capture.Clear();
      if (i < 4) {
        entries[i]() << "message" << std::endl;
      } else {
        KavelLogWithPrefix("KAVEL_DESTROY  : ") << "message" << std::endl;
      }
      // A suppressed message leaves nothing: no prefix, no empty line.
      EXPECT_EQ(!capture.Text().empty(), c.written[i]) << "threshold " << c.threshold << " entry " << i;
    }
  }
}

TEST_F(LoggerTest, TwoTurnLogOffsInARowLeaveTheLogOffAfterTurnLogOn) {
  TurnLogOff();
  KavelInfo() << "off" << std::endl;
  TurnLogOn();
  KavelInfo() << "on again" << std::endl;
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : on again\n");

  capture.Clear();
  TurnLogOff();
  TurnLogOff();
  TurnLogOn();
  KavelCritical() << "still off" << std::endl;
  EXPECT_EQ(capture.Text(), "");
}

TEST_F(LoggerTest, LocalLevelNoneIsStoredAsCritical) {
  KavelLogger& logger = KavelLogger::Instance();
  logger.SetGlobalLoggingLevel(KAVEL_LOG_LEVEL_CRITICAL);
  logger.SetLocalLoggingLevel(KAVEL_LOG_LEVEL_NONE);
  { KavelLogGuard(logger, "P: ") << "critical" << std::endl; }
  logger.SetLocalLoggingLevel(KAVEL_LOG_LEVEL_WARN);
  { KavelLogGuard(logger, "P: ") << "warn" << std::endl; }
  EXPECT_EQ(capture.Text(), "P: critical\n");
}

TEST_F(LoggerTest, AnOutputAddedTwiceReceivesEachMessageOnce) {
  std::ostringstream extra;
  KavelLogger::Instance().AddOutput(extra);
  KavelLogger::Instance().AddOutput(extra);
  KavelWarn() << "once" << std::endl;
  KavelLogger::Instance().RemoveOutput(extra);
  KavelWarn() << "gone" << std::endl;
  EXPECT_EQ(extra.str(), "KAVEL WARN     : once\n");
}

TEST_F(LoggerTest, NullCStringsDoNotSilenceLaterLines) {
  const char* null_text = nullptr;
  char* null_mutable = nullptr;
  const unsigned char* null_bytes = nullptr;
  KavelInfo() << "a " << null_text << " b " << null_mutable << " c " << null_bytes << std::endl;
  KavelInfo() << "next line" << std::endl;
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : a (null) b (null) c (null)\nKAVEL INFO     : next line\n");
  EXPECT_TRUE(std::cout.good());
}

struct LogsWhileStreamed {};
std::ostream& operator<<(std::ostream& os, const LogsWhileStreamed&) {
  KavelInfo() << "inner" << std::endl;
  return os << "[value]";
}

TEST_F(LoggerTest, AMessageStartedInsideAnotherLandsInsideItsLine) {
  // One output only: a piece is written to each output in turn, so with two the
  // inner message would run twice.
  KavelLogger::Instance().RemoveOutput(std::cout);
  KavelInfo() << "outer " << LogsWhileStreamed() << " end" << std::endl;
  KavelLogger::Instance().AddOutput(std::cout);
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : outer KAVEL INFO     : inner\n[value] end\n");
}

// A value whose output operator writes what it holds, as an object's name.
struct Named {
  std::string name;
};
std::ostream& operator<<(std::ostream& os, const Named& named) { return os << '[' << named.name << ']'; }

// Every kind of piece reaches the outputs through the one filter: no byte of a
// text, of a name or of a formatted value acts on the terminal, and values are
// written as a stream writes them.
TEST_F(LoggerTest, EveryPieceReachesTheOutputsAsText) {
  const std::string info = "KAVEL INFO     : ";
  const std::string text = "\x1b]0;title\x07";
  const char* const c_text = "\x1b[2J";
  struct Case {
    const char* name;
    std::function<void()> log;
    std::string written;
  };
  const Case cases[] = {
      {"a std::string", [&] { KavelInfo() << text << std::endl; }, info + "\\x1b]0;title\\x07\n"},
      {"a C string and a char", [&] { KavelInfo() << c_text << '\x07' << std::endl; }, info + "\\x1b[2J\\x07\n"},
      {"a string view", [&] { KavelInfo() << std::string_view("\x9b" "2J") << std::endl; }, info + "\\x9b2J\n"},
      {"an unsigned C string", [&] { KavelInfo() << reinterpret_cast<const unsigned char*>("\xc2\x9b") << std::endl; },
       info + "\\xc2\\x9b\n"},
      {"numbers as a stream writes them",
       [&] {
         KavelInfo() << 7 << ' ' << -3L << ' ' << 18446744073709551615ULL << ' ' << 2.5 << ' ' << 0.1f << ' ' << true
                     << std::endl;
       },
       info + "7 -3 18446744073709551615 2.5 0.1 1\n"},
      {"a value whose output operator writes control bytes", [&] { KavelInfo() << Named{"\x1b[2J"} << std::endl; },
       info + "[\\x1b[2J]\n"},
      {"the caller's prefix", [&] { KavelLogWithPrefix("\x1b[1mP: ") << "x" << std::endl; }, "\\x1b[1mP: x\n"},
      {"a character split between pieces", [&] { KavelInfo() << std::string("caf\xc3") << "\xa9" << std::endl; },
       info + "caf\xc3\xa9\n"},
      {"a half character followed by a number", [&] { KavelInfo() << "\xc3" << 5 << std::endl; }, info + "\\xc35\n"},
      {"a half character at the end of a message without a line end", [&] { KavelInfo() << "caf\xc3"; },
       info + "caf\\xc3"},
      {"a line of 65536 bytes", [&] { KavelInfo() << std::string(65536, 'a') << std::endl; },
       info + std::string(LogLineFilter::kMaxLineBytes - info.size(), 'a') + " ... (65536 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    capture.Clear();
    c.log();
    EXPECT_EQ(capture.Text(), c.written);
  }
}

// A manipulator other than a line end or a flush formats the values after it in
// its own message; the outputs keep their own formats.
TEST_F(LoggerTest, AManipulatorActsOnItsMessageOnly) {
  KavelInfo() << std::hex << 255 << ' ' << std::showpoint << 2.5 << std::endl;
  KavelInfo() << 255 << std::endl;
  std::ostringstream plain;
  plain << 255;
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : ff 2.50000\nKAVEL INFO     : 255\n");
  EXPECT_EQ(plain.str(), "255");
  EXPECT_FALSE(std::cout.flags() & std::ios::hex);
}

TEST_F(LoggerTest, LinesOfDifferentThreadsNeverInterleave) {
  const int threads = 4;
  constexpr int messages = 300;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([=] {
      for (int i = 0; i < messages; ++i) {
        if (i % 2) {
          KavelInfo() << "thread " << t << " piece " << i << " of " << messages << std::endl;
        } else {
          KavelError() << "thread " << t << " piece " << i << " of " << messages << std::endl;
        }
      }
    });
  }
  for (std::thread& w : workers) w.join();
  std::multiset<std::string> expected;
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < messages; ++i) {
      expected.insert(std::string(i % 2 ? "KAVEL INFO     : " : "KAVEL ERROR    : ") +
                      StringPrintF("thread %d piece %d of %d", t, i, messages));
    }
  }
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(std::multiset<std::string>(lines.begin(), lines.end()), expected);
}

TEST_F(LoggerTest, EachMessageKeepsTheLevelOfItsOwnEntryPointWhileOtherThreadsLog) {
  // No thread's entry point may lend its level to another thread's message: an
  // INFO line that passes the ERROR threshold, or an ERROR line that is dropped,
  // shows it. The threads start together and log until each has written its
  // share and seen every other thread start, so their messages overlap.
  KavelLogger::Instance().SetGlobalLoggingLevel(KAVEL_LOG_LEVEL_ERROR);
  KavelLogger::Instance().RemoveOutput(std::cout);
  constexpr int pairs = 2;
  constexpr int messages = 50000;
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2 * pairs; ++t) {
    threads.emplace_back([&started, t] {
      ++started;
      while (started.load() < 2 * pairs) std::this_thread::yield();
      for (int i = 0; i < messages; ++i) {
        if (t % 2) {
          KavelInfo() << "info " << i << std::endl;
        } else {
          KavelError() << "error " << i << std::endl;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  KavelLogger::Instance().AddOutput(std::cout);

  const std::vector<std::string> lines = capture.Lines();
  int errors = 0;
  int infos = 0;
  for (const std::string& line : lines) {
    if (line.rfind("KAVEL ERROR    : error ", 0) == 0) ++errors;
    if (line.find("info") != std::string::npos) ++infos;
  }
  EXPECT_EQ(infos, 0) << "INFO lines written at the ERROR threshold";
  EXPECT_EQ(errors, pairs * messages) << "ERROR lines lost";
  EXPECT_EQ(lines.size(), static_cast<size_t>(pairs * messages));
}

TEST_F(LoggerTest, SendLogToFileStartsWithTheHeaderAndAnEmptyLine) {
  ASSERT_TRUE(SendLogToFile("TorvaneLog.txt", "Torvane log:\n", false));
  KavelInfo() << "first line" << std::endl;
  EXPECT_EQ(ReadFile("TorvaneLog.txt"), "Torvane log:\n\nKAVEL INFO     : first line\n");
  // The header goes to the file alone; the line to every output once.
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : first line\n");
}

TEST_F(LoggerTest, SendLogToFileTruncatesOrAppends) {
  {
    std::ofstream old("append.txt");
    old << "old content\n";
  }
  ASSERT_TRUE(SendLogToFile("append.txt", "H", true));
  KavelWarn() << "added" << std::endl;
  EXPECT_EQ(ReadFile("append.txt"), "old content\nH\nKAVEL WARN     : added\n");

  ASSERT_TRUE(SendLogToFile("append.txt", "fresh", false));
  EXPECT_EQ(ReadFile("append.txt"), "fresh\n");
}

TEST_F(LoggerTest, ASecondFileClosesTheFirst) {
  ASSERT_TRUE(SendLogToFile("first.txt", "one", false));
  KavelInfo() << "to first" << std::endl;
  ASSERT_TRUE(SendLogToFile("second.txt", "two", false));
  KavelInfo() << "to second" << std::endl;
  EXPECT_EQ(ReadFile("first.txt"), "one\nKAVEL INFO     : to first\n");
  EXPECT_EQ(ReadFile("second.txt"), "two\nKAVEL INFO     : to second\n");
}

TEST_F(LoggerTest, AFileThatCannotBeOpenedLeavesTheOtherOutputs) {
  ASSERT_TRUE(SendLogToFile("kept.txt", "kept", false));
  EXPECT_FALSE(SendLogToFile("/nonexistent-dir/log.txt", "never", false));
  KavelInfo() << "after failure" << std::endl;
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : after failure\n");
  EXPECT_EQ(ReadFile("kept.txt"), "kept\n");
  EXPECT_TRUE(std::cout.good());
}

// Lets files of this process grow to the given size only, as a disk that fills up
// while the game runs; writes beyond fail with EFBIG instead of a signal.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previous_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    set = setrlimit(RLIMIT_FSIZE, &limited) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous_handler);
  }
  bool set = false;

 private:
  rlimit saved{};
  void (*previous_handler)(int) = SIG_DFL;
};

// Only a regular file is a log: a FIFO that nobody reads would hold the open for
// ever, one with a reader and a device would take the lines where no player looks.
// Neither is opened to write at all, and the reason says what stands there.
TEST_F(LoggerTest, AFileThatCannotBeOpenedOrTakesNoByteGivesItsReason) {
  Watchdog watchdog(60, "opening logs that are no regular files");
  ASSERT_TRUE(mkdir("log-folder", 0755) == 0 || errno == EEXIST);
  std::remove("log-fifo");
  ASSERT_EQ(mkfifo("log-fifo", 0644), 0);
  ASSERT_TRUE(mkdir("log-devices", 0755) == 0 || errno == EEXIST);
  std::remove("log-devices/full");
  // A device of the test's own, so that nothing here can touch the machine's.
  const std::string device = MakePrivateFullDevice("log-devices");
  struct Case {
    std::string path;
    const char* reason;
    bool with_reader;
  };
  std::vector<Case> cases = {
      {"/nonexistent-dir/log.txt", "No such file or directory", false},
      {"log-folder", "it is a folder, not a file", false},
      {"log-fifo", "it is a FIFO, not a regular file", false},
      {"log-fifo", "it is a FIFO, not a regular file", true},
  };
  if (!device.empty()) cases.push_back({device, "it is a device, not a regular file", false});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.with_reader ? " with a reader" : ""));
    const int reader = c.with_reader ? open(c.path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    if (c.with_reader) {
      ASSERT_GE(reader, 0);
    }
    capture.Clear();
    std::string failure = "not set";
    EXPECT_FALSE(SendLogToFile(c.path, "header", false, &failure));
    EXPECT_EQ(failure, c.reason);
    KavelInfo() << "after failure" << std::endl;
    EXPECT_EQ(capture.Text(), "KAVEL INFO     : after failure\n");
    if (reader >= 0) {
      char byte = 0;
      EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO was written to";
      close(reader);
    }
  }
  std::string failure = "not set";
  EXPECT_TRUE(SendLogToFile("opened.txt", "header", false, &failure));
  EXPECT_EQ(failure, "");
  struct stat status;
  ASSERT_EQ(lstat("log-fifo", &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A file that takes no byte (a full disk) is refused at its header, with the reason.
TEST_F(LoggerTest, AFileThatTakesNoByteIsRefusedAtItsHeader) {
  std::string failure = "not set";
  {
    FileSizeLimit nothing(0);
    ASSERT_TRUE(nothing.set);
    EXPECT_FALSE(SendLogToFile("no-room.txt", "header", false, &failure));
  }
  EXPECT_EQ(failure, "File too large");
  KavelInfo() << "after failure" << std::endl;
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : after failure\n");
}

TEST_F(LoggerTest, AFailedWriteToTheLogFileIsReportedOnceRightAfterTheLineThatFailed) {
  {
    FileSizeLimit limit(64);
    ASSERT_TRUE(limit.set);
    ASSERT_TRUE(SendLogToFile("limited.txt", "Header", false));
    KavelInfo() << "first line fits" << std::endl;
    KavelInfo() << "second line goes past the limit" << std::endl;
    KavelInfo() << "third line" << std::endl;
    KavelError() << "fourth line" << std::endl;
  }
  // The report follows the second line at once: every line is flushed as it ends.
  EXPECT_EQ(
      capture.Text(),
      "KAVEL INFO     : first line fits\n"
      "KAVEL INFO     : second line goes past the limit\n"
      "KAVEL ERROR    : Failed to write to the log file limited.txt (File too large); logging goes on without it.\n"
      "KAVEL INFO     : third line\n"
      "KAVEL ERROR    : fourth line\n");
  const std::string written = ReadFile("limited.txt");
  EXPECT_EQ(written.rfind("Header\nKAVEL INFO     : first line fits\nKAVEL INFO     : second", 0), 0u) << written;
  EXPECT_EQ(written.size(), 64u);

  // A log file opened anew takes every line whole, and nothing reports it failed:
  // the failure belonged to the file before.
  capture.Clear();
  ASSERT_TRUE(SendLogToFile("after.txt", "Header", false));
  KavelInfo() << "back in a file" << std::endl;
  KavelWarn() << "a second line" << std::endl;
  KavelError() << "a third line" << std::endl;
  EXPECT_EQ(ReadFile("after.txt"),
            "Header\n"
            "KAVEL INFO     : back in a file\n"
            "KAVEL WARN     : a second line\n"
            "KAVEL ERROR    : a third line\n");
  EXPECT_EQ(capture.Text(),
            "KAVEL INFO     : back in a file\n"
            "KAVEL WARN     : a second line\n"
            "KAVEL ERROR    : a third line\n");

  // And it is watched: its own failed write is reported, under its own name.
  {
    FileSizeLimit limit(ReadFile("after.txt").size());
    ASSERT_TRUE(limit.set);
    KavelInfo() << "past the new limit" << std::endl;
  }
  EXPECT_EQ(capture.Count("Failed to write to the log file after.txt (File too large)"), 1) << capture.Text();
}

// The failure of the log file names the path its caller gave, which may hold any
// byte.
TEST_F(LoggerTest, AFailedLogFilesReportShowsItsPathAsText) {
  const std::string path = "limited\x1b[2J.txt";
  {
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.set);
    ASSERT_TRUE(SendLogToFile(path, "Header", false));
    KavelInfo() << "a line longer than the limit" << std::endl;
  }
  std::remove(path.c_str());
  EXPECT_TRUE(capture.Contains(
      "KAVEL ERROR    : Failed to write to the log file limited\\x1b[2J.txt (File too large); logging goes on "
      "without it.\n"))
      << capture.Text();
  EXPECT_EQ(capture.Text().find('\x1b'), std::string::npos);
}

}  // namespace
