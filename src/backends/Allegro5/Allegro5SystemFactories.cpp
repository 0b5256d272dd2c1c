// The Allegro 5 system as the factory of the backend's platform objects.

#include <exception>

#include "Allegro5Clipboard.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5InputHandler.hpp"
#include "Allegro5System.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Timer.hpp"
#include "Allegro5WindowManager.hpp"
#include "CXX11Mutex.hpp"
#include "KavelException.hpp"
#include "KavelWindowManager.hpp"
#include "StringUtils.hpp"

KavelInputHandler* Allegro5System::PrivateCreateInputHandler(std::string name) {
  if (!al_is_system_installed()) return nullptr;
  return new Allegro5InputHandler(std::move(name));
}

KavelEventHandler* Allegro5System::PrivateCreateEventHandler(std::string name, bool delay_emit) {
  if (!al_is_system_installed()) return nullptr;
  // A handler whose Create fails is freed here, so the caller gets either a working handler or
  // null, never a half-made one.
  Allegro5EventHandler* handler = new Allegro5EventHandler(std::move(name), delay_emit);
  if (!handler->Create()) {
    delete handler;
    return nullptr;
  }
  return handler;
}

KavelTimer* Allegro5System::PrivateCreateTimer(std::string name) {
  if (!al_is_system_installed()) return nullptr;
  return new Allegro5Timer(std::move(name));
}

KavelGraphicsContext* Allegro5System::PrivateCreateGraphicsContext(std::string name, int width, int height, int flags) {
  KavelWindowManager* manager = GetWindowManager();
  // A window needs both a window manager and an installed Allegro; without either the caller gets
  // null and no window is asked for.
  if (!manager || !al_is_system_installed()) return nullptr;
  return manager->CreateWindow(std::move(name), width, height, flags);
}

KavelThread* Allegro5System::PrivateCreateThread(std::string name, KavelThreadProcess process, void* data) {
  if (!al_is_system_installed()) return nullptr;
  Allegro5Thread* thread = new Allegro5Thread(std::move(name));
  // With no process, the object comes back without a native thread; Create must be called on it
  // before Start, which otherwise only warns.
  if (!process) return thread;
  bool created = false;
  try {
    created = thread->Create(process, data);
  } catch (const std::exception&) {
    created = false;
  }
  if (!created) {
    delete thread;
    throw KavelException("Failed to create an Allegro 5 thread.");
  }
  return thread;
}

KavelMutex* Allegro5System::PrivateCreateMutex(std::string name, bool recursive, bool timed) {
  // The mutex does not depend on Allegro, so it is made even while the system is not installed.
  CXX11Mutex* mutex = new CXX11Mutex(std::move(name), true);
  if (!mutex->Create(recursive, timed)) {
    delete mutex;
    // With recursive true the message reads "Failed to create recursive Allegro 5 mutex"; with
    // false, "Failed to create Allegro 5 mutex".
    throw KavelException(StringPrintF("Failed to create %sAllegro 5 mutex", recursive ? "recursive " : ""));
  }
  return mutex;
}

KavelClipboard* Allegro5System::PrivateCreateClipboard(std::string name) {
  return new Allegro5Clipboard(std::move(name));
}

KavelWindowManager* Allegro5System::PrivateCreateWindowManager() {
  if (!al_is_system_installed()) return nullptr;
  return new Allegro5WindowManager(this, "A5WindowManager");
}
