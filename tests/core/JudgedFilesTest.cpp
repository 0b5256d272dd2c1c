#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "ConfigFile.hpp"
#include "CrashLine.hpp"
#include "FakeFileSystem.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "KavelThread.hpp"
#include "MemFile.hpp"
#include "RegularFile.hpp"

// The library's own opens and looks at files pass through these (the test is
// linked with --wrap=open and --wrap=fstat): they note how a watched path was
// opened, and may put something else under its name between the open and the look
// at what was opened, as another program could.
extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_fstat(int fd, struct stat* status);

namespace {

std::atomic<const char*> watched_path{nullptr};
std::atomic<int> watched_flags{-1};
std::atomic<int> watched_fd{-1};
// Runs once, as the descriptor of the watched path is first looked at.
void (*replace_watched)() = nullptr;

}  // namespace

extern "C" int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const int fd = __real_open(path, flags, mode);
  const char* watched = watched_path.load();
  if (watched && path && std::strcmp(path, watched) == 0) {
    watched_flags.store(flags);
    watched_fd.store(fd);
  }
  return fd;
}

extern "C" int __wrap_fstat(int fd, struct stat* status) {
  if (fd >= 0 && watched_fd.load() == fd) {
    watched_fd.store(-1);
    if (replace_watched) replace_watched();
  }
  return __real_fstat(fd, status);
}

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs the body in a child under an alarm, for an open that would wait for good;
// its ending and what it said.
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

const char* const kLog = "judged-log.txt";
const char* const kThreadLog = "KavelThreadLog.txt";
// Keeps the file that was judged reachable once another stands under its name.
const char* const kJudged = "judged-file";
const char* const kReplacement = "replacement";

void ReplaceWithFifo() {
  std::remove(kReplacement);
  if (mkfifo(kReplacement, 0644) != 0) _exit(40);
}

void ReplaceWithFile() { WriteFile(kReplacement, "the replacement's own text\n"); }

// The name of the log and of the thread log may change hands between their open
// and the look at what was opened: a FIFO put there would hold the start for good
// if the name were opened again, a file put there would take the lines. What was
// judged is what is written.
TEST(JudgedFiles, TheLogsWriteToTheFileThatWasJudgedWhateverIsPutUnderItsNameMeanwhile) {
  const struct {
    const char* name;
    const char* path;
    void (*prepare)();
    bool is_thread_log;
  } cases[] = {
      {"the log, a FIFO nobody reads put in its place", kLog, &ReplaceWithFifo, false},
      {"the log, a file put in its place", kLog, &ReplaceWithFile, false},
      {"the thread log, a FIFO nobody reads put in its place", kThreadLog, &ReplaceWithFifo, true},
      {"the thread log, a file put in its place", kThreadLog, &ReplaceWithFile, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.path;
    std::remove(kJudged);
    WriteFile(path, "the text from before\n");
    ASSERT_EQ(link(path.c_str(), kJudged), 0);
    c.prepare();
    const bool is_thread_log = c.is_thread_log;
    const Report report = RunInChild([&] {
      if (is_thread_log) {
        // Made first: making the manager opens the thread log too.
        ThreadManager::Instance();
        WriteFile(path, "the text from before\n");
      }
      watched_path.store(path.c_str());
      replace_watched = [] {
        const char* watched = watched_path.load();
        if (rename(kReplacement, watched) != 0) _exit(41);
      };
      if (is_thread_log) {
        ThreadManager::Instance().OpenThreadLog();
        if (!ThreadManager::Instance().ThreadLog().is_open()) Say("the thread log is not open; ");
      } else {
        TurnLogOn();
        std::string failure;
        if (!SendLogToFile(path, "header", false, &failure)) Say("the log was refused: " + failure + "; ");
        KavelInfo() << "a line" << std::endl;
      }
      if (watched_fd.load() != -1) Say("the name was never replaced; ");
    });
    EXPECT_EQ(report.status, "exited with status 0");
    EXPECT_EQ(report.text, "");
    EXPECT_EQ(ReadFile(kJudged), is_thread_log ? "" : "header\nKAVEL INFO     : a line\n");
    struct stat status = {};
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    if (S_ISREG(status.st_mode)) {
      EXPECT_EQ(ReadFile(path), "the replacement's own text\n");
    } else {
      EXPECT_TRUE(S_ISFIFO(status.st_mode));
    }
    std::remove(path.c_str());
  }
}

// A terminal of the test's own: the path of the program's end.
std::string OpenTerminal() {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "";
  const char* name = ptsname(master);
  return name ? name : "";
}

bool HasControllingTerminal() {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty < 0) return false;
  close(tty);
  return true;
}

// A session leader without a terminal takes the first terminal it opens for its
// own unless the open says not to: the terminal's hang-up and its keys' signals
// would then reach the program. The player may name a terminal (or a link to one)
// for any of the library's files, and a program without a terminal of its own may
// have one as its standard output. This kernel makes no terminal its own through an
// open for writing alone, so the open's flags are looked at too.
TEST(JudgedFiles, ATerminalNamedAsAFileNeverBecomesTheProgramsOwn) {
  const struct {
    const char* name;
    bool through_link;
    std::function<void(const std::string& path)> open_it;
    // The path the library opens, when it is not the one named.
    const char* opened;
  } cases[] = {
      {"the log", false,
       [](const std::string& path) {
         std::string failure;
         if (SendLogToFile(path, "header", false, &failure)) Say("the terminal was taken for a log; ");
         if (failure != "it is a device, not a regular file") Say("the reason given: " + failure + "; ");
       },
       nullptr},
      {"the thread log", true,
       [](const std::string&) {
         ThreadManager::Instance().OpenThreadLog();
         if (ThreadManager::Instance().ThreadLog().is_open()) Say("the terminal was taken for the thread log; ");
       },
       nullptr},
      {"a file read", false,
       [](const std::string& path) {
         std::string refusal;
         if (OpenRegularFile(path, &refusal) >= 0) Say("the terminal was opened to be read; ");
         if (refusal != "a device, not a regular file") Say("the refusal: " + refusal + "; ");
       },
       nullptr},
      // A device is written in place, as what a rename cannot replace.
      {"the settings saved", false,
       [](const std::string& path) {
         FakeFileSystem::Install();
         ConfigFile settings;
         settings["GLOBAL"]["key"] = "value";
         if (!settings.SaveToFile(path.c_str())) Say("the settings were not written to the terminal; ");
       },
       nullptr},
      {"a whole file written", false,
       [](const std::string& path) {
         FakeFileSystem::Install();
         MemFile file(GetFileInfo(path));
         file.bytes = {'x', '\n'};
         try {
           file.WriteFileToDisk();
         } catch (const KavelException& e) {
           Say(std::string("the file was not written: ") + e.what() + "; ");
         }
       },
       nullptr},
      // Written to without waiting through a description of the library's own.
      {"the crash line to a terminal as standard output", false,
       [](const std::string& path) {
         const int terminal = open(path.c_str(), O_RDWR | O_NOCTTY);
         if (terminal < 0 || dup2(terminal, STDOUT_FILENO) < 0) Say("no terminal as standard output; ");
         const char line[] = "a crash line\n";
         WriteCrashLine(line, sizeof(line) - 1);
       },
       "/proc/self/fd/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto open_it = c.open_it;
    const bool through_link = c.through_link;
    const char* const opened = c.opened;
    const Report report = RunInChild([&] {
      if (setsid() < 0) Say("no session of its own; ");
      const std::string terminal = OpenTerminal();
      if (terminal.empty()) Say("no terminal; ");
      if (HasControllingTerminal()) Say("a terminal already; ");
      std::string path = terminal;
      if (through_link) {
        ThreadManager::Instance();
        path = kThreadLog;
        std::remove(kThreadLog);
        if (symlink(terminal.c_str(), kThreadLog) != 0) Say("no link; ");
      }
      watched_path.store(opened ? opened : path.c_str());
      open_it(path);
      if (watched_flags.load() == -1) Say("the terminal was never opened; ");
      if (watched_flags.load() != -1 && !(watched_flags.load() & O_NOCTTY)) Say("opened without O_NOCTTY; ");
      if (HasControllingTerminal()) Say("the terminal became the program's own; ");
      if (through_link) std::remove(kThreadLog);
    });
    EXPECT_EQ(report.status, "exited with status 0");
    EXPECT_EQ(report.text, "");
  }
}

}  // namespace
