#ifndef KAVEL_ALLEGRO5_EVENT_HANDLER_HPP
#define KAVEL_ALLEGRO5_EVENT_HANDLER_HPP

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include <allegro5/allegro.h>

#include "Allegro5Mailbox.hpp"
#include "KavelEventHandler.hpp"

class Allegro5Thread;

// The backend's event queue. Its event thread waits on an Allegro queue that hears
// the handler's control source and whatever native sources are registered with it,
// converts each native event and delivers it to the handler as a source would, on
// the event thread; the events it finds waiting when it wakes are delivered
// together, under one hold of the handler's mutex, each still signalled and passed
// on in order. The thread ends only through the mailbox: a stop request alone is
// logged and ignored.
class Allegro5EventHandler : public KavelEventHandler {
 public:
  Allegro5EventHandler(std::string object_name, bool delay_emit);
  ~Allegro5EventHandler() override;

  // Refused, with one ERROR line and false, where Destroy is: the event thread and
  // the parts the call runs on cannot be replaced from inside it.
  bool Create() override;
  // Refused, with one ERROR line, on the handler's own event thread and inside a
  // delivery of the handler (but for its destructor): freeing the handler there is
  // what works.
  void Destroy() override;
  bool Valid() override;
  // The core's delivery, refused once Destroy has begun. Destroy waits for the
  // deliveries of other threads under way to leave before it frees the mutex and
  // condition variable they use, whether a source's emission or a direct call
  // brought them.
  void RespondToEvent(KavelEvent event, KavelThread* thread) override;
  bool Running();

  // The queue the event thread waits on, for native sources (the input devices).
  ALLEGRO_EVENT_QUEUE* EventQueue() const { return event_queue; }
  bool RegisterNativeSource(ALLEGRO_EVENT_SOURCE* source);
  void UnregisterNativeSource(ALLEGRO_EVENT_SOURCE* source);
  ALLEGRO_EVENT_SOURCE* ControlSource() { return mailbox.ControlSource(); }
  Allegro5Thread* EventThread() const { return event_thread; }
  // The most events the event thread queues under one hold per wake-up (at least
  // 1, which delivers each event on its own); takes effect at its next wake-up.
  void SetBatchLimit(std::size_t limit);

 private:
  static intptr_t Allegro5EventThreadProcess(KavelThread* thread, void* data);
  // Sends the end command and collects the thread, when it runs and is not the
  // calling thread.
  void EndEventThread();
  // The calling thread is inside a delivery into this handler or an emission of it.
  bool InsideOwnDelivery() const;
  bool DestroyRefused();
  bool CreateRefused();
  // Runs the delivery unless Destroy has begun, published for Destroy to wait out.
  template <class Delivery>
  void Admit(Delivery deliver);
  // The event thread's delivery of what it converted since the last one: queued
  // under one hold, refused like RespondToEvent once Destroy has begun, then the
  // broadcast that follows every delivery of the event thread. Leaves the batch
  // empty.
  void DeliverBatch(std::vector<KavelEvent>& batch, KavelThread* thread);

  ALLEGRO_EVENT_QUEUE* event_queue;
  Allegro5Mailbox mailbox;
  Allegro5Thread* event_thread;
  std::atomic<std::size_t> batch_limit;
  std::atomic<bool> accepting;
  bool destructing = false;
};

#endif
