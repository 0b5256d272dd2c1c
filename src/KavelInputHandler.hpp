#ifndef KAVEL_INPUT_HANDLER_HPP
#define KAVEL_INPUT_HANDLER_HPP

#include <string>

#include "KavelEvent.hpp"
#include "KavelEventListener.hpp"
#include "KavelEventSource.hpp"
#include "KavelObject.hpp"

class Input;
class InputGroup;
class KavelEventHandler;

// The source of input events, and the keeper of the global input state: the
// system hands it every event it takes from its queue (HandleInputEvent). A
// backend supplies the device hooks and RespondToEvent.
class KavelInputHandler : public KavelObject, public KavelEventSource, public KavelEventListener {
 public:
  KavelInputHandler(std::string class_name, std::string object_name);
  ~KavelInputHandler() override;

  virtual void PrivateInitializeJoystickInput() = 0;
  virtual void PrivateInitializeKeyboardInput() = 0;
  virtual void PrivateInitializeMouseInput() = 0;
  virtual void PrivateInitializeTouchInput() = 0;
  // Stores the count in joystick_count and returns it.
  virtual int CountJoysticks() = 0;
  virtual void GetKeyboardState() = 0;
  virtual void GetMouseState() = 0;
  // Refreshes joystick_data from the devices.
  virtual void GetJoystickStates() = 0;
  virtual void GetTouchState() = 0;
  virtual void RegisterKeyboardInput() = 0;
  virtual void RegisterJoystickInput() = 0;
  virtual void RegisterMouseInput() = 0;
  virtual void RegisterTouchInput() = 0;

  // ClearKeyState, then the keyboard hook.
  void InitializeKeyboardInput();
  void InitializeJoystickInput();
  void InitializeMouseInput();
  void InitializeTouchInput();
  // ClearKeyState, then the keyboard, joystick, mouse and touch hooks.
  void InitializeInput();

  // Ages the input state by one event and applies the event; a joystick
  // configuration event also runs PrivateInitializeJoystickInput.
  void HandleInputEvent(KavelEvent event);

  // Takes events from the queue, handing each to HandleInputEvent, until one
  // presses something; `out` receives that press. False, without waiting, when the
  // queue is missing or stops being valid.
  bool WaitForInputPress(KavelEventHandler* queue, Input* out);
  // WaitForInputPress, combined with the held ONLY_* modifier pseudo-key if any:
  // a press of A with only a shift key held gives kb_press(A) && kb_held(ONLY_SHIFT).
  bool WaitForInputGroup(KavelEventHandler* queue, InputGroup* out);
};

#endif
