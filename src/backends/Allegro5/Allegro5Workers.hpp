#ifndef KAVEL_ALLEGRO5_WORKERS_HPP
#define KAVEL_ALLEGRO5_WORKERS_HPP

#include <cstddef>
#include <functional>

// The owners whose worker threads are alive. A worker blocked in an Allegro queue
// when Allegro's system goes (its queues are freed by the uninstall) or when the
// logger and the queues it feeds are torn down at exit would touch freed memory,
// so every owner enlists an action that ends its worker through its mailbox and
// collects the native thread, and EndAll runs them. The owner stays, no longer
// valid, for its own Destroy. Mouse cursors enlist too: the uninstall neither
// frees them nor leaves a way to destroy them later. EndAll also runs as an exit handler registered on the first
// enlistment, which is after Allegro started, so it runs before Allegro's own exit
// handler uninstalls the system. The system's shutdown may call it itself.
class Allegro5Workers {
 public:
  // Adds or replaces the action of an owner.
  static void Enlist(const void* owner, std::function<void()> end_worker);
  // Forgets the owner's action. While that action runs on another thread, waits
  // until it has run: the owner is about to be freed.
  static void Discharge(const void* owner);
  // Ends every enlisted worker, the newest first, and forgets them. Each action is
  // taken from the list when its turn comes and runs without the list's lock, so an
  // action may discharge its own owner and others: an owner discharged before its
  // turn is not ended here.
  static void EndAll();
  static size_t Count();
  static bool Enlisted(const void* owner);
};

#endif
