/*
 * Keeps a ticket-ordered list of subscriptions under its own guard and delivers an event by
 * walking that list one turn at a time. EmitEvent finds each next subscription by ticket rather
 * than by position, so entries added or removed while a listener runs are neither skipped wrongly
 * nor served twice. StopBroadcasting and the destructor cut links from both sides, and the
 * destructor first marks the source gone so an emission higher on this thread's stack stops.
 */
#include "KavelEventSource.hpp"

#include <algorithm>
#include <limits>

#include "KavelCallbackScope.hpp"
#include "KavelEventListener.hpp"

void KavelEventSource::SubscribeListener(KavelEventListener* listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> guard(listeners_guard);
  for (const Subscription& subscription : subscriptions) {
    if (subscription.listener == listener) return;
  }
  // Tickets count 1, 2, 3 and each is appended at the end, so the vector stays sorted by ticket as
  // the upper_bound in EmitEvent needs.
  subscriptions.push_back({listener, next_ticket++});
  listener_count.store(subscriptions.size(), std::memory_order_relaxed);
}

void KavelEventSource::UnsubscribeListener(KavelEventListener* listener) {
  if (!listener) return;
  std::lock_guard<std::mutex> guard(listeners_guard);
  subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                     [listener](const Subscription& s) { return s.listener == listener; }),
                      subscriptions.end());
  listener_count.store(subscriptions.size(), std::memory_order_relaxed);
}

void KavelEventSource::StopBroadcasting() {
  // A copy, because StopListeningTo and UnsubscribeListener both change the list under the guard.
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
  const KavelCallbackScope emission(this);
  const KavelEventListener* const nobody_yet = nullptr;
  KavelCallbackScope delivery(nobody_yet);
  uint64_t served = 0;  // every ticket up to this one has had its turn
  uint64_t joined_meanwhile = std::numeric_limits<uint64_t>::max();
  bool first = true;
  for (;;) {
    KavelEventListener* next;
    {
      std::lock_guard<std::mutex> guard(listeners_guard);
      // Read once, at the first turn: with tickets 1 and 2 listed and next_ticket 3, a listener
      // that subscribes during the delivery gets ticket 3, which is not below 3 and so ends the
      // loop before it.
      if (first && joiners == Joiners::kWaitForTheNextEvent) joined_meanwhile = next_ticket;
      first = false;
      // The first subscription whose ticket is above served: if ticket 2 was cut while ticket 1
      // ran, served 1 finds ticket 3 next.
      const auto turn =
          std::upper_bound(subscriptions.begin(), subscriptions.end(), served,
                           [](uint64_t ticket, const Subscription& subscription) { return ticket < subscription.ticket; });
      if (turn == subscriptions.end() || turn->ticket >= joined_meanwhile) return;
      served = turn->ticket;
      next = turn->listener;
      delivery.Enter(next);
    }
    next->RespondToEvent(event, thread);
    if (emission.Gone()) return;
  }
}

std::vector<KavelEventListener*> KavelEventSource::Listeners() const {
  std::lock_guard<std::mutex> guard(listeners_guard);
  std::vector<KavelEventListener*> listeners;
  listeners.reserve(subscriptions.size());
  for (const Subscription& subscription : subscriptions) listeners.push_back(subscription.listener);
  return listeners;
}

bool KavelEventSource::HasListener(const KavelEventListener* listener) const {
  std::lock_guard<std::mutex> guard(listeners_guard);
  for (const Subscription& subscription : subscriptions) {
    if (subscription.listener == listener) return true;
  }
  return false;
}
