#ifndef KAVEL_SYSTEM_MOUSE_POINTER_HPP
#define KAVEL_SYSTEM_MOUSE_POINTER_HPP

#include "MousePointer.hpp"

// Stands for one of the platform's own cursor shapes. It carries no platform object
// and is never valid: the backend recognises it by the system flag of its info.
class SystemMousePointer : public MousePointer {
 public:
  explicit SystemMousePointer(int type);

  bool Create(int type, bool system, KavelImage* image, int focus_x, int focus_y) override;
  void Free() override;
  bool Valid() override;
};

#endif
