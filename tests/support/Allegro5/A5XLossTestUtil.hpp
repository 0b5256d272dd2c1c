#ifndef KAVEL_TEST_A5_X_LOSS_TEST_UTIL_HPP
#define KAVEL_TEST_A5_X_LOSS_TEST_UTIL_HPP

// The tests that take a program's X connection away, or make X refuse it a
// request: each run starts the program in a child process, on an X server of the
// test's own, and reads how the child ended. A run's count comes from
// KAVEL_X_LOSS_RUNS (20 by default), which tools/x-loss-record.sh raises; every
// such test prints one "x-loss record" line with the counts of its endings.

#include <sys/types.h>

#include <string>
#include <vector>

#include "PrivateXServer.hpp"

namespace xloss {

// Generous: a sanitizer build starts Allegro and a window slowly.
const int kChildSeconds = 90;

// The runs asked for through KAVEL_X_LOSS_RUNS (0 when none), and the runs to make.
int RunsAsked();
int Runs();

std::string ReadFile(const std::string& path);
int CountOf(const std::string& text, const std::string& part);
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& start);
// The last 600 bytes, for a failure's message.
std::string Tail(const std::string& text);

// Reads one line from the child, or "" when it closes the pipe or says nothing in
// time.
std::string ReadLine(int fd, double seconds);
// Writes one line, or ends the process with 12: only a child writes this way.
void WriteLine(int fd, const std::string& text);

// Runs a program to its end: true when it exits with 0.
bool Run(const std::vector<std::string>& words);

// The child's end: its wait status, or -1 when it had to be killed.
int WaitForEnd(pid_t pid, int seconds);
std::string DescribeStatus(int status);

std::string LostLine(const std::string& display_name);
std::string ErrorLineStart(const std::string& display_name);
bool StartsWithAny(const std::string& line, const std::vector<std::string>& starts);

// Why the child's end is not the orderly end of a failed X connection, or "" when
// it is: no signal, a failure status, no exit handler run, and a last CRITICAL line
// that begins with one of the ends, after none but lines that begin with one of
// the others allowed.
std::string FaultOfEnding(int status, const std::string& log, const std::vector<std::string>& ends,
                          const std::vector<std::string>& allowed = {});

// The endings of one case's runs, counted for the record: the expected ending,
// death by a signal, and anything else.
class Tally {
 public:
  Tally(std::string name, std::string expected);
  ~Tally();
  Tally(const Tally&) = delete;
  Tally& operator=(const Tally&) = delete;
  void Note(const std::string& text);
  // Counts the run; its fault ("" for none) fails the test, and whether it died of
  // a signal comes from the status.
  void Add(int run, int status, const std::string& fault);
  // In the suite a few faults say enough, and a child that does not end costs
  // minutes each; a record counts every run.
  bool Enough() const;

 private:
  std::string name;
  std::string expected;
  int runs = 0;
  int as_expected = 0;
  int signalled = 0;
  int other = 0;
  std::string note;
};

// What the child says while its program starts, one line each.
extern const char* const kMakingWindow;

// The child: a program like the game, which makes its window, tells the parent
// its X window through the pipe ("making" first, just before it starts), then takes
// its events and flips frame after frame until its X connection goes, so that its
// main thread is inside Xlib when Allegro's X thread meets the loss too. Without a
// window it ends as the game does, through std::terminate (noexcept: what the
// window manager throws ends it there, as it ends the game); a child still running
// when its loop ends exits with 0: the loss went unnoticed. With log_each_frame it
// logs a line at each frame, as a game may, so that its main thread waits on the
// terminal when the terminal takes nothing.
[[noreturn]] void RunWindowedProgram(int report_fd, const std::string& log_path, bool log_each_frame = false) noexcept;
// Starts the windowed program in a child; report_fd reads what it says.
pid_t StartWindowedProgram(const std::string& log_path, int* report_fd);

enum class Loss { kClientKilled, kServerGone, kWindowDestroyed };

// One run: a fresh X server, the program in a child, then the loss once its window
// is open. The fault of its ending, "" when there is none.
std::string RunLossOnce(Loss loss, const std::string& log_path, int* status);
void RunLossCase(Loss loss, const std::string& name, const std::string& file_name);

// A display that OpenGL's X calls find dead while the window is made leaves the
// window unmade, or crashes inside them.
extern const char* const kNoDisplay;

// One run: the X server is killed the delay after the child says it starts making
// its window. Tells whether the window was made by then.
std::string RunLossDuringWindowCreationOnce(double delay, const std::string& log_path, int* status, bool* window_made);
// The moments of the kill spread evenly over 0.05 to 0.3 s, one a run.
void RunLossDuringWindowCreationCase(const std::string& name, const std::string& file_name);

// DISPLAY may hold any byte: "unix/" and a host part lead to the display's local
// socket whatever the host part says. Each case: the host part, and the line that
// names such a display, as the log shows a file's path: escaped and cut after 200
// bytes, with its line end.
struct HostileDisplay {
  const char* name;
  std::string host;
  // The text the lines show for "unix/" + host + number.
  std::string (*shown)(const std::string& host, const std::string& number);
};
const std::vector<HostileDisplay>& HostileDisplays();
std::string HostileDisplayName(const HostileDisplay& display, const std::string& number);
std::string LostLineOf(const HostileDisplay& display, const std::string& number);

}  // namespace xloss

#endif
