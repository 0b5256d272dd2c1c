#ifndef KAVEL_LOGGER_HPP
#define KAVEL_LOGGER_HPP

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>

#include "CXX11Mutex.hpp"
#include "LogText.hpp"

enum KAVEL_LOGGING_LEVEL {
  KAVEL_LOG_LEVEL_INFO = 0,
  KAVEL_LOG_LEVEL_WARN = 1,
  KAVEL_LOG_LEVEL_ERROR = 2,
  KAVEL_LOG_LEVEL_CRITICAL = 3,
  KAVEL_LOG_LEVEL_NONE = 4
};

class KavelLogGuard;
struct KavelLogSpare;

// The process-wide logger. A message is put together by its KavelLogGuard alone and
// reaches the outputs whole when its statement ends: the logger's recursive mutex
// is held only while the finished message is written, never while the caller's own
// pieces are computed, so a statement may call anything (close a timer, make a
// window, log) without waiting on the logger, and lines of different threads
// never interleave.
class KavelLogger {
 public:
  static KavelLogger& Instance();
  // False once the exit handler has retired the logger: from then on log calls
  // write nothing (worker threads may still log while the process exits).
  static bool Alive();
  static bool Retired();
  // Whether a message of this level would be written now. Reads atomics only, so
  // a signal handler may ask.
  static bool Writes(KAVEL_LOGGING_LEVEL level);

  static const char* LevelPrefix(KAVEL_LOGGING_LEVEL level);
  static std::ofstream& LogFile();

  void SetGlobalLoggingLevel(KAVEL_LOGGING_LEVEL level);
  KAVEL_LOGGING_LEVEL GlobalLoggingLevel() const { return global_level.load(); }
  KavelLogger& SetLocalLoggingLevel(KAVEL_LOGGING_LEVEL level);
  void TurnLogOff();
  void TurnLogOn();
  // An output is written to on the thread that logs, with the logger's mutex held
  // (lines of different threads must not mix): its own code may log, make and free
  // objects, and add or take out outputs, itself among them, but must not wait for
  // another thread that logs. Once RemoveOutput has returned, the stream is never
  // written to again and may go.
  void AddOutput(std::ostream& stream);
  void RemoveOutput(std::ostream& stream);

  KavelLogger(const KavelLogger&) = delete;
  KavelLogger& operator=(const KavelLogger&) = delete;

 private:
  friend class KavelLogGuard;
  friend bool SendLogToFile(const std::string& path, const std::string& header, bool append, std::string* failure);
  KavelLogger();
  ~KavelLogger() = default;
  static void Retire();

  // A finished message to every output, under the mutex, each output flushed:
  // file_text, when given, in place of text for the log file. Notes the first failed
  // write to the log file, with the system's reason, and reports it at once.
  void WriteMessage(const std::string& text, const std::string* file_text);
  // Once a write to the log file has failed: takes the file out of the outputs and
  // says so, once, on the outputs left, after the line that failed.
  void ReportLogFileFailure();

  CXX11Mutex mtx;
  std::atomic<KAVEL_LOGGING_LEVEL> global_level;
  KAVEL_LOGGING_LEVEL saved_level;
  // What SetLocalLoggingLevel set, for a guard built on the logger itself; the
  // entry points' guards carry their own level.
  std::atomic<KAVEL_LOGGING_LEVEL> message_level;
  std::unordered_set<std::ostream*> outputs;
  // Counts the outputs taken out: a write that began before (an output's own code
  // may take outputs out as it is written to) then skips those gone.
  unsigned outputs_taken_out = 0;
  // The log file while it is an output, the path it was opened with, and the
  // error number of its first failed write (-1 while none failed).
  std::ostream* log_file_output = nullptr;
  std::string log_file_path;
  int log_file_error = -1;
};

// One message. Returned by value from an entry point; it gathers what the
// statement streams into it and hands the finished message to the logger when it
// goes at the end of the statement. It holds no lock meanwhile: a message logged
// while its pieces are computed (a call that logs) is a line of its own, written
// first, as its statement ends first. A message ends where its statement ends: one
// without a line end gets one, and the next message, of any thread, starts a line of
// its own. Whether a message is written at all is decided once, as it starts.
//
// Every piece streamed into it reaches the outputs as text through one
// LogLineFilter: whatever a caller, a library or a file put in a piece, a line
// shows no byte that acts on a terminal, no half of a character and no more than
// the filter's bound. Values that are no text (numbers, pointers, objects) are
// formatted first and filtered like text.
class KavelLogGuard {
 public:
  KavelLogGuard(KavelLogger& log, const char* prefix);
  KavelLogGuard(KavelLogger* log, const char* prefix, KAVEL_LOGGING_LEVEL level);
  ~KavelLogGuard();
  KavelLogGuard(const KavelLogGuard&) = delete;
  KavelLogGuard& operator=(const KavelLogGuard&) = delete;

  template <class T>
  KavelLogGuard& operator<<(const T& value) {
    if (!Passes()) return *this;
    using Plain = std::remove_cv_t<std::remove_pointer_t<T>>;
    if constexpr (std::is_pointer_v<T> &&
                  (std::is_same_v<Plain, char> || std::is_same_v<Plain, signed char> ||
                   std::is_same_v<Plain, unsigned char>)) {
      // A null C string would put every output into a failed state for good,
      // silencing standard output and the log file alike.
      Text(value == nullptr ? std::string_view("(null)") : std::string_view(reinterpret_cast<const char*>(value)));
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> ||
                         std::is_same_v<T, unsigned char>) {
      const char c = static_cast<char>(value);
      Text(std::string_view(&c, 1));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
      Text(std::string_view(value));
    } else if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
      if (formatter) {
        Formatted(value);
      } else {
        // As a stream writes it with its default flags, without building one.
        char digits[48];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), value);
        Text(std::string_view(digits, static_cast<size_t>(written.ptr - digits)));
      }
    } else {
      Formatted(value);
    }
    return *this;
  }
  // std::endl ends the line; std::flush does nothing more, as every message is
  // flushed to every output as it is written; any other manipulator changes how the
  // values after it are formatted.
  KavelLogGuard& operator<<(std::ostream& (*manipulator)(std::ostream&));

  bool Passes() const { return passes; }

  // Adds a text for the log file alone, whatever the level, shown as any text is:
  // an object's description (KavelObject::LogDescription). It goes in its place in
  // the message; nothing of it when the log file is not an output as the message
  // ends, or the logger is gone.
  void WriteToLogFileAlone(const std::string& text);

 private:
  void Text(std::string_view text, bool prefix = false);
  // Appends what the filter shows to the message, for the log file too when it has
  // a text of its own.
  void Append(std::string_view shown);
  std::ostream& Formatter();
  template <class T>
  void Formatted(const T& value) {
    std::ostream& format = Formatter();
    format << value;
    const std::string text = formatter->str();
    formatter->str(std::string());
    Text(text);
  }

  KavelLogger* log;
  KAVEL_LOGGING_LEVEL level;
  bool passes = false;
  LogLineFilter filter;
  // What every output gets (the thread's spare room, borrowed until the end, or
  // the guard's own), and, once a text for the log file alone came, what the log
  // file gets.
  KavelLogSpare* spare = nullptr;
  std::string own_text;
  std::string* text = &own_text;
  std::string file_text;
  bool file_differs = false;
  // Made on the first value that needs it: most messages are texts and integers.
  std::unique_ptr<std::ostringstream> formatter;
};

KavelLogGuard KavelInfo();
KavelLogGuard KavelLog();
KavelLogGuard KavelLogInfo();
KavelLogGuard KavelWarn();
KavelLogGuard KavelError();
KavelLogGuard KavelCritical();
KavelLogGuard KavelLogWithPrefix(const char* prefix);

void TurnLogOn();
void TurnLogOff();

// Makes the file at path an output of the logger, truncated or appended to, and
// writes the header to it alone. False when the file cannot be opened, is no
// regular file (a FIFO, a device or a folder, which is not opened to write at
// all, so that a FIFO nobody reads cannot hold the caller) or the header cannot be
// written; the reason ("it is a FIFO, not a regular file", or the system's) then
// goes to *failure when given. The file is opened once, and the lines go to what
// was judged, whatever is put under its name meanwhile; the crash line keeps a
// duplicate of the same descriptor (CrashLine.hpp).
// A write to the file that fails later is reported once on the other outputs, and
// the file is left out from then on.
bool SendLogToFile(const std::string& path, const std::string& header, bool append, std::string* failure = nullptr);

#endif
