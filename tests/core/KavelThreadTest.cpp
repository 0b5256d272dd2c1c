#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakeThreading.hpp"
#include "LogCapture.hpp"
#include "PrivateFullDevice.hpp"
#include "ProgramTime.hpp"
#include "Watchdog.hpp"

namespace {
intptr_t ReturnData(KavelThread*, void* data) { return reinterpret_cast<intptr_t>(data); }

intptr_t SpinUntilStopped(KavelThread* thread, void* data) {
  auto* loops = static_cast<std::atomic<int>*>(data);
  while (!thread->ShouldStop()) {
    loops->fetch_add(1);
    std::this_thread::yield();
  }
  return -7;
}

// Waits up to ten seconds for a condition that another thread makes true.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
}  // namespace

TEST(KavelThreadTest, ThreadManagerHoldsLiveThreadsOnly) {
  const size_t before = ThreadManager::Instance().ThreadCount();
  int eid = -1;
  {
    FakeThread thread("made and dropped");
    eid = thread.Eid();
    EXPECT_TRUE(ThreadManager::Instance().HasThread(eid));
    EXPECT_EQ(ThreadManager::Instance().ThreadCount(), before + 1);
  }
  EXPECT_FALSE(ThreadManager::Instance().HasThread(eid));
  EXPECT_EQ(ThreadManager::Instance().ThreadCount(), before);
}

// A thread that no thread object runs is named by its id; one that runs a
// process, by the object; a scope inside another gives the outer one back.
TEST(KavelThreadTest, TheCallingThreadIsTheObjectWhoseScopeItIsIn) {
  std::ostringstream own_id;
  own_id << "native thread " << std::this_thread::get_id();
  EXPECT_EQ(KavelThread::Current(), nullptr);
  EXPECT_EQ(KavelThread::CallingThreadName(), own_id.str());

  FakeThread outer("outer");
  FakeThread inner("inner");
  {
    const KavelThreadScope outer_scope(&outer);
    {
      const KavelThreadScope inner_scope(&inner);
      EXPECT_EQ(KavelThread::Current(), &inner);
    }
    EXPECT_EQ(KavelThread::Current(), &outer);
    EXPECT_EQ(KavelThread::CallingThreadName(), outer.FullName());
    // Another thread is not in this one's scope.
    std::thread other([] { EXPECT_EQ(KavelThread::Current(), nullptr); });
    other.join();
  }
  EXPECT_EQ(KavelThread::Current(), nullptr);
}

TEST(KavelThreadTest, ResultIsPointerSized) {
  FakeThread thread;
  void* data = reinterpret_cast<void*>(static_cast<intptr_t>(0x7edcba9876543210LL));
  ASSERT_TRUE(thread.Create(&ReturnData, data));
  EXPECT_TRUE(thread.Valid());
  EXPECT_FALSE(thread.Running());
  thread.Start();
  EXPECT_EQ(thread.FinishThread(), reinterpret_cast<intptr_t>(data));
  EXPECT_TRUE(thread.Complete());
  EXPECT_FALSE(thread.Running());
}

TEST(KavelThreadTest, JoinAsksTheProcessToStopAndGivesItsResult) {
  FakeThread thread;
  std::atomic<int> loops{0};
  ASSERT_TRUE(thread.Create(&SpinUntilStopped, &loops));
  thread.Start();
  EXPECT_TRUE(thread.Running());
  ASSERT_TRUE(Eventually([&] { return loops.load() > 0; }));
  EXPECT_EQ(thread.Join(), -7);
  EXPECT_TRUE(thread.Complete());
  EXPECT_TRUE(thread.ShouldStop());

  thread.Start();  // a restart clears Complete and the stop request
  EXPECT_FALSE(thread.Complete());
  EXPECT_FALSE(thread.ShouldStop());
  EXPECT_EQ(thread.Join(), -7);
  thread.Destroy();
  EXPECT_FALSE(thread.Valid());
}

TEST(KavelConditionVarTest, TimedWaitGivesNonZeroOnTimeOutAndZeroWhenSignalled) {
  FakeConditionVar cond;
  ASSERT_TRUE(cond.Create());
  const ProgramTime start = ProgramTime::Now();
  EXPECT_NE(cond.WaitFor(0.2), 0);
  EXPECT_GE(ProgramTime::Now() - start, 0.19);

  std::thread signaller([&] {
    ASSERT_TRUE(Eventually([&] { return cond.Waiters() == 1; }));
    cond.Signal();
  });
  EXPECT_EQ(cond.WaitFor(30.0), 0);
  signaller.join();
}

TEST(KavelConditionVarTest, LockedWaitSeesNoLostWakeUp) {
  // The waiter checks its flag and sleeps under the lock; the signaller sets the
  // flag, passes through the lock and signals. Any interleaving must end the wait.
  FakeConditionVar cond;
  ASSERT_TRUE(cond.Create());
  for (int round = 0; round < 200; ++round) {
    std::atomic<bool> flag{false};
    std::thread signaller([&] {
      flag.store(true);
      cond.Lock();
      cond.Unlock();
      cond.Signal();
    });
    cond.Lock();
    int result = 0;
    if (!flag.load()) result = cond.WaitForLocked(30.0);
    cond.Unlock();
    signaller.join();
    ASSERT_EQ(result, 0) << "round " << round << ": the wait missed the signal";
  }
}

TEST(KavelConditionVarTest, SignalFromTheHolderOfTheLockAndBroadcast) {
  FakeConditionVar cond;
  ASSERT_TRUE(cond.Create());
  std::atomic<int> woken{0};
  std::thread a([&] { woken += cond.WaitFor(30.0) == 0; });
  std::thread b([&] { woken += cond.WaitFor(30.0) == 0; });
  ASSERT_TRUE(Eventually([&] { return cond.Waiters() == 2; }));
  cond.Lock();
  cond.Broadcast();
  cond.Unlock();
  a.join();
  b.join();
  EXPECT_EQ(woken.load(), 2);
  EXPECT_EQ(cond.SignalCount(), 1);
}

namespace {

// Removes whatever stands at the thread log's place.
void ClearThreadLogPlace() {
  if (unlink("KavelThreadLog.txt") != 0) rmdir("KavelThreadLog.txt");
}

}  // namespace

// The thread log is opened as the program's first thread object is made: a FIFO
// that nobody reads in its place would hold the program there for ever, and a
// folder, a device or a FIFO with a reader is no place for it either. None is
// opened to write; one ERROR line names the log and what stands there, and thread
// objects are made all the same.
TEST(ThreadManagerLogTest, ALogThatIsNoRegularFileIsNamedOnceAndThreadsAreMadeAllTheSame) {
  Watchdog watchdog(60, "opening thread logs that are no regular files");
  ASSERT_TRUE(mkdir("devices", 0755) == 0 || errno == EEXIST);
  unlink("devices/full");
  const std::string device = MakePrivateFullDevice("devices");
  struct Case {
    const char* what;
    std::function<bool()> make;
    const char* reason;
    bool with_reader;
  };
  std::vector<Case> cases = {
      {"a folder", [] { return mkdir("KavelThreadLog.txt", 0755) == 0; }, "it is a folder, not a file", false},
      {"a FIFO", [] { return mkfifo("KavelThreadLog.txt", 0644) == 0; }, "it is a FIFO, not a regular file", false},
      {"a FIFO with a reader", [] { return mkfifo("KavelThreadLog.txt", 0644) == 0; },
       "it is a FIFO, not a regular file", true},
      {"a folder that does not exist", [] { return symlink("nowhere/log.txt", "KavelThreadLog.txt") == 0; },
       "No such file or directory", false},
  };
  if (!device.empty()) {
    cases.push_back({"a device", [&] { return symlink(device.c_str(), "KavelThreadLog.txt") == 0; },
                     "it is a device, not a regular file", false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearThreadLogPlace();
    ASSERT_TRUE(c.make());
    const int reader = c.with_reader ? open("KavelThreadLog.txt", O_RDONLY | O_NONBLOCK) : -1;
    ThreadManager::DestroyThreadManager();
    LogCapture log;
    ThreadManager& manager = ThreadManager::Instance();
    EXPECT_EQ(log.Text(), std::string("KAVEL ERROR    : ThreadManager - failed to open the thread log "
                                      "KavelThreadLog.txt: ") +
                              c.reason + "\n");
    EXPECT_FALSE(manager.ThreadLog().is_open());
    log.Clear();
    {
      FakeThread thread("made without a log");
      EXPECT_TRUE(ThreadManager::Instance().HasThread(thread.Eid()));
    }
    EXPECT_FALSE(log.Contains("thread log")) << "named more than once: " << log.Text();
    if (reader >= 0) {
      char byte = 0;
      EXPECT_EQ(read(reader, &byte, 1), 0) << "the FIFO was opened to write";
      close(reader);
    }
  }
  // A regular file in its place again: opened, without a line.
  ClearThreadLogPlace();
  ThreadManager::DestroyThreadManager();
  LogCapture log;
  EXPECT_TRUE(ThreadManager::Instance().ThreadLog().is_open());
  EXPECT_EQ(log.Text(), "");
  struct stat status;
  EXPECT_EQ(stat("KavelThreadLog.txt", &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
}
