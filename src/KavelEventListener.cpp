/*
 * Links a listener to its sources by making each change to its own list, under its guard, together
 * with the matching change at the source through the source's base operations. The destructor cuts
 * every link and waits for other threads' deliveries before marking the listener gone.
 */
#include "KavelEventListener.hpp"

#include <algorithm>

#include "KavelCallbackScope.hpp"
#include "KavelEventSource.hpp"

KavelEventListener::~KavelEventListener() {
  StopListeningAndWait();
  // A delivery into this listener further up the stack returns without touching it.
  KavelCallbackScope::MarkGone(this);
}

void KavelEventListener::ListenTo(KavelEventSource* source) {
  if (!source) return;
  std::lock_guard<std::mutex> guard(sources_guard);
  if (std::find(sources.begin(), sources.end(), source) != sources.end()) return;
  sources.push_back(source);
  // Made while the guard is held, so no caller of Sources or ListensTo sees this listener in one
  // list but not yet in the other.
  source->KavelEventSource::SubscribeListener(this);
}

void KavelEventListener::StopListeningTo(KavelEventSource* source) {
  if (!source) return;
  std::lock_guard<std::mutex> guard(sources_guard);
  auto it = std::find(sources.begin(), sources.end(), source);
  if (it == sources.end()) return;
  sources.erase(it);
  source->KavelEventSource::UnsubscribeListener(this);
}

void KavelEventListener::StopListening() {
  // Iterates a copy taken under the guard, because StopListeningTo takes that guard itself and
  // erases from the list.
  for (KavelEventSource* source : Sources()) StopListeningTo(source);
}

void KavelEventListener::StopListeningAndWait() {
  StopListening();
  KavelCallbackScope::WaitForOtherThreads(this);
}

std::vector<KavelEventSource*> KavelEventListener::Sources() const {
  std::lock_guard<std::mutex> guard(sources_guard);
  return sources;
}

size_t KavelEventListener::SourceCount() const {
  std::lock_guard<std::mutex> guard(sources_guard);
  return sources.size();
}

bool KavelEventListener::ListensTo(const KavelEventSource* source) const {
  std::lock_guard<std::mutex> guard(sources_guard);
  return std::find(sources.begin(), sources.end(), source) != sources.end();
}
