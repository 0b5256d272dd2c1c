#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "ConfigFile.hpp"
#include "CrashLine.hpp"
#include "DescriptorWrite.hpp"
#include "FakeFileSystem.hpp"
#include "KavelLogger.hpp"
#include "KavelThread.hpp"
#include "MemFile.hpp"
#include "RegularFile.hpp"

// The library's short-lived descriptors are closed before the call that made them
// returns, so where they stood is seen as they are used: the library's writes, the
// streams it makes over a descriptor and the files it opens in a folder it holds
// open pass through these (the test is linked with --wrap for each), which note a
// use of a standard number that was closed when the watch began.
extern "C" ssize_t __real_write(int fd, const void* data, size_t size);
extern "C" FILE* __real_fdopen(int fd, const char* mode);
extern "C" int __real_openat(int folder, const char* path, int flags, ...);

namespace {

// Bit n set: standard descriptor n was closed as the watch began.
std::atomic<int> watched_closed{0};
std::atomic<int> used_closed{0};

void NoteUse(int fd) {
  if (fd >= 0 && fd <= STDERR_FILENO && (watched_closed.load() & (1 << fd))) used_closed.fetch_or(1 << fd);
}

}  // namespace

extern "C" ssize_t __wrap_write(int fd, const void* data, size_t size) {
  NoteUse(fd);
  return __real_write(fd, data, size);
}

extern "C" FILE* __wrap_fdopen(int fd, const char* mode) {
  NoteUse(fd);
  return __real_fdopen(fd, mode);
}

extern "C" int __wrap_openat(int folder, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  NoteUse(folder);
  const int fd = __real_openat(folder, path, flags, mode);
  return fd;
}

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
    // Whether a log that cannot be opened comes first: the crash line's place is
    // then taken by the first file it is given, not by its place for no file.
    bool log_in_no_folder_first;
  } cases[] = {
      {"standard input closed", {STDIN_FILENO}, true},
      {"standard output closed", {STDOUT_FILENO}, true},
      {"all three closed", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}, true},
      {"standard output closed, the log opened first", {STDOUT_FILENO}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int> closed = c.closed;
    const bool log_in_no_folder_first = c.log_in_no_folder_first;
    std::remove("own.txt");
    const Report report = RunInChild([&] {
      for (const int fd : closed) close(fd);
      auto check = [&](const char* step) {
        for (const int fd : closed) {
          if (!Closed(fd)) Say(std::string("descriptor ") + std::to_string(fd) + " taken by " + step + "; ");
        }
      };
      TurnLogOn();
      if (log_in_no_folder_first) {
        // Before any log file: the crash line's place is taken without one.
        if (SendLogToFile("no-such-folder/own.txt", "header", false)) Say("a log in no folder; ");
        check("the crash line's place without a log");
      }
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

// The same for the descriptors the library holds only for the length of a call:
// the settings' folder and their file written beside it, the settings written in
// place (to a FIFO, which cannot be replaced by a rename), a whole file written,
// and the description of its own that a write without waiting opens for a pipe.
// On a closed standard number, what another thread writes to the terminal
// meanwhile would land in the settings or in the file.
TEST(OwnDescriptors, NoDescriptorTheLibraryHoldsForACallTakesAClosedStandardOnesPlace) {
  const struct {
    const char* name;
    std::function<void(const std::string& folder)> use;
  } cases[] = {
      {"the settings saved over a file",
       [](const std::string& folder) {
         const std::string path = folder + "/settings.txt";
         std::ofstream(path) << "[GLOBAL]\nold = 1\n";
         ConfigFile settings;
         settings["GLOBAL"]["key"] = "value";
         if (!settings.SaveToFile(path.c_str())) Say("the settings were not saved; ");
         if (ReadFile(path).find("key = value") == std::string::npos) Say("the settings file lacks its line; ");
       }},
      {"the settings saved to a FIFO",
       [](const std::string& folder) {
         const std::string path = folder + "/settings.fifo";
         if (mkfifo(path.c_str(), 0644) != 0) Say("no FIFO; ");
         const int reader = AboveStandardDescriptors(open(path.c_str(), O_RDONLY | O_NONBLOCK));
         ConfigFile settings;
         settings["GLOBAL"]["key"] = "value";
         if (!settings.SaveToFile(path.c_str())) Say("the settings were not saved; ");
         if (reader >= 0) close(reader);
       }},
      {"a whole file written",
       [](const std::string& folder) {
         MemFile file(GetFileInfo(folder + "/whole.txt"));
         file.bytes = {'x', '\n'};
         if (!file.WriteFileToDisk()) Say("the file was not written; ");
         if (ReadFile(folder + "/whole.txt") != "x\n") Say("the file lacks its bytes; ");
       }},
      {"a line written to a pipe without waiting",
       [](const std::string&) {
         int ends[2];
         if (pipe(ends) != 0) Say("no pipe; ");
         const int reader = AboveStandardDescriptors(ends[0]);
         const int writer = AboveStandardDescriptors(ends[1]);
         if (!WriteToDescriptorWithoutWaiting(writer, "line\n", 5)) Say("the line was not written; ");
         close(reader);
         close(writer);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto use = c.use;
    const Report report = RunInChild([&] {
      FakeFileSystem::Install();
      TempDirectory folder;
      for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) close(fd);
      watched_closed.store(7);
      use(folder.Path());
      watched_closed.store(0);
      for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (used_closed.load() & (1 << fd)) Say("descriptor " + std::to_string(fd) + " used by the library; ");
      }
    });
    EXPECT_EQ(report.status, "exited with status 0");
    EXPECT_EQ(report.text, "");
  }
}

}  // namespace
