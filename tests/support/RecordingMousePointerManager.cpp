/*
 * Counts the pointers that are alive and records what the manager is asked to show. A
 * RecordingMousePointer becomes a cursor only from a valid image. SetMousePointer checks the
 * pointer in the slot, logs it to shown and keeps the slot as current_slot only when it accepts
 * it.
 */
#include "RecordingMousePointerManager.hpp"

#include "KavelImage.hpp"
#include "StringUtils.hpp"

// Rises in each constructor and falls in each destructor, so a test can see whether pointers leak.
int RecordingMousePointer::live_count = 0;

RecordingMousePointer::RecordingMousePointer(int type, bool system, KavelImage* image, int focus_x, int focus_y) {
  ++live_count;
  Create(type, system, image, focus_x, focus_y);
}

RecordingMousePointer::~RecordingMousePointer() { --live_count; }

bool RecordingMousePointer::Create(int type, bool system, KavelImage* image, int focus_x, int focus_y) {
  Free();
  // Free runs first, so a failed Create also drops an earlier cursor, and info keeps its old
  // value.
  if (!image || !image->Valid()) return false;
  cursor = true;
  info = MousePointerInfo(type, image, focus_x, focus_y, system);
  return true;
}

RecordingMousePointerManager::RecordingMousePointerManager(KavelGraphicsContext* window) : MousePointerManager(window) {
  AcquireMousePointer(this, POINTER_NORMAL, true);
}

MousePointer* RecordingMousePointerManager::CreateMousePointer(int type, bool system, KavelImage* image, int focus_x,
                                                               int focus_y) {
  return new RecordingMousePointer(type, system, image, focus_x, focus_y);
}

bool RecordingMousePointerManager::SetMousePointer(MousePointer** slot) {
  if (!slot || !*slot) return false;
  MousePointer* pointer = *slot;
  const MousePointerInfo& info = pointer->Info();
  // A system pointer needs no cursor of its own, so only its type is checked; a custom pointer
  // must be Valid.
  if (info.system) {
    if (info.type == POINTER_CUSTOM) return false;
    shown.push_back(StringPrintF("system %d", info.type));
  } else {
    if (!pointer->Valid()) return false;
    shown.push_back(StringPrintF("custom %d", info.type));
  }
  // A refused pointer leaves current_slot and shown unchanged.
  current_slot = slot;
  return true;
}

// Showing, hiding and moving always succeed and are only logged.
bool RecordingMousePointerManager::ShowMouse() {
  calls.push_back("ShowMouse()");
  return true;
}

bool RecordingMousePointerManager::HideMouse() {
  calls.push_back("HideMouse()");
  return true;
}

bool RecordingMousePointerManager::SetMousePosition(int x, int y) {
  calls.push_back(StringPrintF("SetMousePosition(%d, %d)", x, y));
  return true;
}
