#include "Allegro5EventHandler.hpp"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <thread>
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

// Hands each live thread a delivery slot number of its own, and takes it back when
// the thread ends; -1 when every number is taken.
class SlotNumbers {
 public:
  static SlotNumbers& Instance() {
    static SlotNumbers* numbers = new SlotNumbers();  // threads may end after exit
    return *numbers;
  }
  int Take(int count) {
    std::lock_guard<std::mutex> lock(guard);
    if (!free_numbers.empty()) {
      const int number = free_numbers.back();
      free_numbers.pop_back();
      return number;
    }
    return next < count ? next++ : -1;
  }
  void Give(int number) {
    if (number < 0) return;
    std::lock_guard<std::mutex> lock(guard);
    free_numbers.push_back(number);
  }

 private:
  std::mutex guard;
  std::vector<int> free_numbers;
  int next = 0;
};

// A thread's slot number, for as long as the thread runs. A number passes to a new
// thread only after its old thread has ended, when no delivery of it is under way.
struct SlotLease {
  explicit SlotLease(int count) : number(SlotNumbers::Instance().Take(count)) {}
  ~SlotLease() { SlotNumbers::Instance().Give(number); }
  const int number;
};

// The calling thread's slot number, taken on its first delivery; -1 when every
// number is taken.
int CallingThreadSlot(int count) {
  thread_local const SlotLease lease(count);
  return lease.number;
}

// What a delivery's callback scope tells Destroy: which count it went into.
const int kSlotDelivery = 1;
const int kSharedDelivery = 2;

// The two halves of an asymmetric fence between a delivery's count-in and its
// look at the flag, and Destroy's lowering of the flag and its look at the counts.
// With the kernel's process-wide barrier, Destroy (rare) pays for the fence on
// every running thread of the process and a delivery (one per event) needs only
// to keep its store and its load in program order; without it, a delivery counts
// in with an exchange, as the deliveries that share a count always do.
// ThreadSanitizer does not see the kernel's barrier, so its builds use exchanges.
class DeliveryFence {
 public:
  static bool Asymmetric() {
    static const bool registered = Register();
    return registered;
  }
  // Between a delivery's count-in and its look at the flag.
  static void Light() { std::atomic_signal_fence(std::memory_order_seq_cst); }
  // Between Destroy's lowering of the flag and its look at the counts. Without the
  // kernel's barrier nothing is needed here: the count-ins are then exchanges, and
  // with the flag's store and the counts' loads all sequentially consistent, a
  // delivery that saw the flag up is counted in when its count is read.
  static void Heavy() {
    if (!Asymmetric()) return;
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
    // Deliveries count in without a full barrier, so one must still reach every
    // thread: the slower system-wide barrier needs no registration, and Register
    // made sure the kernel has both.
    syscall(__NR_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0);
  }

 private:
  static bool Register() {
#if defined(__SANITIZE_THREAD__)
    return false;
#else
    const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    const long needed = MEMBARRIER_CMD_PRIVATE_EXPEDITED | MEMBARRIER_CMD_GLOBAL;
    if (commands < 0 || (commands & needed) != needed) return false;
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
#endif
  }
};

// Registered while static initialisers run, before any thread of the process
// exists: the kernel then only marks the process, whereas a process with threads
// waits for a grace period of its scheduler, tens of milliseconds of start-up on a
// busy machine.
const bool kDeliveryFenceRegistered = DeliveryFence::Asymmetric();

// Counts a delivery in from before its look at the flag until it has left, also
// when it leaves by an exception. A count that several threads share needs a
// locked instruction at either end. A thread's own slot is written by that thread
// alone (a delivery it sets off through a chain of handlers back to this one
// counts on top of its own): its count-in is a store, ordered before the look at
// the flag by the fence (or, without the asymmetric fence, an exchange), and the
// end needs only a release, after which Destroy may free what the delivery used.
class DeliveryCount {
 public:
  DeliveryCount(std::atomic<int>& count, bool own) : count(count), own(own), before(0) {
    if (!own) {
      count.fetch_add(1);
      return;
    }
    before = count.load(std::memory_order_relaxed);
    if (DeliveryFence::Asymmetric()) {
      count.store(before + 1, std::memory_order_relaxed);
      DeliveryFence::Light();
    } else {
      count.exchange(before + 1);
    }
  }
  // The handler went during the delivery, and its counts with it.
  void Abandon() { abandoned = true; }
  ~DeliveryCount() {
    if (abandoned) return;
    if (own) {
      count.store(before, std::memory_order_release);
    } else {
      count.fetch_sub(1);
    }
  }
  DeliveryCount(const DeliveryCount&) = delete;
  DeliveryCount& operator=(const DeliveryCount&) = delete;

 private:
  std::atomic<int>& count;
  const bool own;
  int before;
  bool abandoned = false;
};

}  // namespace

Allegro5EventHandler::Allegro5EventHandler(std::string object_name, bool delay_emit)
    : KavelEventHandler("Allegro5EventHandler", std::move(object_name), delay_emit),
      event_queue(nullptr),
      event_thread(nullptr),
      batch_limit(kBatchLimit),
      accepting(false),
      deliveries(0) {}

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
  KavelInfo() << StringPrintF("Allegro5EventHandler::Destroy (this = %p) - emitting close event to KavelThread %p",
                              static_cast<void*>(this), static_cast<void*>(event_thread))
              << std::endl;
  // The close command is always heard: the control source is registered with the
  // event queue for as long as the thread lives.
  if (mailbox.Post(kEndCommand)) event_thread->FinishThread();
}

bool Allegro5EventHandler::DestroyRefused() {
  // Freeing the handler from inside its own delivery works (the delivery returns
  // without touching it), but a Destroy that leaves the object in place would have
  // the delivery go on with its mutex and condition variable gone; and on the
  // event thread, ending the thread would wait for itself.
  const bool own_thread = event_thread && KavelThread::Current() == event_thread;
  if (destructing || (!own_thread && !KavelCallbackScope::Inside(this))) return false;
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
  if (!own_thread && !KavelCallbackScope::Inside(this)) return false;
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
  StopAll();
  // A producer counts itself in before it looks at the flag, and the fence orders
  // the two steps here against those two: a producer either sees the flag down or
  // is counted in when its slot is read below, so once every count is seen at zero
  // after the flag went down, no delivery can reach the parts freed below. A
  // delivery of the calling thread itself (the handler freed by a listener it
  // called) is not waited for: it returns without touching what goes here.
  accepting.store(false);
  DeliveryFence::Heavy();
  const int own_slot =
      KavelCallbackScope::Depth(this, kSlotDelivery) > 0 ? CallingThreadSlot(kDeliverySlots) : -1;
  for (int i = 0; i < kDeliverySlots; ++i) {
    if (i == own_slot) continue;
    while (delivery_slots[i].depth.load() != 0) std::this_thread::yield();
  }
  const int own_shared = KavelCallbackScope::Depth(this, kSharedDelivery);
  while (deliveries.load() > own_shared) std::this_thread::yield();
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
  // A producer that already sees the flag down does not count itself in: else a
  // few that keep calling could keep the count above zero and Destroy waiting.
  if (!accepting.load(std::memory_order_relaxed)) return;
  const int slot = CallingThreadSlot(kDeliverySlots);
  const bool own = slot >= 0;
  const KavelCallbackScope scope(this, own ? kSlotDelivery : kSharedDelivery);
  DeliveryCount count(own ? delivery_slots[slot].depth : deliveries, own);
  if (accepting.load()) deliver();
  if (scope.Gone()) count.Abandon();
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
