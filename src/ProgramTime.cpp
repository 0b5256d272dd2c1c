#include "ProgramTime.hpp"

#include <time.h>

namespace {

// The counter and its frequency, as the rest of the clock expects them: a tick
// count and the ticks per second (here nanoseconds of CLOCK_MONOTONIC).
long long QueryCounter() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

long long QueryFrequency() { return 1000000000LL; }

const ProgramTime& StartTime() {
  static const ProgramTime start = ProgramTime::Now();
  return start;
}

// Takes the start time before main and ahead of every other static initialiser of
// the program, whatever the link order (the highest priority open to programs);
// readers that come earlier still go through StartTime and read it first.
struct StartTimeReader {
  StartTimeReader() { StartTime(); }
};
__attribute__((init_priority(101))) StartTimeReader program_start_time_reader;

}  // namespace

ProgramTime ProgramTime::Now() {
  const long long frequency = QueryFrequency();
  const long long counter = QueryCounter();
  return ProgramTime(static_cast<double>(static_cast<long double>(counter) / static_cast<long double>(frequency)));
}

ProgramTime ProgramTime::ProgramStart() { return StartTime(); }

ProgramTime ProgramTime::ElapsedSinceStart() { return ProgramTime(Now() - StartTime()); }
