#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "A5XLossTestUtil.hpp"
#include "Allegro5System.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "LogCapture.hpp"
#include "PrivateXServer.hpp"

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer holds every ending process for a second by default, for other
// threads to finish; each of the children here would wait it out.
extern "C" const char* __tsan_default_options() { return "atexit_sleep_ms=0"; }
#endif

namespace {

using namespace xloss;

enum class Terminal { kPausedPager, kFifoNobodyReads };

// The windowed program in a child whose standard output is the writing end given.
pid_t StartWithOutput(int output, const std::string& log_path, int* report_fd) {
  int report[2];
  if (pipe(report) != 0) return -1;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    if (dup2(output, STDOUT_FILENO) < 0) _exit(13);
    close(output);
    RunWindowedProgram(report[1], log_path, true);
  }
  close(report[1]);
  *report_fd = report[0];
  return pid;
}

// Whether the process's main thread is blocked in a write to the descriptor.
bool MainThreadWritingTo(pid_t pid, int fd) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string fd_word;
  if (!(in >> number >> fd_word)) return false;
  return number == SYS_write && std::stol(fd_word, nullptr, 16) == fd;
}

// One run: the program's terminal is read while the program starts, then stops
// taking anything (a pager paused by its user, a FIFO whose reader reads no more),
// filled to the brim, so that the program's main thread waits on it in its next
// line; then, once it waits there, the X server goes, which Allegro's own X thread
// alone meets. The fault of the ending, "" for none.
std::string RunLossWithSilentTerminal(Terminal terminal, const std::string& log_path, int* status) {
  *status = -1;
  PrivateXServer server;
  if (!server.Start()) return "no X server";
  const std::string display_name = std::getenv("DISPLAY");
  int reader = -1;
  int writer = -1;
  const std::string fifo = log_path + ".fifo";
  if (terminal == Terminal::kPausedPager) {
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    reader = ends[0];
    writer = ends[1];
  } else {
    std::remove(fifo.c_str());
    if (mkfifo(fifo.c_str(), 0644) != 0) return "no FIFO";
    reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    writer = open(fifo.c_str(), O_WRONLY);
  }
  if (reader < 0 || writer < 0) return "no terminal";
  int report = -1;
  const pid_t pid = StartWithOutput(writer, log_path, &report);
  if (pid < 0) return "no child";
  std::atomic<bool> reading{true};
  std::thread pager([&] {
    char buffer[4096];
    while (reading.load()) {
      pollfd waiting = {reader, POLLIN, 0};
      if (poll(&waiting, 1, 10) > 0 && read(reader, buffer, sizeof(buffer)) < 0) break;
    }
  });
  const bool making = ReadLine(report, kChildSeconds) == kMakingWindow;
  const std::string window = making ? ReadLine(report, kChildSeconds) : "";
  close(report);
  reading.store(false);
  pager.join();
  if (window.empty()) return "the child opened no window (it " + DescribeStatus(WaitForEnd(pid, 5)) + ")";
  // Filled through a description of the test's own, which alone does not wait: the
  // program's stays as it was.
  const int own = terminal == Terminal::kPausedPager
                      ? open(("/proc/self/fd/" + std::to_string(writer)).c_str(), O_WRONLY | O_NONBLOCK)
                      : open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  close(writer);
  if (own < 0) return "no description of the test's own";
  const std::string block(4096, 'p');
  while (write(own, block.data(), block.size()) > 0) {}
  while (write(own, "p", 1) > 0) {}
  close(own);
  // A main thread still inside Xlib would meet the loss too, and end the process
  // itself a while after the X thread, whatever held the X thread.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  while (!MainThreadWritingTo(pid, STDOUT_FILENO)) {
    if (std::chrono::steady_clock::now() > limit) return "the program's main thread never waited on its terminal";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  server.Stop();
  *status = WaitForEnd(pid, kChildSeconds);
  close(reader);
  std::remove(fifo.c_str());
  return FaultOfEnding(*status, ReadFile(log_path), {LostLine(display_name)});
}

// The line goes to the log file, and to the terminal only as far as it takes it
// at once: a terminal that takes nothing does not hold the end.
TEST(Allegro5XLossLine, ATerminalThatTakesNothingDoesNotHoldTheEndOfALostDisplay) {
  RequireDisplay();
  const struct {
    const char* name;
    Terminal terminal;
  } cases[] = {
      {"a pager paused by its user", Terminal::kPausedPager},
      {"a FIFO whose reader reads no more", Terminal::kFifoNobodyReads},
  };
  for (const auto& c : cases) {
    int status = -1;
    const std::string fault =
        RunLossWithSilentTerminal(c.terminal, "silent_" + std::to_string(&c - cases) + ".txt", &status);
    EXPECT_EQ(fault, "") << c.name;
  }
}

// The last CRITICAL line of a log, with its line end, or "" when there is none.
std::string LastCriticalLine(const std::string& log) {
  const std::string start = "KAVEL CRITICAL : ";
  std::string::size_type at = log.rfind("\n" + start);
  if (at == std::string::npos) return log.compare(0, start.size(), start) == 0 ? log : "";
  return log.substr(at + 1);
}

// The line names the display as text and is one whole line, whatever DISPLAY
// holds.
TEST(Allegro5XLossLine, TheLineShowsTheDisplaysNameAsTextAndWhole) {
  RequireDisplay();
  for (const HostileDisplay& display : HostileDisplays()) {
    SCOPED_TRACE(display.name);
    PrivateXServer server;
    ASSERT_TRUE(server.Start()) << "no X server";
    const std::string number = std::getenv("DISPLAY");
    setenv("DISPLAY", HostileDisplayName(display, number).c_str(), 1);
    const std::string log_path = "hostile_" + std::to_string(&display - HostileDisplays().data()) + ".txt";
    int report = -1;
    const pid_t pid = StartWindowedProgram(log_path, &report);
    ASSERT_GE(pid, 0);
    const bool making = ReadLine(report, kChildSeconds) == kMakingWindow;
    const std::string window = making ? ReadLine(report, kChildSeconds) : "";
    close(report);
    ASSERT_FALSE(window.empty()) << "the child opened no window (it " << DescribeStatus(WaitForEnd(pid, 5)) << ")";
    server.Stop();
    const int status = WaitForEnd(pid, kChildSeconds);
    EXPECT_EQ(DescribeStatus(status), "exited with status 1");
    const std::string log = ReadFile(log_path);
    EXPECT_EQ(LastCriticalLine(log), LostLineOf(display, number)) << Tail(log);
  }
}

bool IsSocket(int fd) {
  struct stat status = {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// A program started with standard input and output closed: Allegro's connections
// to the X server would take their numbers, and the terminal's lines would go to
// the X server.
TEST(Allegro5XLossLine, AClosedStandardDescriptorIsNotTakenByAllegrosConnections) {
  RequireDisplay();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  std::fflush(nullptr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(report[0]);
    alarm(kChildSeconds);
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    std::string fault;
    KavelSystem* system = GetAllegro5System();
    if (!system || !(system->Initialize(KAVEL_SYSTEM) & KAVEL_SYSTEM)) fault += "no system; ";
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO}) {
      if (IsSocket(fd)) fault += "descriptor " + std::to_string(fd) + " is a socket; ";
    }
    KavelInfo() << "a line for the terminal" << std::endl;
    if (write(report[1], fault.data(), fault.size()) < 0) _exit(3);
    _exit(0);
  }
  close(report[1]);
  std::string fault;
  char buffer[256];
  for (ssize_t got; (got = read(report[0], buffer, sizeof(buffer))) > 0;) fault.append(buffer, static_cast<size_t>(got));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(DescribeStatus(status), "exited with status 0");
  EXPECT_EQ(fault, "");
}

}  // namespace
