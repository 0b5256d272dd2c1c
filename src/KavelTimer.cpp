/*
 * Counts the native timer's ticks in atomics and emits one timer event per tick; the read and take
 * methods first have the backend count what is due, then compute from the current count and the
 * mark of the last take.
 */
#include "KavelTimer.hpp"

#include "KavelEvent.hpp"

namespace {
std::atomic<int> timer_id_counter{0};
}  // namespace

KavelTimer::KavelTimer(std::string class_name, std::string object_name)
    : KavelObject(std::move(class_name), std::move(object_name), true), timer_id(timer_id_counter.fetch_add(1)) {}

KavelTimer::~KavelTimer() = default;

bool KavelTimer::Flag() { return flag; }

void KavelTimer::Tick(double timestamp, KavelThread* thread) {
  // fetch_add gives the count before this tick, so the first tick's event carries 1.
  const uint64_t count = current_ticks.fetch_add(1) + 1;
  KavelEvent event;
  event.type = KAVEL_EVENT_TIMER;
  event.source = this;
  event.window = nullptr;
  event.timestamp = timestamp;
  event.timer.timer = this;
  event.timer.raw_source = NativeSource();
  event.timer.count = static_cast<int64_t>(count);
  KavelEventSource::EmitEvent(event, thread);
}

uint64_t KavelTimer::Count() {
  RefreshTicks(nullptr);
  return current_ticks.load();
}

int64_t KavelTimer::TicksSinceTake() {
  RefreshTicks(nullptr);
  return static_cast<int64_t>(current_ticks.load() - previous_ticks.load());
}

double KavelTimer::SecondsSinceTake() {
  RefreshTicks(nullptr);
  return static_cast<double>(current_ticks.load() - previous_ticks.load()) * seconds_per_tick.load();
}

uint64_t KavelTimer::TakeDifference() {
  RefreshTicks(nullptr);
  const uint64_t now = current_ticks.load();
  // Reads and moves the mark in one exchange: with the count at 10 and the mark at 7, this gives 3
  // and leaves the mark at 10.
  return now - previous_ticks.exchange(now);
}

int KavelTimer::TakeTicks() { return static_cast<int>(TakeDifference()); }

double KavelTimer::TakeSeconds() { return static_cast<double>(TakeDifference()) * seconds_per_tick.load(); }
