#include "Allegro5InputHandler.hpp"

#include <algorithm>
#include <mutex>
#include <set>

#include "Allegro5EventConversion.hpp"
#include "Allegro5Workers.hpp"
#include "InputState.hpp"
#include "KavelCallbackScope.hpp"
#include "KavelException.hpp"
#include "KavelLibrary.hpp"
#include "KavelLogger.hpp"
#include "KavelSystem.hpp"

namespace {

// The handlers alive now: the input thread is handed its handler as a bare pointer,
// and this is how it tells a handler from anything else.
std::mutex& LiveMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

std::set<const void*>& LiveHandlers() {
  static std::set<const void*>* handlers = new std::set<const void*>();
  return *handlers;
}

void AddLive(const void* handler) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  LiveHandlers().insert(handler);
}

void RemoveLive(const void* handler) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  LiveHandlers().erase(handler);
}

bool IsLive(const void* handler) {
  std::lock_guard<std::mutex> lock(LiveMutex());
  return LiveHandlers().count(handler) != 0;
}

// The event threads look joysticks up while the main thread records the installed
// ones; the handles and the count they compare change only under this lock.
std::mutex& JoystickTableMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

int LockedJoystickIndex(void* handle) {
  std::lock_guard<std::mutex> lock(JoystickTableMutex());
  return FindJoystickIndex(handle);
}

JoystickData* JoystickRecord(int index) {
  return (index >= 0 && index < JOYSTICK_COUNT) ? &joystick_data[index] : nullptr;
}

int Clamp(int value, int limit) { return std::max(0, std::min(value, limit)); }

KavelGraphicsContext* ActiveWindowOfTheSystem() {
  try {
    KavelSystem* system = KavelLibrary::System("Allegro5");
    return system ? system->GetActiveWindow() : nullptr;
  } catch (const KavelException&) {
    return nullptr;
  }
}

}  // namespace

Allegro5InputHandler::Allegro5InputHandler(std::string object_name)
    : KavelInputHandler("Allegro5InputHandler", std::move(object_name)),
      input_queue(nullptr),
      input_thread("A5 Input Thread"),
      keyboard_handler("A5 KeyboardEventHandler", false),
      joystick_handler("A5 JoystickEventHandler", false),
      mouse_handler("A5 MouseEventHandler", false),
      touch_handler("A5 TouchEventHandler", false) {
  SetAllegro5JoystickLookups(&LockedJoystickIndex, &JoystickRecord);
  // Without Allegro there is neither a thread nor a queue to make, and Allegro
  // asserts on the attempt.
  if (!al_is_system_installed()) {
    throw KavelException("Allegro5InputHandler::Allegro5InputHandler : Failed to create input thread.");
  }
  keyboard_handler.Create();
  joystick_handler.Create();
  mouse_handler.Create();
  touch_handler.Create();
  ListenTo(&keyboard_handler);
  ListenTo(&mouse_handler);
  ListenTo(&joystick_handler);
  ListenTo(&touch_handler);
  AddLive(this);
  bool thread_made = false;
  try {
    thread_made = input_thread.Create(&A5InputThreadProcess, this);
  } catch (const KavelException&) {
    thread_made = false;
  }
  if (!thread_made) {
    RemoveLive(this);
    throw KavelException("Allegro5InputHandler::Allegro5InputHandler : Failed to create input thread.");
  }
  input_source.Create(false);
  input_queue = al_create_event_queue();
  if (!input_queue || !input_source.Valid()) {
    if (input_queue) al_destroy_event_queue(input_queue);
    input_queue = nullptr;
    RemoveLive(this);
    throw KavelException("Allegro5InputHandler::Allegro5InputHandler : Failed to create input_queue.");
  }
  al_register_event_source(input_queue, input_source.ControlSource());
  input_thread.Start();
  // A program that ends without shutting the system down must not leave the
  // thread blocked on a queue that goes with Allegro; nor may its native thread be
  // left uncollected, since such a handler is never deleted.
  Allegro5Workers::Enlist(this, [this] {
    EndInputThread();
    input_thread.Destroy();
  });
}

Allegro5InputHandler::~Allegro5InputHandler() {
  Allegro5Workers::Discharge(this);
  EndInputThread();
  if (input_queue) {
    // Allegro frees every queue when its system is uninstalled.
    if (al_is_system_installed()) {
      al_unregister_event_source(input_queue, input_source.ControlSource());
      al_destroy_event_queue(input_queue);
    }
    input_queue = nullptr;
  }
  input_source.Destroy();
  RemoveLive(this);
  // The device handlers go next, as members, touch first and keyboard last: each
  // ends and joins its thread while this handler, which they pass their events to,
  // is still whole. A handler's destructor, unlike a Destroy that would leave it in
  // place, is not refused inside its own delivery: the keyboard handler goes even
  // when its delivery called the listener that frees this handler.
}

void Allegro5InputHandler::EndInputThread() {
  if (!input_thread.Valid()) return;
  if (input_thread.Running() && !input_source.Post(kEndCommand)) return;
  const Allegro5EndingWorker ending;
  input_thread.FinishThread();
}

void Allegro5InputHandler::PrivateInitializeJoystickInput() {
  // Allegro shows a joystick that was plugged in or out only after being told to
  // reconfigure, which the configuration event that brings us here asks for.
  if (!al_is_system_installed() || !al_is_joystick_installed()) return;
  al_reconfigure_joysticks();
  {
    std::lock_guard<std::mutex> lock(JoystickTableMutex());
    const int count = std::max(0, al_get_num_joysticks());
    joystick_count = count;
    for (int i = 0; i < JOYSTICK_COUNT; ++i) {
      ALLEGRO_JOYSTICK* joystick = i < count ? al_get_joystick(i) : nullptr;
      if (joystick_data[i].handle != joystick) joystick_data[i].Reset();
      joystick_data[i].handle = joystick;
      joystick_data[i].active = joystick != nullptr;
    }
  }
  GetJoystickStates();
}

void Allegro5InputHandler::PrivateInitializeKeyboardInput() {}

void Allegro5InputHandler::PrivateInitializeMouseInput() {}

void Allegro5InputHandler::PrivateInitializeTouchInput() {}

int Allegro5InputHandler::CountJoysticks() {
  const int count = (al_is_system_installed() && al_is_joystick_installed()) ? std::max(0, al_get_num_joysticks()) : 0;
  std::lock_guard<std::mutex> lock(JoystickTableMutex());
  joystick_count = count;
  return count;
}

void Allegro5InputHandler::GetKeyboardState() {
  throw KavelException(
      "Allegro5InputHandler::GetKeyboardState : Sorry, not implemented yet. Keystates are up to date anyway, as long "
      "as you feed it your events");
}

void Allegro5InputHandler::GetMouseState() {
  throw KavelException(
      "Allegro5InputHandler::GetMouseState : Sorry, not implemented yet. Mousestates are up to date anyway, as long as "
      "you feed it your events");
}

void Allegro5InputHandler::GetTouchState() {
  throw KavelException("Allegro5InputHandler::GetTouchState : Sorry, not implemented yet.");
}

void Allegro5InputHandler::GetJoystickStates() {
  const int count = std::min(CountJoysticks(), static_cast<int>(JOYSTICK_COUNT));
  for (int i = 0; i < count; ++i) {
    ALLEGRO_JOYSTICK* joystick = al_get_joystick(i);
    if (!joystick) continue;
    const int sticks = Clamp(al_get_joystick_num_sticks(joystick), _AL_MAX_JOYSTICK_STICKS);
    int axes[_AL_MAX_JOYSTICK_STICKS] = {};
    for (int s = 0; s < sticks; ++s) axes[s] = al_get_joystick_num_axes(joystick, s);
    ALLEGRO_JOYSTICK_STATE state;
    al_get_joystick_state(joystick, &state);
    FillJoystickRecord(sticks, axes, al_get_joystick_num_buttons(joystick), state, &joystick_data[i]);
  }
}

void Allegro5InputHandler::RegisterKeyboardInput() {
  if (al_is_system_installed() && al_is_keyboard_installed()) {
    keyboard_handler.RegisterNativeSource(al_get_keyboard_event_source());
  }
}

void Allegro5InputHandler::RegisterJoystickInput() {
  if (al_is_system_installed() && al_is_joystick_installed()) {
    joystick_handler.RegisterNativeSource(al_get_joystick_event_source());
  }
}

void Allegro5InputHandler::RegisterMouseInput() {
  if (al_is_system_installed() && al_is_mouse_installed()) {
    mouse_handler.RegisterNativeSource(al_get_mouse_event_source());
  }
}

void Allegro5InputHandler::RegisterTouchInput() {
  if (al_is_system_installed() && al_is_touch_input_installed()) {
    touch_handler.RegisterNativeSource(al_get_touch_input_event_source());
  }
}

void Allegro5InputHandler::RespondToEvent(KavelEvent event, KavelThread* thread) {
  const KavelCallbackScope scope(static_cast<const KavelEventSource*>(this));
  KavelEventSource::EmitEvent(event, thread);
  // A listener may have freed this handler, its device handlers with it.
  if (scope.Gone()) return;
  // The device handler queued the event before passing it here; nobody takes from
  // its queue, which would otherwise grow with every device event of a long run.
  Allegro5EventHandler* const devices[] = {&keyboard_handler, &mouse_handler, &joystick_handler, &touch_handler};
  for (Allegro5EventHandler* device : devices) {
    if (event.source == static_cast<KavelEventSource*>(device)) {
      device->Clear(thread);
      break;
    }
  }
}

Allegro5EventHandler* Allegro5InputHandler::RouteOf(int type) {
  if (type >= KAVEL_EVENT_KEY_DOWN && type <= KAVEL_EVENT_KEY_UP) return &keyboard_handler;
  if (type >= KAVEL_EVENT_MOUSE_AXES && type <= KAVEL_EVENT_MOUSE_WARPED) return &mouse_handler;
  if (type >= KAVEL_EVENT_TOUCH_BEGIN && type <= KAVEL_EVENT_TOUCH_CANCEL) return &touch_handler;
  if (type >= KAVEL_EVENT_JOYSTICK_AXIS && type <= KAVEL_EVENT_JOYSTICK_CONFIGURATION) return &joystick_handler;
  return nullptr;
}

intptr_t A5InputThreadProcess(KavelThread* thread, void* data) {
  if (!data || !IsLive(data)) throw KavelException("A5InputThreadProcess : Input handler is invalid.");
  Allegro5InputHandler* handler = static_cast<Allegro5InputHandler*>(data);
  const intptr_t result = reinterpret_cast<intptr_t>(data);
  for (;;) {
    if (thread->ShouldStop()) return result;
    ALLEGRO_EVENT native;
    al_wait_for_event(handler->input_queue, &native);
    if (handler->input_source.IsCommand(native) &&
        Allegro5Mailbox::CommandOf(native) == Allegro5InputHandler::kEndCommand) {
      return result;
    }
    if (ALLEGRO_EVENT_TYPE_IS_USER(native.type)) al_unref_user_event(&native.user);
    if (!HasKavelEvent(native)) continue;
    // From the window lookup until the event is delivered, as on the event threads.
    const Allegro5WindowLookupSection converting;
    KavelEvent event = GetKavelInputEvent(native);
    event.window = ActiveWindowOfTheSystem();
    event.source = handler;
    KavelInfo() << "Input Event #" << native.type << " received." << std::endl;
    Allegro5EventHandler* route = handler->RouteOf(event.type);
    if (!route) continue;
    route->RespondToEvent(event, thread);
    route->TakeNextEvent(thread);
  }
}

void FillJoystickRecord(int num_sticks, const int* num_axes, int num_buttons, const ALLEGRO_JOYSTICK_STATE& state,
                        JoystickData* record) {
  if (!record) return;
  record->num_sticks = Clamp(num_sticks, std::min<int>(JOYSTICK_MAX_STICKS, _AL_MAX_JOYSTICK_STICKS));
  for (int s = 0; s < record->num_sticks; ++s) {
    record->num_axes[s] = Clamp(num_axes ? num_axes[s] : 0, std::min<int>(JOYSTICK_MAX_AXES, _AL_MAX_JOYSTICK_AXES));
    for (int a = 0; a < record->num_axes[s]; ++a) record->axis_position[s][a] = state.stick[s].axis[a];
  }
  record->num_buttons = Clamp(num_buttons, std::min<int>(JOYSTICK_MAX_BUTTONS, _AL_MAX_JOYSTICK_BUTTONS));
  for (int b = 0; b < record->num_buttons; ++b) {
    record->button_state[b] = state.button[b] ? HELD : OPEN;
    record->button_held_duration[b] = 0.0f;
    record->button_press_elapsed[b] = 0.0f;
  }
}

KavelEvent GetKavelInputEvent(const ALLEGRO_EVENT& native) {
  KavelEvent event;
  ConvertAllegroEvent(native, &event, false);
  return event;
}
