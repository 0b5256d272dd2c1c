#ifndef KAVEL_ALLEGRO5_CONDITION_VAR_HPP
#define KAVEL_ALLEGRO5_CONDITION_VAR_HPP

#include <string>

#include <allegro5/allegro.h>

#include "KavelThread.hpp"

// A condition variable over an Allegro mutex and condition. Signal and Broadcast
// do not take the mutex themselves: a producer that must not lose a wake-up takes
// it with Lock around the change of its predicate and the signal, and the waiter
// checks the predicate under Lock and waits with WaitLocked.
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
