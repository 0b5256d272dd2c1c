#ifndef KAVEL_MOUSE_POINTER_MANAGER_HPP
#define KAVEL_MOUSE_POINTER_MANAGER_HPP

#include <list>
#include <utility>

#include "MousePointerSet.hpp"

class KavelGraphicsContext;
class KavelImage;
class MousePointer;

// Decides which pointer a window shows. Callers acquire a pointer under an owner
// and release it again; the acquisitions form a stack, so releasing the newest one
// brings back the pointer of the one before. Used on the window's thread only.
class MousePointerManager {
 public:
  explicit MousePointerManager(KavelGraphicsContext* window);
  MousePointerManager(const MousePointerManager&) = delete;
  MousePointerManager& operator=(const MousePointerManager&) = delete;

  // A new pointer of the backend's class, owned by the caller.
  virtual MousePointer* CreateMousePointer(int type, bool system, KavelImage* image, int focus_x, int focus_y) = 0;
  // Shows the slot's pointer on the window and, on success, makes the slot current.
  virtual bool SetMousePointer(MousePointer** slot) = 0;
  virtual ~MousePointerManager();
  virtual bool ShowMouse() = 0;
  virtual bool HideMouse() = 0;
  virtual bool SetMousePosition(int x, int y) = 0;

  void CreateSystemPointers();
  bool AcquireMousePointer(void* owner, int type, bool use_system);
  void ReleaseMousePointer(void* owner);
  void ReAcquireMousePointer();
  bool SetCustomPointer(int type, bool system, KavelImage* image, int focus_x, int focus_y);
  void FreePointers();

  KavelGraphicsContext* Window() const { return window; }
  MousePointer** CurrentSlot() const { return current_slot; }
  const std::list<std::pair<void*, MousePointer**>>& Acquisitions() const { return acquisitions; }
  MousePointer* CustomPointer(int type) const { return custom_pointers.Get(type); }
  MousePointer* SystemPointer(int type) const { return system_pointers.Get(type); }

 protected:
  KavelGraphicsContext* window;
  MousePointerSet custom_pointers;
  MousePointerSet system_pointers;
  MousePointerSet* custom_set;
  MousePointer** current_slot;
  std::list<std::pair<void*, MousePointer**>> acquisitions;
};

#endif
