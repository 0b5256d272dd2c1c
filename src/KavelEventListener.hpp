#ifndef KAVEL_EVENT_LISTENER_HPP
#define KAVEL_EVENT_LISTENER_HPP

#include <cstddef>
#include <mutex>
#include <vector>

#include "KavelEvent.hpp"

class KavelEventSource;
class KavelThread;

// Receives the events of the sources it listens to. ListenTo and StopListeningTo
// keep both sides' lists in step, so neither keeps a pointer to a destroyed object.
class KavelEventListener {
 public:
  KavelEventListener() = default;
  // A copy would hold links that its sources do not know of.
  KavelEventListener(const KavelEventListener&) = delete;
  KavelEventListener& operator=(const KavelEventListener&) = delete;

  virtual ~KavelEventListener();
  virtual void RespondToEvent(KavelEvent event, KavelThread* thread) = 0;
  // Null and a source already listened to are ignored. The source's list changes
  // through its base operation, so no lock of a handler that is the source is taken.
  virtual void ListenTo(KavelEventSource* source);
  // Null and a source not listened to are ignored.
  virtual void StopListeningTo(KavelEventSource* source);
  // StopListeningTo for every source, oldest first.
  void StopListening();

  std::vector<KavelEventSource*> Sources() const;
  size_t SourceCount() const;
  bool ListensTo(const KavelEventSource* source) const;

 private:
  // Held while the source's list changes too, so the two lists change together;
  // a source never holds its own guard while it calls a listener, so the order
  // listener guard, then source guard, is the only one.
  mutable std::mutex sources_guard;
  std::vector<KavelEventSource*> sources;
};

#endif
