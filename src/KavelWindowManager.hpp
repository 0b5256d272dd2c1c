#ifndef KAVEL_WINDOW_MANAGER_HPP
#define KAVEL_WINDOW_MANAGER_HPP

#include <map>
#include <string>
#include <thread>

#include "KavelEventSource.hpp"
#include "KavelObject.hpp"

class KavelGraphicsContext;
class KavelMutex;
class KavelSystem;
class KavelThread;

// Keeps a system's windows by eid, knows the active one, hooks new windows into
// the system queue and destroys them in a safe order. The backend supplies the
// window factory, the focus hook, the manager mutex and the manager thread, which
// emits its command events on this source.
//
// Windows belong to the thread that started the system, which makes the manager
// too: a program's main thread. CreateWindow, DestroyWindow and CloseWindows on any
// other thread (the system's CreateGraphicsContext and FreeGraphicsContext refuse
// before them) are refused with one ERROR line that names the window and the
// calling thread, and change nothing: a display is bound
// to the thread that made it and breaks the platform's next window when it is
// closed elsewhere, and a close on a thread that delivers events would wait for
// that very delivery. A thread that is handed an event and wants a window closed
// leaves the close to the owning thread, as a main loop does with the window-close
// event it takes from the system queue. So windows open and close one at a time,
// on one thread.
//
// The system deletes its manager only on the owning thread, its shutdown being
// refused elsewhere; a manager deleted elsewhere all the same leaves its windows
// open, each refused with its ERROR line.
//
// The manager never holds its mutex while it calls into the system queue or
// deletes a window: a closing window may wait for the manager thread, which takes
// this mutex while it handles events.
class KavelWindowManager : public KavelObject, public KavelEventSource {
 public:
  KavelWindowManager(KavelSystem* system, std::string class_name, std::string object_name);
  ~KavelWindowManager() override;

  // Null when no window could be made, or when refused on a thread other than
  // the owning one; throws for a window that is not valid.
  KavelGraphicsContext* CreateWindow(std::string name, int width, int height, int flags);
  void DestroyWindow(int eid);
  void CloseWindows();
  void SwitchIn(KavelGraphicsContext* window);
  void SwitchOut(KavelGraphicsContext* window);
  KavelGraphicsContext* GetActiveWindow();
  int GiveWindowFocus(int eid);

  KavelSystem* OwnerSystem() const { return owner_system; }
  int WindowCount();
  // True on the thread that owns the windows: the one that made the manager, as
  // the owning system records it (every thread, for a manager of no system).
  bool OnOwningThread() const;

 protected:
  virtual KavelGraphicsContext* PrivateCreateWindow(std::string name, int width, int height, int flags) = 0;
  virtual int PrivateGiveWindowFocus(int eid) = 0;
  // Returns once every event that was given a window by a lookup made before the
  // call has reached the queues it was delivered to. DestroyWindow calls it on the
  // owning thread after the window has left the map and the active slot and
  // before it clears the window from the system's queues, with no lock held: a
  // backend whose threads look windows up for events on their way to the queues
  // waits for them here. Without such threads there is nothing to wait for.
  virtual void PrivateAwaitWindowLookups() {}

  KavelSystem* owner_system;
  KavelThread* manager_thread;
  // Guards the three fields below; the backend sets it before any operation runs.
  KavelMutex* manager_mutex;
  // Every window ever made here; a destroyed window's entry stays, holding null,
  // from the moment its destruction begins.
  std::map<int, KavelGraphicsContext*> window_map;
  int window_count;
  KavelGraphicsContext* active_context;
};

#endif
