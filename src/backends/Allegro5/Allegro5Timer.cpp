#include "Allegro5Timer.hpp"

#include <chrono>
#include <cmath>

#include "Allegro5Thread.hpp"
#include "Allegro5Workers.hpp"
#include "KavelEventHandler.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

// How long WaitForTick sleeps before it looks again whether ticks can still come.
const auto kTickPoll = std::chrono::milliseconds(50);

}  // namespace

Allegro5Timer::Allegro5Timer(std::string object_name)
    : KavelTimer("Allegro5Timer", std::move(object_name)),
      a5timer(nullptr),
      process_queue(nullptr),
      ethread(nullptr),
      worker_ticks(0) {}

Allegro5Timer::~Allegro5Timer() { Destroy(); }

bool Allegro5Timer::Create(double period) {
  // From a listener of its own tick, Destroy would be refused and a second worker
  // made to wait on the queue the calling one still serves.
  if (RefusedOnOwnWorker("Create", "create")) return false;
  Destroy();
  KavelInfo() << "Allegro5Timer::Create this=" << static_cast<void*>(this) << std::endl;
  mailbox.Create(true);
  // Allegro makes no timer or queue before its system is installed, and asserts on
  // a period that is not positive.
  const bool allegro_up = al_is_system_installed();
  if (allegro_up && period > 0.0 && std::isfinite(period)) a5timer = al_create_timer(period);
  if (allegro_up) process_queue = al_create_event_queue();
  ethread = new Allegro5Thread("Nemo");
  if (a5timer && mailbox.HasReplies() && process_queue) {
    seconds_per_tick.store(period);
    const uint64_t native_count = static_cast<uint64_t>(al_get_timer_count(a5timer));
    previous_ticks.store(native_count);
    current_ticks.store(native_count);
    al_register_event_source(process_queue, al_get_timer_event_source(a5timer));
    al_register_event_source(process_queue, mailbox.ControlSource());
    ethread->Create(&Allegro5Timer::A5TimerProcess, this);
  }
  if (ethread->Valid()) {
    ethread->Start();
    if (mailbox.Send(kPing, ethread) == Allegro5Mailbox::kEchoed) {
      {
        std::lock_guard<std::mutex> lock(tick_mutex);
        tick_waits_closed = false;
      }
      // An exit on the worker itself (from a listener of a tick) leaves the worker
      // alone: it is the thread running the exit. So does an exit on a thread the
      // worker waits on: the worker would not end before that thread does. The
      // wait is entered for the whole action, so the worker cannot begin to wait
      // on the exiting thread meanwhile.
      Allegro5Workers::Enlist(this, [this] {
        if (!ethread) return;
        const Allegro5WorkerWait ending(ethread);
        if (!ending.Allowed()) return;
        Close();
        ethread->Destroy();
      });
      return true;
    }
    KavelError() << "Allegro5Timer::Create - the timer's worker did not answer." << std::endl;
  } else {
    if (!mailbox.HasReplies())
      KavelError() << "Allegro5Timer::Create - Could not create an Allegro 5 Timer - Couldn't create timer_queue."
                   << std::endl;
    if (!process_queue)
      KavelError() << "Allegro5Timer::Create - Could not create an Allegro 5 Timer - Couldn't create process_queue."
                   << std::endl;
    if (!a5timer)
      KavelError() << "Allegro5Timer::Create - Could not create an Allegro 5 Timer - Couldn't create an ALLEGRO_TIMER."
                   << std::endl;
    KavelError() << "Allegro5Timer::Create - ethread is not valid." << std::endl;
  }
  Destroy();
  return false;
}

bool Allegro5Timer::OnOwnWorker() const { return ethread && KavelThread::Current() == ethread; }

bool Allegro5Timer::RefusedOnOwnWorker(const char* operation, const char* what) {
  if (!OnOwnWorker()) return false;
  KavelError() << StringPrintF("Allegro5Timer::%s - refusing to %s %s on its own worker: only this thread counts its "
                               "ticks and answers its commands.",
                               operation, what, FullName())
               << std::endl;
  return true;
}

void Allegro5Timer::Destroy() {
  if (RefusedOnOwnWorker("Destroy", "destroy")) return;
  const Allegro5EndingWorker ending;
  KavelInfo() << "Allegro5Timer::Destroy this=" << static_cast<void*>(this) << std::endl;
  // Nothing that a wait for a tick reads goes while one is under way.
  CloseTickWaits();
  KavelEventSource::StopBroadcasting();
  // Before the close: an end of the workers running on another thread (an exit
  // from some listener) either has not reached this timer, which it then leaves
  // alone, or is ending it, which is waited for; the two never tear it down at once.
  Allegro5Workers::Discharge(this);
  Close();
  // Allegro frees its queues and timers when its system is uninstalled.
  const bool allegro_up = al_is_system_installed();
  if (process_queue) {
    if (allegro_up) {
      if (mailbox.ControlSource()) al_unregister_event_source(process_queue, mailbox.ControlSource());
      al_destroy_event_queue(process_queue);
    }
    process_queue = nullptr;
  }
  mailbox.Destroy();
  {
    std::lock_guard<std::mutex> lock(native_mutex);
    if (a5timer && allegro_up) al_destroy_timer(a5timer);
    a5timer = nullptr;
  }
  delete ethread;
  ethread = nullptr;
  seconds_per_tick.store(0.0);
}

Allegro5Mailbox::SendResult Allegro5Timer::SendCommand(Command command, const char* operation) {
  const Allegro5Mailbox::SendResult sent = mailbox.Send(command, ethread);
  if (sent == Allegro5Mailbox::kNotAnswered) {
    KavelWarn() << "Allegro5Timer::" << operation << " : the timer's worker is not running; nothing was sent."
                << std::endl;
  }
  return sent;
}

void Allegro5Timer::SetTicking(bool ticking) {
  // Allegro looks whether a timer runs before it takes its own lock: two starts at
  // once would enter the timer twice in its list of running timers.
  std::lock_guard<std::mutex> lock(native_mutex);
  if (!a5timer) return;
  if (ticking) {
    al_start_timer(a5timer);
  } else {
    al_stop_timer(a5timer);
  }
}

// A listener of a tick runs on the worker, which would wait for its own echo, and
// a worker that waits on the caller cannot answer it: then the command is carried
// out at once on the calling thread instead.
void Allegro5Timer::Start() {
  if (SendCommand(kStart, "Start") == Allegro5Mailbox::kWorkerAwaitsCaller) SetTicking(true);
}

void Allegro5Timer::Stop() {
  if (SendCommand(kStop, "Stop") == Allegro5Mailbox::kWorkerAwaitsCaller) SetTicking(false);
}

int Allegro5Timer::Close() {
  if (!ethread || !ethread->Running()) return 0;
  if (mailbox.Send(kEnd, ethread) == Allegro5Mailbox::kWorkerAwaitsCaller) {
    // The worker ends once the delivery it is in has returned; what it counted so
    // far is all it will count.
    end_requested.store(true);
    return worker_count.load();
  }
  // The worker echoes the end command before it returns; should it have ended on
  // its own meanwhile, its finish event is waiting all the same.
  const intptr_t counted = ethread->FinishThread();
  return counted < 0 ? 0 : static_cast<int>(counted);
}

void Allegro5Timer::WaitForTick(KavelThread*) {
  if (RefusedOnOwnWorker("WaitForTick", "wait for a tick of")) return;
  std::unique_lock<std::mutex> lock(tick_mutex);
  if (tick_waits_closed) return;
  ++tick_waiters;
  {
    // A worker that waits on the caller counts no tick until the caller lets it go.
    const Allegro5WorkerWait wait(ethread);
    const KavelStoppableWait stoppable(this);
    const uint64_t seen = worker_ticks;
    while (wait.StillAllowed() && worker_ticks == seen && !tick_waits_closed && !stoppable.StopAsked() && Ticking()) {
      tick_signal.wait_for(lock, kTickPoll);
    }
  }
  if (--tick_waiters == 0 && tick_waits_closed) tick_signal.notify_all();
}

void Allegro5Timer::WakeWaiters() {
  { const std::lock_guard<std::mutex> lock(tick_mutex); }
  tick_signal.notify_all();
}

void Allegro5Timer::CloseTickWaits() {
  {
    std::unique_lock<std::mutex> lock(tick_mutex);
    tick_waits_closed = true;
    tick_signal.notify_all();
    tick_signal.wait(lock, [this] { return tick_waiters == 0; });
  }
  AwaitWakers();
}

void Allegro5Timer::RefreshTicks(KavelThread*) {
  if (a5timer) mailbox.DiscardReplies();
}

bool Allegro5Timer::Valid() { return a5timer && mailbox.HasReplies() && process_queue && ethread && ethread->Valid(); }

void Allegro5Timer::RegisterTimerInput(KavelEventHandler* handler) {
  if (handler) handler->ListenTo(static_cast<KavelEventSource*>(this));
}

bool Allegro5Timer::PostCommand(intptr_t value) { return mailbox.Post(value); }

int64_t Allegro5Timer::GetAllegroCount() { return a5timer ? al_get_timer_count(a5timer) : -1; }

bool Allegro5Timer::Ticking() { return a5timer && ethread && ethread->Running() && al_get_timer_started(a5timer); }

intptr_t Allegro5Timer::A5TimerProcess(KavelThread* thread, void* data) {
  Allegro5Timer* timer = static_cast<Allegro5Timer*>(data);
  timer->end_requested.store(false);
  timer->worker_count.store(0);
  bool end = false;
  for (;;) {
    if (thread->ShouldStop() || end || timer->end_requested.load()) return timer->worker_count.load();
    ALLEGRO_EVENT event;
    al_wait_for_event(timer->process_queue, &event);
    if (event.type == ALLEGRO_EVENT_TIMER && event.timer.source == timer->a5timer) {
      timer->worker_count.fetch_add(1);
      timer->Tick(event.timer.timestamp, thread);
      {
        std::lock_guard<std::mutex> lock(timer->tick_mutex);
        ++timer->worker_ticks;
      }
      timer->tick_signal.notify_all();
    } else if (timer->mailbox.IsCommand(event)) {
      switch (Allegro5Mailbox::CommandOf(event)) {
        case kStart: timer->SetTicking(true); break;
        case kStop: timer->SetTicking(false); break;
        case kEnd: end = true; break;
        default: break;
      }
      timer->mailbox.Echo(event);
    }
  }
}
