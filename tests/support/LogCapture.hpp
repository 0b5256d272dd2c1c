#ifndef KAVEL_TEST_LOG_CAPTURE_HPP
#define KAVEL_TEST_LOG_CAPTURE_HPP

#include <sstream>
#include <string>
#include <vector>

// Captures everything the logger writes while it lives (the logger is switched on
// for the capture's lifetime).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string Text() const { return stream.str(); }
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
  int Count(const std::string& text) const;
  void Clear() { stream.str(std::string()); }

 private:
  std::ostringstream stream;
};

// Fails the test fast with a clear message when no X display is available.
void RequireDisplay();

#endif
