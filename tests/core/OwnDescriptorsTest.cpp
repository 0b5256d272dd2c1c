#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "CrashLine.hpp"
#include "KavelLogger.hpp"
#include "KavelThread.hpp"
#include "RegularFile.hpp"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the body in a child under an alarm; its ending, and what it wrote to the
// report descriptor (made before the body closes any standard one).
struct Report {
  std::string status;
  std::string text;
};

int report_fd = -1;

void Say(const std::string& text) {
  if (write(report_fd, text.data(), text.size()) < 0) _exit(3);
}

Report RunInChild(const std::function<void()>& body) {
  int report[2];
  if (pipe(report) != 0) return {"no pipe", ""};
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    report_fd = report[1];
    alarm(20);
    body();
    _exit(0);
  }
  close(report[1]);
  Report ending;
  char buffer[4096];
  for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;) {
    ending.text.append(buffer, static_cast<size_t>(got));
  }
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ending.status = WIFSIGNALED(status) ? "died of signal " + std::to_string(WTERMSIG(status))
                                      : "exited with status " + std::to_string(WEXITSTATUS(status));
  return ending;
}

// A terminal of the test's own: the program's end's path.
std::string OpenTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "";
  const char* name = ptsname(master);
  return name ? name : "";
}

// Whether the process has a controlling terminal.
bool HasControllingTerminal() {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return false;
  close(tty);
  return true;
}

// A session leader without a terminal takes the first terminal it opens for its
// own, unless the open says not to: the terminal's hang-up and its keys' signals
// would then reach the program. Each of the library's files may be named by the
// player, a link to a terminal included.
TEST(OwnDescriptors, ATerminalNamedAsAFileNeverBecomesTheProgramsOwn) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> open_it;
  } cases[] = {
      {"the log",
       [](const std::string& terminal) {
         std::string failure;
         if (SendLogToFile(terminal, "header", false, &failure)) Say("the terminal was taken for a log; ");
         if (failure != "it is a device, not a regular file") Say("the reason given: " + failure + "; ");
       }},
      {"the thread log",
       [](const std::string& terminal) {
         std::remove("KavelThreadLog.txt");
         if (symlink(terminal.c_str(), "KavelThreadLog.txt") != 0) Say("no link; ");
         ThreadManager::Instance().OpenThreadLog();
         if (ThreadManager::Instance().ThreadLog().is_open()) Say("the terminal was taken for the thread log; ");
         std::remove("KavelThreadLog.txt");
       }},
      {"a file read",
       [](const std::string& terminal) {
         std::string refusal;
         const int fd = OpenRegularFile(terminal, &refusal);
         if (fd >= 0) Say("the terminal was opened to be read; ");
         if (refusal != "a device, not a regular file") Say("the refusal: " + refusal + "; ");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto open_it = c.open_it;
    const Report report = RunInChild([&] {
      if (setsid() < 0) Say("no session of its own; ");
      const std::string terminal = OpenTerminal();
      if (terminal.empty()) Say("no terminal; ");
      if (HasControllingTerminal()) Say("a terminal already; ");
      open_it(terminal);
      if (HasControllingTerminal()) Say("the terminal became the program's own; ");
    });
    EXPECT_EQ(report.status, "exited with status 0");
    EXPECT_EQ(report.text, "");
  }
}

bool Closed(int fd) { return fcntl(fd, F_GETFD) == -1 && errno == EBADF; }

// A program started with a standard descriptor closed: none of the descriptors
// the library opens for itself may take its number, or the terminal's lines would
// go into the log file as well (torn and doubled), or into the thread log, and a
// read of the program's standard input would read a file of the library's.
TEST(OwnDescriptors, NoneOfTheLibrarysDescriptorsTakesAClosedStandardOnesPlace) {
  const struct {
    const char* name;
    std::vector<int> closed;
  } cases[] = {
      {"standard input closed", {STDIN_FILENO}},
      {"standard output closed", {STDOUT_FILENO}},
      {"all three closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> closed = c.closed;
    std::remove("own.txt");
    const Report report = RunInChild([&] {
      for (const int fd : closed) close(fd);
      auto check = [&](const char* step) {
        for (const int fd : closed) {
          if (!Closed(fd)) Say(std::string("descriptor ") + std::to_string(fd) + " taken by " + step + "; ");
        }
      };
      TurnLogOn();
      if (!SendLogToFile("own.txt", "header", false)) Say("no log; ");
      check("the log");
      ThreadManager::Instance().OpenThreadLog();
      check("the thread log");
      std::string refusal;
      const int read_fd = OpenRegularFile("own.txt", &refusal);
      check("a file read");
      if (read_fd >= 0) close(read_fd);
      KeepCrashLogFile(-1);
      check("the crash line's place without a log");
      if (!SendLogToFile("own.txt", "header", true)) Say("no log again; ");
      check("the log again");
      KavelInfo() << "a line" << std::endl;
      const char crash[] = "a crash line\n";
      WriteCrashLine(crash, sizeof(crash) - 1);
    });
    EXPECT_EQ(report.status, "exited with status 0");
    EXPECT_EQ(report.text, "");
    EXPECT_EQ(ReadFile("own.txt"), "header\nheader\nKAVEL INFO     : a line\na crash line\n");
  }
}

}  // namespace
