#include "Allegro5Thread.hpp"

#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "KavelCallbackScope.hpp"
#include "KavelEvent.hpp"
#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

// The finish event shares the first user type with every mailbox command; it is
// told apart by coming from the thread's own finish source.
const int kFinishEventType = KAVEL_EVENT_USER_START;

void* ProcessAddress(KavelThreadProcess process) { return reinterpret_cast<void*>(process); }

// Which worker each waiting thread waits on. Never freed: workers may still wait
// while the process exits.
std::mutex& WaitsMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::unordered_map<const KavelThread*, const KavelThread*>& Waits() {
  static auto* waits = new std::unordered_map<const KavelThread*, const KavelThread*>();
  return *waits;
}

// How many Allegro5EndingWorker scopes the calling thread is inside.
thread_local int ending_workers = 0;

// Whether a wait of the calling thread on the worker would never end: the walk
// along who waits on whom from the worker meets the waiter, or (unless the caller
// is ending a worker) a thread that waits out a delivery the calling thread is
// inside. Called under WaitsMutex.
bool ClosesACircle(const KavelThread* waiter, const KavelThread* worker) {
  const auto& waits = Waits();
  // The record holds no circle, so the walk ends; the bound only guards that.
  size_t steps = 0;
  for (const KavelThread* on = worker; on && steps <= waits.size(); ++steps) {
    if (on == waiter) return true;
    const void* const awaited = ending_workers == 0 ? on->AwaitedDeliveries() : nullptr;
    if (awaited && KavelCallbackScope::Inside(static_cast<const KavelEventListener*>(awaited))) return true;
    const auto next = waits.find(on);
    on = next == waits.end() ? nullptr : next->second;
  }
  return false;
}

}  // namespace

Allegro5WorkerWait::Allegro5WorkerWait(const KavelThread* worker)
    : waiter(KavelThread::Current()), worker(worker), previous(nullptr), allowed(true), entered(false) {
  if (!worker) return;
  std::lock_guard<std::mutex> lock(WaitsMutex());
  if (ClosesACircle(waiter, worker)) {
    allowed = false;
    return;
  }
  if (!waiter) return;
  auto& waits = Waits();
  const auto own = waits.find(waiter);
  if (own != waits.end()) {
    previous = own->second;
    own->second = worker;
  } else {
    waits.emplace(waiter, worker);
  }
  entered = true;
}

bool Allegro5WorkerWait::StillAllowed() const {
  if (!allowed) return false;
  if (!worker) return true;
  std::lock_guard<std::mutex> lock(WaitsMutex());
  // The waiter's own entry leads back to the worker, not to the waiter: only a
  // thread that took to waiting since can close a circle.
  return !ClosesACircle(waiter, worker);
}

Allegro5WorkerWait::~Allegro5WorkerWait() {
  if (!entered) return;
  std::lock_guard<std::mutex> lock(WaitsMutex());
  if (previous) {
    Waits()[waiter] = previous;
  } else {
    Waits().erase(waiter);
  }
}

Allegro5EndingWorker::Allegro5EndingWorker() { ++ending_workers; }

Allegro5EndingWorker::~Allegro5EndingWorker() { --ending_workers; }

Allegro5Thread::Allegro5Thread(std::string object_name)
    : KavelThread("Allegro5Thread", std::move(object_name)),
      a5thread(nullptr),
      data(nullptr),
      process(nullptr),
      running(false),
      complete(false),
      finish_source(nullptr),
      finish_queue(nullptr),
      start_requested(false),
      started(false),
      result_pending(false) {}

Allegro5Thread::~Allegro5Thread() { Destroy(); }

bool Allegro5Thread::Create(KavelThreadProcess new_process, void* new_data) {
  Destroy();
  process = new_process;
  data = new_data;
  a5thread = al_create_thread(&Allegro5Thread::A5ThreadWrapperProcess, this);
  // Allegro cannot make a queue before its system is installed.
  if (al_is_system_installed()) finish_queue = al_create_event_queue();
  finish_source = new ALLEGRO_EVENT_SOURCE();
  if (!a5thread) {
    Destroy();
    throw KavelException("Allegro5Thread::Create - failed to create a5thread.");
  }
  if (!finish_queue) {
    Destroy();
    throw KavelException("Allegro5Thread::Create - failed to create finish_queue.");
  }
  al_init_user_event_source(finish_source);
  al_register_event_source(finish_queue, finish_source);
  return true;
}

bool Allegro5Thread::RefusedOnItself(const char* operation, const char* what) {
  if (KavelThread::Current() != this) return false;
  KavelError() << StringPrintF("Allegro5Thread::%s - refusing to %s %s on that very thread: a thread cannot wait for "
                               "its own end.",
                               operation, what, FullName())
               << std::endl;
  return true;
}

void Allegro5Thread::LogRefusedForWaitingOnCaller(const char* operation, const char* what) {
  KavelError() << StringPrintF("Allegro5Thread::%s - refusing to %s %s on %s: it waits on the calling thread, so its "
                               "end would never come.",
                               operation, what, FullName(), KavelThread::CallingThreadName().c_str())
               << std::endl;
}

void Allegro5Thread::Destroy() {
  if (RefusedOnItself("Destroy", "destroy")) return;
  const Allegro5EndingWorker ending;
  if (a5thread) {
    // Collecting a run that has not ended waits for it, and so does the native join.
    const Allegro5WorkerWait wait(this);
    if (!wait.Allowed() && started && !Complete()) {
      LogRefusedForWaitingOnCaller("Destroy", "destroy");
      return;
    }
    if (Running()) Join();
    al_destroy_thread(a5thread);
    a5thread = nullptr;
  }
  // Allegro frees its queues when its system is uninstalled; a thread object that
  // outlives the system must not free them a second time.
  const bool allegro_up = al_is_system_installed();
  if (finish_queue) {
    if (allegro_up) {
      if (finish_source) al_unregister_event_source(finish_queue, finish_source);
      al_destroy_event_queue(finish_queue);
    }
    finish_queue = nullptr;
  }
  if (finish_source) {
    al_destroy_user_event_source(finish_source);
    delete finish_source;
    finish_source = nullptr;
  }
  start_requested.store(false);
  started = false;
  result_pending.store(false);
  running.store(false);
}

void Allegro5Thread::Start() {
  if (Running()) {
    KavelWarn() << "Allegro5Thread::Start() : Already running!" << std::endl;
    return;
  }
  if (!a5thread) {
    KavelWarn() << "Allegro5Thread::Start() : There is no thread to start; Create it first." << std::endl;
    return;
  }
  if (started) {
    // Allegro ignores a second start of a native thread, so waiting for the process
    // to run again would wait forever.
    KavelWarn() << "Allegro5Thread::Start() : The process has already run on this thread; Create it again to rerun it."
                << std::endl;
    return;
  }
  KavelInfo() << "Allegro5Thread::Start() : Starting thread." << std::endl;
  complete.store(false);
  started = true;
  result_pending.store(true);
  start_requested.store(true);
  al_start_thread(a5thread);
  while (!running.load() && !complete.load()) std::this_thread::yield();
}

void Allegro5Thread::SignalToStop() {
  if (!a5thread || Complete() || !Running()) return;
  al_set_thread_should_stop(a5thread);
  // A process that waits in the library (for an event, a tick, a signal) would
  // never look at the request.
  WakeFromWait();
}

intptr_t Allegro5Thread::Join() {
  if (RefusedOnItself("Join", "join")) return -1;
  SignalToStop();
  return FinishThread();
}

intptr_t Allegro5Thread::FinishThread() {
  if (!a5thread) return -1;
  if (RefusedOnItself("FinishThread", "wait for")) return -1;
  if (!result_pending.load()) {
    KavelWarn() << StringPrintF("Allegro5Thread::FinishThread() : thread %s has no run to finish.", FullName())
                << std::endl;
    return -1;
  }
  const Allegro5WorkerWait wait(this);
  if (!wait.Allowed()) {
    LogRefusedForWaitingOnCaller("FinishThread", "wait for");
    return -1;
  }
  KavelInfo() << StringPrintF("Allegro5Thread::FinishThread() : waiting for thread %s to finish.", FullName())
              << std::endl;
  if (!al_is_system_installed()) {
    // The finish queue went with Allegro's system; the native thread still gives
    // the result when it is joined.
    void* returned = nullptr;
    al_join_thread(a5thread, &returned);
    result_pending.store(false);
    return reinterpret_cast<intptr_t>(returned);
  }
  ALLEGRO_EVENT event;
  do {
    al_wait_for_event(finish_queue, &event);
  } while (event.any.source != finish_source || event.type != kFinishEventType);
  result_pending.store(false);
  return event.user.data1;
}

bool Allegro5Thread::ShouldStop() { return a5thread && al_get_thread_should_stop(a5thread); }

bool Allegro5Thread::Running() { return running.load(); }

bool Allegro5Thread::Complete() { return complete.load(); }

bool Allegro5Thread::Valid() { return a5thread != nullptr; }

void* Allegro5Thread::A5ThreadWrapperProcess(ALLEGRO_THREAD*, void* arg) {
  Allegro5Thread* thread = static_cast<Allegro5Thread*>(arg);
  if (!thread->start_requested.load()) return nullptr;
  KavelThreadProcess process = thread->process;
  KavelInfo() << StringPrintF("A5ThreadWrapperProcess : Starting process %p on %s.", ProcessAddress(process),
                              thread->FullName())
              << std::endl;
  thread->running.store(true);
  intptr_t result = -1;
  const KavelThreadScope running_here(thread);
  try {
    if (process) result = process(thread, thread->data);
  } catch (const std::exception& e) {
    // Nobody can catch what escapes a worker, and its owner would wait for ticks or
    // replies that never come. The program ends through the failure hook, as for
    // any exception that nobody catches, once the text is in the log.
    KavelCritical() << StringPrintF("A5ThreadWrapperProcess : process %p on %s ended with an exception: %s",
                                    ProcessAddress(process), thread->FullName(), e.what())
                    << std::endl;
    std::terminate();
  } catch (...) {
    KavelCritical() << StringPrintF("A5ThreadWrapperProcess : process %p on %s ended with an exception.",
                                    ProcessAddress(process), thread->FullName())
                    << std::endl;
    std::terminate();
  }
  thread->running.store(false);
  thread->complete.store(true);
  KavelInfo() << StringPrintF("A5ThreadWrapperProcess : Finished process %p on %s.", ProcessAddress(process),
                              thread->FullName())
              << std::endl;
  if (al_is_system_installed()) {
    ALLEGRO_EVENT finish;
    finish.user.type = kFinishEventType;
    finish.user.data1 = result;
    finish.user.data2 = 0;
    finish.user.data3 = 0;
    finish.user.data4 = 0;
    al_emit_user_event(thread->finish_source, &finish, nullptr);
  }
  return reinterpret_cast<void*>(result);
}
