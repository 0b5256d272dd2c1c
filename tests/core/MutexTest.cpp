/*
 * Tests the CXX11Mutex wrapper and the free lock helpers across the four kinds that the recursive
 * and timed flags of Create select. A Holder keeps a mutex locked on a real second thread, so
 * tries and timed waits from other threads meet genuine contention. WaitUntil ends the process
 * instead of hanging when an expected step never arrives. Besides exclusion, the tests check the
 * bookkeeping kept on the mutex and on BookkeepingThread objects: the lock state, lock count,
 * owner and the caller site text. They also cover the TimedLockMilliseconds rounding and the
 * MutexManager count of live mutexes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "BookkeepingThread.hpp"
#include "CXX11Mutex.hpp"
#include "KavelException.hpp"
#include "KavelMutex.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed time in seconds as a double, taken on the steady clock so that wall-clock adjustments
// cannot make it jump.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Fails with a message instead of hanging when a waited-for step never comes.
void WaitUntil(const std::function<bool()>& condition, const char* what) {
  const Clock::time_point start = Clock::now();
  while (!condition()) {
    // std::_Exit ends the process at once without running destructors or atexit handlers, so a
    // thread still blocked on a mutex cannot stall the shutdown; 20 seconds is the only bound on
    // any wait.
    if (SecondsSince(start) > 20.0) {
      std::fprintf(stderr, "watchdog: gave up waiting for %s\n", what);
      std::_Exit(1);
    }
    // Polls once a millisecond; the condition is read from this thread while another thread sets
    // it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Holds a mutex on a real second thread until released.
class Holder {
 public:
  // The constructor returns only after the worker thread has really locked the mutex, so the code
  // that follows can rely on contention. The same worker thread does both the lock and the unlock.
  explicit Holder(KavelMutex* mutex) : mutex(mutex) {
    worker = std::thread([this] {
      LockMutex(this->mutex, "Holder::Holder()");
      held.store(true);
      WaitUntil([this] { return release.load(); }, "the holder's release");
      UnLockMutex(this->mutex, "Holder::~Holder()");
    });
    WaitUntil([this] { return held.load(); }, "the holder to take the mutex");
  }
  // Can be called more than once: the second call only stores the flag again and skips the join,
  // which is what the destructor relies on after an explicit Release.
  void Release() {
    release.store(true);
    if (worker.joinable()) worker.join();
  }
  ~Holder() { Release(); }

 private:
  KavelMutex* mutex;
  // Set by the worker once it holds the lock and polled by the constructor; atomic because two
  // threads touch it.
  std::atomic<bool> held{false};
  // Set by Release and polled by the worker before it unlocks.
  std::atomic<bool> release{false};
  std::thread worker;
};

// Each row pairs the two Create flags with the Kind() number the tests expect: 1 plain, 2 timed, 3
// recursive, 4 recursive and timed.
struct Kind {
  bool recursive;
  bool timed;
  int kind;
};
const Kind kKinds[] = {{false, false, 1}, {false, true, 2}, {true, false, 3}, {true, true, 4}};

// A new, uncreated mutex is invalid and reports kind 0. Create can be called again on the same
// object to switch kinds, and a second Destroy must leave it invalid at kind 0.
TEST(Mutex, CreateChoosesTheKind) {
  CXX11Mutex mutex("kinds", false);
  EXPECT_FALSE(mutex.Valid());
  EXPECT_EQ(mutex.Kind(), 0);
  for (const Kind& k : kKinds) {
    ASSERT_TRUE(mutex.Create(k.recursive, k.timed));
    EXPECT_EQ(mutex.Kind(), k.kind);
    EXPECT_TRUE(mutex.Valid());
    EXPECT_EQ(mutex.Recursive(), k.recursive) << "kind " << k.kind;
    EXPECT_EQ(mutex.Timed(), k.timed) << "kind " << k.kind;
  }
  mutex.Destroy();
  EXPECT_FALSE(mutex.Valid());
  mutex.Destroy();
  EXPECT_EQ(mutex.Kind(), 0);
}

TEST(Mutex, StateNamesTable) {
  struct Case {
    int state;
    const char* name;
  };
  const Case cases[] = {{MTX_UNLOCKED, "MTX_UNLOCKED"},
                        {MTX_WAITLOCK, "MTX_WAITLOCK"},
                        {MTX_FAILLOCK, "MTX_FAILLOCK"},
                        {MTX_ISLOCKED, "MTX_ISLOCKED"}};
  for (const Case& c : cases) EXPECT_STREQ(MutexStateString(c.state), c.name);
}

// For every kind, a try from a third thread fails while Holder has the lock and leaves the mutex
// at MTX_FAILLOCK. Once the holder's scope ends, this thread gets the mutex. A recursive kind also
// takes a second try by the same thread, which needs its own unlock.
TEST(Mutex, EveryKindExcludesASecondThread) {
  for (const Kind& k : kKinds) {
    CXX11Mutex mutex("exclusion", false);
    mutex.Create(k.recursive, k.timed);
    {
      Holder holder(&mutex);
      bool taken = true;
      std::thread other([&] { taken = TryLockMutex(&mutex, "other"); });
      other.join();
      EXPECT_FALSE(taken) << "kind " << k.kind;
      EXPECT_EQ(mutex.GetMutexState(), MTX_FAILLOCK);
    }
    EXPECT_TRUE(TryLockMutex(&mutex, "free again")) << "kind " << k.kind;
    EXPECT_EQ(mutex.GetMutexState(), MTX_ISLOCKED);
    if (k.recursive) {
      EXPECT_TRUE(TryLockMutex(&mutex, "again by the holder")) << "kind " << k.kind;
      UnLockMutex(&mutex, "inner");
    }
    UnLockMutex(&mutex, "outer");
    EXPECT_EQ(mutex.GetMutexState(), MTX_UNLOCKED);
  }
}

// Four workers each run 2000 lock, increment and unlock rounds, so the counter reads 4 * 2000 =
// 8000 only if no increment is lost. Worker 0 locks with no thread object and the others lock
// through their own BookkeepingThread, which mixes both paths on one mutex. When all are done, the
// count is 0 and no owner is left.
TEST(Mutex, EveryKindKeepsACounterExactUnderContention) {
  for (const Kind& k : kKinds) {
    CXX11Mutex mutex("contention", false);
    mutex.Create(k.recursive, k.timed);
    // Each thread object lives on the heap behind a unique_ptr, so the raw pointer handed to a
    // worker stays valid as the vector grows.
    std::vector<std::unique_ptr<BookkeepingThread>> owners;
    for (int t = 0; t < 4; ++t) owners.push_back(std::make_unique<BookkeepingThread>("contender"));
    long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
      KavelThread* owner = owners[static_cast<size_t>(t)].get();
      // owner and t are captured by value per worker; counter is a plain long that only the mutex
      // protects.
      workers.emplace_back([&, owner, t] {
        for (int i = 0; i < 2000; ++i) {
          if (t == 0) {
            LockMutex(&mutex, "void Contend()");
          } else {
            ThreadLockMutex(owner, &mutex, "void Contend()");
          }
          ++counter;
          if (t == 0) {
            UnLockMutex(&mutex, "void Contend()");
          } else {
            ThreadUnLockMutex(owner, &mutex, "void Contend()");
          }
        }
      });
    }
    for (std::thread& w : workers) w.join();
    EXPECT_EQ(counter, 8000) << "kind " << k.kind;
    EXPECT_EQ(mutex.LockCount(), 0);
    EXPECT_EQ(mutex.Owner(), NO_OWNER_THREAD);
  }
}

// On a recursive mutex, two DoLock calls through one thread object give a count of 2 with that
// thread as owner. The thread object reflects only its latest call: after the first unlock it
// reports "Unknown function" and MTX_UNLOCKED even though one hold is left. The owner is cleared
// only when the count reaches 0.
TEST(MutexBookkeeping, NestedHoldsByOneThreadObjectCountAndReleaseTheOwner) {
  CXX11Mutex mutex("nested", false);
  mutex.Create(true, false);
  BookkeepingThread thread("nesting");
  EXPECT_EQ(mutex.Owner(), NO_OWNER_THREAD);
  EXPECT_EQ(mutex.LockCount(), 0);
  mutex.DoLock(&thread, "void First()");
  mutex.DoLock(&thread, "void Second()");
  EXPECT_EQ(mutex.LockCount(), 2);
  EXPECT_EQ(mutex.Owner(), &thread);
  EXPECT_EQ(thread.Caller(), "void Second()");
  EXPECT_EQ(thread.MutexState(), MTX_ISLOCKED);
  mutex.DoUnLock(&thread, "void Second()");
  EXPECT_EQ(mutex.LockCount(), 1);
  EXPECT_EQ(mutex.Owner(), &thread);
  EXPECT_EQ(thread.Caller(), "Unknown function");
  EXPECT_EQ(thread.MutexState(), MTX_UNLOCKED);
  mutex.DoUnLock(&thread, "void First()");
  EXPECT_EQ(mutex.LockCount(), 0);
  EXPECT_EQ(mutex.Owner(), NO_OWNER_THREAD);
  EXPECT_EQ(mutex.GetMutexState(), MTX_UNLOCKED);
}

// Locking through NO_OWNER_THREAD changes only the mutex state: the count stays 0 and the owner
// stays NO_OWNER_THREAD, both while held and after.
TEST(MutexBookkeeping, LockingThroughNoOwnerThreadTracksTheStateOnly) {
  CXX11Mutex mutex("untracked", false);
  mutex.Create(false, false);
  ThreadLockMutex(NO_OWNER_THREAD, &mutex, "void KavelObjectRegistry::LockOurMutex()");
  EXPECT_EQ(mutex.GetMutexState(), MTX_ISLOCKED);
  EXPECT_EQ(mutex.LockCount(), 0);
  EXPECT_EQ(mutex.Owner(), NO_OWNER_THREAD);
  ThreadUnLockMutex(NO_OWNER_THREAD, &mutex, "void KavelObjectRegistry::UnLockOurMutex()");
  EXPECT_EQ(mutex.GetMutexState(), MTX_UNLOCKED);
  EXPECT_EQ(mutex.LockCount(), 0);
  EXPECT_EQ(mutex.Owner(), NO_OWNER_THREAD);
}

// Holds taken with no thread object are counted with a nullptr owner, unlike NO_OWNER_THREAD,
// which marks the mutex as unheld. The mutex is recursive and timed, so one thread can take it
// three ways (LockMutex, LockWaitForMutex, Lock) for a count of 3.
TEST(MutexBookkeeping, LockingWithNoThreadCountsWithANullOwner) {
  CXX11Mutex mutex("anonymous", false);
  mutex.Create(true, true);
  LockMutex(&mutex, "a");
  EXPECT_EQ(mutex.LockCount(), 1);
  EXPECT_EQ(mutex.Owner(), nullptr);
  // This thread already holds the mutex and the kind is recursive, so the 0.1 s wait succeeds at
  // once.
  ASSERT_TRUE(LockWaitForMutex(&mutex, "b", 0.1));
  mutex.Lock("c");
  EXPECT_EQ(mutex.LockCount(), 3);
  mutex.UnLock("c");
  UnLockMutex(&mutex, "b");
  EXPECT_EQ(mutex.Owner(), nullptr);
  UnLockMutex(&mutex, "a");
  EXPECT_EQ(mutex.LockCount(), 0);
  EXPECT_EQ(mutex.Owner(), NO_OWNER_THREAD);
}

// A failed try while another thread holds the lock records MTX_FAILLOCK and the site on both the
// thread object and the mutex. The count and owner that the holder set are left untouched.
TEST(MutexBookkeeping, AFailedTryLockRecordsFailLockAndItsSite) {
  CXX11Mutex mutex("contested", false);
  mutex.Create(false, false);
  BookkeepingThread thread("trying");
  {
    Holder holder(&mutex);
    const int count = mutex.LockCount();
    KavelThread* owner = mutex.Owner();
    std::string site = "bool Try(int)";
    EXPECT_FALSE(ThreadTryLockMutex(&thread, &mutex, site.c_str()));
    site.assign("overwritten afterwards");  // the thread keeps its own copy
    EXPECT_EQ(thread.MutexState(), MTX_FAILLOCK);
    EXPECT_EQ(thread.Caller(), "bool Try(int)");
    EXPECT_EQ(mutex.GetMutexState(), MTX_FAILLOCK);
    EXPECT_EQ(mutex.LockCount(), count);
    EXPECT_EQ(mutex.Owner(), owner);
  }
  // After the holder's scope has released the lock, the member try succeeds and makes this thread
  // object the owner; the unlock then resets its caller to "Unknown function".
  EXPECT_TRUE(thread.TryLockMutex(&mutex, "bool Try(int)"));
  EXPECT_EQ(mutex.Owner(), &thread);
  thread.UnLockMutex(&mutex, "void Done()");
  EXPECT_EQ(thread.Caller(), "Unknown function");
  EXPECT_EQ(thread.MutexState(), MTX_UNLOCKED);
}

// While its LockMutex call is blocked behind the Holder, the waiter's thread object and the mutex
// both show MTX_WAITLOCK and the waiter's site. Release lets the waiter finish before the join;
// the Holder's destructor later calls Release again, which does no harm.
TEST(MutexBookkeeping, AWaitingLockShowsWaitLockWithItsSite) {
  CXX11Mutex mutex("awaited", false);
  mutex.Create(false, false);
  BookkeepingThread thread("waiter");
  Holder holder(&mutex);
  std::atomic<bool> locked{false};
  std::thread waiter([&] {
    thread.LockMutex(&mutex, "void Waiter::Run()");
    locked.store(true);
    thread.UnLockMutex(&mutex, "void Waiter::Run()");
  });
  // The thread state is the only sign that the waiter has reached the blocking call, so the test
  // polls it.
  WaitUntil([&] { return thread.MutexState() == MTX_WAITLOCK; }, "the waiter to record MTX_WAITLOCK");
  EXPECT_EQ(thread.Caller(), "void Waiter::Run()");
  EXPECT_EQ(mutex.GetMutexState(), MTX_WAITLOCK);
  EXPECT_FALSE(locked.load());
  holder.Release();
  waiter.join();
  EXPECT_TRUE(locked.load());
  EXPECT_EQ(thread.Caller(), "Unknown function");
}

// With no Create, lock and unlock still update the state and count but exclude nothing, and a try
// fails and records MTX_FAILLOCK on both objects.
TEST(MutexBookkeeping, AnUncreatedMutexRecordsLocksButTakesNothing) {
  CXX11Mutex mutex("uncreated", false);
  BookkeepingThread thread("user");
  ThreadLockMutex(&thread, &mutex, "void Use()");
  EXPECT_EQ(mutex.GetMutexState(), MTX_ISLOCKED);
  EXPECT_EQ(mutex.LockCount(), 1);
  ThreadUnLockMutex(&thread, &mutex, "void Use()");
  EXPECT_FALSE(ThreadTryLockMutex(&thread, &mutex, "bool Try()"));
  EXPECT_EQ(mutex.GetMutexState(), MTX_FAILLOCK);
  EXPECT_EQ(thread.MutexState(), MTX_FAILLOCK);
}

// The rows show the rule: seconds * 1000 is cut toward zero and then kept between 1 and INT_MAX.
// For example, 1.9999 gives 1999.9 and so 1999; 0.0005 gives 0.5, so 0, raised to 1. Zero,
// negative and NaN waits give 1, while 1e12 and infinity give INT_MAX.
TEST(TimedLock, WaitIsWholeMillisecondsAtLeastOne) {
  struct Case {
    double seconds;
    int milliseconds;
  };
  const Case cases[] = {
      {0.0005, 1},       {0.0019, 1}, {0.25, 250}, {0.0, 1},        {-3.0, 1},
      {1.9999, 1999},    {0.001, 1},  {2.5, 2500}, {1e12, INT_MAX}, {std::numeric_limits<double>::infinity(), INT_MAX},
      {std::nan(""), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(TimedLockMilliseconds(c.seconds), c.milliseconds) << c.seconds;
}

// On plain and recursive untimed kinds, every wait length throws a KavelException with this exact
// message. An uncreated mutex throws as well.
TEST(TimedLock, NotATimedMutexThrowsBeforeAnyWait) {
  const bool kinds[][2] = {{false, false}, {true, false}};
  for (const auto& k : kinds) {
    CXX11Mutex mutex("untimed", false);
    mutex.Create(k[0], k[1]);
    for (double seconds : {0.0005, 0.0019, 0.25}) {
      try {
        LockWaitForMutex(&mutex, "bool Wait()", seconds);
        ADD_FAILURE() << "no exception";
      } catch (const KavelException& e) {
        EXPECT_STREQ(e.what(), "CXX11Mutex::PrivateLockWaitFor(double) : This is not a Timed() mutex!");
      }
      // The throw leaves the mutex at MTX_WAITLOCK, the state recorded for the wait.
      EXPECT_EQ(mutex.GetMutexState(), MTX_WAITLOCK);
    }
  }
  CXX11Mutex uncreated("uncreated", false);
  EXPECT_THROW(uncreated.LockWaitFor("bool Wait()", 0.1), KavelException);
}

// For both timed kinds, a 0.25 s wait against the Holder fails after at least 0.245 s, which
// leaves 5 ms for timer rounding. It records MTX_FAILLOCK and the site and leaves the count
// unchanged.
TEST(TimedLock, TimesOutWhileAnotherThreadHoldsIt) {
  for (const bool recursive : {false, true}) {
    CXX11Mutex mutex("timed", false);
    mutex.Create(recursive, true);
    BookkeepingThread thread("timer");
    Holder holder(&mutex);
    const int count = mutex.LockCount();

    Clock::time_point start = Clock::now();
    EXPECT_FALSE(ThreadLockWaitForMutex(&thread, &mutex, "bool Wait(double)", 0.25));
    const double waited = SecondsSince(start);
    // At least the whole wait, with generous slack above for a loaded machine.
    EXPECT_GE(waited, 0.245) << "recursive " << recursive;
    EXPECT_LT(waited, 10.0) << "recursive " << recursive;
    EXPECT_EQ(thread.MutexState(), MTX_FAILLOCK);
    EXPECT_EQ(thread.Caller(), "bool Wait(double)");
    EXPECT_EQ(mutex.GetMutexState(), MTX_FAILLOCK);
    EXPECT_EQ(mutex.LockCount(), count);

    start = Clock::now();
    // 0.0005 s rounds up to the 1 ms minimum, so even this failed wait takes about a millisecond.
    EXPECT_FALSE(ThreadLockWaitForMutex(&thread, &mutex, "bool Wait(double)", 0.0005));
    EXPECT_GE(SecondsSince(start), 0.0009);
  }
}

// The Holder sits in a unique_ptr so the releaser thread can reach it by reference and release it
// after 50 ms. The wait, limited to 30 s, then takes the mutex for this thread object.
TEST(TimedLock, TakesTheMutexWhenReleasedWithinTheWait) {
  CXX11Mutex mutex("released", false);
  mutex.Create(false, true);
  BookkeepingThread thread("patient");
  auto holder = std::make_unique<Holder>(&mutex);
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    holder->Release();
  });
  EXPECT_TRUE(ThreadLockWaitForMutex(&thread, &mutex, "bool Wait(double)", 30.0));
  EXPECT_EQ(mutex.GetMutexState(), MTX_ISLOCKED);
  EXPECT_EQ(mutex.Owner(), &thread);
  releaser.join();
  // The unlock happens after the releaser has joined; the Holder's destructor at scope end only
  // repeats the release.
  ThreadUnLockMutex(&thread, &mutex, "bool Wait(double)");
}

// Each live CXX11Mutex adds one to the MutexManager count and its destruction takes that one away.
// The test compares against the count it started from, because other mutexes may exist.
TEST(MutexManager, KeepsEveryLiveMutex) {
  const size_t before = MutexManager::Instance().Count();
  {
    CXX11Mutex a("managed-a", false);
    CXX11Mutex b("managed-b", false);
    EXPECT_EQ(MutexManager::Instance().Count(), before + 2);
  }
  EXPECT_EQ(MutexManager::Instance().Count(), before);
}

}  // namespace
