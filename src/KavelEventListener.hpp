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
//
// Sources call a listener on their own threads. The destructor leaves every source
// and then waits for the deliveries into the listener that other threads still
// have under way, so that none reads it once it is gone; a class whose
// RespondToEvent reads members of its own calls StopListeningAndWait first in its
// destructor, before those members go.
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
  // StopListening, then returns once no other thread is inside a delivery into
  // this listener: for a destructor. Not for a listener's own deliveries on several
  // threads at once, which would wait for each other.
  void StopListeningAndWait();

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
