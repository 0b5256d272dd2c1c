#ifndef KAVEL_MOUSE_POINTER_INFO_HPP
#define KAVEL_MOUSE_POINTER_INFO_HPP

class KavelImage;
class MousePointer;

enum MOUSE_POINTER_TYPE {
  POINTER_NORMAL = 0,
  POINTER_ARROW = 1,
  POINTER_BUSY = 2,
  POINTER_QUESTION = 3,
  POINTER_EDIT = 4,
  POINTER_GRAB = 5,
  POINTER_GRABBED = 6,
  POINTER_NWSE = 7,
  POINTER_NS = 8,
  POINTER_NESW = 9,
  POINTER_EW = 10,
  POINTER_CUSTOM = 11,
  NUM_MOUSE_POINTER_TYPES = 12
};

extern const char* const mouse_pointer_type_names[NUM_MOUSE_POINTER_TYPES];

inline bool ValidMousePointerType(int type) { return type >= 0 && type < NUM_MOUSE_POINTER_TYPES; }

// What a pointer looks like: its type, whether it stands for a platform cursor, its
// image (not owned) and the hot spot within the image.
class MousePointerInfo {
 public:
  MousePointerInfo();
  // A focus of -1 stands for the middle of the image; without an image there is no
  // middle, and the focus becomes 0.
  MousePointerInfo(int type, KavelImage* image, int focus_x, int focus_y, bool system);
  explicit MousePointerInfo(const MousePointer& pointer);

  int type;
  bool system;
  KavelImage* image;
  int focus_x;
  int focus_y;
};

#endif
