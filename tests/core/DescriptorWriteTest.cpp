#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "DescriptorWrite.hpp"
#include "HiddenProc.hpp"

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

std::atomic<int> interruptions{0};
void NoteInterruption(int) { interruptions.fetch_add(1); }

// Whether the thread is blocked in write(2), asked for that many bytes.
bool BlockedWriting(pid_t thread, size_t count) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  std::string fd_word;
  std::string buffer_word;
  std::string count_word;
  if (!(in >> number >> fd_word >> buffer_word >> count_word)) return false;
  return number == SYS_write && std::stoul(count_word, nullptr, 16) == count;
}

void WaitUntilBlockedWriting(pid_t thread, size_t count) {
  while (!BlockedWriting(thread, count)) std::this_thread::yield();
}

std::string Pattern(size_t size) {
  std::string text(size, '\0');
  for (size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return text;
}

// A handler without SA_RESTART cuts a write short once it has written a part, and
// makes it fail with EINTR when it has written nothing: the crash line must go on
// from where it was cut, and after the interruption.
TEST(DescriptorWrite, GoesOnFromWhereAHandlerCutTheWriteAndAfterItInterruptedIt) {
  std::ifstream probe("/proc/self/syscall");
  if (!probe) GTEST_SKIP() << "no /proc/self/syscall to see the writer blocked";
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  // One page: the writer stops after its first.
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  interruptions.store(0);
  struct sigaction interrupt = {};
  interrupt.sa_handler = &NoteInterruption;
  sigemptyset(&interrupt.sa_mask);
  struct sigaction before = {};
  ASSERT_EQ(sigaction(SIGUSR1, &interrupt, &before), 0);

  const std::string text = Pattern(3 * static_cast<size_t>(capacity));
  std::atomic<pid_t> writer_id{0};
  bool written = false;
  int error = 0;
  std::thread writer([&] {
    writer_id.store(static_cast<pid_t>(syscall(SYS_gettid)));
    written = WriteAllToDescriptor(ends[1], text.data(), text.size());
    error = errno;
    close(ends[1]);
  });
  while (writer_id.load() == 0) std::this_thread::yield();
  // A page in the pipe and the rest to go: cut short.
  WaitUntilBlockedWriting(writer_id.load(), text.size());
  pthread_kill(writer.native_handle(), SIGUSR1);
  // Nothing of the rest in yet: interrupted.
  WaitUntilBlockedWriting(writer_id.load(), text.size() - static_cast<size_t>(capacity));
  pthread_kill(writer.native_handle(), SIGUSR1);
  // Read only once the write has met the signal: a reader first would let it write
  // on before it looked.
  while (interruptions.load() < 2) std::this_thread::yield();
  const std::string received = ReadAll(ends[0]);
  writer.join();
  close(ends[0]);
  sigaction(SIGUSR1, &before, nullptr);
  EXPECT_EQ(interruptions.load(), 2);
  EXPECT_TRUE(written) << "errno " << error;
  EXPECT_EQ(received.size(), text.size());
  EXPECT_TRUE(received == text) << "the bytes differ from the text's";
}

// A child's report: its ending and what it wrote to the report pipe.
struct Report {
  std::string status;
  std::string text;
};

std::string DescribeStatus(int status) {
  if (WIFSIGNALED(status)) return "died of signal " + std::to_string(WTERMSIG(status));
  return "exited with status " + std::to_string(WEXITSTATUS(status));
}

// The body runs in a child under an alarm, for a write that would wait for good;
// what it returns is its report.
Report RunInChild(const std::function<std::string()>& body) {
  int report[2];
  if (pipe(report) != 0) return {"no pipe", ""};
  const pid_t pid = fork();
  if (pid == 0) {
    close(report[0]);
    alarm(10);
    const std::string text = body();
    if (write(report[1], text.data(), text.size()) < 0) _exit(3);
    _exit(0);
  }
  close(report[1]);
  Report ending;
  ending.text = ReadAll(report[0]);
  close(report[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ending.status = DescribeStatus(status);
  return ending;
}

void SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Fills the descriptor, through its own description made non-blocking for the
// moment.
void Fill(int fd, bool socket) {
  SetBlocking(fd, false);
  const std::string block(4096, 'f');
  while ((socket ? send(fd, block.data(), block.size(), MSG_DONTWAIT) : write(fd, block.data(), block.size())) > 0) {}
  SetBlocking(fd, true);
}

// What is waiting to be read, without waiting for more.
std::string ReadWaiting(int fd) {
  std::string text;
  char buffer[4096];
  pollfd waiting = {fd, POLLIN, 0};
  while (poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN)) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got <= 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

// The terminal's pair: the program's end and the side that reads it.
bool OpenTerminal(int* program, int* reader) {
  *reader = posix_openpt(O_RDWR | O_NOCTTY);
  if (*reader < 0 || grantpt(*reader) != 0 || unlockpt(*reader) != 0) return false;
  *program = open(ptsname(*reader), O_RDWR | O_NOCTTY);
  if (*program < 0) return false;
  // Raw: the bytes come out as they went in.
  termios raw = {};
  tcgetattr(*program, &raw);
  cfmakeraw(&raw);
  return tcsetattr(*program, TCSANOW, &raw) == 0;
}

enum class Target {
  kPipe,
  kFullPipe,
  kPipeWithoutReader,
  kTerminal,
  kStoppedTerminal,
  kFullSocket,
  kSocketWithoutPeer,
  kFile,
  kNull
};

// Writes a line to the target without waiting, and says what went wrong: whether
// the write said what it did, whether the reader got what it should, and whether
// the descriptor's flags stayed.
std::string WriteLineTo(Target target) {
  const std::string line = "KAVEL CRITICAL : the last line\n";
  int fd = -1;
  int reader = -1;
  bool takes_it = true;
  switch (target) {
    case Target::kPipe:
    case Target::kFullPipe:
    case Target::kPipeWithoutReader: {
      int ends[2];
      if (pipe(ends) != 0) return "no pipe";
      fd = ends[1];
      reader = ends[0];
      if (target == Target::kFullPipe) Fill(fd, false);
      if (target == Target::kPipeWithoutReader) {
        close(reader);
        reader = -1;
      }
      takes_it = target == Target::kPipe;
      break;
    }
    case Target::kTerminal:
    case Target::kStoppedTerminal:
      if (!OpenTerminal(&fd, &reader)) return "no terminal";
      // The terminal's output suspended, as by a stop character.
      if (target == Target::kStoppedTerminal && tcflow(fd, TCOOFF) != 0) return "the terminal did not stop";
      takes_it = target == Target::kTerminal;
      break;
    case Target::kFullSocket: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return "no socket pair";
      fd = pair[0];
      reader = pair[1];
      Fill(fd, true);
      takes_it = false;
      break;
    }
    case Target::kSocketWithoutPeer: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) return "no socket pair";
      fd = pair[0];
      close(pair[1]);
      takes_it = false;
      break;
    }
    case Target::kFile: fd = open("without_waiting.txt", O_RDWR | O_CREAT | O_TRUNC, 0644); break;
    case Target::kNull: fd = open("/dev/null", O_WRONLY); break;
  }
  if (fd < 0) return "no descriptor";
  const int flags = fcntl(fd, F_GETFL);
  // A reader that has gone raises SIGPIPE, whose default ends the process.
  signal(SIGPIPE, SIG_DFL);
  const bool written = WriteToDescriptorWithoutWaiting(fd, line.data(), line.size());
  std::string fault;
  if (written != takes_it) fault += std::string("the write said ") + (written ? "true" : "false") + "; ";
  if (fcntl(fd, F_GETFL) != flags) fault += "the descriptor's flags changed; ";
  if (target == Target::kFile) {
    lseek(fd, 0, SEEK_SET);
    reader = fd;
  }
  if (takes_it && reader >= 0 && target != Target::kNull && ReadWaiting(reader) != line) {
    fault += "the reader did not get the line; ";
  }
  return fault;
}

TEST(DescriptorWrite, WithoutWaitingADescriptorGetsWhatItTakesAtOnce) {
  const struct {
    const char* name;
    Target target;
  } cases[] = {
      {"a pipe with room", Target::kPipe},
      {"a full pipe", Target::kFullPipe},
      {"a pipe whose reader has gone", Target::kPipeWithoutReader},
      {"a terminal", Target::kTerminal},
      {"a stopped terminal", Target::kStoppedTerminal},
      {"a full socket", Target::kFullSocket},
      {"a socket whose peer has gone", Target::kSocketWithoutPeer},
      {"a file", Target::kFile},
      {"/dev/null", Target::kNull},
  };
  for (const bool without_proc : {false, true}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + (without_proc ? ", without /proc" : "");
      const Target target = c.target;
      const Report report = RunInChild([=] {
        if (without_proc) HideProc();
        return WriteLineTo(target);
      });
      if (without_proc && report.status == "exited with status " + std::to_string(kNoMountNamespace)) {
        GTEST_SKIP() << "no mount namespace to hide /proc in";
      }
      EXPECT_EQ(report.status, "exited with status 0") << name;
      EXPECT_EQ(report.text, "") << name;
    }
  }
}

}  // namespace
