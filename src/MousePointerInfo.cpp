/*
 * Names the pointer types and builds pointer descriptions, turning a hot spot of -1 into the
 * middle of the image.
 */
#include "MousePointerInfo.hpp"

#include "KavelImage.hpp"
#include "MousePointer.hpp"

const char* const mouse_pointer_type_names[NUM_MOUSE_POINTER_TYPES] = {
    "NORMAL", "ARROW", "BUSY", "QUESTION", "EDIT", "GRAB", "GRABBED", "NWSE", "NS", "NESW", "EW", "CUSTOM"};

MousePointerInfo::MousePointerInfo() : type(0), system(false), image(nullptr), focus_x(0), focus_y(0) {}

MousePointerInfo::MousePointerInfo(int type, KavelImage* image, int focus_x, int focus_y, bool system)
    : type(type), system(system), image(image), focus_x(focus_x), focus_y(focus_y) {
  // Integer halves: a 33×24 image with both foci -1 gets the hot spot (16, 12).
  if (focus_x == -1) this->focus_x = image ? image->Width() / 2 : 0;
  if (focus_y == -1) this->focus_y = image ? image->Height() / 2 : 0;
}

// Takes the pointer's description as it stands, without resolving any focus again.
MousePointerInfo::MousePointerInfo(const MousePointer& pointer) : MousePointerInfo(pointer.Info()) {}
