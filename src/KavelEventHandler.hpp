#ifndef KAVEL_EVENT_HANDLER_HPP
#define KAVEL_EVENT_HANDLER_HPP

#include <atomic>
#include <cstddef>
#include <deque>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "KavelEvent.hpp"
#include "KavelEventListener.hpp"
#include "KavelEventSource.hpp"
#include "KavelObject.hpp"

class KavelConditionVar;
class KavelMutex;
class KavelThread;

// A listener that queues what it receives, and a source that passes events on to
// its own listeners: at once when they arrive, or when a consumer takes them if it
// was made with delay_emit. The backend's Create supplies the mutex that guards the
// queue (the operations on the lists take it too, though the lists have guards of
// their own, which alone the emission takes) and the condition variable the waits
// sleep on.
//
// Locking: no handler lock is held while another handler runs. The queue mutex is
// released before the condition variable is signalled and before an event is passed
// on. A waiter that finds the queue empty takes the condition variable's lock and
// looks again with the queue mutex inside it; a producer takes the condition
// variable's lock after its push, never nested, only while a waiter is counted in
// and no other producer has passed through that lock since the waiter counted in.
class KavelEventHandler : public KavelObject, public KavelEventListener, public KavelEventSource {
 public:
  KavelEventHandler(std::string class_name, std::string object_name, bool delay_emit);
  ~KavelEventHandler() override;

  void SubscribeListener(KavelEventListener* listener) override;
  void UnsubscribeListener(KavelEventListener* listener) override;
  // Copies the list under the lock and cuts each link after unlocking, since
  // cutting one takes the listener's own lock.
  void StopBroadcasting() override;
  virtual bool Create() = 0;
  virtual void Destroy() = 0;
  virtual bool Valid() = 0;
  // Queues the event, wakes a waiter and, unless delay_emit is set, passes the
  // event on by the rule of every emission; a handler's joiners wait for the next
  // event. Without a made condition variable the event is dropped.
  void RespondToEvent(KavelEvent event, KavelThread* thread) override;
  void ListenTo(KavelEventSource* source) override;
  void StopListeningTo(KavelEventSource* source) override;

  void ListenTo(KavelEventSource* source, KavelThread* thread);
  void StopListeningTo(KavelEventSource* source, KavelThread* thread);

  void Clear(KavelThread* thread);
  // True for the moment of the look only: another consumer may take the event.
  bool HasEvent(KavelThread* thread);
  // The oldest event, or the empty event. With delay_emit set, what is returned
  // (the empty event included) is passed on.
  KavelEvent TakeNextEvent(KavelThread* thread);
  KavelEvent PeekNextEvent(KavelThread* thread);
  // Blocks until an event is queued. A wait that is woken and finds the queue
  // empty (another consumer was first, or the late signal of an event that an
  // earlier take already had) returns the empty event, and so does a wait on a
  // handler whose condition variable is not made. A thread asked to stop is woken
  // and does not sleep here again; one that waits while the handler is destroyed
  // is woken and gets the empty event, and the handler goes once it has left.
  KavelEvent WaitForEvent(KavelThread* thread);
  // As above for at most `seconds`; the empty event when the time ran out.
  KavelEvent WaitForEvent(double seconds, KavelThread* thread);
  // Waits until an event of the type comes; the events of other types taken
  // meanwhile are lost. Gives up with the empty event once no wait can sleep any
  // more (the condition variable is gone, the handler is being destroyed, or the
  // calling thread was asked to stop), instead of spinning.
  KavelEvent WaitForEventType(KAVEL_EVENT_TYPE type, KavelThread* thread);
  // Move the matching events out of the queue, oldest first; the rest keep order.
  std::vector<KavelEvent> FilterEvents(KAVEL_EVENT_TYPE type, KavelThread* thread);
  std::vector<KavelEvent> FilterEvents(KavelEventSource* source, KavelThread* thread);
  std::vector<KavelEvent> FilterEvents(KAVEL_EVENT_TYPE type, KavelEventSource* source, KavelThread* thread);
  // Clears the window of every queued event that names it; the events keep their
  // place. Returns how many it cleared.
  int ForgetWindow(KavelGraphicsContext* window, KavelThread* thread);
  // Puts the event before all others, without signalling or passing it on.
  void InsertEventFront(KavelEvent event, KavelThread* thread);

  void SetOwnerThread(KavelThread* thread) { owner_thread = thread; }
  KavelThread* OwnerThread() const { return owner_thread; }
  // StopBroadcasting, then StopListening.
  void StopAll();
  // StopAll, then returns once no other thread is inside a delivery into this
  // handler: what a backend's Destroy does first, before it frees what a delivery
  // uses.
  void StopAllAndWait();
  void DispatchEvent(KavelEvent event, KavelThread* thread);

  bool DelayEmit() const { return delay_emit; }
  KavelMutex* Mutex() const { return mutex; }
  KavelConditionVar* ConditionVar() const { return cond_var; }

 protected:
  // For a backend's Destroy, before it frees the condition variable and the mutex:
  // wakes every wait on this handler and returns once each has left; from then on
  // until ReopenWaits (the next Create's last step) a wait returns the empty event
  // at once. A wait's own delivery of what it took (with delay_emit set) comes
  // after it has left, so a listener there may free the handler.
  void CloseWaits();
  void ReopenWaits();

  // RespondToEvent for several events at once, in order: all of them are queued
  // under one hold of the mutex (under RespondToEvent's call-site text); then,
  // with the mutex released, each is signalled and, unless delay_emit is set,
  // passed on, in turn. For an event thread that finds several native events
  // waiting when it wakes: the lock and its bookkeeping are paid once for them.
  void RespondToEvents(const KavelEvent* events, std::size_t count, KavelThread* thread);

  // Not owned here: the backend's Create sets them and its Destroy clears them,
  // while no producer is linked.
  KavelMutex* mutex = nullptr;
  KavelConditionVar* cond_var = nullptr;

 private:
  // Keeps the blocks the queue gives back for the next ones it asks for, so that a
  // busy queue, which frees a block on one side as often as it needs one on the
  // other, does not go to the heap with the queue's lock held. Used only through
  // the queue, under its mutex.
  class BlockCache {
   public:
    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache();
    void* Take(std::size_t bytes);
    void Give(void* block, std::size_t bytes);

   private:
    struct FreeBlock {
      FreeBlock* next;
    };
    FreeBlock* free_blocks = nullptr;
    std::size_t block_bytes = 0;  // the one size kept: the queue's event blocks
    int kept = 0;
  };

  // The queue's allocator: its event blocks go through the cache, the rest (the
  // queue's index of blocks) to the heap.
  template <class T>
  class CachedAllocator {
   public:
    using value_type = T;
    explicit CachedAllocator(BlockCache* cache) : cache(cache) {}
    template <class U>
    CachedAllocator(const CachedAllocator<U>& other) : cache(other.cache) {}
    T* allocate(std::size_t n) {
      if (!std::is_same<T, KavelEvent>::value) return static_cast<T*>(::operator new(n * sizeof(T)));
      return static_cast<T*>(cache->Take(n * sizeof(T)));
    }
    void deallocate(T* block, std::size_t n) {
      if (!std::is_same<T, KavelEvent>::value) return ::operator delete(block);
      cache->Give(block, n * sizeof(T));
    }
    bool operator==(const CachedAllocator& other) const { return cache == other.cache; }
    bool operator!=(const CachedAllocator& other) const { return cache != other.cache; }

   private:
    template <class U>
    friend class CachedAllocator;
    BlockCache* cache;
  };
  using EventQueue = std::deque<KavelEvent, CachedAllocator<KavelEvent>>;

  // A wait on the handler from its first look to its last, counted in `waits_inside`.
  class WaitEntry;
  enum class Waited { kTaken, kNone, kTimedOut, kEnded };
  // One wait without its delivery: the event taken, or why there is none (kEnded:
  // no wait can sleep on this handler or this thread any more).
  Waited Await(KavelEvent& event, KavelThread* thread, const double* seconds, const char* site);

  bool ConditionVarMade() const;
  // Removes the oldest event into `event` under the mutex, naming the thread and
  // site; false when the queue is empty.
  bool TakeQueued(KavelEvent& event, KavelThread* thread, const char* site);
  // TakeQueued while the queue has an event, looking again for a short spin before
  // giving up: false when it stayed empty.
  bool TakeSoon(KavelEvent& event, KavelThread* thread, const char* site);
  std::vector<KavelEvent> Filter(bool by_type, KAVEL_EVENT_TYPE type, bool by_source, KavelEventSource* source,
                                 KavelThread* thread, const char* site);

  const bool delay_emit;
  KavelThread* owner_thread = nullptr;
  // Written under `mutex` by producers and consumers alike, on lines of their own:
  // what either side reads without the lock is elsewhere.
  alignas(64) BlockCache block_cache;  // before the queue, which gives its blocks back when it goes
  EventQueue queue{CachedAllocator<KavelEvent>(&block_cache)};
  // The queue's length, written under `mutex` with every change; read without
  // it only as a hint.
  std::atomic<std::size_t> queued{0};
  // The consumers between their count-in under the condition variable's lock and
  // the end of their wait; a producer that reads 0 after its push skips the lock.
  // Written only as a consumer goes to sleep and wakes, read by every producer.
  alignas(64) std::atomic<int> sleepers{0};
  // Set by the first producer that passes through the condition variable's lock
  // after a waiter counted itself in; cleared by each waiter as it counts in.
  std::atomic<bool> waiter_met{false};
  // The waits inside the handler, and whether they are closed: a wait counts in,
  // then looks at the flag; CloseWaits raises the flag, then looks at the count,
  // so of the two at least one sees the other.
  std::atomic<int> waits_inside{0};
  std::atomic<bool> waits_closed{false};
};

#endif
