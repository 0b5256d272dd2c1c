#include "KavelEventHandler.hpp"

#include <optional>
#include <thread>

#include "KavelCallbackScope.hpp"
#include "KavelMutex.hpp"
#include "KavelThread.hpp"

namespace {
// Holds a handler's mutex, when it has one, naming the thread and call site.
class QueueLock {
 public:
  QueueLock(KavelMutex* mutex, KavelThread* thread, const char* site) : mutex(mutex), thread(thread), site(site) {
    if (mutex) ThreadLockMutex(thread, mutex, site);
  }
  ~QueueLock() {
    if (mutex) ThreadUnLockMutex(thread, mutex, site);
  }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;

 private:
  KavelMutex* mutex;
  KavelThread* thread;
  const char* site;
};

template <class Queue>
bool PopFront(Queue& queue, KavelEvent& event) {
  if (queue.empty()) return false;
  event = queue.front();
  queue.pop_front();
  return true;
}

// Enough for a queue that runs some 28,000 events ahead of its consumer (as a
// producer does that runs a whole time slice while its consumer waits for the
// processor); a longer burst gives the rest back to the heap as it drains.
const int kKeptBlocks = 4096;

// How many times a consumer looks again at an empty queue before it goes to sleep.
// A busy producer brings the next event well within the spin, and a consumer that
// sleeps costs that producer a wake-up; an idle queue costs the spin, a few
// microseconds, once per wait.
const int kWaitSpins = 64;

inline void SpinPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

KavelEventHandler::BlockCache::~BlockCache() {
  while (free_blocks) {
    FreeBlock* next = free_blocks->next;
    ::operator delete(free_blocks);
    free_blocks = next;
  }
}

void* KavelEventHandler::BlockCache::Take(std::size_t bytes) {
  if (bytes != block_bytes || !free_blocks) return ::operator new(bytes);
  FreeBlock* block = free_blocks;
  free_blocks = block->next;
  --kept;
  return block;
}

void KavelEventHandler::BlockCache::Give(void* block, std::size_t bytes) {
  if (block_bytes == 0 && bytes >= sizeof(FreeBlock)) block_bytes = bytes;
  if (bytes != block_bytes || kept == kKeptBlocks) return ::operator delete(block);
  free_blocks = new (block) FreeBlock{free_blocks};
  ++kept;
}

KavelEventHandler::KavelEventHandler(std::string class_name, std::string object_name, bool delay_emit)
    : KavelObject(std::move(class_name), std::move(object_name), true),
      KavelEventSource(Joiners::kWaitForTheNextEvent),
      delay_emit(delay_emit) {}

KavelEventHandler::~KavelEventHandler() {
  Clear(nullptr);
  // A delivery that another thread took from a source's list before the link was
  // cut may still be queueing: the queue goes only once it has left.
  StopAllAndWait();
}

bool KavelEventHandler::ConditionVarMade() const { return cond_var && cond_var->Valid(); }

void KavelEventHandler::SubscribeListener(KavelEventListener* listener) {
  QueueLock lock(mutex, owner_thread, "virtual void KavelEventHandler::SubscribeListener(KavelEventListener*)");
  KavelEventSource::SubscribeListener(listener);
}

void KavelEventHandler::UnsubscribeListener(KavelEventListener* listener) {
  QueueLock lock(mutex, owner_thread, "virtual void KavelEventHandler::UnsubscribeListener(KavelEventListener*)");
  KavelEventSource::UnsubscribeListener(listener);
}

void KavelEventHandler::StopBroadcasting() {
  std::vector<KavelEventListener*> copy;
  {
    QueueLock lock(mutex, owner_thread, "virtual void KavelEventHandler::StopBroadcasting()");
    copy = Listeners();
  }
  for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
    (*it)->StopListeningTo(this);
    // See KavelEventSource::StopBroadcasting: a link made without ListenTo.
    KavelEventSource::UnsubscribeListener(*it);
  }
}

void KavelEventHandler::RespondToEvent(KavelEvent event, KavelThread* thread) { RespondToEvents(&event, 1, thread); }

void KavelEventHandler::RespondToEvents(const KavelEvent* events, std::size_t count, KavelThread* thread) {
  if (count == 0 || !ConditionVarMade()) return;
  {
    QueueLock lock(mutex, thread, "virtual void KavelEventHandler::RespondToEvent(KavelEvent, KavelThread*)");
    for (std::size_t i = 0; i < count; ++i) queue.push_back(events[i]);
    queued.store(queue.size(), std::memory_order_relaxed);
  }
  // No wake-up is lost without the condition variable's lock when nobody sleeps.
  // A waiter counts itself in `sleepers` under that lock and only then looks at
  // the queue under `mutex`. If its look came before this push, its count came
  // before its unlock of `mutex`, which came before this push's lock, so the load
  // below sees the count, and passing through the condition variable's lock puts
  // the signals after the waiter is asleep. If its look came after the push, it
  // found the events and does not sleep. (Without a mutex the queue itself is
  // unguarded.)
  //
  // One pass through the lock after a waiter counted itself in is enough: the
  // waiter was asleep when that producer held the lock, so every signal after it
  // reaches a sleeping waiter. A later producer that sees the pass (the waiter
  // clears the mark before its look, so the queue's mutex orders the clearing
  // before this push) signals without the lock.
  if (sleepers.load() != 0 && !waiter_met.load(std::memory_order_acquire)) {
    cond_var->Lock();
    waiter_met.store(true, std::memory_order_release);
    cond_var->Unlock();
  }
  // Each event is announced, then passed on, in the order of the batch: a batch
  // differs from as many single deliveries only in sharing one hold of the mutex.
  // A listener may free this handler: nothing of it is touched then.
  const KavelCallbackScope scope(static_cast<const KavelEventSource*>(this));
  for (std::size_t i = 0; i < count; ++i) {
    cond_var->Signal();
    if (delay_emit || ListenerCount() == 0) continue;
    EmitEvent(events[i], thread);
    if (scope.Gone()) return;
  }
}

void KavelEventHandler::ListenTo(KavelEventSource* source) { ListenTo(source, nullptr); }

void KavelEventHandler::StopListeningTo(KavelEventSource* source) { StopListeningTo(source, nullptr); }

void KavelEventHandler::ListenTo(KavelEventSource* source, KavelThread* thread) {
  QueueLock lock(mutex, thread, "void KavelEventHandler::ListenTo(KavelEventSource*, KavelThread*)");
  KavelEventListener::ListenTo(source);
}

void KavelEventHandler::StopListeningTo(KavelEventSource* source, KavelThread* thread) {
  QueueLock lock(mutex, thread, "void KavelEventHandler::StopListeningTo(KavelEventSource*, KavelThread*)");
  KavelEventListener::StopListeningTo(source);
}

void KavelEventHandler::Clear(KavelThread* thread) {
  QueueLock lock(mutex, thread, "void KavelEventHandler::Clear(KavelThread*)");
  queue.clear();
  queued.store(0, std::memory_order_relaxed);
}

bool KavelEventHandler::HasEvent(KavelThread* thread) {
  QueueLock lock(mutex, thread, "bool KavelEventHandler::HasEvent(KavelThread*)");
  return !queue.empty();
}

KavelEvent KavelEventHandler::TakeNextEvent(KavelThread* thread) {
  KavelEvent event;
  {
    QueueLock lock(mutex, thread, "KavelEvent KavelEventHandler::TakeNextEvent(KavelThread*)");
    PopFront(queue, event);
    queued.store(queue.size(), std::memory_order_relaxed);
  }
  if (delay_emit) EmitEvent(event, thread);
  return event;
}

KavelEvent KavelEventHandler::PeekNextEvent(KavelThread* thread) {
  QueueLock lock(mutex, thread, "KavelEvent KavelEventHandler::PeekNextEvent(KavelThread*)");
  return queue.empty() ? KavelEvent() : queue.front();
}

class KavelEventHandler::WaitEntry {
 public:
  explicit WaitEntry(KavelEventHandler* handler) : handler(handler) {
    handler->waits_inside.fetch_add(1);
    open = !handler->waits_closed.load();
  }
  ~WaitEntry() { handler->waits_inside.fetch_sub(1); }
  WaitEntry(const WaitEntry&) = delete;
  WaitEntry& operator=(const WaitEntry&) = delete;
  bool Open() const { return open; }

 private:
  KavelEventHandler* const handler;
  bool open;
};

KavelEventHandler::Waited KavelEventHandler::Await(KavelEvent& event, KavelThread* thread, const double* seconds,
                                                   const char* site) {
  const WaitEntry entry(this);
  if (!entry.Open() || !ConditionVarMade()) return Waited::kEnded;
  if (TakeSoon(event, thread, site)) return Waited::kTaken;
  // The second look and the start of the wait both happen under the condition
  // variable's lock, after the count went up: see RespondToEvent for why no
  // producer then leaves this waiter asleep. CloseWaits raises its flag before it
  // passes through the same lock, so a waiter that saw the flag down is asleep by
  // the time it is woken.
  cond_var->Lock();
  sleepers.fetch_add(1);
  waiter_met.store(false);
  const bool taken = TakeQueued(event, thread, site);
  const bool closed = !taken && waits_closed.load();
  int timed_out = 0;
  if (!taken && !closed) timed_out = seconds ? cond_var->WaitForLocked(*seconds) : (cond_var->WaitLocked(), 0);
  sleepers.fetch_sub(1);
  cond_var->Unlock();
  if (taken) return Waited::kTaken;
  if (closed) return Waited::kEnded;
  if (timed_out) return Waited::kTimedOut;
  // Woken: the next event as TakeNextEvent takes it, the empty one if it is gone.
  if (TakeQueued(event, thread, "KavelEvent KavelEventHandler::TakeNextEvent(KavelThread*)")) return Waited::kTaken;
  return KavelStoppableWait::CallingThreadAskedToStop() ? Waited::kEnded : Waited::kNone;
}

// Nothing of the handler is read once the wait has left it, unless it passes on
// what the wait took: a free may have begun meanwhile.
KavelEvent KavelEventHandler::WaitForEvent(KavelThread* thread) {
  const bool emit = delay_emit;
  KavelEvent event;
  const Waited waited = Await(event, thread, nullptr, "KavelEvent KavelEventHandler::WaitForEvent(KavelThread*)");
  // A wake-up passes on what it took, the empty event included.
  if (emit && waited != Waited::kEnded) EmitEvent(event, thread);
  return event;
}

KavelEvent KavelEventHandler::WaitForEvent(double seconds, KavelThread* thread) {
  const bool emit = delay_emit;
  KavelEvent event;
  const Waited waited =
      Await(event, thread, &seconds, "KavelEvent KavelEventHandler::WaitForEvent(double, KavelThread*)");
  if (emit && (waited == Waited::kTaken || waited == Waited::kNone)) EmitEvent(event, thread);
  return event;
}

void KavelEventHandler::CloseWaits() {
  waits_closed.store(true);
  if (ConditionVarMade()) {
    cond_var->Lock();
    cond_var->Broadcast();
    cond_var->Unlock();
  }
  while (waits_inside.load() != 0) std::this_thread::yield();
}

void KavelEventHandler::ReopenWaits() { waits_closed.store(false); }

bool KavelEventHandler::TakeSoon(KavelEvent& event, KavelThread* thread, const char* site) {
  // The count of queued events spares an empty queue's lock: a consumer that has
  // drained the queue would otherwise take it from the producer at every look. A
  // stale count only sends the look under the lock, and the caller's second look
  // under the condition variable's lock decides.
  for (int i = 0; i < kWaitSpins; ++i) {
    if (queued.load(std::memory_order_relaxed) != 0 && TakeQueued(event, thread, site)) return true;
    SpinPause();
  }
  return false;
}

bool KavelEventHandler::TakeQueued(KavelEvent& event, KavelThread* thread, const char* site) {
  QueueLock lock(mutex, thread, site);
  const bool taken = PopFront(queue, event);
  queued.store(queue.size(), std::memory_order_relaxed);
  return taken;
}

KavelEvent KavelEventHandler::WaitForEventType(KAVEL_EVENT_TYPE type, KavelThread* thread) {
  static const char* const site = "KavelEvent KavelEventHandler::WaitForEvent(KavelThread*)";
  const bool emit = delay_emit;
  // The whole loop is one wait, which a free waits for, but for a handler that
  // passes on what it takes: the listeners of that delivery may free the handler,
  // and their free would then wait for its own caller.
  std::optional<WaitEntry> whole;
  if (!emit) whole.emplace(this);
  for (;;) {
    KavelEvent event;
    const Waited waited = Await(event, thread, nullptr, site);
    if (waited == Waited::kEnded) return KavelEvent();
    if (emit) EmitEvent(event, thread);
    if (event.type == type) return event;
  }
}

std::vector<KavelEvent> KavelEventHandler::Filter(bool by_type, KAVEL_EVENT_TYPE type, bool by_source,
                                                  KavelEventSource* source, KavelThread* thread, const char* site) {
  std::vector<KavelEvent> matches;
  QueueLock lock(mutex, thread, site);
  EventQueue rest(queue.get_allocator());
  for (const KavelEvent& event : queue) {
    const bool match = (!by_type || event.type == type) && (!by_source || event.source == source);
    if (match) {
      matches.push_back(event);
    } else {
      rest.push_back(event);
    }
  }
  queue.swap(rest);
  queued.store(queue.size(), std::memory_order_relaxed);
  return matches;
}

std::vector<KavelEvent> KavelEventHandler::FilterEvents(KAVEL_EVENT_TYPE type, KavelThread* thread) {
  return Filter(true, type, false, nullptr, thread,
                "std::vector<KavelEvent> KavelEventHandler::FilterEvents(KAVEL_EVENT_TYPE, KavelThread*)");
}

std::vector<KavelEvent> KavelEventHandler::FilterEvents(KavelEventSource* source, KavelThread* thread) {
  return Filter(false, KAVEL_EVENT_NONE, true, source, thread,
                "std::vector<KavelEvent> KavelEventHandler::FilterEvents(KavelEventSource*, KavelThread*)");
}

std::vector<KavelEvent> KavelEventHandler::FilterEvents(KAVEL_EVENT_TYPE type, KavelEventSource* source,
                                                        KavelThread* thread) {
  return Filter(true, type, true, source, thread,
                "std::vector<KavelEvent> KavelEventHandler::FilterEvents(KAVEL_EVENT_TYPE, KavelEventSource*, "
                "KavelThread*)");
}

int KavelEventHandler::ForgetWindow(KavelGraphicsContext* window, KavelThread* thread) {
  if (!window) return 0;
  QueueLock lock(mutex, thread, "int KavelEventHandler::ForgetWindow(KavelGraphicsContext*, KavelThread*)");
  int cleared = 0;
  for (KavelEvent& event : queue) {
    if (event.window != window) continue;
    event.window = nullptr;
    ++cleared;
  }
  return cleared;
}

void KavelEventHandler::InsertEventFront(KavelEvent event, KavelThread* thread) {
  QueueLock lock(mutex, thread, "void KavelEventHandler::InsertEventFront(KavelEvent, KavelThread*)");
  queue.push_front(event);
  queued.store(queue.size(), std::memory_order_relaxed);
}

void KavelEventHandler::StopAll() {
  StopBroadcasting();
  StopListening();
}

void KavelEventHandler::StopAllAndWait() {
  StopBroadcasting();
  StopListeningAndWait();
}

void KavelEventHandler::DispatchEvent(KavelEvent event, KavelThread* thread) { RespondToEvent(event, thread); }
