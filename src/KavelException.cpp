/*
 * Builds the exception's text and logs it when the exception is constructed, and formats and logs
 * assertion failures and plain info lines through the logger.
 */
#include "KavelException.hpp"

#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

void LogExceptionText(const std::string& text) { KavelError() << text << std::endl; }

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
