#ifndef KAVEL_TEST_LOG_CAPTURE_HPP
#define KAVEL_TEST_LOG_CAPTURE_HPP

#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

// Captures everything the logger writes while it lives (the logger is switched on
// for the capture's lifetime). It may be read while other threads log: the logger
// writes to it under its own mutex, and the capture keeps a lock of its own for
// the readers.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::string Text() const;
  std::vector<std::string> Lines() const;
  bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
  int Count(const std::string& text) const;
  void Clear();

 private:
  class Buffer : public std::streambuf {
   public:
    std::string Text() const;
    void Clear();

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;

   private:
    mutable std::mutex mutex;
    std::string text;
  };
  Buffer buffer;
  std::ostream stream;
};

// Fails the test fast with a clear message when no X display is available.
void RequireDisplay();

#endif
