#include "MousePointerManager.hpp"

#include "MousePointer.hpp"
#include "SystemMousePointer.hpp"

MousePointerManager::MousePointerManager(KavelGraphicsContext* window)
    : window(window), custom_set(&custom_pointers), current_slot(nullptr) {
  CreateSystemPointers();
}

MousePointerManager::~MousePointerManager() {
  custom_pointers.Free();
  system_pointers.Free();
  acquisitions.clear();
}

void MousePointerManager::CreateSystemPointers() {
  system_pointers.Free();
  for (int type = 0; type < NUM_MOUSE_POINTER_TYPES; ++type) *system_pointers[type] = new SystemMousePointer(type);
}

bool MousePointerManager::AcquireMousePointer(void* owner, int type, bool use_system) {
  MousePointer** slot = use_system ? system_pointers[type] : (*custom_set)[type];
  // A type outside the sets has no slot: refused before the backend sees it.
  if (!slot || !*slot) return false;
  if (!SetMousePointer(slot)) return false;
  acquisitions.emplace_back(owner, slot);
  current_slot = slot;
  return true;
}

void MousePointerManager::ReleaseMousePointer(void* owner) {
  if (acquisitions.empty()) return;
  if (acquisitions.back().first == owner) {
    acquisitions.pop_back();
    if (!acquisitions.empty()) SetMousePointer(acquisitions.back().second);
    return;
  }
  // An older acquisition of this owner leaves quietly: the pointer on screen belongs
  // to someone else. Equal pairs are interchangeable, so the first equal one goes.
  for (auto it = acquisitions.rbegin(); it != acquisitions.rend(); ++it) {
    if (it->first != owner) continue;
    const std::pair<void*, MousePointer**> newest = *it;
    for (auto first = acquisitions.begin(); first != acquisitions.end(); ++first) {
      if (*first == newest) {
        acquisitions.erase(first);
        break;
      }
    }
    return;
  }
}

void MousePointerManager::ReAcquireMousePointer() {
  if (current_slot && *current_slot) SetMousePointer(current_slot);
}

bool MousePointerManager::SetCustomPointer(int type, bool system, KavelImage* image, int focus_x, int focus_y) {
  MousePointer** slot = (*custom_set)[type];
  if (!slot) return false;
  // The middle of a missing image is nowhere.
  if (!image && (focus_x == -1 || focus_y == -1)) return false;
  MousePointer* pointer = CreateMousePointer(type, system, image, focus_x, focus_y);
  if (!pointer) return false;
  MousePointer* old = *slot;
  *slot = pointer;
  delete old;
  return true;
}

void MousePointerManager::FreePointers() {
  custom_pointers.Free();
  system_pointers.Free();
}
