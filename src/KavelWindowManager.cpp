#include "KavelWindowManager.hpp"

#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "KavelGraphicsContext.hpp"
#include "KavelLogger.hpp"
#include "KavelMutex.hpp"
#include "KavelSystem.hpp"
#include "KavelThread.hpp"
#include "StringUtils.hpp"

namespace {

const char* const kWindowThreadRule = "windows are made and destroyed only on the thread that started the system.";

// Holds the manager mutex for one scope, when the backend has made one.
class ManagerLock {
 public:
  ManagerLock(KavelMutex* mutex, const char* site) : mutex(mutex), site(site) {
    if (mutex) LockMutex(mutex, site);
  }
  ~ManagerLock() { Release(); }
  void Release() {
    if (mutex) UnLockMutex(mutex, site);
    mutex = nullptr;
  }
  ManagerLock(const ManagerLock&) = delete;
  ManagerLock& operator=(const ManagerLock&) = delete;

 private:
  KavelMutex* mutex;
  const char* site;
};

}  // namespace

KavelWindowManager::KavelWindowManager(KavelSystem* system, std::string class_name, std::string object_name)
    : KavelObject(std::move(class_name), std::move(object_name), true),
      owner_system(system),
      manager_thread(nullptr),
      manager_mutex(nullptr),
      window_count(0),
      active_context(nullptr) {}

KavelWindowManager::~KavelWindowManager() { CloseWindows(); }

KavelGraphicsContext* KavelWindowManager::CreateWindow(std::string name, int width, int height, int flags) {
  if (!OnOwningThread()) {
    KavelThread::LogRefusal(
        StringPrintF("KavelWindowManager::CreateWindow - refusing to create the window \"%s\"", name.c_str()),
        kWindowThreadRule);
    return nullptr;
  }
  KavelGraphicsContext* window = PrivateCreateWindow(name, width, height, flags);
  if (!window) return nullptr;
  if (!window->Valid()) {
    // Nobody else knows this window: it would leak if it were not deleted here.
    delete window;
    throw KavelException("KavelWindowManager::CreateWindow - Failed to create valid window!");
  }
  {
    ManagerLock lock(manager_mutex,
                     "KavelGraphicsContext* KavelWindowManager::CreateWindow(std::string, int, int, int)");
    window_map[window->Eid()] = window;
    ++window_count;
    active_context = window;
  }
  KavelEventHandler* queue = owner_system ? owner_system->GetSystemQueue() : nullptr;
  if (queue) queue->ListenTo(window);
  return window;
}

void KavelWindowManager::DestroyWindow(int eid) {
  static const char* const site = "void KavelWindowManager::DestroyWindow(int)";
  KavelGraphicsContext* window = nullptr;
  {
    ManagerLock lock(manager_mutex, site);
    auto entry = window_map.find(eid);
    if (entry == window_map.end()) {
      KavelWarn() << "KavelWindowManager::DestroyWindow - attempting to destroy an unregistered window. Ignored."
                  << std::endl;
      return;
    }
    if (!entry->second) {
      KavelWarn() << "KavelWindowManager::DestroyWindow - attempting to destroy null window. Ignored." << std::endl;
      return;
    }
    if (!OnOwningThread()) {
      // Safe to name under the lock: the owning thread clears the entry under it
      // before it deletes the window.
      KavelThread::LogRefusal(
          StringPrintF("KavelWindowManager::DestroyWindow - refusing to destroy %s", entry->second->FullName()),
          kWindowThreadRule);
      return;
    }
    window = entry->second;
    // Out of the map and the active slot before it goes: no switch-in brings a
    // window that is being deleted back, and no refusal elsewhere reads it.
    entry->second = nullptr;
    --window_count;
    if (active_context == window) active_context = nullptr;
  }

  // A queue that does not exist listens to nothing: none is made just to stop.
  KavelEventHandler* queue = owner_system ? owner_system->ExistingSystemQueue() : nullptr;
  if (queue) queue->StopListeningTo(window);
  KavelInfo() << StringPrintF("KavelWindowManager::DestroyWindow - destroying %s", window->FullName()) << std::endl;
  delete window;

  // The devices' events still queued name the window they went to, or the one
  // that was active, and come from the device, not from the window the queues no
  // longer hear. They are cleared of it only now that it is neither mapped nor
  // active, so lookups from here on give none, and once those made before are
  // delivered. They stay queued: the input state still needs each key and button
  // release.
  PrivateAwaitWindowLookups();
  if (owner_system) owner_system->ForgetWindow(window);
}

void KavelWindowManager::CloseWindows() {
  // Only the owning thread changes the count; another one reads it under the lock.
  const bool owning = OnOwningThread();
  if (owning && window_count <= 0) return;
  std::map<int, KavelGraphicsContext*> windows;
  {
    ManagerLock lock(manager_mutex, "void KavelWindowManager::CloseWindows()");
    windows = window_map;
  }
  for (const auto& entry : windows) {
    if (!entry.second) continue;
    // Elsewhere each window is refused, and not touched: it may be going meanwhile.
    if (owning) {
      KavelInfo() << StringPrintF("KavelWindowManager::CloseWindows - About to close window %s.",
                                  entry.second->FullName())
                  << std::endl;
    }
    DestroyWindow(entry.first);
  }
}

void KavelWindowManager::SwitchIn(KavelGraphicsContext* window) {
  if (!window) return;
  ManagerLock lock(manager_mutex, "void KavelWindowManager::SwitchIn(KavelGraphicsContext*)");
  // Only a live window of ours takes the focus. Looked up by pointer, so a stale
  // pointer to a destroyed window is never dereferenced.
  for (const auto& entry : window_map) {
    if (entry.second == window) {
      active_context = window;
      return;
    }
  }
}

void KavelWindowManager::SwitchOut(KavelGraphicsContext* window) {
  ManagerLock lock(manager_mutex, "void KavelWindowManager::SwitchOut(KavelGraphicsContext*)");
  if (window && window == active_context) active_context = nullptr;
}

KavelGraphicsContext* KavelWindowManager::GetActiveWindow() {
  ManagerLock lock(manager_mutex, "KavelGraphicsContext* KavelWindowManager::GetActiveWindow()");
  return active_context;
}

// The system keeps the one record of the owning thread, from the first moment of
// its start until its shutdown has stopped the platform.
bool KavelWindowManager::OnOwningThread() const { return !owner_system || owner_system->OnOwningThread(); }

int KavelWindowManager::GiveWindowFocus(int eid) { return PrivateGiveWindowFocus(eid); }

int KavelWindowManager::WindowCount() {
  ManagerLock lock(manager_mutex, "int KavelWindowManager::WindowCount()");
  return window_count;
}
