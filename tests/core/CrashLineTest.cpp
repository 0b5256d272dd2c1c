#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "CrashLine.hpp"
#include "KavelLogger.hpp"

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void Write(const char* line) { WriteCrashLine(line, std::strlen(line)); }

// Standard output sent to a file while it lives.
class StdoutToFile {
 public:
  explicit StdoutToFile(const std::string& path) : saved(dup(STDOUT_FILENO)) {
    std::cout.flush();
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~StdoutToFile() {
    std::cout.flush();
    dup2(saved, STDOUT_FILENO);
    close(saved);
  }

 private:
  int saved;
};

// The crash line goes where the logger's lines go, after them, and follows the
// log to a new file; a log that cannot be opened takes the crash lines with it.
TEST(CrashLine, GoesToStandardOutputAndToTheLogFileOpenedLast) {
  TurnLogOn();
  {
    StdoutToFile out("stdout.txt");
    ASSERT_TRUE(SendLogToFile("first.txt", "first log", false));
    KavelInfo() << "a line of the logger" << std::endl;
    Write("crash 1\n");
    ASSERT_TRUE(SendLogToFile("second.txt", "second log", false));
    Write("crash 2\n");
    ASSERT_FALSE(SendLogToFile("no-such-folder/third.txt", "third log", false));
    Write("crash 3\n");
  }
  EXPECT_EQ(ReadFile("first.txt"), "first log\nKAVEL INFO     : a line of the logger\ncrash 1\n");
  EXPECT_EQ(ReadFile("second.txt"), "second log\ncrash 2\n");
  EXPECT_EQ(ReadFile("stdout.txt"), "KAVEL INFO     : a line of the logger\ncrash 1\ncrash 2\ncrash 3\n");
}

}  // namespace
