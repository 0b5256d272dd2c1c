// A device's events on the road the system gives them, against the same traffic
// through plain Allegro queues.
//
// Ours: a native source registered with the keyboard handler of an
// Allegro5InputHandler, emitting key presses as Allegro's device drivers do; the
// keyboard handler's event thread converts each and delivers it, the input handler
// passes it on to a system queue, and a consumer thread, standing for the main
// thread, waits on the system queue as the system's wait call does
// (WaitForEvent(nullptr)). The keyboard handler's event thread runs with batches of
// up to 64 events (/64) or one event a delivery (/1).
//
// Allegro's: the same native source on a plain Allegro queue, a relay thread that
// waits on it and emits each event on a user source, and the consumer waiting on a
// second plain queue that hears that source: the same two hops between threads.
//
//   Throughput: events per second (items_per_second) for a burst of 20,000.
//   Wake-up latency: the median time from an emission to the return of the
//   consumer's wait, the relay (or event thread) and the consumer both asleep
//   when the event comes (median_us).
//
// The last argument is where the threads run: 0 where the scheduler puts them;
// 1 all on one processor; 2 the consumer on one processor, the producer and the
// thread that relays its events (the keyboard handler's event thread, or the
// relay) on another. The event threads inherit the placement of the thread that
// makes them, so each path is made with the device side's placement.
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
#include <memory>
#include <thread>
#include <vector>

#include "Allegro5EventHandler.hpp"
#include "Allegro5InputHandler.hpp"
#include "BenchSupport.hpp"

// Allegro's device drivers emit through these; a user event source's own emission
// would write its descriptor over the display of a key event.
extern "C" {
void _al_event_source_lock(ALLEGRO_EVENT_SOURCE* source);
void _al_event_source_unlock(ALLEGRO_EVENT_SOURCE* source);
void _al_event_source_emit_event(ALLEGRO_EVENT_SOURCE* source, ALLEGRO_EVENT* event);
}

namespace {

using namespace bench;

const int kBurst = 20000;
const int kLatencySamples = 1000;
// Long enough for the relaying thread and the consumer to be asleep when the
// event comes.
const auto kSettle = std::chrono::microseconds(150);

// A keyboard as Allegro's drivers make one: an event source whose key presses are
// emitted under its own lock.
class DriverKeyboard {
 public:
  DriverKeyboard() {
    std::memset(&source, 0, sizeof(source));
    al_init_user_event_source(&source);
  }
  ~DriverKeyboard() { al_destroy_user_event_source(&source); }
  DriverKeyboard(const DriverKeyboard&) = delete;
  DriverKeyboard& operator=(const DriverKeyboard&) = delete;
  ALLEGRO_EVENT_SOURCE* Source() { return &source; }
  void Press(int keycode) {
    ALLEGRO_EVENT event;
    std::memset(&event, 0, sizeof(event));
    event.keyboard.type = ALLEGRO_EVENT_KEY_DOWN;
    event.keyboard.keycode = keycode;
    event.keyboard.timestamp = al_get_time();
    _al_event_source_lock(&source);
    _al_event_source_emit_event(&source, &event);
    _al_event_source_unlock(&source);
  }

 private:
  ALLEGRO_EVENT_SOURCE source;
};

// Pins the calling thread, the consumer, for the placement; the device side (the
// producer, and the threads made through MakeDeviceSide) goes where the placement
// says. The consumer is set free again when the benchmark ends.
class Placing {
 public:
  explicit Placing(Placement placement) {
    sched_getaffinity(0, sizeof(saved), &saved);
    const std::vector<int> cpus = AllowedProcessors();
    if (placement == kFree || cpus.empty()) return;
    consumer_cpu = cpus[0];
    device_cpu = placement == kOneCore || cpus.size() < 2 ? cpus[0] : cpus[1];
    PinTo(consumer_cpu);
  }
  ~Placing() { pthread_setaffinity_np(pthread_self(), sizeof(saved), &saved); }
  Placing(const Placing&) = delete;
  Placing& operator=(const Placing&) = delete;

  // Runs `make` with the device side's placement, so that the threads it starts
  // inherit it.
  template <typename Make>
  void MakeDeviceSide(Make make) const {
    if (device_cpu >= 0) PinTo(device_cpu);
    make();
    if (consumer_cpu >= 0) PinTo(consumer_cpu);
  }
  void PinProducer() const {
    if (device_cpu >= 0) PinTo(device_cpu);
  }

 private:
  cpu_set_t saved;
  int consumer_cpu = -1;
  int device_cpu = -1;
};

// Two plain Allegro queues with a relay thread between them.
class AllegroPath {
 public:
  AllegroPath() {
    std::memset(&control, 0, sizeof(control));
    std::memset(&relayed, 0, sizeof(relayed));
    al_init_user_event_source(&control);
    al_init_user_event_source(&relayed);
    device_queue = al_create_event_queue();
    main_queue = al_create_event_queue();
    al_register_event_source(device_queue, keyboard.Source());
    al_register_event_source(device_queue, &control);
    al_register_event_source(main_queue, &relayed);
    relay = std::thread([this] {
      for (;;) {
        ALLEGRO_EVENT event;
        al_wait_for_event(device_queue, &event);
        if (event.any.source == &control) return;
        ALLEGRO_EVENT passed;
        passed.user.type = 1025;
        passed.user.data1 = event.keyboard.keycode;
        al_emit_user_event(&relayed, &passed, nullptr);
      }
    });
  }
  ~AllegroPath() {
    ALLEGRO_EVENT end;
    end.user.type = 1024;
    al_emit_user_event(&control, &end, nullptr);
    relay.join();
    al_destroy_event_queue(main_queue);
    al_destroy_event_queue(device_queue);
    al_destroy_user_event_source(&relayed);
    al_destroy_user_event_source(&control);
  }
  void Post(int keycode) { keyboard.Press(keycode); }
  void Wait() {
    ALLEGRO_EVENT event;
    al_wait_for_event(main_queue, &event);
  }

 private:
  DriverKeyboard keyboard;
  ALLEGRO_EVENT_SOURCE control;
  ALLEGRO_EVENT_SOURCE relayed;
  ALLEGRO_EVENT_QUEUE* device_queue = nullptr;
  ALLEGRO_EVENT_QUEUE* main_queue = nullptr;
  std::thread relay;
};

// The keyboard handler of an input handler, the input handler and a system queue.
class KavelPath {
 public:
  explicit KavelPath(std::size_t batch_limit) : input(new Allegro5InputHandler("bench input handler")) {
    if (!system_queue.Create()) {
      std::fprintf(stderr, "system queue Create failed\n");
      std::exit(1);
    }
    system_queue.ListenTo(input.get());
    input->KeyboardHandler()->SetBatchLimit(batch_limit);
    input->KeyboardHandler()->RegisterNativeSource(keyboard.Source());
  }
  ~KavelPath() {
    input->KeyboardHandler()->UnregisterNativeSource(keyboard.Source());
    system_queue.Destroy();
    input.reset();
  }
  void Post(int keycode) { keyboard.Press(keycode); }
  // A wait may return empty-handed after a wake-up meant for an event already
  // taken; only an event counts.
  void Wait() {
    while (system_queue.WaitForEvent(nullptr).type == KAVEL_EVENT_NONE) {}
  }

 private:
  DriverKeyboard keyboard;
  std::unique_ptr<Allegro5InputHandler> input;
  Allegro5EventHandler system_queue{"bench system queue", false};
};

template <typename Path, typename... Args>
std::unique_ptr<Path> MakePath(const Placing& placing, Args... args) {
  StartAllegro();
  std::unique_ptr<Path> path;
  placing.MakeDeviceSide([&] { path.reset(new Path(args...)); });
  return path;
}

template <typename Path>
void Throughput(benchmark::State& state, const Placing& placing, Path& path) {
  for (auto _ : state) {
    std::thread producer([&] {
      placing.PinProducer();
      for (int i = 0; i < kBurst; ++i) path.Post(ALLEGRO_KEY_A + i % 26);
    });
    for (int i = 0; i < kBurst; ++i) path.Wait();
    producer.join();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}

template <typename Path>
void WakeUp(benchmark::State& state, const Placing& placing, Path& path) {
  std::vector<double> samples;
  for (auto _ : state) {
    std::atomic<int> ready{0};
    std::atomic<int64_t> posted_at{0};
    std::thread producer([&] {
      placing.PinProducer();
      for (int i = 0; i < kLatencySamples; ++i) {
        while (ready.load(std::memory_order_acquire) != i + 1) std::this_thread::yield();
        std::this_thread::sleep_for(kSettle);
        posted_at.store(NowNs(), std::memory_order_release);
        path.Post(ALLEGRO_KEY_A + i % 26);
      }
    });
    for (int i = 0; i < kLatencySamples; ++i) {
      ready.store(i + 1, std::memory_order_release);
      path.Wait();
      samples.push_back(static_cast<double>(NowNs() - posted_at.load(std::memory_order_acquire)) / 1000.0);
    }
    producer.join();
  }
  state.counters["median_us"] = Median(samples);
}

void BM_DeviceThroughput_Allegro(benchmark::State& state) {
  const Placing placing(static_cast<Placement>(state.range(0)));
  auto path = MakePath<AllegroPath>(placing);
  Throughput(state, placing, *path);
}

void BM_DeviceThroughput_Kavel(benchmark::State& state) {
  const Placing placing(static_cast<Placement>(state.range(1)));
  auto path = MakePath<KavelPath>(placing, static_cast<std::size_t>(state.range(0)));
  Throughput(state, placing, *path);
}

void BM_DeviceWakeUp_Allegro(benchmark::State& state) {
  const Placing placing(static_cast<Placement>(state.range(0)));
  auto path = MakePath<AllegroPath>(placing);
  WakeUp(state, placing, *path);
}

void BM_DeviceWakeUp_Kavel(benchmark::State& state) {
  const Placing placing(static_cast<Placement>(state.range(1)));
  auto path = MakePath<KavelPath>(placing, static_cast<std::size_t>(state.range(0)));
  WakeUp(state, placing, *path);
}

}  // namespace

BENCHMARK(BM_DeviceThroughput_Allegro)->Unit(benchmark::kMillisecond)->UseRealTime()->DenseRange(0, 2);
BENCHMARK(BM_DeviceThroughput_Kavel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ArgsProduct({{64, 1}, {0, 1, 2}});
BENCHMARK(BM_DeviceWakeUp_Allegro)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->DenseRange(0, 2);
BENCHMARK(BM_DeviceWakeUp_Kavel)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3)
    ->ArgsProduct({{64, 1}, {0, 1, 2}});

BENCHMARK_MAIN();
