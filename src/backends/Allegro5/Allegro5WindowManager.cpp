#include "Allegro5WindowManager.hpp"

#include <cstring>
#include <exception>
#include <shared_mutex>

#include "Allegro5EventConversion.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "Allegro5Image.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Workers.hpp"
#include "Allegro5X11Focus.hpp"
#include "CXX11Mutex.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"
#include "StringUtils.hpp"

int KAVEL_EVENT_WM_CLOSE_WINDOW = 0;
int KAVEL_EVENT_WM_CLOSE_ACK = 0;
int KAVEL_EVENT_WM_DESTROY = 0;

namespace {

bool AllocateWindowManagerEventTypes() {
  KAVEL_EVENT_WM_CLOSE_WINDOW = NextFreeUserEventId();
  KAVEL_EVENT_WM_CLOSE_ACK = NextFreeUserEventId();
  KAVEL_EVENT_WM_DESTROY = NextFreeUserEventId();
  return true;
}

const bool window_manager_event_types_allocated = AllocateWindowManagerEventTypes();

// How long a closing window waits for the acknowledgement before it looks again
// whether the manager thread still runs.
const double kAcknowledgementPollSeconds = 0.05;

// Holds a manager mutex for one scope; a manager without one (torn down) locks nothing.
class ManagerLock {
 public:
  ManagerLock(KavelMutex* mutex, const char* site) : mutex(mutex), site(site) {
    if (mutex) LockMutex(mutex, site);
  }
  ~ManagerLock() {
    if (mutex) UnLockMutex(mutex, site);
  }
  ManagerLock(const ManagerLock&) = delete;
  ManagerLock& operator=(const ManagerLock&) = delete;

 private:
  KavelMutex* mutex;
  const char* site;
};

// The manager whose lookups the event conversion and the images use. Event threads
// call the lookups while the main thread tears the manager down, so the guard is
// held across each call and taken exclusively to remove the manager. Never freed:
// event threads may still look windows up while the process exits.
std::shared_mutex& LookupGuard() {
  static std::shared_mutex* guard = new std::shared_mutex();
  return *guard;
}

Allegro5WindowManager* installed_manager = nullptr;

KavelGraphicsContext* LookUpActiveWindow() {
  std::shared_lock<std::shared_mutex> lock(LookupGuard());
  return installed_manager ? installed_manager->GetActiveWindow() : nullptr;
}

KavelGraphicsContext* LookUpDisplayWindow(ALLEGRO_DISPLAY* display) {
  std::shared_lock<std::shared_mutex> lock(LookupGuard());
  return installed_manager ? installed_manager->GetAssociatedContext(display) : nullptr;
}

void InstallLookups(Allegro5WindowManager* manager) {
  {
    std::unique_lock<std::shared_mutex> lock(LookupGuard());
    installed_manager = manager;
  }
  SetAllegro5WindowLookups(&LookUpActiveWindow, &LookUpDisplayWindow);
  SetAllegro5DisplayLookup(&LookUpDisplayWindow);
}

void RemoveLookups(Allegro5WindowManager* manager) {
  std::unique_lock<std::shared_mutex> lock(LookupGuard());
  if (installed_manager == manager) installed_manager = nullptr;
}

bool IsDisplayEventType(unsigned int type) {
  return type >= ALLEGRO_EVENT_DISPLAY_EXPOSE && type <= ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING;
}

ALLEGRO_DISPLAY* DisplayOf(KavelGraphicsContext* window) {
  Allegro5GraphicsContext* a5window = dynamic_cast<Allegro5GraphicsContext*>(window);
  return a5window ? a5window->display : nullptr;
}

bool EmitUserEvent(ALLEGRO_EVENT_SOURCE* source, int type, intptr_t data1, intptr_t data2) {
  ALLEGRO_EVENT event;
  std::memset(&event, 0, sizeof(event));
  event.user.type = static_cast<unsigned int>(type);
  event.user.timestamp = al_get_time();
  event.user.data1 = data1;
  event.user.data2 = data2;
  return al_emit_user_event(source, &event, nullptr);
}

}  // namespace

Allegro5WindowManager::Allegro5WindowManager(KavelSystem* system, std::string object_name)
    : KavelWindowManager(system, "Allegro5WindowManager", std::move(object_name)),
      manager_queue(nullptr),
      response_queue(nullptr),
      sources_ready(false) {
  std::memset(&manager_source, 0, sizeof(manager_source));
  std::memset(&response_source, 0, sizeof(response_source));
  Create();
}

Allegro5WindowManager::~Allegro5WindowManager() {
  Destroy();
  display_map.clear();
}

bool Allegro5WindowManager::Create() {
  Destroy();
  al_init_user_event_source(&manager_source);
  al_init_user_event_source(&response_source);
  sources_ready = true;
  manager_queue = al_create_event_queue();
  response_queue = al_create_event_queue();
  if (!manager_queue || !response_queue) {
    Destroy();
    throw KavelException("Allegro5WindowManager::Create - Failed to create allegro event queue.");
  }
  al_register_event_source(manager_queue, &manager_source);
  al_register_event_source(response_queue, &response_source);

  CXX11Mutex* mutex = new CXX11Mutex("A5WM::manager_mutex", true);
  manager_mutex = mutex;
  Allegro5Thread* thread = new Allegro5Thread("A5WM::manager_thread");
  manager_thread = thread;
  if (!mutex->Create(true, false)) {
    Destroy();
    throw KavelException("Allegro5WindowManager::Allegro5WindowManager - failed to create the window manager mutex.");
  }
  bool thread_made = false;
  try {
    thread_made = thread->Create(&Allegro5WindowManager::A5WindowManagerProcess, this);
  } catch (...) {
    Destroy();
    throw;
  }
  if (!thread_made) {
    Destroy();
    throw KavelException("Allegro5WindowManager::Allegro5WindowManager - failed to create the window manager thread.");
  }
  thread->Start();
  // Ended before Allegro's own exit handler frees the queue the thread waits on, and
  // its native thread collected, since a manager that lives to the exit is never deleted.
  // An exit on the manager thread itself (from a listener of a window's event) leaves
  // that thread alone: it is the one running the exit, and cannot wait for its own
  // end; so does an exit on a thread the manager thread waits on.
  Allegro5Workers::Enlist(this, [this] {
    if (!manager_thread) return;
    const Allegro5WorkerWait ending(manager_thread);
    if (!ending.Allowed()) return;
    EndThread();
    if (manager_thread) manager_thread->Destroy();
  });
  InstallLookups(this);
  return manager_queue && mutex->Valid() && thread->Running();
}

void Allegro5WindowManager::Destroy() {
  // First of all: an end of the workers running on another thread (an exit from
  // some listener) either leaves the manager thread alone from now on or has ended
  // it by the time this returns; the two never end it at once.
  Allegro5Workers::Discharge(this);
  // Closing a window needs the manager thread: the windows go next.
  CloseWindows();
  EndThread();
  RemoveLookups(this);

  // Allegro frees every queue when its system is uninstalled.
  const bool allegro_up = al_is_system_installed();
  if (manager_queue) {
    if (allegro_up) {
      al_unregister_event_source(manager_queue, &manager_source);
      al_destroy_event_queue(manager_queue);
    }
    manager_queue = nullptr;
  }
  if (response_queue) {
    if (allegro_up) {
      al_unregister_event_source(response_queue, &response_source);
      al_destroy_event_queue(response_queue);
    }
    response_queue = nullptr;
  }
  if (sources_ready) {
    al_destroy_user_event_source(&manager_source);
    al_destroy_user_event_source(&response_source);
    std::memset(&manager_source, 0, sizeof(manager_source));
    std::memset(&response_source, 0, sizeof(response_source));
    sources_ready = false;
  }
  delete manager_thread;
  manager_thread = nullptr;
  delete manager_mutex;
  manager_mutex = nullptr;
}

void Allegro5WindowManager::EndThread() {
  if (!manager_thread || !manager_thread->Running() || !sources_ready) return;
  if (!al_is_system_installed()) return;
  EmitUserEvent(&manager_source, KAVEL_EVENT_WM_DESTROY, reinterpret_cast<intptr_t>(this), 0);
  const Allegro5EndingWorker ending;
  manager_thread->FinishThread();
}

size_t Allegro5WindowManager::DisplayCount() {
  ManagerLock lock(manager_mutex, "size_t Allegro5WindowManager::DisplayCount()");
  return display_map.size();
}

KavelGraphicsContext* Allegro5WindowManager::PrivateCreateWindow(std::string name, int width, int height, int flags) {
  // The window's Create registers its display with the manager queue, through
  // AddDisplay, so a window that opens its display again is heard again too.
  return new Allegro5GraphicsContext(name, width, height, flags);
}

int Allegro5WindowManager::PrivateGiveWindowFocus(int eid) {
  KavelGraphicsContext* window = nullptr;
  {
    ManagerLock lock(manager_mutex, "virtual int Allegro5WindowManager::PrivateGiveWindowFocus(int)");
    auto entry = window_map.find(eid);
    if (entry != window_map.end()) window = entry->second;
  }
  ALLEGRO_DISPLAY* display = DisplayOf(window);
  if (display) GiveX11InputFocus(display);
  return -1;
}

void Allegro5WindowManager::PrivateAwaitWindowLookups() { AwaitWindowLookupSections(); }

void Allegro5WindowManager::AddDisplay(KavelGraphicsContext* window, ALLEGRO_DISPLAY* display) {
  if (!window) throw KavelException("Allegro5WindowManager::AddDisplay - window is null!");
  if (!display) throw KavelException("Allegro5WindowManager::AddDisplay - display is null!");
  {
    ManagerLock lock(manager_mutex, "void Allegro5WindowManager::AddDisplay(KavelGraphicsContext*, ALLEGRO_DISPLAY*)");
    display_map[display] = window;
    KavelInfo() << StringPrintF("Allegro5WindowManager::AddDisplay - adding ALLEGRO_DISPLAY* %p .",
                                static_cast<void*>(display))
                << std::endl;
  }
  if (manager_queue) al_register_event_source(manager_queue, al_get_display_event_source(display));
}

void Allegro5WindowManager::RemoveDisplay(ALLEGRO_DISPLAY* display) {
  if (!display) return;
  ManagerLock lock(manager_mutex, "void Allegro5WindowManager::RemoveDisplay(ALLEGRO_DISPLAY*)");
  auto entry = display_map.find(display);
  if (entry == display_map.end()) return;
  display_map.erase(entry);
  KavelInfo() << StringPrintF("Allegro5WindowManager::RemoveDisplay - removing ALLEGRO_DISPLAY* %p .",
                              static_cast<void*>(display))
              << std::endl;
}

KavelGraphicsContext* Allegro5WindowManager::GetAssociatedContext(ALLEGRO_DISPLAY* display) {
  ManagerLock lock(manager_mutex,
                   "KavelGraphicsContext* Allegro5WindowManager::GetAssociatedContext(ALLEGRO_DISPLAY*)");
  auto entry = display_map.find(display);
  if (entry != display_map.end()) return entry->second;
  KavelWarn() << StringPrintF("Failed to retrieve window for ALLEGRO_DISPLAY* %p.\n", static_cast<void*>(display))
              << std::endl;
  return nullptr;
}

KavelEvent Allegro5WindowManager::GetKavelDisplayEvent(ALLEGRO_EVENT e) {
  KavelEvent event;
  if (sources_ready && e.any.source == &manager_source) {
    const int type = static_cast<int>(e.type);
    if (type == KAVEL_EVENT_WM_CLOSE_WINDOW) {
      KavelGraphicsContext* window = reinterpret_cast<KavelGraphicsContext*>(e.user.data1);
      event.type = KAVEL_EVENT_WM_CLOSE_WINDOW;
      event.window = window;
      if (window) {
        // The window waits in its close for the answer, so reading it here races
        // with nothing; none of these takes its drawing mutex.
        event.display.x = window->XPos();
        event.display.y = window->YPos();
        event.display.width = window->Width();
        event.display.height = window->Height();
        ALLEGRO_DISPLAY* display = DisplayOf(window);
        event.display.orientation = display ? al_get_display_orientation(display) : 0;
      }
    } else if (type == KAVEL_EVENT_WM_DESTROY) {
      event.type = KAVEL_EVENT_WM_DESTROY;
    } else {
      throw KavelException("Unknown event from window event source in Allegro5WindowManager::GetKavelDisplayEvent()");
    }
    return event;
  }
  KavelGraphicsContext* window = GetAssociatedContext(e.display.source);
  event.window = window;
  event.source = window;
  event.display.x = e.display.x;
  event.display.y = e.display.y;
  event.display.width = e.display.width;
  event.display.height = e.display.height;
  event.display.orientation = e.display.orientation;
  if (!IsDisplayEventType(e.type)) {
    throw KavelException(
        StringPrintF("A5WindowProcess : We don't monitor this kind of event (%d).", static_cast<int>(e.type)));
  }
  event.type = static_cast<KAVEL_EVENT_TYPE>(e.type);
  return event;
}

bool Allegro5WindowManager::HandleManagerEvent(const ALLEGRO_EVENT& e, KavelThread* thread) {
  const bool command = sources_ready && e.any.source == &manager_source;
  // Allegro has display events the framework does not number (a monitor being
  // connected or disconnected); one of them must not end the thread, nor be
  // reported as an error.
  if (!command && !IsDisplayEventType(e.type)) {
    KavelWarn() << StringPrintF("A5WindowProcess : We don't monitor this kind of event (%d).", static_cast<int>(e.type))
                << std::endl;
    return true;
  }
  KavelEvent event;
  try {
    event = GetKavelDisplayEvent(e);
  } catch (const std::exception& failure) {
    KavelWarn() << failure.what() << std::endl;
    return true;
  }
  KavelInfo() << "Allegro5WindowManagerProcess received event " << KavelEventName(event.type) << std::endl;

  if (!command) {
    if (event.type == KAVEL_EVENT_DISPLAY_SWITCH_IN) {
      SwitchIn(event.window);
    } else if (event.type == KAVEL_EVENT_DISPLAY_SWITCH_OUT) {
      SwitchOut(event.window);
    }
    // A display without a window was reported by the lookup.
    if (event.window) event.window->EmitEvent(event, thread);
    return true;
  }

  EmitEvent(event, thread);
  if (event.type == KAVEL_EVENT_WM_DESTROY) {
    KavelInfo() << "KAVEL_EVENT_WM_DESTROY received by A5WindowManagerProcess" << std::endl;
    return false;
  }
  KavelInfo() << "KAVEL_EVENT_WM_CLOSE_WINDOW received by A5WindowManagerProcess" << std::endl;
  ALLEGRO_DISPLAY* display = reinterpret_cast<ALLEGRO_DISPLAY*>(e.user.data2);
  KavelInfo() << StringPrintF("A5WindowManagerProcess : Closing display %p", static_cast<void*>(display)) << std::endl;
  // Unregistering also drops the display's events still waiting in the queue.
  if (display) al_unregister_event_source(manager_queue, al_get_display_event_source(display));
  EmitUserEvent(&response_source, KAVEL_EVENT_WM_CLOSE_ACK, e.user.data1, 0);
  return true;
}

intptr_t Allegro5WindowManager::A5WindowManagerProcess(KavelThread* thread, void* data) {
  Allegro5WindowManager* manager = static_cast<Allegro5WindowManager*>(data);
  for (;;) {
    if (thread->ShouldStop()) {
      KavelInfo() << "A5WindowManagerProcess - thread has been signaled to stop." << std::endl;
      break;
    }
    ALLEGRO_EVENT e;
    al_wait_for_event(manager->manager_queue, &e);
    if (!manager->HandleManagerEvent(e, thread)) break;
  }
  return 0;
}

void Allegro5WindowManager::SignalClose(KavelGraphicsContext* window) {
  if (!window) return;
  ALLEGRO_DISPLAY* display = DisplayOf(window);
  if (!manager_queue || !al_is_system_installed()) return;

  if (!manager_thread || !manager_thread->Running()) {
    // Nobody waits on the queue (its thread was ended at exit): hearing the
    // display can stop at once, and a wait for the answer would never end.
    if (display) al_unregister_event_source(manager_queue, al_get_display_event_source(display));
  } else {
    EmitUserEvent(&manager_source, KAVEL_EVENT_WM_CLOSE_WINDOW, reinterpret_cast<intptr_t>(window),
                  reinterpret_cast<intptr_t>(display));
    ALLEGRO_EVENT answer;
    for (;;) {
      if (al_wait_for_event_timed(response_queue, &answer, kAcknowledgementPollSeconds)) {
        if (answer.any.source == &response_source && static_cast<int>(answer.type) == KAVEL_EVENT_WM_CLOSE_ACK &&
            answer.user.data1 == reinterpret_cast<intptr_t>(window)) {
          break;
        }
        continue;
      }
      if (!manager_thread->Running()) {
        // The thread ended without serving the command; it no longer waits on the queue.
        if (display) al_unregister_event_source(manager_queue, al_get_display_event_source(display));
        break;
      }
    }
    KavelInfo() << StringPrintF("SignalClose acknowledged for window %s", window->FullName()) << std::endl;
  }

  // Events the thread handed on before it stopped hearing the display may still wait
  // in the system queue; they name a window that is about to go.
  KavelEventHandler* queue = owner_system ? owner_system->ExistingSystemQueue() : nullptr;
  if (queue) queue->FilterEvents(static_cast<KavelEventSource*>(window), nullptr);
}

Allegro5WindowManager* GetAllegro5WindowManager() {
  KavelSystem* system = nullptr;
  try {
    system = KavelLibrary::System("Allegro5");
  } catch (const KavelException&) {
    return nullptr;
  }
  return system ? dynamic_cast<Allegro5WindowManager*>(system->GetWindowManager()) : nullptr;
}
