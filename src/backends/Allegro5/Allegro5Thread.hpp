#ifndef KAVEL_ALLEGRO5_THREAD_HPP
#define KAVEL_ALLEGRO5_THREAD_HPP

#include <atomic>
#include <cstdint>
#include <string>

#include <allegro5/allegro.h>

#include "KavelThread.hpp"

// A worker over an Allegro thread. The body reports the end of the process as a
// user event on the thread's own finish source, whose first data word is the
// process's result; FinishThread waits for that event.
//
// A native thread runs its process once: Start is for a created thread that has
// not run yet, and Create makes a fresh native thread for another run.
class Allegro5Thread : public KavelThread {
 public:
  explicit Allegro5Thread(std::string object_name);
  ~Allegro5Thread() override;

  bool Create(KavelThreadProcess process, void* data) override;
  void Destroy() override;
  void Start() override;
  // Also wakes the process from the library wait it sleeps in (an event handler's,
  // a timer's, a condition variable's); from then on its library waits do not sleep.
  void SignalToStop() override;
  // Join, FinishThread and Destroy on the thread itself (from its own process)
  // would wait for their own caller: each is refused there with one ERROR line,
  // changing nothing; Join and FinishThread then give -1.
  intptr_t Join() override;
  // -1 at once when there is no run to collect: no native thread, never started,
  // or its result already taken. Otherwise blocks until the process has returned.
  intptr_t FinishThread() override;
  bool ShouldStop() override;
  bool Running() override;
  bool Complete() override;
  bool Valid() override;

  KavelThreadProcess Process() const { return process; }
  void* Data() const { return data; }
  ALLEGRO_THREAD* NativeThread() const { return a5thread; }

 private:
  static void* A5ThreadWrapperProcess(ALLEGRO_THREAD* native, void* arg);
  bool RefusedOnItself(const char* operation, const char* what);
  // The ERROR line of an end refused because the thread waits on the caller.
  void LogRefusedForWaitingOnCaller(const char* operation, const char* what);

  ALLEGRO_THREAD* a5thread;
  void* data;
  KavelThreadProcess process;
  std::atomic<bool> running;
  std::atomic<bool> complete;
  ALLEGRO_EVENT_SOURCE* finish_source;
  ALLEGRO_EVENT_QUEUE* finish_queue;
  // The body runs the process only after Start asked for it: destroying a thread
  // that was never started must not run its process.
  std::atomic<bool> start_requested;
  // Start has been used on this native thread (it can never run again).
  bool started;
  // A run whose finish event FinishThread has not taken yet.
  std::atomic<bool> result_pending;
};

// A blocking wait of the calling thread on a worker (for its answer, its tick or
// its end), entered in one record of the process for as long as it lasts. A wait
// on a worker that waits, itself or through others, on the calling thread (or on
// the calling thread itself) would never end: it is not entered and Allowed() is
// false, and the caller must then go on without blocking. Since each wait is
// judged and entered under one lock, the record never holds a circle: of two
// workers about to wait on each other, the second is refused.
//
// A thread that waits out the deliveries into a listener it frees waits on every
// thread inside one, so a wait from inside such a delivery on that thread (or on
// one that waits on it) closes a circle too. That thread may begin to wait after
// the wait here began: a wait that sleeps asks StillAllowed() each time it wakes
// and gives way once it is false. An end after which the worker's objects are
// freed (Allegro5EndingWorker) does not give way to such a free: going on would
// free what the worker still runs on.
//
// Only a thread that a thread object runs can be waited on, and only its waits are
// entered; any other thread's waits are judged all the same.
class Allegro5WorkerWait {
 public:
  explicit Allegro5WorkerWait(const KavelThread* worker);
  ~Allegro5WorkerWait();
  Allegro5WorkerWait(const Allegro5WorkerWait&) = delete;
  Allegro5WorkerWait& operator=(const Allegro5WorkerWait&) = delete;

  bool Allowed() const { return allowed; }
  // Allowed, and no circle has closed since.
  bool StillAllowed() const;

 private:
  const KavelThread* const waiter;
  const KavelThread* const worker;
  // What the waiter waited on when this wait began (a wait inside a wait).
  const KavelThread* previous;
  bool allowed;
  bool entered;
};

// Marks the calling thread, for as long as it lives, as ending a worker whose
// objects it frees next.
class Allegro5EndingWorker {
 public:
  Allegro5EndingWorker();
  ~Allegro5EndingWorker();
  Allegro5EndingWorker(const Allegro5EndingWorker&) = delete;
  Allegro5EndingWorker& operator=(const Allegro5EndingWorker&) = delete;
};

#endif
