#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CXX11Mutex.hpp"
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

// The inner statement ends first, so its line comes first; the outer line keeps its
// text whole. A piece is formatted once, whatever the number of outputs.
TEST_F(LoggerTest, AMessageLoggedWhileAnotherIsComputedIsALineOfItsOwnWrittenFirst) {
  KavelInfo() << "outer " << LogsWhileStreamed() << " end" << std::endl;
  EXPECT_EQ(capture.Text(), "KAVEL INFO     : inner\nKAVEL INFO     : outer [value] end\n");
}

// Whatever a statement leaves out, its message is one line of its own (or lines,
// when its text holds line ends), and nothing of another message lands on it.
TEST_F(LoggerTest, AMessageEndsWhereItsStatementEnds) {
  struct Case {
    const char* name;
    std::function<void()> log;
    std::string written;
  };
  const std::string info = "KAVEL INFO     : ";
  const Case cases[] = {
      {"no line end", [] { KavelInfo() << "no line end"; }, info + "no line end\n"},
      {"a flush in place of the line end", [] { KavelInfo() << "flushed" << std::flush; }, info + "flushed\n"},
      {"a text with its own line end", [] { KavelInfo() << "own end\n"; }, info + "own end\n"},
      {"a text with its own line end and std::endl", [] { KavelInfo() << "own end\n" << std::endl; },
       info + "own end\n\n"},
      {"a line end inside", [] { KavelInfo() << "first\nsecond"; }, info + "first\nsecond\n"},
      {"the prefix alone", [] { KavelInfo(); }, info + "\n"},
      {"no prefix and nothing else", [] { KavelLogWithPrefix(nullptr); }, ""},
      {"a line cut at its bound without a line end", [] { KavelInfo() << std::string(5000, 'a'); },
       info + std::string(LogLineFilter::kMaxLineBytes - info.size(), 'a') + " ... (5000 bytes)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    capture.Clear();
    c.log();
    // Another thread's message, after this one's statement has ended.
    std::thread([] { KavelWarn() << "next" << std::endl; }).join();
    EXPECT_EQ(capture.Text(), c.written + "KAVEL WARN     : next\n");
  }
}

// Runs the body in a child under an alarm, for a statement that would wait for good;
// how the child ended and what its log capture got.
struct ChildEnd {
  std::string status;
  std::string log;
};

ChildEnd RunInChild(const std::function<void()>& body) {
  int report[2];
  if (pipe(report) != 0) return {"no pipe", ""};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    alarm(20);
    LogCapture log;
    body();
    const std::string text = log.Text();
    if (write(report[1], text.data(), text.size()) < 0) _exit(3);
    _exit(0);
  }
  close(report[1]);
  ChildEnd end;
  char buffer[4096];
  for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;) end.log.append(buffer, static_cast<size_t>(got));
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  end.status = WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                   : "exited with status " + std::to_string(WEXITSTATUS(status));
  return end;
}

// A piece that waits for another thread to do its work.
struct WaitsFor {
  std::function<void()> work;
};
std::ostream& operator<<(std::ostream& os, const WaitsFor& waits) {
  std::thread(waits.work).join();
  return os << "done";
}

// Makes and frees logged objects for a while: each takes the registry's mutex and,
// for its line, the logger's.
void MakeLoggedObjects(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) CXX11Mutex made("made by another thread", true);
}

// A statement's pieces may wait for another thread that logs or changes the
// logger, and may make logged objects while another thread makes them: the
// logger's mutex is not held meanwhile, and the registry's is never taken while it
// is (a window or a timer made inside a statement did both).
TEST_F(LoggerTest, NoStatementWaitsOnTheLoggerWhateverItsPiecesDo) {
  const std::string line = "KAVEL INFO     : waited for it: done\n";
  const struct {
    const char* name;
    std::function<void()> other;
    std::string log;
  } cases[] = {
      {"another thread logs a line", [] { KavelWarn() << "another thread's line" << std::endl; },
       "KAVEL WARN     : another thread's line\n" + line},
      {"another thread makes and frees a logged object", [] { CXX11Mutex made("made by another thread", true); },
       "KAVEL_CREATE   : "},
      {"another thread adds and removes an output",
       [] {
         std::ostringstream extra;
         KavelLogger::Instance().AddOutput(extra);
         KavelLogger::Instance().RemoveOutput(extra);
       },
       line},
      {"another thread sets the threshold", [] { KavelLogger::Instance().SetGlobalLoggingLevel(KAVEL_LOG_LEVEL_INFO); },
       line},
      {"another thread opens a log file", [] { SendLogToFile("other-thread.txt", "header", false); }, line},
      {"another thread makes logged objects while the statement makes one",
       [] {
         std::thread maker([] { MakeLoggedObjects(0.3); });
         std::this_thread::sleep_for(std::chrono::milliseconds(100));
         { CXX11Mutex made("made inside the statement", true); }
         maker.join();
       },
       "KAVEL_CREATE   : "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::function<void()> other = c.other;
    const ChildEnd end = RunInChild([&] { KavelInfo() << "waited for it: " << WaitsFor{other} << std::endl; });
    EXPECT_EQ(end.status, "exited with status 0");
    if (c.log == line) {
      EXPECT_EQ(end.log, line);
    } else {
      EXPECT_EQ(end.log.find(c.log), 0u) << end.log;
      EXPECT_NE(end.log.find(line), std::string::npos) << end.log;
    }
  }
}

// The lines of a text, each with its line end.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string::size_type at = 0;
  while (at < text.size()) {
    const std::string::size_type end = text.find('\n', at);
    const std::string::size_type next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(at, next - at));
    at = next;
  }
  return lines;
}

// An output of the program's own whose code does something, once, as a line is
// written to it: a stream that takes itself out on its first failure, one that
// shows each line in a place of its own and logs about it, one that hands lines on
// to another output.
class ActingOutput : public std::ostream {
 public:
  explicit ActingOutput(std::function<void()> act) : std::ostream(&buffer), buffer(std::move(act)) {}
  std::string Text() const { return buffer.text; }

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(std::function<void()> act) : act(std::move(act)) {}
    std::string text;

   protected:
    int_type overflow(int_type c) override {
      if (c != traits_type::eof()) Write(std::string(1, traits_type::to_char_type(c)));
      return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
      Write(std::string(data, static_cast<size_t>(size)));
      return size;
    }

   private:
    void Write(const std::string& written) {
      text += written;
      if (!act) return;
      const std::function<void()> now = std::move(act);
      act = nullptr;
      now();
    }
    std::function<void()> act;
  };
  Buffer buffer;
};

// An output's code runs while the logger writes to it, on the logging thread: it
// may take itself or another output out (and free it), add one, log, or make a
// logged object while the line of another's making is written. The
// logger never writes to an output taken out, follows no set of outputs changed
// under it, and every line stays whole on every output.
TEST_F(LoggerTest, AnOutputsOwnCodeMayChangeTheOutputsOrLogAsItIsWrittenTo) {
  struct Case {
    const char* name;
    // Makes the outputs of the case, logs the lines, and tells what went wrong.
    std::function<std::string()> run;
  };
  const std::string first = "KAVEL INFO     : first\n";
  const std::string second = "KAVEL INFO     : second\n";
  const Case cases[] = {
      {"an output that takes itself out",
       [&] {
         ActingOutput* self = nullptr;
         self = new ActingOutput([&self] { KavelLogger::Instance().RemoveOutput(*self); });
         KavelLogger::Instance().AddOutput(*self);
         KavelInfo() << "first" << std::endl;
         KavelInfo() << "second" << std::endl;
         const std::string text = self->Text();
         delete self;
         return text == first ? std::string() : "the output that went got: " + text;
       }},
      {"an output that takes others out and frees them",
       [&] {
         std::vector<std::ostringstream*> others;
         for (int i = 0; i < 8; ++i) others.push_back(new std::ostringstream());
         ActingOutput remover([&others] {
           for (std::ostringstream*& other : others) {
             KavelLogger::Instance().RemoveOutput(*other);
             delete other;
             other = nullptr;
           }
         });
         for (std::ostringstream* other : others) KavelLogger::Instance().AddOutput(*other);
         KavelLogger::Instance().AddOutput(remover);
         KavelInfo() << "first" << std::endl;
         KavelInfo() << "second" << std::endl;
         KavelLogger::Instance().RemoveOutput(remover);
         for (std::ostringstream* other : others) delete other;
         return remover.Text() == first + second ? std::string() : "the remover got: " + remover.Text();
       }},
      {"an output that adds others",
       [&] {
         std::vector<std::ostringstream> added(64);
         ActingOutput adder([&added] {
           for (std::ostringstream& one : added) KavelLogger::Instance().AddOutput(one);
         });
         KavelLogger::Instance().AddOutput(adder);
         KavelInfo() << "first" << std::endl;
         KavelInfo() << "second" << std::endl;
         KavelLogger::Instance().RemoveOutput(adder);
         std::string fault;
         for (std::ostringstream& one : added) {
           KavelLogger::Instance().RemoveOutput(one);
           if (one.str().find(second) == std::string::npos) fault = "an added output lacks the next line: " + one.str();
         }
         if (adder.Text() != first + second) fault += "the adder got: " + adder.Text();
         return fault;
       }},
      // The line of an object's making is the first this output is given.
      {"an output that makes a logged object",
       [&] {
         ActingOutput maker([] { CXX11Mutex made("made by an output", true); });
         KavelLogger::Instance().AddOutput(maker);
         { CXX11Mutex made("made while the output is written to", true); }
         KavelInfo() << "first" << std::endl;
         KavelInfo() << "second" << std::endl;
         KavelLogger::Instance().RemoveOutput(maker);
         return maker.Text().find("Creating CXX11Mutex object 'made by an output'") != std::string::npos
                    ? std::string()
                    : "the maker got: " + maker.Text();
       }},
      {"an output that logs",
       [&] {
         ActingOutput logger([] { KavelWarn() << "shown" << std::endl; });
         KavelLogger::Instance().AddOutput(logger);
         KavelInfo() << "first" << std::endl;
         KavelInfo() << "second" << std::endl;
         KavelLogger::Instance().RemoveOutput(logger);
         const std::string shown = "KAVEL WARN     : shown\n";
         std::multiset<std::string> lines;
         for (const std::string& line : LinesOf(logger.Text())) lines.insert(line);
         const std::multiset<std::string> expected = {first, second, shown};
         return lines == expected ? std::string() : "the logging output got: " + logger.Text();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::function<std::string()> run = c.run;
    const ChildEnd end = RunInChild([&] {
      const std::string fault = run();
      if (!fault.empty()) {
        std::fprintf(stderr, "%s\n", fault.c_str());
        _exit(4);
      }
    });
    EXPECT_EQ(end.status, "exited with status 0");
    // The capture, an output from before, gets each line whole.
    const std::vector<std::string> lines = LinesOf(end.log);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), first), 1) << end.log;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), second), 1) << end.log;
  }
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
       info + "caf\\xc3\n"},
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

// A piece that lets the other threads run before it is written.
struct Yields {};
std::ostream& operator<<(std::ostream& os, const Yields&) {
  std::this_thread::yield();
  return os;
}

// Each message in many pieces, with the other threads running between them, and a
// third of them without a line end: every line holds its own thread's text, whole,
// on every output. The log file and a plain string stream keep no lock of their own
// (the capture does), so only the logger keeps two threads' writes to them apart. In
// a child: writes that met would tear a stream's buffer, and could take the test
// process with it.
TEST_F(LoggerTest, LinesOfDifferentThreadsNeverInterleave) {
  const int threads = 8;
  constexpr int messages = 300;
  const char* const file = "interleaved.txt";
  const char* const plain = "interleaved-plain.txt";
  std::remove(file);
  std::remove(plain);
  const ChildEnd end = RunInChild([&] {
    if (!SendLogToFile(file, "header", false)) _exit(20);
    std::ostringstream own;
    KavelLogger::Instance().AddOutput(own);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([=] {
        for (int i = 0; i < messages; ++i) {
          if (i % 3 == 0) {
            KavelInfo() << "thread " << Yields() << t << " piece " << Yields() << i << " of " << messages;
          } else if (i % 3 == 1) {
            KavelInfo() << "thread " << t << Yields() << " piece " << i << Yields() << " of " << messages << std::endl;
          } else {
            KavelError() << "thread " << Yields() << t << " piece " << i << " of " << Yields() << messages << std::endl;
          }
        }
      });
    }
    for (std::thread& w : workers) w.join();
    KavelLogger::Instance().RemoveOutput(own);
    std::ofstream(plain, std::ios::binary) << own.str();
  });
  EXPECT_EQ(end.status, "exited with status 0");
  std::multiset<std::string> expected;
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < messages; ++i) {
      expected.insert(std::string(i % 3 != 2 ? "KAVEL INFO     : " : "KAVEL ERROR    : ") +
                      StringPrintF("thread %d piece %d of %d", t, i, messages));
    }
  }
  const struct {
    const char* name;
    std::string text;
  } outputs[] = {
      {"the capture", end.log},
      {"the log file", ReadFile(file)},
      {"a plain string stream", ReadFile(plain)},
  };
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.name);
    std::multiset<std::string> lines;
    for (std::string line : LinesOf(output.text)) {
      // A line without its end stays as it is, and differs.
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line != "header") lines.insert(line);
    }
    std::vector<std::string> unexpected;
    std::set_difference(lines.begin(), lines.end(), expected.begin(), expected.end(), std::back_inserter(unexpected));
    std::vector<std::string> missing;
    std::set_difference(expected.begin(), expected.end(), lines.begin(), lines.end(), std::back_inserter(missing));
    EXPECT_EQ(unexpected.size() + missing.size(), 0u)
        << unexpected.size() << " lines written that no thread logged, the first '"
        << (unexpected.empty() ? "" : unexpected.front()) << "'; " << missing.size()
        << " lines logged and not written, the first '" << (missing.empty() ? "" : missing.front()) << "'";
  }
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
