#include "Allegro5EventHandler.hpp"

#include <thread>

#include "Allegro5ConditionVar.hpp"
#include "Allegro5EventConversion.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Workers.hpp"
#include "CXX11Mutex.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

const intptr_t kEndCommand = 0;

}  // namespace

Allegro5EventHandler::Allegro5EventHandler(std::string object_name, bool delay_emit)
    : KavelEventHandler("Allegro5EventHandler", std::move(object_name), delay_emit),
      event_queue(nullptr),
      event_thread(nullptr),
      accepting(false),
      deliveries(0) {}

Allegro5EventHandler::~Allegro5EventHandler() { Destroy(); }

bool Allegro5EventHandler::Create() {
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
    accepting.store(true);
    event_thread->Create(&Allegro5EventHandler::Allegro5EventThreadProcess, this);
    event_thread->Start();
    if (event_thread->Running()) {
      Allegro5Workers::Enlist(this, [this] {
        EndEventThread();
        if (event_thread) event_thread->Destroy();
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
  if (!event_thread || !event_thread->Running()) return;
  KavelInfo() << StringPrintF("Allegro5EventHandler::Destroy (this = %p) - emitting close event to KavelThread %p",
                              static_cast<void*>(this), static_cast<void*>(event_thread))
              << std::endl;
  // The close command is always heard: the control source is registered with the
  // event queue for as long as the thread lives.
  if (mailbox.Post(kEndCommand)) event_thread->FinishThread();
}

void Allegro5EventHandler::Destroy() {
  StopAll();
  // A producer counts itself in before it looks at the flag, so once the count is
  // seen at zero after the flag went down, no delivery can reach the parts below.
  accepting.store(false);
  while (deliveries.load() != 0) std::this_thread::yield();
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

void Allegro5EventHandler::RespondToEvent(KavelEvent event, KavelThread* thread) {
  deliveries.fetch_add(1);
  if (accepting.load()) KavelEventHandler::RespondToEvent(event, thread);
  deliveries.fetch_sub(1);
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
  for (;;) {
    if (thread->ShouldStop()) KavelInfo() << "Allegro5EventThreadProcess : ShouldStop = TRUE" << std::endl;
    ALLEGRO_EVENT native;
    al_wait_for_event(handler->event_queue, &native);
    if (handler->mailbox.IsCommand(native)) {
      if (Allegro5Mailbox::CommandOf(native) == kEndCommand) break;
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
    handler->DispatchEvent(event, thread);
    handler->cond_var->Broadcast();
  }
  KavelInfo() << StringPrintF("Allegro5EventThreadProcess signaled to close thread %p.", static_cast<void*>(thread))
              << std::endl;
  KavelInfo() << StringPrintF("Allegro5EventThreadProcess process stopping on KavelThread %p",
                              static_cast<void*>(thread))
              << std::endl;
  return reinterpret_cast<intptr_t>(handler);
}
