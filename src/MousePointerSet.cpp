/*
 * Holds one pointer per type in a fixed array whose entries are null or owned; the destructor
 * frees them all, and a freed entry goes back to null.
 */
#include "MousePointerSet.hpp"

#include "MousePointer.hpp"
#include "SystemMousePointer.hpp"

MousePointerSet::MousePointerSet() {
  for (MousePointer*& p : pointers) p = nullptr;
}

MousePointerSet::~MousePointerSet() { Free(); }

void MousePointerSet::Free() {
  for (MousePointer*& p : pointers) {
    if (!p) continue;
    // A SystemMousePointer is deleted without the Free call every other kind gets first.
    if (!dynamic_cast<SystemMousePointer*>(p)) p->Free();
    delete p;
    p = nullptr;
  }
}

MousePointer** MousePointerSet::operator[](int type) { return ValidMousePointerType(type) ? &pointers[type] : nullptr; }

MousePointer* MousePointerSet::Get(int type) const { return ValidMousePointerType(type) ? pointers[type] : nullptr; }
