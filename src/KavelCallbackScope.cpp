#include "KavelCallbackScope.hpp"

#include <linux/membarrier.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "KavelThread.hpp"

// What a thread publishes of its delivery scopes, by depth. Only its thread writes
// it; a thread that frees a listener reads every record. Records are never freed,
// since a reader may be looking at one whose thread has just ended: an ending
// thread gives its record back for the next thread to take.
struct alignas(64) KavelCallbackScope::Record {
  static constexpr int kDepths = 16;
  std::atomic<const void*> inside[kDepths] = {};
  std::atomic<bool> taken{false};
  Record* next = nullptr;  // in the list of every record; set before the record is listed
};

namespace {

using Record = KavelCallbackScope::Record;

// The innermost scope of the calling thread; each scope links to the one it nests
// in, so the stack lives in the frames themselves and costs no allocation.
thread_local KavelCallbackScope* innermost = nullptr;
// How many delivery scopes the calling thread is inside.
thread_local int deliveries = 0;
thread_local Record* own_record = nullptr;
// The thread is ending and has given its record back: what it still runs as it
// ends publishes in the overflow list.
thread_local bool record_given_back = false;

std::atomic<Record*> every_record{nullptr};

// Deliveries deeper than a record holds, and those of a thread without a record.
// Each entry names its thread by the address of that thread's `innermost`.
struct OverflowEntry {
  const void* thread;
  int depth;
  const void* listener;
};

std::mutex& OverflowMutex() {
  static std::mutex* mutex = new std::mutex();  // deliveries may run after exit began
  return *mutex;
}

std::vector<OverflowEntry>& Overflow() {
  static std::vector<OverflowEntry>* entries = new std::vector<OverflowEntry>();
  return *entries;
}

const void* ThisThread() { return &innermost; }

Record* TakeRecord() {
  for (Record* record = every_record.load(std::memory_order_acquire); record; record = record->next) {
    bool free = false;
    if (!record->taken.load(std::memory_order_relaxed) &&
        record->taken.compare_exchange_strong(free, true, std::memory_order_acquire)) {
      return record;
    }
  }
  Record* record = new Record();
  record->taken.store(true, std::memory_order_relaxed);
  Record* head = every_record.load(std::memory_order_relaxed);
  do {
    record->next = head;
  } while (!every_record.compare_exchange_weak(head, record, std::memory_order_release, std::memory_order_relaxed));
  return record;
}

// Gives a thread's record back as the thread ends. A key's destructor, rather than
// a thread-local object's: that would take an allocation of the C library's for
// every thread, which a thread ended by another thread's exit never gives back.
void GiveRecordBack(void* record) {
  Record* const given = static_cast<Record*>(record);
  // Only a thread that ends without leaving its scopes leaves any published.
  for (std::atomic<const void*>& depth : given->inside) depth.store(nullptr, std::memory_order_release);
  given->taken.store(false, std::memory_order_release);
  own_record = nullptr;
  record_given_back = true;
}

pthread_key_t RecordKey() {
  static const pthread_key_t key = [] {
    pthread_key_t made;
    pthread_key_create(&made, &GiveRecordBack);
    return made;
  }();
  return key;
}

Record* OwnRecord() {
  if (own_record || record_given_back) return own_record;
  own_record = TakeRecord();
  pthread_setspecific(RecordKey(), own_record);
  return own_record;
}

// The two halves of an asymmetric fence between a direct delivery's publication
// and its look at the listener's flag, and a teardown's lowering of the flag and
// its look at the publications. With the kernel's process-wide barrier, the
// teardown (rare) pays for the fence on every running thread of the process and a
// delivery (one per event) needs only to keep its store and its load in program
// order; without it, every publication is a sequentially consistent store, as are
// the flag's lowering and every look on both sides. ThreadSanitizer does not see
// the kernel's barrier, so its builds go without.
class AsymmetricFence {
 public:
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
  static void Heavy();
};

// Registered while static initialisers run, before any thread of the process
// exists: the kernel then only marks the process, whereas a process with threads
// waits for a grace period of its scheduler, tens of milliseconds of start-up on a
// busy machine. A scope made by an earlier static initialiser reads it false and
// publishes with the stronger store, which is as good.
const bool asymmetric = AsymmetricFence::Register();

void AsymmetricFence::Heavy() {
  if (!asymmetric) return;
  if (syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0) == 0) return;
  // Publications are made without a full barrier, so one must still reach every
  // thread: the slower system-wide barrier needs no registration, and Register
  // made sure the kernel has both.
  syscall(__NR_membarrier, MEMBARRIER_CMD_GLOBAL, 0, 0);
}

inline void Store(std::atomic<const void*>& depth, const void* value) {
  if (asymmetric) {
    depth.store(value, std::memory_order_release);
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    depth.store(value);
  }
}

[[gnu::noinline]] void OverflowSet(int depth, const void* listener) {
  std::lock_guard<std::mutex> lock(OverflowMutex());
  for (OverflowEntry& entry : Overflow()) {
    if (entry.thread == ThisThread() && entry.depth == depth) {
      entry.listener = listener;
      return;
    }
  }
  Overflow().push_back({ThisThread(), depth, listener});
}

[[gnu::noinline]] void OverflowErase(int depth) {
  std::lock_guard<std::mutex> lock(OverflowMutex());
  std::vector<OverflowEntry>& entries = Overflow();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [depth](const OverflowEntry& entry) {
                                 return entry.thread == ThisThread() && entry.depth == depth;
                               }),
                entries.end());
}

// Another thread than the caller has published a delivery into the listener.
bool OtherThreadInside(const void* listener) {
  for (Record* record = every_record.load(std::memory_order_acquire); record; record = record->next) {
    if (record == own_record) continue;
    for (const std::atomic<const void*>& depth : record->inside) {
      if (depth.load() == listener) return true;
    }
  }
  std::lock_guard<std::mutex> lock(OverflowMutex());
  for (const OverflowEntry& entry : Overflow()) {
    if (entry.listener == listener && entry.thread != ThisThread()) return true;
  }
  return false;
}

}  // namespace

inline void KavelCallbackScope::Publish(const void* published) {
  if (record) {
    Store(record->inside[depth], published);
  } else {
    OverflowSet(depth, published);
  }
}

inline void KavelCallbackScope::Unpublish() {
  if (record) {
    record->inside[depth].store(nullptr, std::memory_order_release);
  } else {
    OverflowErase(depth);
  }
}

KavelCallbackScope::KavelCallbackScope(const KavelEventSource* source)
    : object(source), kind(Kind::kEmission), gone(false), outer(innermost), depth(-1), record(nullptr) {
  innermost = this;
}

KavelCallbackScope::KavelCallbackScope(const KavelEventListener* listener)
    : object(listener), kind(Kind::kDelivery), gone(false), outer(innermost), depth(deliveries++), record(nullptr) {
  innermost = this;
  Record* own = OwnRecord();
  if (own && depth < Record::kDepths) record = own;
  Publish(listener);
}

KavelCallbackScope::~KavelCallbackScope() {
  if (kind == Kind::kDelivery) {
    Unpublish();
    --deliveries;
  }
  innermost = outer;
}

void KavelCallbackScope::Enter(const KavelEventListener* listener) {
  object = listener;
  gone = false;
  Publish(listener);
}

bool KavelCallbackScope::Inside(const KavelEventSource* source) {
  for (const KavelCallbackScope* scope = innermost; scope; scope = scope->outer) {
    if (scope->kind == Kind::kEmission && scope->object == source && !scope->gone) return true;
  }
  return false;
}

bool KavelCallbackScope::Inside(const KavelEventListener* listener) {
  if (!listener) return false;
  for (const KavelCallbackScope* scope = innermost; scope; scope = scope->outer) {
    if (scope->kind == Kind::kDelivery && scope->object == listener && !scope->gone) return true;
  }
  return false;
}

bool KavelCallbackScope::InsideAny() { return innermost != nullptr; }

void KavelCallbackScope::MarkGone(const KavelEventSource* source) {
  for (KavelCallbackScope* scope = innermost; scope; scope = scope->outer) {
    if (scope->kind == Kind::kEmission && scope->object == source) scope->gone = true;
  }
}

void KavelCallbackScope::MarkGone(const KavelEventListener* listener) {
  if (!listener) return;
  for (KavelCallbackScope* scope = innermost; scope; scope = scope->outer) {
    if (scope->kind != Kind::kDelivery || scope->object != listener || scope->gone) continue;
    scope->gone = true;
    // A listener made later at the same address is another: no wait for it may
    // take this frame for a delivery into it.
    scope->object = nullptr;
    scope->Publish(nullptr);
  }
}

void KavelCallbackScope::FenceAfterFlag() { AsymmetricFence::Heavy(); }

void KavelCallbackScope::WaitForOtherThreads(const KavelEventListener* listener) {
  if (!listener || !OtherThreadInside(listener)) return;
  // Shown while the wait lasts, so that a delivery into the listener that would
  // wait for this thread gives way instead (Allegro5WorkerWait).
  KavelThread* const self = KavelThread::Current();
  const void* const before = self ? self->AwaitedDeliveries() : nullptr;
  if (self) self->SetAwaitedDeliveries(listener);
  do {
    std::this_thread::yield();
  } while (OtherThreadInside(listener));
  if (self) self->SetAwaitedDeliveries(before);
}
