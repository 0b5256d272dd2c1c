#ifndef KAVEL_EXCEPTION_HPP
#define KAVEL_EXCEPTION_HPP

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

#endif
