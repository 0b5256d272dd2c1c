#ifndef KAVEL_EXCEPTION_HPP
#define KAVEL_EXCEPTION_HPP

#include <cstddef>
#include <exception>
#include <string>

// The framework's one exception type. Constructing it writes its text to the log
// at ERROR level, so every thrown failure is logged even when nobody catches it;
// copies do not log again.
class KavelException : public std::exception {
 public:
  explicit KavelException(std::string text);
  explicit KavelException(const char* text);
  KavelException();
  KavelException(const KavelException&) = default;
  KavelException& operator=(const KavelException&) = default;
  ~KavelException() override = default;

  const char* what() const noexcept override;

 private:
  std::string message;
};

void LogAssertionFailure(std::string text);
std::string FormatAssertMessage(const char* expression, const char* file, int line, const char* function);
// Has the signature of Allegro's assertion handler; it logs and returns.
void KavelAssertHandler(const char* expression, const char* file, int line, const char* function);
void LogText(std::string text);

// Ends the process at once with a failure status: no unwinding, no destructors,
// no exit handlers, no flushing (every finished log line is already flushed).
[[noreturn]] void CrashProcess();
void AbortSignalHandler(int signal);
// Routes SIGABRT and std::terminate to CrashProcess.
void InstallCrashHooks();

// For the last line of a process that ends where the logger cannot be used (a
// handler of a fatal signal, whose thread may hold the logger's mutex or the
// allocator's): the log file is kept open on a descriptor of its own, so that a
// line can reach it with write(2) alone. The logger names its file here whenever
// it opens one.
void KeepCrashLogFile(const std::string& path);
// Writes the text to standard output and to the log file named last. Uses nothing
// but write(2): safe in a signal handler.
void WriteCrashLine(const char* text, size_t length);

#endif
