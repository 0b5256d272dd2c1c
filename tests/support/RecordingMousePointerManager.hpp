#ifndef KAVEL_TEST_RECORDING_MOUSE_POINTER_MANAGER_HPP
#define KAVEL_TEST_RECORDING_MOUSE_POINTER_MANAGER_HPP

#include <string>
#include <vector>

#include "MousePointer.hpp"
#include "MousePointerManager.hpp"

// A custom pointer that can become a cursor when its image holds pixels.
class RecordingMousePointer : public MousePointer {
 public:
  RecordingMousePointer(int type, bool system, KavelImage* image, int focus_x, int focus_y);
  ~RecordingMousePointer() override;

  bool Create(int type, bool system, KavelImage* image, int focus_x, int focus_y) override;
  void Free() override { cursor = false; }
  bool Valid() override { return cursor; }

  static int live_count;

 private:
  bool cursor = false;
};

// A manager that shows pointers by recording them: "system N" or "custom N" in
// `shown`, the calls to show, hide and move the mouse in `calls`. Like a platform
// it refuses the system CUSTOM pointer and custom pointers without a cursor, and
// like the backend's it acquires the NORMAL system pointer under its own address.
class RecordingMousePointerManager : public MousePointerManager {
 public:
  explicit RecordingMousePointerManager(KavelGraphicsContext* window);

  MousePointer* CreateMousePointer(int type, bool system, KavelImage* image, int focus_x, int focus_y) override;
  bool SetMousePointer(MousePointer** slot) override;
  bool ShowMouse() override;
  bool HideMouse() override;
  bool SetMousePosition(int x, int y) override;

  std::string Shown() const { return shown.empty() ? std::string() : shown.back(); }

  std::vector<std::string> shown;
  std::vector<std::string> calls;
};

#endif
