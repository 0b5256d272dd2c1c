#ifndef KAVEL_ALLEGRO5_TIMER_HPP
#define KAVEL_ALLEGRO5_TIMER_HPP

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include <allegro5/allegro.h>

#include "Allegro5Mailbox.hpp"
#include "KavelThread.hpp"
#include "KavelTimer.hpp"

class Allegro5Thread;

// A timer over an Allegro timer, with a worker thread of its own ("Nemo") that
// waits for the native ticks and turns each into a framework timer event through
// Tick, on the worker. The owner starts, stops and ends the worker through the
// mailbox, and every command waits for its echo.
class Allegro5Timer : public KavelTimer, private KavelWaitable {
 public:
  enum Command : intptr_t { kPing = 0, kStart = 1, kStop = 2, kEnd = 3 };

  explicit Allegro5Timer(std::string object_name);
  ~Allegro5Timer() override;

  // Refused, with one ERROR line and false, on the timer's own worker: the worker
  // that runs the tick cannot be replaced from inside it.
  bool Create(double seconds_per_tick) override;
  // Refused, with one ERROR line, on the timer's own worker (from a listener of its
  // tick): it would wait for that very thread.
  void Destroy() override;
  // Start and Stop on a timer whose worker does not run send nothing and warn. On
  // the worker itself, and on a thread that the worker waits on (a listener of
  // another timer's tick, say, whose own worker this one's tick commands), they
  // take effect at once without the worker.
  void Start() override;
  void Stop() override;
  // The number of ticks the worker counted; 0, sending nothing, when no worker runs.
  // On the worker itself, or on a thread that the worker waits on: the worker ends
  // once the delivery under way has returned, and the count so far is returned.
  int Close() override;
  // Blocks until the worker has counted the next tick (the worker counts every
  // tick, so nothing is counted twice); returns at once when the timer is not
  // ticking or has no running worker, and when the calling thread is asked to stop.
  // Destroy wakes every such wait and goes on once each has left. Refused on the
  // worker itself, which would wait for a tick only it counts.
  void WaitForTick(KavelThread* thread) override;
  void* NativeSource() override { return a5timer; }
  // The reply queue hears only echoes: this discards any left behind.
  void RefreshTicks(KavelThread* thread) override;
  bool Valid() override;
  void RegisterTimerInput(KavelEventHandler* handler) override;

  // Emits a command without waiting for its echo.
  bool PostCommand(intptr_t value);
  // The native timer's count, -1 without one.
  int64_t GetAllegroCount();
  bool Ticking();
  Allegro5Thread* Worker() const { return ethread; }

 private:
  static intptr_t A5TimerProcess(KavelThread* thread, void* data);
  Allegro5Mailbox::SendResult SendCommand(Command command, const char* operation);
  void SetTicking(bool ticking);
  void WakeWaiters() override;
  // Wakes every WaitForTick and returns once each has left; until the next Create
  // succeeds, a WaitForTick returns at once.
  void CloseTickWaits();
  bool OnOwnWorker() const;
  bool RefusedOnOwnWorker(const char* operation, const char* what);

  ALLEGRO_TIMER* a5timer;
  ALLEGRO_EVENT_QUEUE* process_queue;
  // Its control source carries the commands; its reply queue (the timer queue)
  // hears only the worker's echoes.
  Allegro5Mailbox mailbox;
  Allegro5Thread* ethread;

  // Held around every start, stop and destruction of the native timer.
  std::mutex native_mutex;
  std::mutex tick_mutex;
  std::condition_variable tick_signal;
  uint64_t worker_ticks;
  // Under tick_mutex: the WaitForTick calls under way, and whether they are closed
  // (from a Destroy until Create has made everything again).
  int tick_waiters = 0;
  bool tick_waits_closed = true;
  // The ticks the worker counted in its run, and a Close asked on the worker.
  std::atomic<int> worker_count{0};
  std::atomic<bool> end_requested{false};
};

#endif
