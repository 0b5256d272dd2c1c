#ifndef KAVEL_MOUSE_POINTER_SET_HPP
#define KAVEL_MOUSE_POINTER_SET_HPP

#include "MousePointerInfo.hpp"

class MousePointer;

// Twelve owned pointers indexed by pointer type.
class MousePointerSet {
 public:
  MousePointerSet();
  MousePointerSet(const MousePointerSet&) = delete;
  MousePointerSet& operator=(const MousePointerSet&) = delete;
  ~MousePointerSet();

  void Free();

  // The address of an entry; null for a type outside 0 to 11, which has no entry.
  MousePointer** operator[](int type);
  MousePointer* Get(int type) const;

 private:
  MousePointer* pointers[NUM_MOUSE_POINTER_TYPES];
};

#endif
