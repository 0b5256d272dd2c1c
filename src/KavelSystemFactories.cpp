// The system's shared objects, factories and releases.
#include "KavelClipboard.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelGraphicsContext.hpp"
#include "InputState.hpp"
#include "KavelInputHandler.hpp"
#include "KavelLogger.hpp"
#include "KavelMutex.hpp"
#include "KavelSystem.hpp"
#include "KavelThread.hpp"
#include "KavelTimer.hpp"
#include "KavelWindowManager.hpp"
#include "StringUtils.hpp"

// Makes the system's shared input handler, queue and timer on first request through the same
// factories any caller uses, and guards every factory and free with the one-thread rule. A making
// passes ListChangeRefused and then MakingRefused: no owner gives a not-started line, another
// thread a refusal line, and on the owner a shutdown or an unstarted platform each give one line;
// only then is the backend hook called and its result added to its list. A free checks null and
// the owner, clears any shared pointer that names the object, then frees it from its list. Windows
// instead go to the window manager, and ForgetWindow walks the event handler list.
KavelInputHandler* KavelSystem::GetInputHandler() {
  if (!input_handler && platform_started && !shutting_down.load()) {
    KavelInputHandler* handler = CreateInputHandler(StringPrintF("%sSystem::input_handler", GetSystemName()));
    // A refused making also gives null, so a first request on a thread other than the owner logs
    // the refusal line and then throws.
    if (!handler) throw KavelException("Failed to retrieve input handler.");
    input_handler = handler;
  }
  return input_handler;
}

KavelEventHandler* KavelSystem::GetSystemQueue() {
  if (!system_queue && platform_started && !shutting_down.load()) {
    // The system queue is made with delay_emit false.
    KavelEventHandler* queue = CreateEventHandler(StringPrintF("%sSystem::system_queue", GetSystemName()), false);
    if (!queue) throw KavelException("Failed to retrieve system event handler.");
    system_queue = queue;
  }
  return system_queue;
}

KavelTimer* KavelSystem::GetSystemTimer() {
  if (!system_timer && platform_started && !shutting_down.load()) {
    KavelTimer* timer = CreateTimer(StringPrintF("%sSystem::system_timer", GetSystemName()));
    if (!timer) throw KavelException("KavelSystem::GetSystemTimer - Failed to retrieve system timer.");
    // Kept as the system timer before Create runs; FinalizeSystem wires it into the input state
    // only if it then reports Valid.
    system_timer = timer;
    // Made stopped: the program starts it when its main loop begins.
    timer->Create(system_timer_rate);
  }
  return system_timer;
}

KavelGraphicsContext* KavelSystem::GetActiveWindow() {
  return window_manager ? window_manager->GetActiveWindow() : nullptr;
}

// Decided on one reading of the owner: a start records it before the platform
// starts, and a shutdown forgets it only once the platform has stopped, so a
// thread that finds no owner finds no platform and no object of the lists either.
bool KavelSystem::ListChangeRefused(const std::string& refusal, const char* kinds, bool making) {
  const std::thread::id owner = owning_thread.load();
  if (owner == std::thread::id()) {
    // A free with no owner logs nothing and is still refused: with no owner none of the lists'
    // objects exist.
    if (making) LogNotStarted(refusal);
    return true;
  }
  if (owner == std::this_thread::get_id()) return false;
  // For kinds "timers" the rule reads "timers are made and freed only on the thread that started
  // the system."
  KavelThread::LogRefusal(
      "KavelSystem::" + refusal,
      StringPrintF("%s are made and freed only on the thread that started the system.", kinds).c_str());
  return true;
}

void KavelSystem::LogNotStarted(const std::string& refusal) {
  KavelError() << "KavelSystem::" << refusal
               << ": the system is not started: it was never initialized, or it was shut down and not initialized "
                  "again."
               << std::endl;
}

bool KavelSystem::MakingRefused(const std::string& refusal, const char* kinds) {
  if (ListChangeRefused(refusal, kinds, true)) return true;
  // On the owning thread: the state changes only here.
  if (shutting_down.load()) {
    KavelError() << "KavelSystem::" << refusal << ": the system is shutting down." << std::endl;
    return true;
  }
  // This is reached on the owner when the base step's hook failed on a restart, since a failed
  // start after an earlier one keeps the owner.
  if (!platform_started) {
    LogNotStarted(refusal);
    return true;
  }
  return false;
}

namespace {

// The request's words for a refusal line: the operation, the kind and the name.
std::string Creating(const char* operation, const char* kind, const std::string& name) {
  return StringPrintF("%s - refusing to create the %s \"%s\"", operation, kind, name.c_str());
}

// Named by its address alone: the object may be none of ours, or going.
std::string Freeing(const char* operation, const char* kind, const void* object) {
  return StringPrintF("%s - refusing to free the %s at 0x%p", operation, kind, object);
}

}  // namespace

KavelInputHandler* KavelSystem::CreateInputHandler(std::string name) {
  const std::string refusal = Creating("CreateInputHandler", "input handler", name);
  if (MakingRefused(refusal, "input handlers")) return nullptr;
  // Whatever the backend hook gives is handed to Add, and the caller gets what Add returns.
  return input_handler_list.Add(PrivateCreateInputHandler(name));
}

KavelEventHandler* KavelSystem::CreateEventHandler(std::string name, bool delay_emit) {
  const std::string refusal = Creating("CreateEventHandler", "event handler", name);
  if (MakingRefused(refusal, "event handlers")) return nullptr;
  return event_handler_list.Add(PrivateCreateEventHandler(name, delay_emit));
}

KavelTimer* KavelSystem::CreateTimer(std::string name) {
  const std::string refusal = Creating("CreateTimer", "timer", name);
  if (MakingRefused(refusal, "timers")) return nullptr;
  return timer_list.Add(PrivateCreateTimer(name));
}

KavelThread* KavelSystem::CreateThread(std::string name, KavelThreadProcess process, void* data) {
  const std::string refusal = Creating("CreateThread", "thread", name);
  if (MakingRefused(refusal, "threads")) return nullptr;
  return thread_list.Add(PrivateCreateThread(name, process, data));
}

KavelMutex* KavelSystem::CreateMutex(std::string name, bool recursive, bool timed) {
  const std::string refusal = Creating("CreateMutex", "mutex", name);
  if (MakingRefused(refusal, "mutexes")) return nullptr;
  return mutex_list.Add(PrivateCreateMutex(name, recursive, timed));
}

KavelClipboard* KavelSystem::CreateClipboard(std::string name) {
  const std::string refusal = Creating("CreateClipboard", "clipboard", name);
  if (MakingRefused(refusal, "clipboards")) return nullptr;
  return clipboard_list.Add(PrivateCreateClipboard(name));
}

KavelGraphicsContext* KavelSystem::CreateGraphicsContext(std::string name, int width, int height, int flags) {
  const std::string refusal = Creating("CreateGraphicsContext", "window", name);
  if (MakingRefused(refusal, "windows")) return nullptr;
  // Windows belong to the window manager: without one there is nobody to own them.
  if (!window_manager) {
    KavelError() << "KavelSystem::" << refusal
                 << ": there is no window manager to own it; the system's start makes one as its last step."
                 << std::endl;
    return nullptr;
  }
  KavelGraphicsContext* window = PrivateCreateGraphicsContext(name, width, height, flags);
  // The system queue listens to each new window so its events reach the main loop; with no queue
  // yet the window is returned with nobody listening to it.
  if (window && system_queue) system_queue->ListenTo(window);
  return window;
}

// An object may be freed from inside its own delivery on this thread: the delivery
// returns without touching it.
void KavelSystem::FreeInputHandler(KavelInputHandler* handler) {
  if (!handler || ListChangeRefused(Freeing("FreeInputHandler", "input handler", handler), "input handlers")) return;
  // The shared pointer is cleared only when the list holds the handler, so a handler that is none
  // of the list's leaves input_handler untouched.
  if (handler == input_handler && input_handler_list.Contains(handler)) input_handler = nullptr;
  input_handler_list.Free(handler);
}

void KavelSystem::FreeEventHandler(KavelEventHandler* handler) {
  if (!handler || ListChangeRefused(Freeing("FreeEventHandler", "event handler", handler), "event handlers")) return;
  if (handler == system_queue && event_handler_list.Contains(handler)) system_queue = nullptr;
  event_handler_list.Free(handler);
}

void KavelSystem::FreeTimer(KavelTimer* timer) {
  if (!timer || ListChangeRefused(Freeing("FreeTimer", "timer", timer), "timers")) return;
  // A timer the list does not hold returns before either shared pointer is touched, so it never
  // unsets the system or input timer.
  if (!timer_list.Contains(timer)) return;
  if (timer == system_timer) system_timer = nullptr;
  // The input state forgets the timer before it is freed, so held keys no longer age by ticks of a
  // deleted timer.
  if (timer == input_timer) SetInputTimer(nullptr);
  timer_list.Free(timer);
}

void KavelSystem::FreeThread(KavelThread* thread) {
  if (!thread || ListChangeRefused(Freeing("FreeThread", "thread", thread), "threads")) return;
  thread_list.Free(thread);
}

void KavelSystem::FreeMutex(KavelMutex* mutex) {
  if (!mutex || ListChangeRefused(Freeing("FreeMutex", "mutex", mutex), "mutexes")) return;
  mutex_list.Free(mutex);
}

void KavelSystem::FreeClipboard(KavelClipboard* clipboard) {
  if (!clipboard || ListChangeRefused(Freeing("FreeClipboard", "clipboard", clipboard), "clipboards")) return;
  // As with handlers, system_clipboard is cleared only when the list holds it, so a clipboard the
  // list does not hold leaves it as it was.
  if (clipboard == system_clipboard && clipboard_list.Contains(clipboard)) system_clipboard = nullptr;
  clipboard_list.Free(clipboard);
}

void KavelSystem::FreeGraphicsContext(KavelGraphicsContext* window) {
  // Refused before the window is looked at: elsewhere it may be going meanwhile.
  if (!window || ListChangeRefused(Freeing("FreeGraphicsContext", "window", window), "windows")) return;
  // The window goes by its eid to the manager that owns it; with no manager nothing is destroyed.
  if (window_manager) window_manager->DestroyWindow(window->Eid());
}

void KavelSystem::ForgetWindow(KavelGraphicsContext* window) {
  if (!window) return;
  // Walks every handler of the list, the system queue among them because it too is made through
  // CreateEventHandler.
  for (KavelEventHandler* handler : event_handler_list.Pointers()) handler->ForgetWindow(window, nullptr);
}
