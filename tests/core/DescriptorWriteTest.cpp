#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include "DescriptorWrite.hpp"

namespace {

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

// A pipe takes a few pages at a time: a write larger than that is only done once
// the reader has taken the rest.
TEST(DescriptorWrite, WritesEveryByteThroughAPipeThatTakesThemInPieces) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string text(1 << 20, 'x');
  std::string received;
  std::thread reader([&] { received = ReadAll(ends[0]); });
  EXPECT_TRUE(WriteAllToDescriptor(ends[1], text.data(), text.size()));
  close(ends[1]);
  reader.join();
  close(ends[0]);
  EXPECT_EQ(received.size(), text.size());
}

// The first write is cut short at the limit and succeeds; only the next one says
// that no more fits.
TEST(DescriptorWrite, ReportsTheFailureThatFollowsAShortWrite) {
  const char* path = "limited.txt";
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string text(100, 'y');
  errno = 0;
  const bool written = WriteAllToDescriptor(fd, text.data(), text.size());
  const int error = errno;
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous);
  close(fd);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, EFBIG);
  const int in = open(path, O_RDONLY);
  EXPECT_EQ(ReadAll(in), std::string(64, 'y'));
  close(in);
}

TEST(DescriptorWrite, ReportsADescriptorThatTakesNothing) {
  struct Case {
    const char* what;
    int fd;
    int error;
  };
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Case cases[] = {{"a full device", full, ENOSPC}, {"a closed descriptor", 1000, EBADF}};
  for (const Case& c : cases) {
    errno = 0;
    EXPECT_FALSE(WriteAllToDescriptor(c.fd, "abc", 3)) << c.what;
    EXPECT_EQ(errno, c.error) << c.what;
  }
  close(full);
  EXPECT_TRUE(WriteAllToDescriptor(1000, "", 0)) << "nothing to write asks nothing of the descriptor";
}

}  // namespace
