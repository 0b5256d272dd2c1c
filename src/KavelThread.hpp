#ifndef KAVEL_THREAD_HPP
#define KAVEL_THREAD_HPP

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "KavelObject.hpp"

class KavelMutex;
class KavelThread;

// What a blocking wait of the library's sleeps on (a condition variable, a timer's
// tick): the object that a thread asked to stop is woken from.
class KavelWaitable {
 public:
  KavelWaitable() = default;
  KavelWaitable(const KavelWaitable&) = delete;
  KavelWaitable& operator=(const KavelWaitable&) = delete;

  // Wakes every thread asleep in a wait here, passing through the lock under which
  // a wait looks at its thread's stop request before it sleeps.
  virtual void WakeWaiters() = 0;

 protected:
  ~KavelWaitable() = default;
  // For the owner's teardown, before what WakeWaiters uses goes: returns once no
  // thread that asks another to stop is still waking this object's waiters.
  void AwaitWakers() const;

 private:
  friend class KavelThread;
  std::atomic<int> wakers{0};
};

// A thread's process: it gets the thread it runs on and its data, and returns a
// pointer-sized result.
typedef intptr_t (*KavelThreadProcess)(KavelThread* thread, void* data);

// The abstract thread. Besides the platform operations it carries the lock
// bookkeeping (last lock state and call site) that the lock functions write.
class KavelThread : public KavelObject {
 public:
  KavelThread(std::string class_name, std::string object_name);
  ~KavelThread() override;

  virtual bool Create(KavelThreadProcess process, void* data) = 0;
  virtual void Destroy() = 0;
  virtual void Start() = 0;
  virtual void SignalToStop() = 0;
  virtual intptr_t Join() = 0;
  virtual intptr_t FinishThread() = 0;
  virtual bool ShouldStop() = 0;
  virtual bool Running() = 0;
  virtual bool Complete() = 0;
  virtual bool Valid() = 0;

  // The thread object whose process runs on the calling thread; null on a thread
  // that none runs, the main thread among them.
  static KavelThread* Current();
  // The calling thread as log lines name it: the full name of the thread object
  // that runs it, else "native thread " and the standard library's id of it.
  static std::string CallingThreadName();
  // One ERROR line for a request that only another thread may make: the request,
  // " on ", the calling thread's name, ": " and the rule that refuses it.
  static void LogRefusal(const std::string& request, const char* rule);

  int ThreadId() const { return thread_id; }
  int MutexState() const;
  std::string Caller() const;
  void SetMutexState(int state);
  void SetCaller(const std::string& site);
  // One step of the lock bookkeeping: the call site and then the state, under one
  // hold of the record's lock, as every lock in this thread's name writes them.
  void RecordLockStep(const char* site, int state);

  void LockMutex(KavelMutex* mutex, const char* site);
  bool TryLockMutex(KavelMutex* mutex, const char* site);
  bool LockWaitForMutex(KavelMutex* mutex, const char* site, double seconds);
  void UnLockMutex(KavelMutex* mutex, const char* site);

  // Wakes the library wait the thread sleeps in, if any: a backend's SignalToStop
  // calls it once ShouldStop gives true, so that a process whose loop waits in the
  // library sees the request and can be joined.
  void WakeFromWait();

  // The listener whose deliveries on other threads the thread waits out before it
  // frees it, or null: a thread that waits on this one from inside a delivery into
  // that listener would never let it go, and must not wait.
  const void* AwaitedDeliveries() const { return awaited_deliveries.load(std::memory_order_acquire); }
  void SetAwaitedDeliveries(const void* listener) { awaited_deliveries.store(listener, std::memory_order_release); }

 private:
  friend class KavelStoppableWait;

  int thread_id;
  int mutex_state;
  std::string caller;
  // The bookkeeping is written by whichever thread locks in this thread's name.
  mutable std::mutex bookkeeping_mutex;
  // What the thread's current library wait sleeps on, under its own lock: taken
  // by the waiter and by whoever asks the thread to stop, never while holding it.
  std::mutex wait_mutex;
  KavelWaitable* waiting_on = nullptr;
  std::atomic<const void*> awaited_deliveries{nullptr};
};

// A blocking wait of the library's on the calling thread, for as long as it lives:
// a thread asked to stop is woken from it, and a wait on a thread asked to stop
// does not sleep. The waiter enters the scope, then looks at StopAsked under the
// waitable's own lock and sleeps only when it is false: a stop asked after the
// entry wakes it through WakeWaiters, which passes through that lock, and one
// asked before is seen by the look. On a thread that no thread object runs it
// does nothing: nobody asks such a thread to stop.
class KavelStoppableWait {
 public:
  explicit KavelStoppableWait(KavelWaitable* waitable);
  ~KavelStoppableWait();
  KavelStoppableWait(const KavelStoppableWait&) = delete;
  KavelStoppableWait& operator=(const KavelStoppableWait&) = delete;

  bool StopAsked() const;
  // Whether a thread object runs the calling thread and has been asked to stop.
  static bool CallingThreadAskedToStop();

 private:
  KavelThread* const thread;
  KavelWaitable* previous;
};

// Makes a thread object the calling thread's Current() for as long as it lives: a
// backend's thread body holds one around the process it runs.
class KavelThreadScope {
 public:
  explicit KavelThreadScope(KavelThread* thread);
  ~KavelThreadScope();
  KavelThreadScope(const KavelThreadScope&) = delete;
  KavelThreadScope& operator=(const KavelThreadScope&) = delete;

 private:
  KavelThread* const previous;
};

// Every live thread object by eid, and the (always empty) thread log.
class ThreadManager {
 public:
  static ThreadManager& Instance();
  // Instance, entering the thread (unless null) before the manager can go.
  static ThreadManager* Enter(KavelThread* thread);
  static void DestroyThreadManager();
  static void ThreadManagerAtExit();

  void AddThread(KavelThread* thread);
  void RemoveThread(KavelThread* thread);
  size_t ThreadCount();
  bool HasThread(int eid);
  std::ofstream& ThreadLog() { return thread_log; }
  // Opens "KavelThreadLog.txt" anew, truncated. A log that cannot be opened (a
  // folder, a FIFO or a device in its place, which is not opened at all, or a
  // file the system refuses) gets one ERROR line naming it and the reason; the
  // stream then stays failed and the run goes on without it.
  void OpenThreadLog();

 private:
  ThreadManager();
  // OpenThreadLog's work: the ERROR line's text, empty when the log is open.
  std::string OpenLog();
  std::mutex map_mutex;
  std::map<int, KavelThread*> threads;
  std::ofstream thread_log;
  // The line of a failed open at construction, which Instance writes once the
  // manager is made.
  std::string open_failure;
};

// The abstract condition variable with its own mutex.
class KavelConditionVar : public KavelObject {
 public:
  KavelConditionVar(std::string class_name, std::string object_name);
  ~KavelConditionVar() override = default;

  virtual bool Create() = 0;
  virtual void Destroy() = 0;
  virtual bool Valid() = 0;
  // Wait and WaitFor take and release the condition variable's own mutex around
  // the wait; the caller does not hold it.
  virtual void Wait() = 0;
  // 0 when woken before the time ran out, non-zero when it ran out.
  virtual int WaitFor(double seconds) = 0;
  // Signal and Broadcast work whether or not the caller holds the lock; the event
  // queues call them without it. A producer that must not lose a wake-up changes
  // its state, passes through Lock and Unlock, then signals: a waiter that looked
  // at the state under the lock is asleep by then.
  virtual void Signal() = 0;
  virtual void Broadcast() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // The same waits for a caller that already holds the mutex through Lock: it
  // checks its predicate and waits without a window in which a signal is lost.
  virtual void WaitLocked() = 0;
  virtual int WaitForLocked(double seconds) = 0;
};

#endif
