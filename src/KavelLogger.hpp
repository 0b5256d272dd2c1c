#ifndef KAVEL_LOGGER_HPP
#define KAVEL_LOGGER_HPP

#include <atomic>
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
  friend bool SendLogToFile(const std::string& path, const std::string& header, bool append);
  KavelLogger();
  ~KavelLogger() = default;
  static void Retire();

  CXX11Mutex mtx;
  std::atomic<KAVEL_LOGGING_LEVEL> global_level;
  KAVEL_LOGGING_LEVEL saved_level;
  KAVEL_LOGGING_LEVEL message_level;
  std::unordered_set<std::ostream*> outputs;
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
        for (std::ostream* out : log->outputs) *out << "(null)";
        return *this;
      }
    }
    for (std::ostream* out : log->outputs) *out << value;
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

bool SendLogToFile(const std::string& path, const std::string& header, bool append);

#endif
