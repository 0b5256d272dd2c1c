/*
 * Captures the logger's output in a string guarded by a mutex, so a test can read lines written
 * from several threads. Also stops the test program at once when no X display is named.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "KavelLogger.hpp"
#include "LogCapture.hpp"

std::string LogCapture::Buffer::Text() const {
  std::lock_guard<std::mutex> lock(mutex);
  return text;
}

void LogCapture::Buffer::Clear() {
  std::lock_guard<std::mutex> lock(mutex);
  text.clear();
}

LogCapture::Buffer::int_type LogCapture::Buffer::overflow(int_type c) {
  // An end-of-file marker is not a character: not_eof reports success without storing anything.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  std::lock_guard<std::mutex> lock(mutex);
  text += traits_type::to_char_type(c);
  return c;
}

std::streamsize LogCapture::Buffer::xsputn(const char* bytes, std::streamsize size) {
  std::lock_guard<std::mutex> lock(mutex);
  text.append(bytes, static_cast<size_t>(size));
  return size;
}

// The stream wraps the buffer and is added to the logger's outputs before logging is turned on.
// The destructor removes it so the logger stops writing to it before it goes.
LogCapture::LogCapture() : stream(&buffer) {
  KavelLogger::Instance().AddOutput(stream);
  TurnLogOn();
}

LogCapture::~LogCapture() { KavelLogger::Instance().RemoveOutput(stream); }

std::string LogCapture::Text() const { return buffer.Text(); }

void LogCapture::Clear() { buffer.Clear(); }

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(Text());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int LogCapture::Count(const std::string& text) const {
  const std::string all = Text();
  int n = 0;
  // The search resumes after each match, so occurrences do not overlap: "aa" in "aaa" counts 1.
  for (size_t pos = all.find(text); pos != std::string::npos; pos = all.find(text, pos + text.size())) ++n;
  return n;
}

void RequireDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "DISPLAY is not set: this test needs an X server (run it through tools/test.sh, which starts Xvfb)\n");
    // Exits with status 1 rather than failing one test, so the whole program stops.
    std::exit(1);
  }
}
