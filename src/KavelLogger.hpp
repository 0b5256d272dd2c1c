#ifndef KAVEL_LOGGER_HPP
#define KAVEL_LOGGER_HPP

#include <atomic>
#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>
#include <type_traits>
#include <unordered_set>

#include "CXX11Mutex.hpp"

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
  // file, with the system's reason, for ReportLogFileFailure.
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
};

// One message. Returned by value from an entry point; holds the logger's mutex
// until it goes at the end of the statement.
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
      if (value == nullptr) {
        log->WriteEach([](std::ostream& out) { out << "(null)"; });
        return *this;
      }
    }
    log->WriteEach([&value](std::ostream& out) { out << value; });
    return *this;
  }
  KavelLogGuard& operator<<(std::ostream& (*manipulator)(std::ostream&));

  bool Passes() const;

 private:
  void WritePrefix(const char* prefix);
  KavelLogger* log;
  KAVEL_LOGGING_LEVEL level;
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
