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
  void DoLock(KavelThread* thread, const char* site);
  bool DoTryLock(KavelThread* thread, const char* site);
  bool DoLockWaitFor(KavelThread* thread, const char* site, double seconds);
  void DoUnLock(KavelThread* thread, const char* site);

  void Lock(std::string site) { DoLock(nullptr, site); }
  bool TryLock(std::string site) { return DoTryLock(nullptr, site); }
  bool LockWaitFor(std::string site, double seconds) { return DoLockWaitFor(nullptr, site, seconds); }
  void UnLock(std::string site) { DoUnLock(nullptr, site); }

  void SetLockState(KavelThread* thread, const char* site, int state);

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
  // Raises or lowers the hold count by `step`; returns the count before.
  int CountHold(int step);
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

void ThreadLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site);
bool ThreadTryLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site);
bool ThreadLockWaitForMutex(KavelThread* thread, KavelMutex* mutex, const char* site, double seconds);
void ThreadUnLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site);
void LockMutex(KavelMutex* mutex, const char* site);
bool TryLockMutex(KavelMutex* mutex, const char* site);
bool LockWaitForMutex(KavelMutex* mutex, const char* site, double seconds);
void UnLockMutex(KavelMutex* mutex, const char* site);

#endif
