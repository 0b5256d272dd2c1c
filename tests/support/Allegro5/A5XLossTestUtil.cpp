#include "A5XLossTestUtil.hpp"

#include <gtest/gtest.h>

#include <allegro5/allegro.h>
#include <allegro5/allegro_x.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Allegro5GraphicsContext.hpp"
#include "Allegro5System.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "KavelTimer.hpp"

extern "C" char** environ;

namespace xloss {

int RunsAsked() {
  const char* text = std::getenv("KAVEL_X_LOSS_RUNS");
  return text ? std::atoi(text) : 0;
}

int Runs() { return RunsAsked() > 0 ? RunsAsked() : 20; }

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

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, start.size(), start) == 0) lines.push_back(line);
  }
  return lines;
}

std::string Tail(const std::string& text) { return text.substr(text.size() > 600 ? text.size() - 600 : 0); }

// Reads one line from the child, or "" when it closes the pipe or says nothing in
// time.
std::string ReadLine(int fd, double seconds) {
  std::string line;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    pollfd waiting = {fd, POLLIN, 0};
    if (poll(&waiting, 1, 10) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

void WriteLine(int fd, const std::string& text) {
  const std::string line = text + "\n";
  if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(12);
}

// Runs a program to its end: true when it exits with 0.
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
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

std::string DescribeStatus(int status) {
  if (status == -1) return "did not end";
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

std::string LostLine(const std::string& display_name) {
  return "KAVEL CRITICAL : Lost the connection to the X display " + display_name + "; the program ends.";
}

std::string ErrorLineStart(const std::string& display_name) {
  return "KAVEL CRITICAL : The X display " + display_name + " reported an error: ";
}

bool StartsWithAny(const std::string& line, const std::vector<std::string>& starts) {
  for (const std::string& start : starts) {
    if (line.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

// Why the child's end is not the orderly end of a failed X connection, or "" when
// it is: no signal, a failure status, no exit handler run, and a last CRITICAL line
// that begins with one of the ends, after none but lines that begin with one of
// the others allowed.
std::string FaultOfEnding(int status, const std::string& log, const std::vector<std::string>& ends,
                          const std::vector<std::string>& allowed) {
  std::string fault;
  const std::vector<std::string> critical = LinesStartingWith(log, "KAVEL CRITICAL : ");
  if (status == -1 || WIFSIGNALED(status) || WEXITSTATUS(status) == 0) {
    fault = "the child " + DescribeStatus(status);
  } else if (log.find("Shutting down Kavel DLL during atexit.") != std::string::npos) {
    // The exit handlers would run while the other threads go on using what they
    // tear down.
    fault = "the child ran its exit handlers";
  } else if (critical.empty() || !StartsWithAny(critical.back(), ends)) {
    fault = "the log does not end with a CRITICAL line that begins " + ends.front();
  } else {
    for (size_t i = 0; i + 1 < critical.size(); ++i) {
      if (!StartsWithAny(critical[i], allowed)) fault = "a CRITICAL line before the last: " + critical[i];
    }
  }
  if (!fault.empty()) fault += "; its log ends:\n" + Tail(log);
  return fault;
}

Tally::Tally(std::string name, std::string expected) : name(std::move(name)), expected(std::move(expected)) {}

Tally::~Tally() {
  std::cout << "x-loss record | " << name << " | " << runs << " runs | " << as_expected << " " << expected << " | "
            << signalled << " died of a signal | " << other << " other" << note << std::endl;
}

void Tally::Note(const std::string& text) { note = " | " + text; }

void Tally::Add(int run, int status, const std::string& fault) {
  ++runs;
  if (fault.empty()) {
    ++as_expected;
    return;
  }
  if (status != -1 && WIFSIGNALED(status)) {
    ++signalled;
  } else {
    ++other;
  }
  ADD_FAILURE() << name << ", run " << run << ": " << fault;
}

bool Tally::Enough() const { return RunsAsked() <= 0 && signalled + other >= 3; }

// What the child says while its program starts, one line each.
const char* const kMakingWindow = "making";

// The child: a program like the game, which makes its window, tells the parent
// its X window through the pipe ("making" first, just before it starts), then takes
// its events and flips frame after frame until its X connection goes, so that its
// main thread is inside Xlib when Allegro's X thread meets the loss too. Without a
// window it ends as the game does, through std::terminate (noexcept: what the
// window manager throws ends it there, as it ends the game); a child still running
// when its loop ends exits with 0: the loss went unnoticed.
[[noreturn]] void RunWindowedProgram(int report_fd, const std::string& log_path, bool log_each_frame) noexcept {
  TurnLogOn();
  SendLogToFile(log_path, "connection loss log", false);
  Allegro5System* system = GetAllegro5System();
  if (!system || !(system->Initialize(2047) & KAVEL_SYSTEM)) _exit(10);
  WriteLine(report_fd, kMakingWindow);
  Allegro5GraphicsContext* window =
      dynamic_cast<Allegro5GraphicsContext*>(system->CreateGraphicsContext("lost window", 64, 64, 5));
  if (!window || !window->display) {
    KavelError() << "the child has no window" << std::endl;
    std::terminate();
  }
  system->GetSystemTimer()->Start();
  WriteLine(report_fd, std::to_string(al_get_x_window_id(window->display)));
  close(report_fd);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kChildSeconds);
  for (long frame = 0; std::chrono::steady_clock::now() < end; ++frame) {
    while (system->GetSystemEvent().type != KAVEL_EVENT_NONE) {}
    window->FlipDisplay();
    if (log_each_frame) KavelInfo() << "frame " << frame << std::endl;
  }
  _exit(0);
}

// Starts the windowed program in a child; report_fd reads what it says.
pid_t StartWindowedProgram(const std::string& log_path, int* report_fd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    RunWindowedProgram(fds[1], log_path);
  }
  close(fds[1]);
  *report_fd = fds[0];
  return pid;
}

// One run: a fresh X server, the program in a child, then the loss once its window
// is open. The fault of its ending, "" when there is none.
std::string RunLossOnce(Loss loss, const std::string& log_path, int* status) {
  *status = -1;
  PrivateXServer server;
  if (!server.Start()) return "no X server";
  const std::string display_name = std::getenv("DISPLAY");
  int report = -1;
  const pid_t pid = StartWindowedProgram(log_path, &report);
  if (pid < 0) return "no child";
  const bool making = ReadLine(report, kChildSeconds) == kMakingWindow;
  const std::string window = making ? ReadLine(report, kChildSeconds) : "";
  close(report);
  if (window.empty()) return "the child opened no window (it " + DescribeStatus(WaitForEnd(pid, 5)) + ")";
  switch (loss) {
    case Loss::kClientKilled:
      if (!Run({"xdotool", "windowkill", window})) return "xdotool windowkill failed";
      break;
    case Loss::kWindowDestroyed:
      if (!Run({"xdotool", "windowclose", window})) return "xdotool windowclose failed";
      break;
    case Loss::kServerGone: server.Stop(); break;
  }
  *status = WaitForEnd(pid, kChildSeconds);
  // A window destroyed under the program, or with the client that made it, leaves
  // another of its connections standing: what ends it then is the error of that
  // connection's next request on the window.
  std::vector<std::string> ends = {LostLine(display_name)};
  if (loss != Loss::kServerGone) ends.push_back(ErrorLineStart(display_name));
  return FaultOfEnding(*status, ReadFile(log_path), ends);
}

void RunLossCase(Loss loss, const std::string& name, const std::string& file_name) {
  Tally tally(name, "ended with the line and a failure status");
  const int runs = Runs();
  for (int run = 0; run < runs && !tally.Enough(); ++run) {
    int status = -1;
    const std::string fault = RunLossOnce(loss, file_name + "_" + std::to_string(run) + ".txt", &status);
    tally.Add(run, status, fault);
  }
}

// A display that OpenGL's X calls find dead while the window is made leaves the
// window unmade, or crashes inside them.
const char* const kNoDisplay =
    "KAVEL CRITICAL : Failed to create an allegro display for the Allegro 5 Graphics Context at ";

namespace {

// The moments of the kill, spread evenly over 0.05 to 0.3 s.
double KillDelay(int run, int runs) { return 0.05 + 0.25 * run / (runs > 1 ? runs - 1 : 1); }

bool LineWaiting(int fd) {
  pollfd waiting = {fd, POLLIN, 0};
  return poll(&waiting, 1, 0) > 0;
}

}  // namespace

// One run: the X server is killed the delay after the child says it starts making
// its window. Tells whether the window was made by then.
std::string RunLossDuringWindowCreationOnce(double delay, const std::string& log_path, int* status, bool* window_made) {
  *status = -1;
  *window_made = false;
  PrivateXServer server;
  if (!server.Start()) return "no X server";
  const std::string display_name = std::getenv("DISPLAY");
  int report = -1;
  const pid_t pid = StartWindowedProgram(log_path, &report);
  if (pid < 0) return "no child";
  if (ReadLine(report, kChildSeconds) != kMakingWindow) {
    close(report);
    return "the child did not start its window (it " + DescribeStatus(WaitForEnd(pid, 5)) + ")";
  }
  std::this_thread::sleep_for(std::chrono::duration<double>(delay));
  *window_made = LineWaiting(report);
  server.Stop();
  // Open until the child ends: a line it writes to a closed pipe would end it.
  *status = WaitForEnd(pid, kChildSeconds);
  close(report);
  return FaultOfEnding(*status, ReadFile(log_path), {LostLine(display_name)}, {kNoDisplay});
}

void RunLossDuringWindowCreationCase(const std::string& name, const std::string& file_name) {
  Tally tally(name, "ended with the line and a failure status");
  const int runs = Runs();
  int made = 0;
  for (int run = 0; run < runs && !tally.Enough(); ++run) {
    int status = -1;
    bool window_made = false;
    const std::string fault = RunLossDuringWindowCreationOnce(
        KillDelay(run, runs), file_name + "_" + std::to_string(run) + ".txt", &status, &window_made);
    if (window_made) ++made;
    tally.Add(run, status, fault);
  }
  tally.Note("the window made before the kill in " + std::to_string(made) + " runs");
}

const std::vector<HostileDisplay>& HostileDisplays() {
  static const std::vector<HostileDisplay> displays = [] {
    std::string long_host;
    for (int i = 0; i < 3000; ++i) long_host += "\xc3\xa9";
    return std::vector<HostileDisplay>{
        {"control bytes, a broken character and a line end", "\x1b]0;owned\x07\xc2\x9b" "2J\xc3\n",
         [](const std::string&, const std::string& number) {
           return "unix/\\x1b]0;owned\\x07\\xc2\\x9b2J\\xc3\\x0a" + number;
         }},
        // "unix/" and 97 of them fill 199 of the 200 bytes shown.
        {"3000 two-byte characters", long_host,
         [](const std::string& host, const std::string& number) {
           std::string head;
           for (int i = 0; i < 97; ++i) head += "\xc3\xa9";
           return "unix/" + head + " ... (" + std::to_string(5 + host.size() + number.size()) + " bytes)";
         }},
    };
  }();
  return displays;
}

std::string HostileDisplayName(const HostileDisplay& display, const std::string& number) {
  return "unix/" + display.host + number;
}

std::string LostLineOf(const HostileDisplay& display, const std::string& number) {
  return "KAVEL CRITICAL : Lost the connection to the X display " + display.shown(display.host, number) +
         "; the program ends.\n";
}

}  // namespace xloss
