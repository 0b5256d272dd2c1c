#ifndef KAVEL_BENCH_SUPPORT_HPP
#define KAVEL_BENCH_SUPPORT_HPP

// What the queue benchmarks share: Allegro started once, a clock, medians, and
// the processors a thread can be pinned to.
#include <pthread.h>
#include <sched.h>

#include <allegro5/allegro.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline void StartAllegro() {
  static const bool started = al_init();
  if (!started) {
    std::fprintf(stderr, "al_init failed\n");
    std::exit(1);
  }
}

inline int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Where the threads run: wherever the scheduler puts them, all on one processor,
// or on two processors. The scheduler's choice changes from run to run (and with
// it the figure); the pinned placements measure each case on its own.
enum Placement { kFree, kOneCore, kTwoCores };

// The first two processors this process may run on.
inline std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return cpus;
  for (int cpu = 0; cpu < CPU_SETSIZE && cpus.size() < 2; ++cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

inline void PinTo(int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
}

}  // namespace bench

#endif
