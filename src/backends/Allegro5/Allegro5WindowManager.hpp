#ifndef KAVEL_ALLEGRO5_WINDOW_MANAGER_HPP
#define KAVEL_ALLEGRO5_WINDOW_MANAGER_HPP

#include <cstdint>
#include <map>
#include <string>

#include <allegro5/allegro.h>

#include "KavelEvent.hpp"
#include "KavelWindowManager.hpp"

// The manager's mailbox types, the first three user types handed out while statics
// are initialised (1024, 1025 and 1026 when nothing else takes one first).
extern int KAVEL_EVENT_WM_CLOSE_WINDOW;
extern int KAVEL_EVENT_WM_CLOSE_ACK;
extern int KAVEL_EVENT_WM_DESTROY;

// The backend's window manager. Its thread hears every open window's display and
// the manager's command source, turns display events into framework events, keeps
// the active window current and hands each event to its window's event source.
//
// Locking: a closing window may hold its drawing mutex while it takes the manager
// mutex and while it waits for the thread's acknowledgement, so the thread never
// takes a drawing mutex, and nothing here calls into the system queue or deletes a
// window while the manager mutex is held.
class Allegro5WindowManager : public KavelWindowManager {
 public:
  Allegro5WindowManager(KavelSystem* system, std::string object_name);
  ~Allegro5WindowManager() override;

  // Throws a KavelException when a queue, the mutex or the thread cannot be made.
  bool Create();
  // Closes every window while the thread still runs, then ends the thread.
  void Destroy();

  // Throws for a null window or display.
  void AddDisplay(KavelGraphicsContext* window, ALLEGRO_DISPLAY* display);
  void RemoveDisplay(ALLEGRO_DISPLAY* display);
  // Null, with a warning, for a display that belongs to no window.
  KavelGraphicsContext* GetAssociatedContext(ALLEGRO_DISPLAY* display);
  // Throws for an event the manager does not monitor.
  KavelEvent GetKavelDisplayEvent(ALLEGRO_EVENT e);
  // The sender's side of the close handshake: returns once the thread no longer
  // hears the window's display. For the thread that owns windows only, which
  // closes them one at a time: an acknowledgement is taken by whoever waits for
  // one, and the manager thread cannot wait for itself.
  void SignalClose(KavelGraphicsContext* window);

  // The thread's handling of one event taken from the manager queue; false when
  // the thread is to end. An event it cannot convert is logged and dropped.
  bool HandleManagerEvent(const ALLEGRO_EVENT& e, KavelThread* thread);
  static intptr_t A5WindowManagerProcess(KavelThread* thread, void* data);

  ALLEGRO_EVENT_QUEUE* ManagerQueue() const { return manager_queue; }
  KavelThread* ManagerThread() const { return manager_thread; }
  size_t DisplayCount();

 protected:
  KavelGraphicsContext* PrivateCreateWindow(std::string name, int width, int height, int flags) override;
  // Gives the window's X window the input focus. Always -1.
  int PrivateGiveWindowFocus(int eid) override;
  // The event threads look windows up before they deliver: waits out the batches
  // under way.
  void PrivateAwaitWindowLookups() override;

 private:
  void EndThread();

  std::map<ALLEGRO_DISPLAY*, KavelGraphicsContext*> display_map;
  ALLEGRO_EVENT_QUEUE* manager_queue;
  ALLEGRO_EVENT_SOURCE manager_source;
  ALLEGRO_EVENT_QUEUE* response_queue;
  ALLEGRO_EVENT_SOURCE response_source;
  bool sources_ready;
};

// The window manager of the "Allegro5" system; null when there is none or it is of
// another backend.
Allegro5WindowManager* GetAllegro5WindowManager();

#endif
