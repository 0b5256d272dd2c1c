/*
 * Times the framework's event queue with no Allegro under it: a handler whose lock and wait use a
 * standard mutex and condition variable, fed directly by RespondToEvent and drained by
 * TakeNextEvent, or fed through an event source that emits to one or four listening handlers.
 * Create must run before any event is posted, since it points the handler's mutex and condition
 * variable at the handler's own members.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "CXX11Mutex.hpp"
#include "KavelEventHandler.hpp"
#include "KavelThread.hpp"

namespace {
class BenchConditionVar : public KavelConditionVar {
 public:
  BenchConditionVar() : KavelConditionVar("BenchConditionVar", "bench cond") {}
  bool Create() override { return true; }
  void Destroy() override {}
  bool Valid() override { return true; }
  void Wait() override {
    std::unique_lock<std::mutex> lock(mutex);
    cond.wait(lock);
  }
  // Returns 1 when the time ran out and 0 when woken.
  int WaitFor(double seconds) override {
    std::unique_lock<std::mutex> lock(mutex);
    return cond.wait_for(lock, std::chrono::duration<double>(seconds)) == std::cv_status::timeout;
  }
  void Signal() override { cond.notify_one(); }
  void Broadcast() override { cond.notify_all(); }
  void Lock() override { mutex.lock(); }
  void Unlock() override { mutex.unlock(); }
  // The caller already holds the mutex through Lock; adopt_lock lets the wait release and retake
  // it, and release() keeps it locked on return so the caller's Unlock still matches.
  void WaitLocked() override {
    std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
    cond.wait(lock);
    lock.release();
  }
  int WaitForLocked(double seconds) override {
    std::unique_lock<std::mutex> lock(mutex, std::adopt_lock);
    const bool timed_out = cond.wait_for(lock, std::chrono::duration<double>(seconds)) == std::cv_status::timeout;
    lock.release();
    return timed_out;
  }

 private:
  std::mutex mutex;
  std::condition_variable cond;
};

class BenchHandler : public KavelEventHandler {
 public:
  BenchHandler() : KavelEventHandler("BenchHandler", "bench queue", false), queue_mutex("bench mutex", false) {}
  ~BenchHandler() override { Destroy(); }
  // Valid reports true only after this has set the mutex pointer.
  bool Create() override {
    queue_mutex.Create(false, false);
    mutex = &queue_mutex;
    cond_var = &condition;
    return true;
  }
  void Destroy() override {
    StopAll();
    mutex = nullptr;
    cond_var = nullptr;
  }
  bool Valid() override { return mutex != nullptr; }

 private:
  CXX11Mutex queue_mutex;
  BenchConditionVar condition;
};

void BM_RespondThenTake(benchmark::State& state) {
  BenchHandler handler;
  handler.Create();
  KavelEvent event;
  event.type = KAVEL_EVENT_TIMER;
  // Each pass adds one event and takes it back, so the queue never holds more than one.
  for (auto _ : state) {
    handler.RespondToEvent(event, nullptr);
    benchmark::DoNotOptimize(handler.TakeNextEvent(nullptr));
  }
}
BENCHMARK(BM_RespondThenTake);

void BM_SourceEmitToHandlers(benchmark::State& state) {
  KavelEventSource source;
  std::vector<std::unique_ptr<BenchHandler>> handlers;
  for (int i = 0; i < state.range(0); ++i) {
    handlers.push_back(std::make_unique<BenchHandler>());
    handlers.back()->Create();
    handlers.back()->ListenTo(&source);
  }
  KavelEvent event;
  event.type = KAVEL_EVENT_TIMER;
  for (auto _ : state) {
    source.EmitEvent(event, nullptr);
    // Clearing every handler keeps the queues from growing over the iterations.
    for (auto& h : handlers) h->Clear(nullptr);
  }
}
BENCHMARK(BM_SourceEmitToHandlers)->Arg(1)->Arg(4);
}  // namespace

BENCHMARK_MAIN();
