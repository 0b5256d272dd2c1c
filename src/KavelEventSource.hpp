#ifndef KAVEL_EVENT_SOURCE_HPP
#define KAVEL_EVENT_SOURCE_HPP

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "KavelEvent.hpp"

class KavelEventListener;
class KavelThread;

// Hands each event to its subscribed listeners, in subscription order, on the
// emitting thread. The list has a guard of its own because timers, windows and
// handlers being torn down change it from other threads than the one emitting; the
// guard is never held while a listener runs, so a listener may subscribe or leave
// in the middle of an emission. A listener that leaves from another thread may
// still receive the call that was already under way, so it is destroyed only once
// the threads emitting to it have stopped (or on the emitting thread itself).
class KavelEventSource {
 public:
  KavelEventSource() = default;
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
  // Each listener in the list when its turn comes gets the event once: one that
  // joins during the emission gets it too, one that leaves before its turn does not.
  virtual void EmitEvent(KavelEvent event, KavelThread* thread);

  std::vector<KavelEventListener*> Listeners() const;
  // Read without the guard: a producer asks on every event whether anyone listens,
  // and an answer as of a moment ago is all a list that may change meanwhile gives.
  size_t ListenerCount() const { return listener_count.load(std::memory_order_relaxed); }
  bool HasListener(const KavelEventListener* listener) const;

 private:
  mutable std::mutex listeners_guard;
  std::vector<KavelEventListener*> listeners;
  std::atomic<size_t> listener_count{0};  // the list's length, written under the guard
};

#endif
