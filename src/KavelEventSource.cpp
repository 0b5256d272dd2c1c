#include "KavelEventSource.hpp"

#include <algorithm>

#include "KavelCallbackScope.hpp"
#include "KavelEventListener.hpp"

void KavelEventSource::SubscribeListener(KavelEventListener* listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> guard(listeners_guard);
  if (std::find(listeners.begin(), listeners.end(), listener) == listeners.end()) listeners.push_back(listener);
  listener_count.store(listeners.size(), std::memory_order_relaxed);
}

void KavelEventSource::UnsubscribeListener(KavelEventListener* listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> guard(listeners_guard);
  listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
  listener_count.store(listeners.size(), std::memory_order_relaxed);
}

void KavelEventSource::StopBroadcasting() {
  const std::vector<KavelEventListener*> copy = Listeners();
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
    (*it)->StopListeningTo(this);
    // A listener that was subscribed without ListenTo does not know this source
    // and leaves its link in place: drop it here, or the source would go on
    // delivering after it stopped broadcasting.
    KavelEventSource::UnsubscribeListener(*it);
  }
}

KavelEventSource::~KavelEventSource() {
  // An emission of this source further up the stack returns without touching it.
  KavelCallbackScope::MarkGone(this);
  KavelEventSource::StopBroadcasting();
}

void KavelEventSource::EmitEvent(KavelEvent event, KavelThread* thread) {
  // The list is looked at afresh before each call, under the guard, rather than
  // walked live (another thread may change it) or copied once (a listener that an
  // earlier one destroyed on this thread would still be called).
  const KavelCallbackScope scope(this);
  std::vector<KavelEventListener*> delivered;
  for (;;) {
    KavelEventListener* next = nullptr;
    {
      std::lock_guard<std::mutex> guard(listeners_guard);
      for (KavelEventListener* listener : listeners) {
        if (std::find(delivered.begin(), delivered.end(), listener) == delivered.end()) {
          next = listener;
          break;
        }
      }
    }
    if (!next) return;
    delivered.push_back(next);
    next->RespondToEvent(event, thread);
    // The listener may have destroyed this source.
    if (scope.Gone()) return;
  }
}

std::vector<KavelEventListener*> KavelEventSource::Listeners() const {
  std::lock_guard<std::mutex> guard(listeners_guard);
  return listeners;
}

bool KavelEventSource::HasListener(const KavelEventListener* listener) const {
  std::lock_guard<std::mutex> guard(listeners_guard);
  return std::find(listeners.begin(), listeners.end(), listener) != listeners.end();
}
