#ifndef KAVEL_TIMER_HPP
#define KAVEL_TIMER_HPP

#include <atomic>
#include <cstdint>
#include <string>

#include "KavelEventSource.hpp"
#include "KavelObject.hpp"

class KavelEventHandler;
class KavelThread;

// An event source that ticks at a fixed period and emits one KAVEL_EVENT_TIMER
// event per tick. The backend runs the native timer on a worker thread of its own
// and calls Tick for each tick; the counts are atomic because that worker writes
// them while other threads read them.
class KavelTimer : public KavelObject, public KavelEventSource {
 public:
  KavelTimer(std::string class_name, std::string object_name);
  ~KavelTimer() override;

  // Makes the native timer and its worker, stopped, and sets seconds_per_tick.
  virtual bool Create(double seconds_per_tick) = 0;
  // Closes first; sets seconds_per_tick back to 0 but keeps the counts and id.
  virtual void Destroy() = 0;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  // Ends the worker; gives the number of ticks it counted.
  virtual int Close() = 0;
  virtual void WaitForTick(KavelThread* thread) = 0;
  // The native timer handle: what timer events carry as raw_source.
  virtual void* NativeSource() = 0;
  // Counts, without blocking, the ticks that are due but not counted yet.
  virtual void RefreshTicks(KavelThread* thread) = 0;
  virtual bool Valid() = 0;
  virtual bool Flag();
  virtual void RegisterTimerInput(KavelEventHandler* handler) = 0;

  // One tick of the native timer: counts it and emits its event to the listeners
  // on the calling thread.
  void Tick(double timestamp, KavelThread* thread);

  // Each of these first counts what is due (RefreshTicks with no thread). A "take"
  // moves the mark of the last take up to the count it read, so a tick that lands
  // in between is left for the next take rather than lost.
  uint64_t Count();
  int64_t TicksSinceTake();
  double SecondsSinceTake();
  int TakeTicks();
  double TakeSeconds();

  int TimerId() const { return timer_id; }
  double SecondsPerTick() const { return seconds_per_tick.load(); }

 protected:
  const int timer_id;
  std::atomic<double> seconds_per_tick{0.0};
  std::atomic<uint64_t> previous_ticks{0};
  std::atomic<uint64_t> current_ticks{0};
  bool flag = false;

 private:
  uint64_t TakeDifference();
};

#endif
