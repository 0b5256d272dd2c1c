#ifndef KAVEL_EVENT_SOURCE_HPP
#define KAVEL_EVENT_SOURCE_HPP

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "KavelEvent.hpp"

class KavelEventListener;
class KavelThread;

// Hands each event to its subscribed listeners, in subscription order, on the
// emitting thread. The list has a guard of its own because timers, windows and
// handlers being torn down change it from other threads than the one emitting; the
// guard is never held while a listener runs, so a listener may join or leave in the
// middle of an emission.
//
// The rule of an emission, the same for every source (EmitEvent is the one place
// that calls out to a source's listeners):
// - Each subscription has its turn once, in subscription order. Whether it is
//   still there is looked at under the guard as its turn comes, by the
//   subscription itself and never by its listener's address: one that was cut
//   before its turn is skipped (its listener may be gone), and a listener that
//   joins again, or is made where one that went stood, is a new subscription.
// - A subscription made during the emission gets the event under way from a source
//   whose joiners get it (a plain source, a timer, a window), and waits for the
//   next event at a source whose joiners wait (an event handler, which passes an
//   event on to the listeners it had when it began to).
// - The listener whose turn it is, is taken from the list and published as the
//   thread's delivery under the guard: a listener that has left every source and
//   then waits for the deliveries of other threads into it misses none that could
//   still begin (see KavelCallbackScope).
// - After every call out to a listener the emission looks whether the source went
//   meanwhile on this thread (a listener may free it), and returns at once without
//   touching it if so.
class KavelEventSource {
 public:
  enum class Joiners { kGetTheEventUnderWay, kWaitForTheNextEvent };

  explicit KavelEventSource(Joiners joiners = Joiners::kGetTheEventUnderWay) : joiners(joiners) {}
  // A copy would hold links that its listeners do not know of.
  KavelEventSource(const KavelEventSource&) = delete;
  KavelEventSource& operator=(const KavelEventSource&) = delete;

  // Null and a listener already subscribed are ignored. The listener is not told.
  virtual void SubscribeListener(KavelEventListener* listener);
  // Keeps the order of the others. The listener is not told.
  virtual void UnsubscribeListener(KavelEventListener* listener);
  // Cuts every link from the newest listener to the oldest.
  virtual void StopBroadcasting();
  virtual ~KavelEventSource();
  // By the rule above.
  virtual void EmitEvent(KavelEvent event, KavelThread* thread);

  std::vector<KavelEventListener*> Listeners() const;
  // Read without the guard: a producer asks on every event whether anyone listens,
  // and an answer as of a moment ago is all a list that may change meanwhile gives.
  size_t ListenerCount() const { return listener_count.load(std::memory_order_relaxed); }
  bool HasListener(const KavelEventListener* listener) const;

 private:
  // Tickets rise with every subscription and are never reused, so the list is in
  // ticket order and a subscription is told from any later one by its ticket.
  struct Subscription {
    KavelEventListener* listener;
    uint64_t ticket;
  };

  const Joiners joiners;
  mutable std::mutex listeners_guard;
  std::vector<Subscription> subscriptions;
  uint64_t next_ticket = 1;
  std::atomic<size_t> listener_count{0};  // the list's length, written under the guard
};

#endif
