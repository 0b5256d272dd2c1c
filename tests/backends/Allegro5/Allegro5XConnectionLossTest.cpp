#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_x.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Allegro5GraphicsContext.hpp"
#include "Allegro5System.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "KavelTimer.hpp"
#include "LogCapture.hpp"
#include "PrivateXServer.hpp"

extern "C" char** environ;

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer holds every ending process for a second by default, for other
// threads to finish; each of the many children here would wait it out.
extern "C" const char* __tsan_default_options() { return "atexit_sleep_ms=0"; }
#endif

namespace {

const int kRuns = 20;
// Generous: a sanitizer build starts Allegro and a window slowly.
const int kChildSeconds = 90;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::string::size_type at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The child: a program that takes its events and flips frame after frame until its
// X connection goes, so that its main thread is inside Xlib when Allegro's X
// thread meets the loss too. It tells the parent its X window through the pipe. A
// child still running when its loop ends exits with 0: the loss went unnoticed.
[[noreturn]] void RunWindowedProgram(int report_fd, const std::string& log_path) {
  TurnLogOn();
  SendLogToFile(log_path, "connection loss log", false);
  Allegro5System* system = GetAllegro5System();
  if (!system || !(system->Initialize(2047) & KAVEL_SYSTEM)) _exit(10);
  Allegro5GraphicsContext* window =
      dynamic_cast<Allegro5GraphicsContext*>(system->CreateGraphicsContext("lost window", 64, 64, 5));
  if (!window || !window->display) _exit(11);
  system->GetSystemTimer()->Start();
  const std::string line = std::to_string(al_get_x_window_id(window->display)) + "\n";
  if (write(report_fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(12);
  close(report_fd);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  while (std::chrono::steady_clock::now() < end) {
    while (system->GetSystemEvent().type != KAVEL_EVENT_NONE) {
    }
    window->FlipDisplay();
  }
  _exit(0);
}

// Reads the child's line, or "" when it closes the pipe or says nothing in time.
std::string ReadLine(int fd, int seconds) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd waiting = {fd, POLLIN, 0};
    if (poll(&waiting, 1, 100) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

bool Run(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The child's end: its wait status, or -1 when it had to be killed.
int WaitForEnd(pid_t pid, int seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

enum class Loss { kClientKilled, kServerGone, kWindowDestroyed };

// The one CRITICAL line of the log, or "" when there is none or more than one.
std::string TheCriticalLine(const std::string& log) {
  const std::string prefix = "KAVEL CRITICAL : ";
  if (CountOf(log, prefix) != 1) return "";
  const std::string::size_type at = log.find(prefix);
  return log.substr(at, log.find('\n', at) - at);
}

// Whether the line names the display: ":1" is not named by ":12".
bool Names(const std::string& line, const std::string& display_name) {
  const std::string::size_type at = line.find("display " + display_name);
  if (at == std::string::npos) return false;
  const std::string::size_type after = at + 8 + display_name.size();
  return after == line.size() || !std::isdigit(static_cast<unsigned char>(line[after]));
}

// One run: a fresh X server, the program in a child, then the loss. Empty when the
// child exited (no signal) with a failure status after one CRITICAL line that
// names the display; otherwise what went wrong.
std::string RunOnce(Loss loss, const std::string& log_path) {
  PrivateXServer server;
  if (!server.Start()) return "no X server";
  const std::string display_name = std::getenv("DISPLAY");
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunWindowedProgram(fds[1], log_path);
  }
  close(fds[1]);
  const std::string window = ReadLine(fds[0], kChildSeconds);
  close(fds[0]);
  if (window.empty()) return "the child opened no window (status " + std::to_string(WaitForEnd(pid, 5)) + ")";
  switch (loss) {
    case Loss::kClientKilled:
      if (!Run({"xdotool", "windowkill", window})) return "xdotool windowkill failed";
      break;
    case Loss::kWindowDestroyed:
      if (!Run({"xdotool", "windowclose", window})) return "xdotool windowclose failed";
      break;
    case Loss::kServerGone: server.Stop(); break;
  }
  const int status = WaitForEnd(pid, kChildSeconds);
  const std::string log = ReadFile(log_path);
  const std::string critical = TheCriticalLine(log);
  std::ostringstream failure;
  if (status == -1) {
    failure << "the child did not end";
  } else if (WIFSIGNALED(status)) {
    failure << "the child died of signal " << WTERMSIG(status);
  } else if (WEXITSTATUS(status) == 0) {
    failure << "the child exited with status 0";
  } else if (log.find("Shutting down Kavel DLL during atexit.") != std::string::npos) {
    // The exit handlers would run while the other threads go on using what they
    // tear down.
    failure << "the child ran its exit handlers";
  } else if (!Names(critical, display_name)) {
    failure << "the log lacks the one CRITICAL line naming " << display_name;
  }
  if (!failure.str().empty()) failure << "; its log ends:\n" << log.substr(log.size() > 600 ? log.size() - 600 : 0);
  return failure.str();
}

// Xlib's own handlers call exit from each thread that meets the loss, and
// Allegro's X thread and the drawing thread meet it together.
TEST(Allegro5XConnectionLoss, EndsTheProgramOnceWithAFailureStatusAndACriticalLine) {
  RequireDisplay();
  const struct {
    Loss loss;
    const char* name;
  } cases[] = {
      {Loss::kClientKilled, "the window's client killed"},
      {Loss::kServerGone, "the X server gone"},
      {Loss::kWindowDestroyed, "the window destroyed by another client"},
  };
  for (const auto& c : cases) {
    for (int run = 0; run < kRuns; ++run) {
      const std::string log_path = "loss" + std::to_string(static_cast<int>(c.loss)) + "_" + std::to_string(run) + ".txt";
      const std::string failure = RunOnce(c.loss, log_path);
      ASSERT_EQ(failure, "") << c.name << ", run " << run;
    }
  }
}

}  // namespace
