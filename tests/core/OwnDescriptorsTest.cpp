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
      // Before any log file: the crash line's place is taken without one.
      if (SendLogToFile("no-such-folder/own.txt", "header", false)) Say("a log in no folder; ");
      check("the crash line's place without a log");
      if (!SendLogToFile("own.txt", "header", false)) Say("no log; ");
      check("the log");
      ThreadManager::Instance().OpenThreadLog();
      check("the thread log");
      std::string refusal;
      const int read_fd = OpenRegularFile("own.txt", &refusal);
      check("a file read");
      if (read_fd >= 0) close(read_fd);
      KeepCrashLogFile(-1);
      check("the crash line's place given up");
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
