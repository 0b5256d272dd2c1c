#include "Allegro5EventHandler.hpp"

#include <vector>

#include "Allegro5ConditionVar.hpp"
#include "Allegro5EventConversion.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Workers.hpp"
#include "CXX11Mutex.hpp"
#include "KavelCallbackScope.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

const intptr_t kEndCommand = 0;

// The most events the event thread takes from its Allegro queue per wake-up and
// queues under one hold: enough to spread the lock's cost thin, few enough that
// the consumer is not kept waiting long for the first of them.
const std::size_t kBatchLimit = 64;

}  // namespace

Allegro5EventHandler::Allegro5EventHandler(std::string object_name, bool delay_emit)
    : KavelEventHandler("Allegro5EventHandler", std::move(object_name), delay_emit),
      event_queue(nullptr),
      event_thread(nullptr),
      batch_limit(kBatchLimit),
      accepting(false) {}

Allegro5EventHandler::~Allegro5EventHandler() {
  destructing = true;
  Destroy();
}

bool Allegro5EventHandler::Create() {
  if (CreateRefused()) return false;
  Destroy();
  mailbox.Create(false);
  // Allegro cannot make a queue before its system is installed.
  if (al_is_system_installed()) event_queue = al_create_event_queue();
  if (event_queue && mailbox.ControlSource()) al_register_event_source(event_queue, mailbox.ControlSource());
  mutex = new CXX11Mutex("A5EH::mutex", true);
  event_thread = new Allegro5Thread("A5EH::event_thread");
  SetOwnerThread(event_thread);
  cond_var = new Allegro5ConditionVar("A5EH::cond_var");
  if (event_queue && mutex->Create(false, false) && cond_var->Create()) {
    ReopenWaits();
    accepting.store(true);
    event_thread->Create(&Allegro5EventHandler::Allegro5EventThreadProcess, this);
    event_thread->Start();
    if (event_thread->Running()) {
      // An exit on the event thread itself leaves that thread alone: it is the one
      // running the exit. So does an exit on a thread the event thread waits on,
      // which would not end before that thread does.
      Allegro5Workers::Enlist(this, [this] {
        if (!event_thread) return;
        const Allegro5WorkerWait ending(event_thread);
        if (!ending.Allowed()) return;
        EndEventThread();
        event_thread->Destroy();
      });
      return true;
    }
  }
  if (!event_queue) {
    KavelError() << "Allegro5EventHandler::Create : Failed to create event_queue." << std::endl;
  } else if (!mutex->Valid()) {
    KavelError() << "Allegro5EventHandler::Create : Failed to create valid mutex." << std::endl;
  } else if (!cond_var->Valid()) {
    KavelError() << "Allegro5EventHandler::Create : Failed to create valid condition variable." << std::endl;
  } else {
    KavelError() << "Allegro5EventHandler::Create : Failed to create Allegro5EventThreadProcess thread." << std::endl;
  }
  Destroy();
  return false;
}

void Allegro5EventHandler::EndEventThread() {
  if (!event_thread || !event_thread->Running() || KavelThread::Current() == event_thread) return;
  const Allegro5EndingWorker ending;
  KavelInfo() << StringPrintF("Allegro5EventHandler::Destroy (this = %p) - emitting close event to KavelThread %p",
                              static_cast<void*>(this), static_cast<void*>(event_thread))
              << std::endl;
  // The close command is always heard: the control source is registered with the
  // event queue for as long as the thread lives.
  if (mailbox.Post(kEndCommand)) event_thread->FinishThread();
}

bool Allegro5EventHandler::InsideOwnDelivery() const {
  return KavelCallbackScope::Inside(static_cast<const KavelEventListener*>(this)) ||
         KavelCallbackScope::Inside(static_cast<const KavelEventSource*>(this));
}

bool Allegro5EventHandler::DestroyRefused() {
  // Freeing the handler from inside its own delivery works (the delivery returns
  // without touching it), but a Destroy that leaves the object in place would have
  // the delivery go on with its mutex and condition variable gone; and on the
  // event thread, ending the thread would wait for itself.
  const bool own_thread = event_thread && KavelThread::Current() == event_thread;
  if (destructing || (!own_thread && !InsideOwnDelivery())) return false;
  KavelError() << StringPrintF("Allegro5EventHandler::Destroy - refusing to destroy %s %s: it would wait for "
                               "itself or leave a delivery on freed parts; destroy it once the delivery has "
                               "returned, from the thread that owns it.",
                               FullName(), own_thread ? "on its own event thread" : "inside its own delivery")
               << std::endl;
  return true;
}

bool Allegro5EventHandler::CreateRefused() {
  // Create begins with a Destroy that is refused here, and would go on to start a
  // second event thread on the queue that the calling one still serves.
  const bool own_thread = event_thread && KavelThread::Current() == event_thread;
  if (!own_thread && !InsideOwnDelivery()) return false;
  KavelError() << StringPrintF(
                      "Allegro5EventHandler::Create - refusing to create %s %s: the call runs on the "
                      "event thread and parts it would replace; create it again once the delivery has "
                      "returned, from the thread that owns it.",
                      FullName(), own_thread ? "on its own event thread" : "inside its own delivery")
               << std::endl;
  return true;
}

void Allegro5EventHandler::Destroy() {
  if (DestroyRefused()) return;
  // A delivery that reaches the handler without a source's list is published
  // before it looks at the flag, and the fence orders the flag's lowering before
  // the wait's look at the publications: such a delivery either sees the flag down
  // or is waited for. One that a source took from its list was published under the
  // source's guard, which StopAll takes as it cuts the link, so once the links are
  // cut none begins unseen. A delivery of the calling thread itself (the handler
  // freed by a listener it called) is not waited for: it returns without touching
  // what goes here.
  accepting.store(false);
  KavelCallbackScope::FenceAfterFlag();
  StopAllAndWait();
  // A consumer asleep in a wait here is woken with the empty event before what it
  // sleeps on goes.
  CloseWaits();
  Allegro5Workers::Discharge(this);
  if (!event_thread) return;
  KavelInfo() << StringPrintF(
                     "Allegro5EventHandler::Destroy (this = %p) - on entrance : Running = %s , on KavelThread %p",
                     static_cast<void*>(this), event_thread->Running() ? "true" : "false",
                     static_cast<void*>(event_thread))
              << std::endl;
  EndEventThread();
  delete event_thread;
  event_thread = nullptr;
  SetOwnerThread(nullptr);
  if (event_queue) {
    // Allegro frees every queue when its system is uninstalled.
    if (al_is_system_installed()) {
      if (mailbox.ControlSource()) al_unregister_event_source(event_queue, mailbox.ControlSource());
      al_destroy_event_queue(event_queue);
    }
    event_queue = nullptr;
  }
  mailbox.Destroy();
  delete mutex;
  mutex = nullptr;
  delete cond_var;
  cond_var = nullptr;
}

bool Allegro5EventHandler::Valid() {
  return event_queue && mutex && mutex->Valid() && cond_var && cond_var->Valid() && event_thread &&
         event_thread->Valid();
}

template <class Delivery>
void Allegro5EventHandler::Admit(Delivery deliver) {
  // A producer that already sees the flag down is not published at all: else a
  // few that keep calling could keep Destroy waiting.
  if (!accepting.load(std::memory_order_relaxed)) return;
  const KavelCallbackScope delivery(static_cast<const KavelEventListener*>(this));
  if (accepting.load()) deliver();
}

void Allegro5EventHandler::RespondToEvent(KavelEvent event, KavelThread* thread) {
  Admit([&] { KavelEventHandler::RespondToEvent(event, thread); });
}

void Allegro5EventHandler::DeliverBatch(std::vector<KavelEvent>& batch, KavelThread* thread) {
  if (batch.empty()) return;
  Admit([&] { RespondToEvents(batch.data(), batch.size(), thread); });
  batch.clear();
  cond_var->Broadcast();
}

void Allegro5EventHandler::SetBatchLimit(std::size_t limit) {
  batch_limit.store(limit < 1 ? 1 : limit, std::memory_order_relaxed);
}

bool Allegro5EventHandler::Running() { return event_thread && event_thread->Running(); }

bool Allegro5EventHandler::RegisterNativeSource(ALLEGRO_EVENT_SOURCE* source) {
  if (!event_queue || !source) return false;
  al_register_event_source(event_queue, source);
  return true;
}

void Allegro5EventHandler::UnregisterNativeSource(ALLEGRO_EVENT_SOURCE* source) {
  if (event_queue && source) al_unregister_event_source(event_queue, source);
}

intptr_t Allegro5EventHandler::Allegro5EventThreadProcess(KavelThread* thread, void* data) {
  Allegro5EventHandler* handler = static_cast<Allegro5EventHandler*>(data);
  KavelInfo() << StringPrintF("Allegro5EventThreadProcess process starting on KavelThread %p",
                              static_cast<void*>(thread))
              << std::endl;
  // Every event already waiting when the thread wakes is taken too and queued with
  // the first under one hold of the handler's mutex, up to a batch's worth; a
  // command is acted on only after the events that came before it are delivered.
  std::vector<KavelEvent> batch;
  batch.reserve(kBatchLimit);
  bool ending = false;
  while (!ending) {
    if (thread->ShouldStop()) KavelInfo() << "Allegro5EventThreadProcess : ShouldStop = TRUE" << std::endl;
    ALLEGRO_EVENT native;
    al_wait_for_event(handler->event_queue, &native);
    // Windows are looked up for this batch from here on, and a window that closes
    // meanwhile waits until the batch is delivered before it clears its name from
    // the queues; the wait above stays outside, or a close would wait for an event.
    const Allegro5WindowLookupSection converting;
    const std::size_t limit = handler->batch_limit.load(std::memory_order_relaxed);
    do {
      if (handler->mailbox.IsCommand(native)) {
        handler->DeliverBatch(batch, thread);
        if (Allegro5Mailbox::CommandOf(native) == kEndCommand) {
          ending = true;
          break;
        }
        KavelWarn() << "Event not recognized by event thread process." << std::endl;
        continue;
      }
      // Reference-counted user events of other sources are released once taken.
      if (ALLEGRO_EVENT_TYPE_IS_USER(native.type)) al_unref_user_event(&native.user);
      // The first user type from any other source is some other mailbox's command.
      if (native.type == KAVEL_EVENT_USER_START) continue;
      KavelEvent event;
      if (!ConvertAllegroEvent(native, &event, true)) continue;
      event.source = handler;
      batch.push_back(event);
    } while (batch.size() < limit && al_get_next_event(handler->event_queue, &native));
    handler->DeliverBatch(batch, thread);
  }
  KavelInfo() << StringPrintF("Allegro5EventThreadProcess signaled to close thread %p.", static_cast<void*>(thread))
              << std::endl;
  KavelInfo() << StringPrintF("Allegro5EventThreadProcess process stopping on KavelThread %p",
                              static_cast<void*>(thread))
              << std::endl;
  return reinterpret_cast<intptr_t>(handler);
}
