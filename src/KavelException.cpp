#include "KavelException.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>

#include "DescriptorWrite.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

void LogExceptionText(const std::string& text) { KavelError() << text << std::endl; }

// Once set, the number never changes: a later log file is put in its place with
// dup3, so a signal handler that has read the number never writes to a descriptor
// closed and reused meanwhile.
std::atomic<int> crash_log_fd{-1};

}  // namespace

KavelException::KavelException(std::string text) : message(std::move(text)) { LogExceptionText(message); }

KavelException::KavelException(const char* text) : message(text ? text : "") { LogExceptionText(message); }

KavelException::KavelException() : message("std::exception") { LogExceptionText(message); }

const char* KavelException::what() const noexcept { return message.c_str(); }

void LogAssertionFailure(std::string text) { KavelError() << "Assertion failed : " << text << std::endl; }

std::string FormatAssertMessage(const char* expression, const char* file, int line, const char* function) {
  return StringPrintF("%s in file %s on line %d in function %s", expression ? expression : "(null)",
                      file ? file : "(null)", line, function ? function : "(null)");
}

void KavelAssertHandler(const char* expression, const char* file, int line, const char* function) {
  LogAssertionFailure(FormatAssertMessage(expression, file, line, function));
}

void LogText(std::string text) { KavelInfo() << text << std::endl; }

void CrashProcess() {
  // _exit, not abort(): abort() would raise SIGABRT again and come back here.
  _exit(EXIT_FAILURE);
}

void AbortSignalHandler(int) { CrashProcess(); }

void InstallCrashHooks() {
  std::signal(SIGABRT, &AbortSignalHandler);
  std::set_terminate(&CrashProcess);
  // std::set_unexpected no longer exists in C++17; dynamic exception
  // specifications that would call it are gone with it.
}

void KeepCrashLogFile(const std::string& path) {
  // Appending: the logger's stream writes at its own offset, which is the end of
  // the file at every line end, since each line is flushed as it ends.
  int opened = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  // Without a file, lines go nowhere rather than to the one named before.
  if (opened < 0) opened = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (opened < 0) return;
  int kept = crash_log_fd.load();
  if (kept < 0 && crash_log_fd.compare_exchange_strong(kept, opened)) return;
  dup3(opened, kept, O_CLOEXEC);
  close(opened);
}

void WriteCrashLine(const char* text, size_t length) {
  if (!text) return;
  // A failure has nowhere to be reported: the process is ending.
  WriteAllToDescriptor(STDOUT_FILENO, text, length);
  const int fd = crash_log_fd.load();
  if (fd >= 0) WriteAllToDescriptor(fd, text, length);
}
