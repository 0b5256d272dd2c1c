#include "Allegro5Mailbox.hpp"

#include <cstring>

#include "Allegro5Thread.hpp"
#include "KavelThread.hpp"

namespace {

// How long a sender waits for an echo before it looks again whether the worker
// still runs; an echo that arrives ends the wait at once.
const double kEchoPollSeconds = 0.05;

}  // namespace

Allegro5Mailbox::Allegro5Mailbox() : reply_queue(nullptr), control_ready(false), next_serial(0) {
  std::memset(&control_source, 0, sizeof(control_source));
  std::memset(&reply_source, 0, sizeof(reply_source));
}

Allegro5Mailbox::~Allegro5Mailbox() { Destroy(); }

bool Allegro5Mailbox::Create(bool with_replies) {
  Destroy();
  if (with_replies) {
    // Allegro cannot make a queue before its system is installed.
    if (!al_is_system_installed()) return false;
    reply_queue = al_create_event_queue();
    if (!reply_queue) return false;
    al_init_user_event_source(&reply_source);
    al_register_event_source(reply_queue, &reply_source);
  }
  al_init_user_event_source(&control_source);
  control_ready = true;
  return true;
}

void Allegro5Mailbox::Destroy() {
  std::lock_guard<std::mutex> lock(send_mutex);
  if (reply_queue) {
    // Allegro frees every queue when its system is uninstalled.
    if (al_is_system_installed()) {
      al_unregister_event_source(reply_queue, &reply_source);
      al_destroy_event_queue(reply_queue);
    }
    al_destroy_user_event_source(&reply_source);
    std::memset(&reply_source, 0, sizeof(reply_source));
    reply_queue = nullptr;
  }
  if (control_ready) {
    al_destroy_user_event_source(&control_source);
    std::memset(&control_source, 0, sizeof(control_source));
    control_ready = false;
  }
}

bool Allegro5Mailbox::IsCommand(const ALLEGRO_EVENT& event) const {
  return control_ready && event.type == kCommandType && event.any.source == &control_source;
}

bool Allegro5Mailbox::Echo(const ALLEGRO_EVENT& command) {
  if (!reply_queue || !al_is_system_installed()) return false;
  ALLEGRO_EVENT copy = command;
  return al_emit_user_event(&reply_source, &copy, nullptr);
}

bool Allegro5Mailbox::EmitCommand(intptr_t command, intptr_t serial) {
  // Emitting stamps the event with Allegro's clock, which needs its system.
  if (!control_ready || !al_is_system_installed()) return false;
  ALLEGRO_EVENT event;
  std::memset(&event, 0, sizeof(event));
  event.user.type = kCommandType;
  event.user.data1 = command;
  event.user.data2 = serial;
  return al_emit_user_event(&control_source, &event, nullptr);
}

bool Allegro5Mailbox::Post(intptr_t command) { return EmitCommand(command, ++next_serial); }

Allegro5Mailbox::SendResult Allegro5Mailbox::Send(intptr_t command, KavelThread* worker) {
  if (!worker) return kNotAnswered;
  // Entered before the senders' lock: a sender waiting for that lock waits on the
  // worker too, through the sender ahead of it.
  const Allegro5WorkerWait wait(worker);
  if (!wait.Allowed()) return kWorkerAwaitsCaller;
  std::lock_guard<std::mutex> lock(send_mutex);
  if (!reply_queue || !worker->Running()) return kNotAnswered;
  const intptr_t serial = ++next_serial;
  if (!EmitCommand(command, serial)) return kNotAnswered;
  auto answers = [&](const ALLEGRO_EVENT& event) {
    return event.any.source == &reply_source && event.type == kCommandType && event.user.data1 == command &&
           event.user.data2 == serial;
  };
  ALLEGRO_EVENT event;
  for (;;) {
    if (al_wait_for_event_timed(reply_queue, &event, kEchoPollSeconds)) {
      if (answers(event)) return kEchoed;
      continue;
    }
    // The worker may since have come to wait on the caller, freeing a listener
    // that the caller is delivering into.
    if (!wait.StillAllowed()) return kWorkerAwaitsCaller;
    if (!worker->Running()) {
      // A worker echoes before it ends, so an echo it sent is queued by now.
      while (al_get_next_event(reply_queue, &event)) {
        if (answers(event)) return kEchoed;
      }
      return kNotAnswered;
    }
  }
}

int Allegro5Mailbox::DiscardReplies() {
  std::unique_lock<std::mutex> lock(send_mutex, std::try_to_lock);
  if (!lock.owns_lock() || !reply_queue) return 0;
  int count = 0;
  ALLEGRO_EVENT event;
  while (al_get_next_event(reply_queue, &event)) ++count;
  return count;
}
