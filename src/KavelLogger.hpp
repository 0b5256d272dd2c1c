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

// The process-wide logger. Every message is written under one recursive mutex, held
// by the KavelLogGuard from the prefix to the line end, so lines of different
// threads never interleave.
class KavelLogger {
 public:
  static KavelLogger& Instance();
  // False once the exit handler has retired the logger: from then on log calls
  // write nothing (worker threads may still log while the process exits).
  static bool Alive();
  static bool Retired();

  static const char* LevelPrefix(KAVEL_LOGGING_LEVEL level);
  static std::ofstream& LogFile();

  void SetGlobalLoggingLevel(KAVEL_LOGGING_LEVEL level);
  KAVEL_LOGGING_LEVEL GlobalLoggingLevel() const { return global_level.load(); }
  KavelLogger& SetLocalLoggingLevel(KAVEL_LOGGING_LEVEL level);
  void TurnLogOff();
  void TurnLogOn();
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

  // Writes to every output in turn and notes the first failed write to the log
  // file, with the system's reason, for ReportLogFileFailure. Only the guard's
  // filtered text and its flushes go through here.
  template <class Write>
  void WriteEach(const Write& write) {
    for (std::ostream* out : outputs) {
      if (out != log_file_output) {
        write(*out);
        continue;
      }
      errno = 0;
      write(*out);
      if (out->fail() && log_file_error < 0) log_file_error = errno;
    }
  }
  // Once a write to the log file has failed: takes the file out of the outputs and
  // says so, once, on the outputs left. Called at the end of a message, so the
  // report never splits a line of the terminal.
  void ReportLogFileFailure();

  CXX11Mutex mtx;
  std::atomic<KAVEL_LOGGING_LEVEL> global_level;
  KAVEL_LOGGING_LEVEL saved_level;
  KAVEL_LOGGING_LEVEL message_level;
  std::unordered_set<std::ostream*> outputs;
  // The log file while it is an output, the path it was opened with, and the
  // error number of its first failed write (-1 while none failed).
  std::ostream* log_file_output = nullptr;
  std::string log_file_path;
  int log_file_error = -1;
  // What the guard's filter shows of a piece, before it goes to the outputs.
  std::string shown;
};

// One message. Returned by value from an entry point; holds the logger's mutex
// until it goes at the end of the statement. Every piece streamed into it reaches
// the outputs as text through one LogLineFilter: whatever a caller, a library or
// a file put in a piece, a line shows no byte that acts on a terminal, no half of
// a character and no more than the filter's bound. Values that are no text
// (numbers, pointers, objects) are formatted first and filtered like text.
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
  // std::endl ends the line and flushes every output, std::flush flushes them; any
  // other manipulator changes how the values after it are formatted.
  KavelLogGuard& operator<<(std::ostream& (*manipulator)(std::ostream&));

  bool Passes() const;

  // Writes a text to the log file alone, whatever the level, through the same
  // filter: an object's description (KavelObject::LogDescription). Nothing when the
  // log file is not open or the logger is gone.
  void WriteToLogFileAlone(const std::string& text);

 private:
  void WritePrefix(const char* prefix);
  void Text(std::string_view text, bool prefix = false);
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
  LogLineFilter filter;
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
// goes to *failure when given.
// A write to the file that fails later is reported once on the other outputs, and
// the file is left out from then on.
bool SendLogToFile(const std::string& path, const std::string& header, bool append, std::string* failure = nullptr);

#endif
