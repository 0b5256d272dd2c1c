// The framework's event queue against a plain Allegro event queue, for the same
// traffic: a producer thread posting events to a consumer that waits for them.
//
//   Throughput: events per second (items_per_second) for a burst of events.
//   Wake-up latency: the median time from a post to the return of the consumer's
//   wait, the consumer being blocked when the event is posted (median_us).
//
// The framework's queue is fed two ways: by RespondToEvent on the producer's
// thread, which is how timers, windows and the input handler deliver, and through
// a native source registered with the handler's Allegro queue, which adds the hop
// through the handler's event thread (how device events arrive). The second is
// set beside a relay of two plain Allegro queues, which has the same two hops.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sched.h>

#include <allegro5/allegro.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "Allegro5EventHandler.hpp"
#include "BenchSupport.hpp"

namespace {

using namespace bench;

const int kBurst = 20000;
const int kLatencySamples = 1500;
// Long enough for the consumer to be asleep in its wait when the event comes.
const auto kConsumerSettle = std::chrono::microseconds(150);

// A plain Allegro queue hearing one user event source.
struct AllegroChannel {
  ALLEGRO_EVENT_QUEUE* queue = nullptr;
  ALLEGRO_EVENT_SOURCE source;
  AllegroChannel() {
    StartAllegro();
    std::memset(&source, 0, sizeof(source));
    queue = al_create_event_queue();
    al_init_user_event_source(&source);
    al_register_event_source(queue, &source);
  }
  ~AllegroChannel() {
    al_unregister_event_source(queue, &source);
    al_destroy_user_event_source(&source);
    al_destroy_event_queue(queue);
  }
  void Post(intptr_t value) {
    ALLEGRO_EVENT event;
    event.user.type = 2000;
    event.user.data1 = value;
    al_emit_user_event(&source, &event, nullptr);
  }
  void Wait() {
    ALLEGRO_EVENT event;
    al_wait_for_event(queue, &event);
  }
};

// Two plain Allegro queues with a relay thread between them: the shape of the
// framework's path through an event thread.
struct AllegroRelayChannel {
  AllegroChannel first;
  AllegroChannel second;
  std::thread relay;
  AllegroRelayChannel() {
    relay = std::thread([this] {
      for (;;) {
        ALLEGRO_EVENT event;
        al_wait_for_event(first.queue, &event);
        if (event.user.data1 < 0) return;
        al_emit_user_event(&second.source, &event, nullptr);
      }
    });
  }
  ~AllegroRelayChannel() {
    first.Post(-1);
    relay.join();
  }
  void Post(intptr_t value) { first.Post(value); }
  void Wait() { second.Wait(); }
};

// The framework's queue; Post goes straight to RespondToEvent or through a native
// source and the handler's event thread.
struct KavelChannel {
  Allegro5EventHandler handler{"bench queue", false};
  ALLEGRO_EVENT_SOURCE native;
  const bool through_event_thread;
  explicit KavelChannel(bool through_event_thread) : through_event_thread(through_event_thread) {
    StartAllegro();
    if (!handler.Create()) {
      std::fprintf(stderr, "handler Create failed\n");
      std::exit(1);
    }
    std::memset(&native, 0, sizeof(native));
    al_init_user_event_source(&native);
    handler.RegisterNativeSource(&native);
  }
  ~KavelChannel() {
    handler.UnregisterNativeSource(&native);
    al_destroy_user_event_source(&native);
    handler.Destroy();
  }
  void Post(intptr_t value) {
    if (through_event_thread) {
      ALLEGRO_EVENT event;
      event.user.type = 2000;
      event.user.data1 = value;
      al_emit_user_event(&native, &event, nullptr);
    } else {
      KavelEvent event;
      event.type = KAVEL_EVENT_USER_START + 1;
      event.mouse.x = static_cast<int>(value);
      handler.RespondToEvent(event, nullptr);
    }
  }
  // A wait may return empty-handed after a wake-up meant for an event already
  // taken; only an event counts.
  void Wait() {
    while (handler.WaitForEvent(nullptr).type == KAVEL_EVENT_NONE) {}
  }
};

// Pins the calling thread (the consumer) for the placement and says where the
// producer goes; -1 leaves a thread free. The consumer is set free again when the
// benchmark ends.
class Pinning {
 public:
  explicit Pinning(Placement placement) {
    sched_getaffinity(0, sizeof(saved), &saved);
    const std::vector<int> cpus = AllowedProcessors();
    if (placement == kFree || cpus.empty()) return;
    PinTo(cpus[0]);
    producer_cpu = placement == kOneCore || cpus.size() < 2 ? cpus[0] : cpus[1];
  }
  ~Pinning() { pthread_setaffinity_np(pthread_self(), sizeof(saved), &saved); }
  void PinProducer() const {
    if (producer_cpu >= 0) PinTo(producer_cpu);
  }

 private:
  cpu_set_t saved;
  int producer_cpu = -1;
};

template <typename Channel, typename... Args>
void Throughput(benchmark::State& state, Args... args) {
  const Pinning pinning(static_cast<Placement>(state.range(0)));
  Channel channel(args...);
  for (auto _ : state) {
    std::thread producer([&] {
      pinning.PinProducer();
      for (int i = 0; i < kBurst; ++i) channel.Post(i);
    });
    for (int i = 0; i < kBurst; ++i) channel.Wait();
    producer.join();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}

template <typename Channel, typename... Args>
void WakeUpLatency(benchmark::State& state, Args... args) {
  Channel channel(args...);
  std::vector<double> samples;
  for (auto _ : state) {
    std::atomic<int> ready{0};
    std::atomic<int64_t> posted_at{0};
    std::thread producer([&] {
      for (int i = 0; i < kLatencySamples; ++i) {
        while (ready.load(std::memory_order_acquire) != i + 1) std::this_thread::yield();
        std::this_thread::sleep_for(kConsumerSettle);
        posted_at.store(NowNs(), std::memory_order_release);
        channel.Post(i);
      }
    });
    for (int i = 0; i < kLatencySamples; ++i) {
      ready.store(i + 1, std::memory_order_release);
      channel.Wait();
      samples.push_back(static_cast<double>(NowNs() - posted_at.load(std::memory_order_acquire)) / 1000.0);
    }
    producer.join();
  }
  state.counters["median_us"] = Median(samples);
}

void BM_Throughput_AllegroQueue(benchmark::State& state) { Throughput<AllegroChannel>(state); }
void BM_Throughput_AllegroRelay(benchmark::State& state) { Throughput<AllegroRelayChannel>(state); }
void BM_Throughput_KavelQueue_Direct(benchmark::State& state) { Throughput<KavelChannel>(state, false); }
void BM_Throughput_KavelQueue_ViaEventThread(benchmark::State& state) { Throughput<KavelChannel>(state, true); }
void BM_WakeUp_AllegroQueue(benchmark::State& state) { WakeUpLatency<AllegroChannel>(state); }
void BM_WakeUp_AllegroRelay(benchmark::State& state) { WakeUpLatency<AllegroRelayChannel>(state); }
void BM_WakeUp_KavelQueue_Direct(benchmark::State& state) { WakeUpLatency<KavelChannel>(state, false); }
void BM_WakeUp_KavelQueue_ViaEventThread(benchmark::State& state) { WakeUpLatency<KavelChannel>(state, true); }

}  // namespace

// The argument is the placement: 0 free, 1 one processor, 2 two processors.
BENCHMARK(BM_Throughput_AllegroQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->DenseRange(0, 2);
BENCHMARK(BM_Throughput_KavelQueue_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->DenseRange(0, 2);
BENCHMARK(BM_Throughput_AllegroRelay)->Unit(benchmark::kMillisecond)->UseRealTime()->DenseRange(0, 2);
BENCHMARK(BM_Throughput_KavelQueue_ViaEventThread)->Unit(benchmark::kMillisecond)->UseRealTime()->DenseRange(0, 2);
BENCHMARK(BM_WakeUp_AllegroQueue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WakeUp_KavelQueue_Direct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WakeUp_AllegroRelay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WakeUp_KavelQueue_ViaEventThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
