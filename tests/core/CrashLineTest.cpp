#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include "CrashLine.hpp"
#include "KavelLogger.hpp"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const char* line) { WriteCrashLine(line, std::strlen(line)); }

// As the logger hands its file over: a descriptor that appends, which stays the
// caller's.
void Keep(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  KeepCrashLogFile(fd);
  if (fd >= 0) close(fd);
}

// Standard output sent to a file while it lives.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) : saved(dup(STDOUT_FILENO)) {
    std::cout.flush();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~StdoutToFile() {
    std::cout.flush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }

 private:
  int saved;
};

// The crash line goes where the logger's lines go, after them, and follows the
// log to a new file; a log that cannot be opened takes the crash lines with it.
TEST(CrashLine, GoesToStandardOutputAndToTheLogFileOpenedLast) {
  TurnLogOn();
  {
    StdoutToFile out("stdout.txt");
    ASSERT_TRUE(SendLogToFile("first.txt", "first log", false));
    KavelInfo() << "a line of the logger" << std::endl;
    Write("crash 1\n");
    ASSERT_TRUE(SendLogToFile("second.txt", "second log", false));
    Write("crash 2\n");
    ASSERT_FALSE(SendLogToFile("no-such-folder/third.txt", "third log", false));
    Write("crash 3\n");
  }
  EXPECT_EQ(ReadFile("first.txt"), "first log\nKAVEL INFO     : a line of the logger\ncrash 1\n");
  EXPECT_EQ(ReadFile("second.txt"), "second log\ncrash 2\n");
  EXPECT_EQ(ReadFile("stdout.txt"), "KAVEL INFO     : a line of the logger\ncrash 1\ncrash 2\ncrash 3\n");
}

// Every descriptor the process has open.
int OpenDescriptors() {
  int count = 0;
  for (int fd = 0; fd < 4096; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) ++count;
  }
  return count;
}

void MakeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Each new log file takes the place of the one before on the same descriptor.
TEST(CrashLine, KeepsOneDescriptorHoweverManyLogFilesThereAre) {
  StdoutToFile out("kept_stdout.txt");
  const int before = OpenDescriptors();
  const int kFiles = 50;
  for (int i = 1; i <= kFiles; ++i) {
    const std::string path = "kept_" + std::to_string(i) + ".txt";
    MakeFile(path, "");
    Keep(path);
  }
  EXPECT_LE(OpenDescriptors(), before + 1);
  Write("crash\n");
  EXPECT_EQ(ReadFile("kept_" + std::to_string(kFiles) + ".txt"), "crash\n");
  EXPECT_EQ(ReadFile("kept_" + std::to_string(kFiles - 1) + ".txt"), "");
}

std::string DescribeStatus(int status) {
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// Runs the body in a child without core files, under an alarm for a write that
// would wait for good; how it ended.
std::string RunChild(const std::function<void()>& body) {
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit no_core = {0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    alarm(10);
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return DescribeStatus(status);
}

void SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

enum class Terminal { kFullPipe, kPipeWithoutReader, kStoppedTerminal, kSocketWithoutPeer };

// Standard output made a terminal that takes nothing: a pipe to a pager that has
// paused, one whose reader has gone, a terminal stopped by its user, or a socket
// whose peer has gone (as a program's output handed to a service that ended).
void MakeStandardOutput(Terminal terminal) {
  int fd = -1;
  switch (terminal) {
    case Terminal::kFullPipe:
    case Terminal::kPipeWithoutReader: {
      int ends[2];
      if (pipe(ends) != 0) _exit(50);
      fd = ends[1];
      if (terminal == Terminal::kPipeWithoutReader) {
        close(ends[0]);
        break;
      }
      SetBlocking(fd, false);
      const std::string block(4096, 'f');
      while (write(fd, block.data(), block.size()) > 0) {}
      SetBlocking(fd, true);
      break;
    }
    case Terminal::kStoppedTerminal: {
      const int master = posix_openpt(O_RDWR | O_NOCTTY);
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) _exit(51);
      fd = open(ptsname(master), O_RDWR | O_NOCTTY);
      if (fd < 0 || tcflow(fd, TCOOFF) != 0) _exit(52);
      break;
    }
    case Terminal::kSocketWithoutPeer: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) _exit(54);
      fd = pair[0];
      close(pair[1]);
      break;
    }
  }
  if (dup2(fd, STDOUT_FILENO) < 0) _exit(53);
  close(fd);
  signal(SIGPIPE, SIG_DFL);
}

// The crash path goes on to the process's end, and the log file has the line.
TEST(CrashLine, ATerminalThatTakesNothingHoldsBackNeitherTheFileNorTheEnd) {
  const struct {
    const char* name;
    Terminal terminal;
  } cases[] = {
      {"a full pipe", Terminal::kFullPipe},
      {"a pipe whose reader has gone", Terminal::kPipeWithoutReader},
      {"a stopped terminal", Terminal::kStoppedTerminal},
      {"a socket whose peer has gone", Terminal::kSocketWithoutPeer},
  };
  for (const auto& c : cases) {
    const std::string path = "held_" + std::to_string(&c - cases) + ".txt";
    MakeFile(path, "");
    const Terminal terminal = c.terminal;
    const std::string status = RunChild([=] {
      Keep(path);
      MakeStandardOutput(terminal);
      Write("the last line\n");
    });
    EXPECT_EQ(status, "exited with status 0") << c.name;
    EXPECT_EQ(ReadFile(path), "the last line\n") << c.name;
  }
}

// A log file beyond the size limit ends the process as it is written (SIGXFSZ): the
// terminal has nothing of the line by then.
TEST(CrashLine, TheLogFileHasTheLineBeforeTheTerminal) {
  const std::string path = "first.log";
  MakeFile(path, "earlier\n");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string status = RunChild([&] {
    close(ends[0]);
    Keep(path);
    if (dup2(ends[1], STDOUT_FILENO) < 0) _exit(53);
    signal(SIGXFSZ, SIG_DFL);
    const rlimit size_now = {8, RLIM_INFINITY};
    if (setrlimit(RLIMIT_FSIZE, &size_now) != 0) _exit(54);
    Write("the last line\n");
  });
  close(ends[1]);
  std::string terminal;
  char buffer[256];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof(buffer))) > 0;)
    terminal.append(buffer, static_cast<size_t>(got));
  close(ends[0]);
  EXPECT_EQ(status, "died of signal " + std::to_string(SIGXFSZ));
  EXPECT_EQ(terminal, "");
}

}  // namespace
