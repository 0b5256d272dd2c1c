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
class Allegro5ConditionVar : public KavelConditionVar {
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
  ALLEGRO_MUTEX* a5mutex;
  ALLEGRO_COND* a5cond;
};

#endif
