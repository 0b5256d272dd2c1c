#ifndef KAVEL_TEST_TEST_INPUT_HANDLER_HPP
#define KAVEL_TEST_TEST_INPUT_HANDLER_HPP

#include <string>
#include <vector>

#include "KavelInputHandler.hpp"

// An input handler without devices. Each backend operation appends its name to
// the journal it was given (the test system's call list); events it receives are
// passed on to its listeners, as a backend's device threads do.
class TestInputHandler : public KavelInputHandler {
 public:
  TestInputHandler(std::string object_name, std::vector<std::string>* journal);
  ~TestInputHandler() override;

  void PrivateInitializeJoystickInput() override { Note("PrivateInitializeJoystickInput"); }
  void PrivateInitializeKeyboardInput() override { Note("PrivateInitializeKeyboardInput"); }
  void PrivateInitializeMouseInput() override { Note("PrivateInitializeMouseInput"); }
  void PrivateInitializeTouchInput() override { Note("PrivateInitializeTouchInput"); }
  int CountJoysticks() override;
  void GetKeyboardState() override { Note("GetKeyboardState"); }
  void GetMouseState() override { Note("GetMouseState"); }
  void GetJoystickStates() override { Note("GetJoystickStates"); }
  void GetTouchState() override { Note("GetTouchState"); }
  void RegisterKeyboardInput() override { Note("RegisterKeyboardInput"); }
  void RegisterJoystickInput() override { Note("RegisterJoystickInput"); }
  void RegisterMouseInput() override { Note("RegisterMouseInput"); }
  void RegisterTouchInput() override { Note("RegisterTouchInput"); }
  void RespondToEvent(KavelEvent event, KavelThread* thread) override;

 private:
  void Note(const char* call);
  std::vector<std::string>* journal;
};

#endif
