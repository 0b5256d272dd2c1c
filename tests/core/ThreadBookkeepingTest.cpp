/*
 * Checks the bookkeeping around thread objects. Each BookkeepingThread starts with no mutex state
 * and an empty caller, and the ThreadManager singleton logs and enters it under its Eid on
 * construction, then removes it on destruction. Locking through the thread's own members records
 * the caller text and sets the mutex owner. The last test destroys the singleton, which later
 * thread destructors must not rebuild, and checks that Instance then makes a new manager that
 * truncates KavelThreadLog.txt.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "BookkeepingThread.hpp"
#include "CXX11Mutex.hpp"
#include "KavelMutex.hpp"
#include "KavelObjectRegistry.hpp"
#include "KavelThread.hpp"
#include "LogCapture.hpp"

namespace {

// Reads the whole file unchanged, so tests can compare it exactly with what they wrote.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ThreadBookkeeping, ANewThreadObjectStartsClean) {
  BookkeepingThread thread("clean");
  EXPECT_EQ(thread.MutexState(), 0);
  EXPECT_EQ(thread.Caller(), "");
  thread.SetMutexState(MTX_WAITLOCK);
  thread.SetCaller("void Somewhere()");
  EXPECT_EQ(thread.MutexState(), MTX_WAITLOCK);
  EXPECT_EQ(thread.Caller(), "void Somewhere()");
}

TEST(ThreadBookkeeping, ThreadObjectsAreLoggedAndEnteredInTheManagerByEid) {
  LogCapture capture;
  auto thread = std::make_unique<BookkeepingThread>("managed");
  const int eid = thread->Eid();
  EXPECT_TRUE(capture.Contains("KAVEL_CREATE   : Creating BookkeepingThread object 'managed'"));
  EXPECT_TRUE(ThreadManager::Instance().HasThread(eid));
  const size_t count = ThreadManager::Instance().ThreadCount();
  // Destruction logs the object and removes its entry, so the manager holds one thread fewer and
  // the Eid no longer names a live object.
  thread.reset();
  EXPECT_TRUE(capture.Contains("KAVEL_DESTROY  : Destroying kavel object BookkeepingThread managed"));
  // Made and destroyed without Create: no entry is left.
  EXPECT_FALSE(ThreadManager::Instance().HasThread(eid));
  EXPECT_EQ(ThreadManager::Instance().ThreadCount(), count - 1);
  EXPECT_FALSE(KavelObjectAlive(eid));
}

TEST(ThreadBookkeeping, TheMemberLockFormsLockInTheThreadsName) {
  CXX11Mutex mutex("member-forms", false);
  mutex.Create(false, true);
  BookkeepingThread thread("locker");
  thread.LockMutex(&mutex, "void A()");
  EXPECT_EQ(mutex.Owner(), &thread);
  EXPECT_EQ(thread.Caller(), "void A()");
  thread.UnLockMutex(&mutex, "void A()");
  // A timed lock that succeeds leaves the thread in MTX_ISLOCKED with the new caller text.
  EXPECT_TRUE(thread.LockWaitForMutex(&mutex, "bool B(double)", 0.01));
  EXPECT_EQ(thread.Caller(), "bool B(double)");
  EXPECT_EQ(thread.MutexState(), MTX_ISLOCKED);
  thread.UnLockMutex(&mutex, "bool B(double)");
  EXPECT_TRUE(thread.TryLockMutex(&mutex, "bool C()"));
  thread.UnLockMutex(&mutex, "bool C()");
  // After the last unlock the mutex has no owner, and the thread's caller text becomes "Unknown
  // function" rather than the last caller.
  EXPECT_EQ(mutex.Owner(), NO_OWNER_THREAD);
  EXPECT_EQ(thread.Caller(), "Unknown function");
}

TEST(ThreadManager, DestroyingTheManagerLetsInstanceMakeANewOne) {
  BookkeepingThread before("before");
  auto orphan = std::make_unique<BookkeepingThread>("orphan");
  ThreadManager::DestroyThreadManager();
  {
    std::ofstream marker("KavelThreadLog.txt");
    marker << "marker";
  }
  // A thread object that outlives the manager (as at exit) leaves without making a
  // new one, which would truncate the log again.
  orphan.reset();
  EXPECT_EQ(ReadFile("KavelThreadLog.txt"), "marker");

  // The new manager truncates the log and starts with no entries, so a thread made earlier must be
  // added again by hand.
  ThreadManager& fresh = ThreadManager::Instance();
  EXPECT_TRUE(fresh.ThreadLog().is_open());
  EXPECT_EQ(ReadFile("KavelThreadLog.txt"), "");
  EXPECT_FALSE(fresh.HasThread(before.Eid()));
  fresh.AddThread(&before);
  EXPECT_TRUE(fresh.HasThread(before.Eid()));
}

}  // namespace
