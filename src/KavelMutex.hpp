#ifndef KAVEL_MUTEX_HPP
#define KAVEL_MUTEX_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "KavelObject.hpp"

class KavelThread;

enum { MTX_UNLOCKED = 0, MTX_WAITLOCK = 1, MTX_FAILLOCK = 2, MTX_ISLOCKED = 3 };

// The owner of a mutex nobody holds; passed as the locking thread it makes the
// mutex track its state only. Distinct from null and from every thread.
inline KavelThread* const NO_OWNER_THREAD = reinterpret_cast<KavelThread*>(static_cast<intptr_t>(-1));

const char* MutexStateString(int state);

// The framework's mutex: the lock itself comes from the implementation; this class
// keeps the diagnostic record of state, hold count and owner.
class KavelMutex : public KavelObject {
 public:
  KavelMutex(std::string class_name, std::string object_name, bool log);
  ~KavelMutex() override;

  virtual void PrivateLock() = 0;
  virtual bool PrivateLockWaitFor(double seconds) = 0;
  virtual bool PrivateTryLock() = 0;
  virtual void PrivateUnLock() = 0;
  virtual bool Create(bool recursive, bool timed) = 0;
  virtual void Destroy() = 0;

  bool Valid() const { return Kind() != 0; }
  bool Timed() const { return Kind() == 2 || Kind() == 4; }
  bool Recursive() const { return Kind() == 3 || Kind() == 4; }
  // The kind changes only in Create and Destroy, while nobody uses the mutex.
  int Kind() const { return kind.load(std::memory_order_relaxed); }
  int GetMutexState() const { return line.lock_state.load(std::memory_order_relaxed); }
  int LockCount() const { return line.lock_count.load(std::memory_order_relaxed); }
  KavelThread* Owner() const { return line.owner.load(std::memory_order_relaxed); }

  void DoLock(KavelThread* thread, const std::string& site) { DoLock(thread, site.c_str()); }
  bool DoTryLock(KavelThread* thread, const std::string& site) { return DoTryLock(thread, site.c_str()); }
  bool DoLockWaitFor(KavelThread* thread, const std::string& site, double seconds) {
    return DoLockWaitFor(thread, site.c_str(), seconds);
  }
  void DoUnLock(KavelThread* thread, const std::string& site) { DoUnLock(thread, site.c_str()); }
  // The same for a call-site text that is already a C string, as the lock functions
  // pass it: a lock on a busy queue then builds no std::string.
  // A plain lock and unlock are inline: a queue's producer and consumer take its
  // mutex for every event, and the record costs them a few stores on the line the
  // lock itself has just brought in.
  void DoLock(KavelThread* thread, const char* site) {
    SetLockState(thread, site, MTX_WAITLOCK);
    PrivateLock();
    SetLockState(thread, site, MTX_ISLOCKED);
  }
  bool DoTryLock(KavelThread* thread, const char* site);
  bool DoLockWaitFor(KavelThread* thread, const char* site, double seconds);
  // Recorded before the native unlock, so the record never shows a mutex that
  // another thread has already taken as free.
  void DoUnLock(KavelThread* thread, const char* site) {
    SetLockState(thread, site, MTX_UNLOCKED);
    PrivateUnLock();
  }

  void Lock(std::string site) { DoLock(nullptr, site); }
  bool TryLock(std::string site) { return DoTryLock(nullptr, site); }
  bool LockWaitFor(std::string site, double seconds) { return DoLockWaitFor(nullptr, site, seconds); }
  void UnLock(std::string site) { DoUnLock(nullptr, site); }

  void SetLockState(KavelThread* thread, const char* site, int state) {
    if (thread) return SetNamedLockState(thread, site, state);
    RecordStep(nullptr, state);
  }

 protected:
  // Room for the implementation's native mutex beside the record, and its alignment.
  static constexpr std::size_t kNativeSpace = 48;
  static constexpr std::size_t kNativeAlign = 16;

  // The record and the native mutex on one cache line: every lock and unlock writes
  // both, and on two lines each would move between the cores of a producer and a
  // consumer, the second inside the critical section.
  struct alignas(64) LockLine {
    std::atomic<int> lock_state{MTX_UNLOCKED};
    std::atomic<int> lock_count{0};
    std::atomic<KavelThread*> owner{NO_OWNER_THREAD};
    alignas(kNativeAlign) unsigned char native_space[kNativeSpace];
  };

  // Read on every lock, written only in Create and Destroy: kept off the line above.
  std::atomic<int> kind;
  void* native_handle;  // in line.native_space when made
  LockLine line;

 private:
  // The record of a lock step by a thread object, or by NO_OWNER_THREAD.
  void SetNamedLockState(KavelThread* thread, const char* site, int state);
  // The mutex's own record of a step by `holder` (a thread object or null): the
  // state, and on a lock or unlock the hold count and the owner. The record is for
  // diagnostics only: nothing decides on it, so its values need no ordering of
  // their own.
  void RecordStep(KavelThread* holder, int state) {
    line.lock_state.store(state, std::memory_order_relaxed);
    if (state == MTX_ISLOCKED) {
      CountHold(1);
      line.owner.store(holder, std::memory_order_relaxed);
    } else if (state == MTX_UNLOCKED) {
      if (CountHold(-1) == 1) line.owner.store(NO_OWNER_THREAD, std::memory_order_relaxed);
    }
  }
  // Raises or lowers the hold count by `step`; returns the count before. A made
  // mutex changes its count only while it is held (a hold is counted after the
  // native lock, its end before the native unlock), so the holder may write it
  // without a locked instruction. A mutex of kind 0 excludes nobody.
  int CountHold(int step) {
    if (!Valid()) return line.lock_count.fetch_add(step, std::memory_order_relaxed);
    const int before = line.lock_count.load(std::memory_order_relaxed);
    line.lock_count.store(before + step, std::memory_order_relaxed);
    return before;
  }
};

// Every live mutex by eid.
class MutexManager {
 public:
  static MutexManager& Instance();
  void AddMutex(KavelMutex* mutex);
  void RemoveMutex(KavelMutex* mutex);
  size_t Count();

 private:
  MutexManager() = default;
  std::mutex map_mutex;  // mutexes are made and destroyed on any thread
  std::map<int, KavelMutex*> mutexes;
};

inline void ThreadLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site) { mutex->DoLock(thread, site); }
bool ThreadTryLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site);
bool ThreadLockWaitForMutex(KavelThread* thread, KavelMutex* mutex, const char* site, double seconds);
inline void ThreadUnLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site) {
  mutex->DoUnLock(thread, site);
}
void LockMutex(KavelMutex* mutex, const char* site);
bool TryLockMutex(KavelMutex* mutex, const char* site);
bool LockWaitForMutex(KavelMutex* mutex, const char* site, double seconds);
void UnLockMutex(KavelMutex* mutex, const char* site);

#endif
