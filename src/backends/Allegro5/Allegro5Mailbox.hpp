#ifndef KAVEL_ALLEGRO5_MAILBOX_HPP
#define KAVEL_ALLEGRO5_MAILBOX_HPP

#include <atomic>
#include <cstdint>
#include <mutex>

#include <allegro5/allegro.h>

#include "KavelEvent.hpp"

class KavelThread;

// The mailbox through which an owner commands its worker thread. Commands are
// Allegro user events of the first user type emitted on the control source, which
// the worker's own queue hears; a worker that answers echoes each command,
// unchanged, on the reply source, which only the reply queue hears.
//
// Every command carries a serial number in its second data word. Since the echo
// repeats it, an echo left in the reply queue by an earlier command (one that was
// posted without waiting, or whose sender gave up) never answers a later command
// with the same first word.
class Allegro5Mailbox {
 public:
  static const int kCommandType = KAVEL_EVENT_USER_START;

  Allegro5Mailbox();
  ~Allegro5Mailbox();
  Allegro5Mailbox(const Allegro5Mailbox&) = delete;
  Allegro5Mailbox& operator=(const Allegro5Mailbox&) = delete;

  // Initialises the control source and, with with_replies, the reply source and
  // the reply queue that hears it. False (with nothing made) when the queue fails.
  bool Create(bool with_replies);
  // Frees the sources and the reply queue; the owner unregisters the control
  // source from its worker's queue first.
  void Destroy();
  bool Valid() const { return control_ready; }
  bool HasReplies() const { return reply_queue != nullptr; }

  ALLEGRO_EVENT_SOURCE* ControlSource() { return control_ready ? &control_source : nullptr; }
  ALLEGRO_EVENT_SOURCE* ReplySource() { return reply_queue ? &reply_source : nullptr; }
  ALLEGRO_EVENT_QUEUE* ReplyQueue() { return reply_queue; }

  // The worker's side: a command is an event of the command type from this
  // mailbox's own control source; the same type from any other source is not.
  bool IsCommand(const ALLEGRO_EVENT& event) const;
  static intptr_t CommandOf(const ALLEGRO_EVENT& event) { return event.user.data1; }
  // Emits the command again, unchanged, on the reply source.
  bool Echo(const ALLEGRO_EVENT& command);

  // The sender's side. Post emits a command and does not wait; false when no queue
  // hears the control source.
  bool Post(intptr_t command);
  enum SendResult {
    kNotAnswered = 0,  // the worker was not running, or ended without the echo
    kEchoed = 1,
    // The worker is the calling thread, or waits on it (itself or through other
    // workers, or to free a listener the caller is delivering into), so the echo
    // would never come. The caller carries the command out without the worker;
    // one sent before the worker came to wait is carried out by it once more.
    kWorkerAwaitsCaller = 2,
  };
  // Sends a command and waits for its own echo, dropping every other reply taken
  // meanwhile; a worker busy with a delivery answers once it is free. Returns at
  // once, sending nothing, when the worker is not running or waits on the caller,
  // and stops waiting once the worker comes to wait on the caller.
  // The wait (with the wait for another sender of this mailbox to finish first)
  // is entered in the record of waits on workers.
  SendResult Send(intptr_t command, KavelThread* worker);
  // Takes every waiting reply without blocking and returns how many; does nothing
  // while a Send waits for its echo, so it never steals that echo.
  int DiscardReplies();

 private:
  bool EmitCommand(intptr_t command, intptr_t serial);

  ALLEGRO_EVENT_SOURCE control_source;
  ALLEGRO_EVENT_SOURCE reply_source;
  ALLEGRO_EVENT_QUEUE* reply_queue;
  bool control_ready;
  std::atomic<intptr_t> next_serial;
  // Senders of one mailbox act one at a time: a sender drops the replies that are
  // not its own, which could be another sender's.
  std::mutex send_mutex;
};

#endif
