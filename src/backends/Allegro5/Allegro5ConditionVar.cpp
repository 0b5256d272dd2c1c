/*
 * Implements the framework condition variable over one Allegro mutex and condition, with waiters
 * and closing guarded by that mutex. Every wait goes through SleepLocked, which counts itself in
 * waiters and skips sleeping when a stop is asked or a Destroy is running. Destroy sets closing
 * and broadcasts, then sleeps on the same condition until the last waiter's exit broadcast. Only
 * after that does it free the handles.
 */
#include "Allegro5ConditionVar.hpp"

#include "KavelLogger.hpp"

Allegro5ConditionVar::Allegro5ConditionVar(std::string object_name)
    : KavelConditionVar("Allegro5ConditionVar", std::move(object_name)), a5mutex(nullptr), a5cond(nullptr) {}

Allegro5ConditionVar::~Allegro5ConditionVar() { Destroy(); }

bool Allegro5ConditionVar::Create() {
  // Any previous mutex and condition are freed first, so Create may be called again.
  Destroy();
  // Allegro's timed waits read its system's clock.
  if (!al_is_system_installed()) {
    KavelError() << "Allegro5ConditionVar::Create : Allegro's system is not installed." << std::endl;
    return false;
  }
  a5mutex = al_create_mutex();
  a5cond = al_create_cond();
  if (!a5mutex) KavelError() << "Failed to create allegro 5 mutex." << std::endl;
  if (!a5cond) KavelError() << "Failed to create allegro 5 condition variable." << std::endl;
  if (!a5mutex || !a5cond) {
    Destroy();
    return false;
  }
  return true;
}

void Allegro5ConditionVar::Destroy() {
  if (a5mutex && a5cond) {
    al_lock_mutex(a5mutex);
    closing = true;
    al_broadcast_cond(a5cond);
    while (waiters > 0) al_wait_cond(a5cond, a5mutex);
    al_unlock_mutex(a5mutex);
  }
  AwaitWakers();
  if (a5mutex) al_destroy_mutex(a5mutex);
  if (a5cond) al_destroy_cond(a5cond);
  a5mutex = nullptr;
  a5cond = nullptr;
  closing = false;
}

bool Allegro5ConditionVar::Valid() { return a5mutex && a5cond; }

int Allegro5ConditionVar::SleepLocked(const ALLEGRO_TIMEOUT* timeout) {
  // A wait that starts while Destroy runs returns 0 without sleeping or counting itself.
  if (closing) return 0;
  ++waiters;
  int result = 0;
  {
    const KavelStoppableWait wait(this);
    if (!wait.StopAsked()) {
      if (timeout) {
        result = al_wait_cond_until(a5cond, a5mutex, timeout);
      } else {
        al_wait_cond(a5cond, a5mutex);
      }
    }
  }
  --waiters;
  // Destroy waits on the same condition for the last wait to leave.
  if (closing && waiters == 0) al_broadcast_cond(a5cond);
  return result;
}

void Allegro5ConditionVar::WakeWaiters() {
  // Holding the mutex keeps this broadcast out of the gap between a waiter's StopAsked check and
  // its sleep.
  al_lock_mutex(a5mutex);
  al_broadcast_cond(a5cond);
  al_unlock_mutex(a5mutex);
}

void Allegro5ConditionVar::Wait() {
  if (!Valid()) return;
  al_lock_mutex(a5mutex);
  SleepLocked(nullptr);
  al_unlock_mutex(a5mutex);
}

int Allegro5ConditionVar::WaitFor(double seconds) {
  if (!Valid() || !al_is_system_installed()) return 1;
  ALLEGRO_TIMEOUT timeout;
  // The deadline is fixed before the mutex is taken, so time spent waiting for the lock counts
  // against it.
  al_init_timeout(&timeout, seconds);
  al_lock_mutex(a5mutex);
  const int result = SleepLocked(&timeout);
  al_unlock_mutex(a5mutex);
  return result;
}

void Allegro5ConditionVar::Signal() {
  if (a5cond) al_signal_cond(a5cond);
}

void Allegro5ConditionVar::Broadcast() {
  if (a5cond) al_broadcast_cond(a5cond);
}

void Allegro5ConditionVar::Lock() {
  if (a5mutex) al_lock_mutex(a5mutex);
}

void Allegro5ConditionVar::Unlock() {
  if (a5mutex) al_unlock_mutex(a5mutex);
}

void Allegro5ConditionVar::WaitLocked() {
  if (Valid()) SleepLocked(nullptr);
}

int Allegro5ConditionVar::WaitForLocked(double seconds) {
  if (!Valid() || !al_is_system_installed()) return 1;
  ALLEGRO_TIMEOUT timeout;
  al_init_timeout(&timeout, seconds);
  return SleepLocked(&timeout);
}
