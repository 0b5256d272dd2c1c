#ifndef KAVEL_ALLEGRO5_CONDITION_VAR_HPP
#define KAVEL_ALLEGRO5_CONDITION_VAR_HPP

#include <string>

#include <allegro5/allegro.h>

#include "KavelThread.hpp"

// A condition variable over an Allegro mutex and condition. Signal and Broadcast
// do not take the mutex themselves: a producer that must not lose a wake-up
// changes its state and then passes through Lock (signalling inside the lock or
// just after it), while the waiter looks at the state under Lock and waits with
// WaitLocked. Without Allegro's system the timed waits report the time as run out
// at once, since Allegro's timeouts read its system's clock.
//
// A thread asked to stop is woken from any of the four waits, and a wait on such a
// thread does not sleep: the wait then counts as woken. Destroy wakes every wait
// under way and returns once each has left (a caller of WaitLocked once it has
// unlocked); a wait that begins while Destroy runs returns at once.
class Allegro5ConditionVar : public KavelConditionVar, private KavelWaitable {
 public:
  explicit Allegro5ConditionVar(std::string object_name);
  ~Allegro5ConditionVar() override;

  bool Create() override;
  void Destroy() override;
  bool Valid() override;
  void Wait() override;
  int WaitFor(double seconds) override;
  void Signal() override;
  void Broadcast() override;
  void Lock() override;
  void Unlock() override;
  void WaitLocked() override;
  int WaitForLocked(double seconds) override;

 private:
  void WakeWaiters() override;
  // One wait with a5mutex held: 0 when woken (or not asleep at all), else what
  // Allegro's timed wait gave.
  int SleepLocked(const ALLEGRO_TIMEOUT* timeout);

  ALLEGRO_MUTEX* a5mutex;
  ALLEGRO_COND* a5cond;
  // Both under a5mutex: the waits under way, and a Destroy under way.
  int waiters = 0;
  bool closing = false;
};

#endif
