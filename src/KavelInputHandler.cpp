/*
 * Keeps the input state in step with the event queue. Initialisation clears the key state and runs
 * the backend's device hooks. Each event is applied to the state, and a joystick configuration
 * event also re-runs the joystick hook. The wait helpers pull events until something is pressed
 * and can pair that press with a held modifier.
 */
#include "KavelInputHandler.hpp"

#include "Input.hpp"
#include "InputGroup.hpp"
#include "InputPolls.hpp"
#include "InputState.hpp"
#include "KavelEventHandler.hpp"

KavelInputHandler::KavelInputHandler(std::string class_name, std::string object_name)
    : KavelObject(std::move(class_name), std::move(object_name), true) {}

KavelInputHandler::~KavelInputHandler() = default;

void KavelInputHandler::InitializeKeyboardInput() {
  ClearKeyState();
  PrivateInitializeKeyboardInput();
}

void KavelInputHandler::InitializeJoystickInput() { PrivateInitializeJoystickInput(); }

void KavelInputHandler::InitializeMouseInput() { PrivateInitializeMouseInput(); }

void KavelInputHandler::InitializeTouchInput() { PrivateInitializeTouchInput(); }

void KavelInputHandler::InitializeInput() {
  // Calls the hooks directly, so the key state is cleared once here instead of again inside
  // InitializeKeyboardInput.
  ClearKeyState();
  PrivateInitializeKeyboardInput();
  PrivateInitializeJoystickInput();
  PrivateInitializeMouseInput();
  PrivateInitializeTouchInput();
}

void KavelInputHandler::HandleInputEvent(KavelEvent event) {
  UpdateInputState(event);
  // The event is applied to the state before the joystick hook runs again.
  if (event.type == KAVEL_EVENT_JOYSTICK_CONFIGURATION) PrivateInitializeJoystickInput();
}

bool KavelInputHandler::WaitForInputPress(KavelEventHandler* queue, Input* out) {
  Input found;
  // A handler without its condition variable hands back the empty event at once;
  // waiting on it would spin for ever.
  while (queue && queue->Valid()) {
    HandleInputEvent(queue->WaitForEvent(nullptr));
    if (AnyInputPressed(&found)) {
      if (out) *out = found;
      return true;
    }
  }
  return false;
}

bool KavelInputHandler::WaitForInputGroup(KavelEventHandler* queue, InputGroup* out) {
  Input pressed;
  // When the queue is missing or becomes invalid, out is left unchanged.
  if (!WaitForInputPress(queue, &pressed)) return false;
  Input modifier;
  InputGroup result = OnlyModifierHeld(&modifier) ? (pressed && modifier) : InputGroup(pressed);
  if (out) *out = result;
  return true;
}
