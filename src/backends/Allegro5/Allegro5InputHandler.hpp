#ifndef KAVEL_ALLEGRO5_INPUT_HANDLER_HPP
#define KAVEL_ALLEGRO5_INPUT_HANDLER_HPP

#include <atomic>
#include <cstdint>
#include <string>

#include <allegro5/allegro.h>

#include "Allegro5EventHandler.hpp"
#include "Allegro5Mailbox.hpp"
#include "Allegro5Thread.hpp"
#include "KavelEvent.hpp"
#include "KavelInputHandler.hpp"

class JoystickData;

// The input handler of the Allegro 5 backend. Each input device has an event
// handler of its own whose event thread converts the device's events; this handler
// listens to all four and passes every event on unchanged (source and window as the
// device handler set them) to its own listeners, above all the system queue. The
// input state is not touched here: the system updates it as it takes the events.
//
// Its own thread "A5 Input Thread" is the handler's mailbox. Its queue hears only
// the handler's own source, so the one thing it ever receives is the command that
// ends it; the keyboard's events, like every device's, reach the keyboard handler's
// queue directly (see RegisterKeyboardInput).
class Allegro5InputHandler : public KavelInputHandler {
 public:
  explicit Allegro5InputHandler(std::string object_name);
  ~Allegro5InputHandler() override;

  void PrivateInitializeJoystickInput() override;
  void PrivateInitializeKeyboardInput() override;
  void PrivateInitializeMouseInput() override;
  void PrivateInitializeTouchInput() override;
  // 0 while the joystick driver is not installed.
  int CountJoysticks() override;
  // The three state getters always throw: the state is kept current from the events.
  void GetKeyboardState() override;
  void GetMouseState() override;
  void GetJoystickStates() override;
  void GetTouchState() override;
  // Each does nothing while its device is not installed.
  void RegisterKeyboardInput() override;
  void RegisterJoystickInput() override;
  void RegisterMouseInput() override;
  void RegisterTouchInput() override;

  // Passes the event on unchanged, on the calling thread, and empties the queue of
  // the device handler it came from: nothing else takes events from those queues.
  void RespondToEvent(KavelEvent event, KavelThread* thread) override;

  Allegro5EventHandler* KeyboardHandler() { return &keyboard_handler; }
  Allegro5EventHandler* JoystickHandler() { return &joystick_handler; }
  Allegro5EventHandler* MouseHandler() { return &mouse_handler; }
  Allegro5EventHandler* TouchHandler() { return &touch_handler; }
  Allegro5Thread* InputThread() { return &input_thread; }
  // The mailbox of the input thread.
  ALLEGRO_EVENT_SOURCE* InputSource() { return input_source.ControlSource(); }
  ALLEGRO_EVENT_QUEUE* InputQueue() const { return input_queue; }

  // The end command of the input thread: a command of the mailbox type whose first
  // data word is -1.
  static const intptr_t kEndCommand = -1;

 private:
  friend intptr_t A5InputThreadProcess(KavelThread* thread, void* data);

  // The device handler an event of this type goes to, or null.
  Allegro5EventHandler* RouteOf(int type);
  void EndInputThread();

  Allegro5Mailbox input_source;
  ALLEGRO_EVENT_QUEUE* input_queue;
  Allegro5Thread input_thread;
  Allegro5EventHandler keyboard_handler;
  Allegro5EventHandler joystick_handler;
  Allegro5EventHandler mouse_handler;
  Allegro5EventHandler touch_handler;
};

// The body of the input thread; data is the input handler. Throws when data is not
// a live Allegro5InputHandler.
intptr_t A5InputThreadProcess(KavelThread* thread, void* data);

// Fills a joystick record from what Allegro reports (num_axes holds an entry per
// reported stick): Allegro reports up to 16 sticks and 32 buttons, a record holds
// 8 sticks of 4 axes and 16 buttons, and the stored counts say what was filled.
// Every filled button is HELD or OPEN with its times at 0; the active flag and the
// handle are not touched.
void FillJoystickRecord(int num_sticks, const int* num_axes, int num_buttons, const ALLEGRO_JOYSTICK_STATE& state,
                        JoystickData* record);

// The conversion of the event handlers without the window lookups: source and
// window stay null for every type.
KavelEvent GetKavelInputEvent(const ALLEGRO_EVENT& native);

#endif
