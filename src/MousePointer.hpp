/*
 * Declares the interface a backend implements for one pointer: Create builds it, Free releases it,
 * Valid reports it, and Info exposes its description.
 */
#ifndef KAVEL_MOUSE_POINTER_HPP
#define KAVEL_MOUSE_POINTER_HPP

#include "MousePointerInfo.hpp"

class KavelImage;

// The abstract pointer; the backend's pointer owns the platform cursor.
class MousePointer {
 public:
  MousePointer() = default;
  // Copying is deleted, so two objects never own one platform cursor.
  MousePointer(const MousePointer&) = delete;
  MousePointer& operator=(const MousePointer&) = delete;
  virtual ~MousePointer() = default;

  virtual bool Create(int type, bool system, KavelImage* image, int focus_x, int focus_y) = 0;
  virtual void Free() = 0;
  virtual bool Valid() = 0;

  const MousePointerInfo& Info() const { return info; }

 protected:
  MousePointerInfo info;
};

#endif
