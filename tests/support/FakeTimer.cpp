/*
 * Lets a test drive the timer by hand. due counts ticks that are owed but not yet delivered, and
 * worker_ticks counts the ticks delivered since the last Close. Every delivery goes through
 * TickOnce, which stamps each tick as current_ticks plus one, times the period.
 */
#include "FakeTimer.hpp"

#include "KavelEventHandler.hpp"

FakeTimer::FakeTimer(std::string object_name) : KavelTimer("FakeTimer", std::move(object_name)) {}

FakeTimer::~FakeTimer() { Destroy(); }

bool FakeTimer::Create(double period) {
  // Written as a negation so that a NaN period is refused along with zero and negative ones.
  if (!(period > 0.0)) return false;
  Destroy();
  seconds_per_tick.store(period);
  worker_ticks.store(0);
  valid.store(true);
  return true;
}

void FakeTimer::Destroy() {
  if (valid.load()) Close();
  running.store(false);
  seconds_per_tick.store(0.0);
  valid.store(false);
}

int FakeTimer::Close() {
  running.store(false);
  close_count.fetch_add(1);
  // Returns the ticks delivered since the last Close and restarts that count at 0.
  return worker_ticks.exchange(0);
}

void FakeTimer::TickOnce(KavelThread* thread) {
  worker_ticks.fetch_add(1);
  Tick(static_cast<double>(current_ticks.load() + 1) * seconds_per_tick.load(), thread);
}

void FakeTimer::WaitForTick(KavelThread* thread) {
  int expected = due.load();
  // Takes one due tick without dropping below zero; when none is due, the loop ends and a new tick
  // is delivered anyway.
  while (expected > 0 && !due.compare_exchange_weak(expected, expected - 1)) {
  }
  TickOnce(thread);
}

void FakeTimer::RefreshTicks(KavelThread* thread) {
  for (int n = due.exchange(0); n > 0; --n) TickOnce(thread);
}

void FakeTimer::RegisterTimerInput(KavelEventHandler* handler) {
  if (handler) handler->ListenTo(this);
}

void FakeTimer::Advance(int ticks, KavelThread* thread) {
  for (int i = 0; i < ticks; ++i) TickOnce(thread);
}

void FakeTimer::MakeDue(int ticks) {
  if (ticks > 0) due.fetch_add(ticks);
}
