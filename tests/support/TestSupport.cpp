#include <gtest/gtest.h>

#include <cstdlib>

#include "KavelLogger.hpp"
#include "LogCapture.hpp"

LogCapture::LogCapture() {
  KavelLogger::Instance().AddOutput(stream);
  TurnLogOn();
}

LogCapture::~LogCapture() { KavelLogger::Instance().RemoveOutput(stream); }

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> lines;
  std::istringstream in(stream.str());
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

int LogCapture::Count(const std::string& text) const {
  const std::string all = Text();
  int n = 0;
  for (size_t pos = all.find(text); pos != std::string::npos; pos = all.find(text, pos + text.size())) ++n;
  return n;
}

void RequireDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "DISPLAY is not set: this test needs an X server (run it through tools/test.sh, which starts Xvfb)\n");
    std::exit(1);
  }
}
