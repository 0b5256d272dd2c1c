#include "KavelSystem.hpp"

#include <cstdlib>
#include <vector>

#include "KavelCallbackScope.hpp"
#include "KavelClipboard.hpp"
#include "KavelCrashHooks.hpp"
#include "KavelEventHandler.hpp"
#include "KavelException.hpp"
#include "InputState.hpp"
#include "KavelInputHandler.hpp"
#include "KavelLogger.hpp"
#include "KavelMutex.hpp"
#include "KavelThread.hpp"
#include "KavelTimer.hpp"
#include "KavelWindowManager.hpp"
#include "ProgramTime.hpp"
#include "StringUtils.hpp"

KavelEvent last_system_event;
float system_timer_rate = 1.0f / 60.0f;

namespace {

const char* const state_names[KAVEL_SYSTEM_STATE_COUNT] = {
    "KAVEL_SYSTEM",  "KAVEL_IMAGES",   "KAVEL_FONTS", "KAVEL_TTF_FONTS", "KAVEL_AUDIO", "KAVEL_SHADERS",
    "KAVEL_PRIMITIVES", "KAVEL_KEYBOARD", "KAVEL_MOUSE", "KAVEL_JOYSTICK",  "KAVEL_TOUCH"};

enum {
  BIT_SYSTEM = 0,
  BIT_IMAGES,
  BIT_FONTS,
  BIT_TTF_FONTS,
  BIT_AUDIO,
  BIT_SHADERS,
  BIT_PRIMITIVES,
  BIT_KEYBOARD,
  BIT_MOUSE,
  BIT_JOYSTICK,
  BIT_TOUCH
};

bool HasBit(int states, int bit) { return (states & (1 << bit)) != 0; }

}  // namespace

const char* const kOwningThreadRule =
    "the system is started and shut down, and its objects and windows made and freed, only on the thread that "
    "started it.";

const char* const kShutdownInsideDeliveryRule =
    "what the delivery runs on would be freed under it, and the delivery would go on in freed memory; shut down once "
    "it has returned.";

KavelSystem::KavelSystem(std::string class_name, std::string object_name)
    : KavelObject(std::move(class_name), std::move(object_name), true),
      input_handler(nullptr),
      system_timer(nullptr),
      system_queue(nullptr),
      system_clipboard(nullptr),
      window_manager(nullptr),
      state_flags(),
      platform_started(false),
      owning_thread(std::thread::id()) {
  std::atexit(&KavelSystemAtExit);
}

KavelSystem::~KavelSystem() { ReleaseOwnedObjects(); }

bool KavelSystem::StepRefused(const char* step) {
  if (OnOwningThread()) return false;
  KavelThread::LogRefusal(StringPrintF("KavelSystem::%s - refusing to run the step", step), kOwningThreadRule);
  return true;
}

bool KavelSystem::RunStep(int bit, bool (KavelSystem::*hook)(), const char* step, const char* success,
                          const char* failure) {
  if (StepRefused(step)) return false;
  // Without a started platform the backend has nothing to work on.
  state_flags[bit] = platform_started && (this->*hook)();
  if (state_flags[bit]) {
    KavelInfo() << success << std::endl;
  } else {
    KavelError() << failure << std::endl;
  }
  return state_flags[bit];
}

bool KavelSystem::InitializeSystem() {
  // The thread that starts the system owns it from this moment on: a request from
  // any other thread, even while the start is still under way, is refused.
  std::thread::id none;
  const std::thread::id self = std::this_thread::get_id();
  if (!owning_thread.compare_exchange_strong(none, self) && none != self) {
    KavelThread::LogRefusal("KavelSystem::InitializeSystem - refusing to start the system", kOwningThreadRule);
    return false;
  }
  const bool was_started = platform_started;
  InstallCrashHooks();
  platform_started = PrivateInitializeSystem();
  state_flags[BIT_SYSTEM] = platform_started;
  // A start that never got going leaves nothing to own: another thread may try.
  if (!platform_started && !was_started) owning_thread.store(std::thread::id());
  if (platform_started) {
    KavelInfo() << "Kavel : Initialized system." << std::endl;
  } else {
    KavelError() << "Kavel : Failed to initialize the system." << std::endl;
  }
  return platform_started;
}

bool KavelSystem::InitializeImages() {
  return RunStep(BIT_IMAGES, &KavelSystem::PrivateInitializeImages, "InitializeImages", "Kavel : Initialized images.",
                 "Kavel : Failed to initialize images.");
}

bool KavelSystem::InitializeFonts() {
  return RunStep(BIT_FONTS, &KavelSystem::PrivateInitializeFonts, "InitializeFonts", "Kavel : Initialized fonts.",
                 "Kavel : Failed to initialize fonts.");
}

bool KavelSystem::InitializeTTFFonts() {
  return RunStep(BIT_TTF_FONTS, &KavelSystem::PrivateInitializeTTFFonts, "InitializeTTFFonts",
                 "Kavel : Initialized TTF fonts.", "Kavel : Failed to initialize ttf fonts.");
}

bool KavelSystem::InitializeAudio() {
  return RunStep(BIT_AUDIO, &KavelSystem::PrivateInitializeAudio, "InitializeAudio", "Kavel : Initialized audio.",
                 "Kavel : Failed to initialize audio.");
}

bool KavelSystem::InitializeShaders() {
  return RunStep(BIT_SHADERS, &KavelSystem::PrivateInitializeShaders, "InitializeShaders",
                 "Kavel : Initialized shaders.", "Kavel : Failed to initialize shaders.");
}

bool KavelSystem::InitializePrimitives() {
  // The misspelt failure text is the one the logs have always carried.
  return RunStep(BIT_PRIMITIVES, &KavelSystem::PrivateInitializePrimitives, "InitializePrimitives",
                 "Kavel : Initialized primitives.", "Kavel : Failed to initilialize primitives.");
}

// The keyboard makes the input handler and then the queue before the device is
// set up; the other devices set up first and ask for the queue afterwards, so a
// failed keyboard leaves the mouse to make the input handler and then the queue.
bool KavelSystem::InstallKeyboard() {
  if (StepRefused("InstallKeyboard")) return false;
  state_flags[BIT_KEYBOARD] = platform_started && PrivateInstallKeyboard();
  if (!state_flags[BIT_KEYBOARD]) {
    KavelError() << "Kavel : Failed to install keyboard." << std::endl;
    return false;
  }
  KavelInfo() << "Kavel : Installed keyboard." << std::endl;
  KavelInputHandler* handler = GetInputHandler();
  KavelEventHandler* queue = GetSystemQueue();
  handler->InitializeKeyboardInput();
  handler->RegisterKeyboardInput();
  queue->ListenTo(handler);
  return true;
}

bool KavelSystem::InstallMouse() {
  if (StepRefused("InstallMouse")) return false;
  state_flags[BIT_MOUSE] = platform_started && PrivateInstallMouse();
  if (!state_flags[BIT_MOUSE]) {
    KavelError() << "Kavel : Failed to install mouse." << std::endl;
    return false;
  }
  KavelInfo() << "Kavel : Installed mouse." << std::endl;
  KavelInputHandler* handler = GetInputHandler();
  handler->InitializeMouseInput();
  handler->RegisterMouseInput();
  GetSystemQueue()->ListenTo(handler);
  return true;
}

bool KavelSystem::InstallJoystick() {
  if (StepRefused("InstallJoystick")) return false;
  state_flags[BIT_JOYSTICK] = platform_started && PrivateInstallJoystick();
  if (!state_flags[BIT_JOYSTICK]) {
    KavelError() << "Kavel : Failed to install joystick." << std::endl;
    return false;
  }
  KavelInfo() << "Kavel : Installed joystick." << std::endl;
  KavelInputHandler* handler = GetInputHandler();
  handler->InitializeJoystickInput();
  handler->RegisterJoystickInput();
  GetSystemQueue()->ListenTo(handler);
  return true;
}

bool KavelSystem::InstallTouch() {
  if (StepRefused("InstallTouch")) return false;
  state_flags[BIT_TOUCH] = platform_started && PrivateInstallTouch();
  if (!state_flags[BIT_TOUCH]) {
    KavelError() << "Kavel : Failed to install touch input." << std::endl;
    return false;
  }
  KavelInfo() << "Kavel : Installed touch input." << std::endl;
  KavelInputHandler* handler = GetInputHandler();
  handler->InitializeTouchInput();
  handler->RegisterTouchInput();
  GetSystemQueue()->ListenTo(handler);
  return true;
}

bool KavelSystem::FinalizeSystem() {
  if (StepRefused("FinalizeSystem")) return false;
  if (platform_started) {
    GetInputHandler();
    GetSystemTimer();
    GetSystemQueue();
    if (!system_clipboard) system_clipboard = CreateClipboard("Nemo");
    if (!window_manager) window_manager = PrivateCreateWindowManager();
  }
  const bool complete = input_handler && system_timer && system_queue && system_clipboard && window_manager;
  state_flags[BIT_SYSTEM] = state_flags[BIT_SYSTEM] && complete;

  // Wired even when something else is missing: held keys age by these ticks.
  if (system_timer && system_timer->Valid()) {
    SetInputTimer(system_timer);
    if (system_queue) system_timer->RegisterTimerInput(system_queue);
  }

  if (state_flags[BIT_SYSTEM]) {
    KavelInfo() << "Kavel : Finalized the system state." << std::endl;
  } else {
    KavelError() << "Kavel : System state not finalized." << std::endl;
  }
  return state_flags[BIT_SYSTEM];
}

int KavelSystem::Initialize(int states) {
  // The base step runs whatever the bits say; the device bits are not consulted.
  InitializeSystem();
  if (HasBit(states, BIT_IMAGES)) InitializeImages();
  if (HasBit(states, BIT_FONTS)) InitializeFonts();
  if (HasBit(states, BIT_TTF_FONTS)) InitializeTTFFonts();
  if (HasBit(states, BIT_AUDIO)) InitializeAudio();
  if (HasBit(states, BIT_SHADERS)) InitializeShaders();
  if (HasBit(states, BIT_PRIMITIVES)) InitializePrimitives();
  InstallKeyboard();
  InstallMouse();
  InstallJoystick();
  InstallTouch();
  FinalizeSystem();
  return InitializedStates();
}

bool KavelSystem::InitializeAll() {
  if (!InitializeSystem()) return false;
  InitializeImages();
  InitializeFonts();
  InitializeAudio();
  InitializeTTFFonts();
  InitializeShaders();
  InitializePrimitives();
  for (int bit = BIT_SYSTEM; bit <= BIT_PRIMITIVES; ++bit) {
    if (!state_flags[bit]) return false;
  }
  return true;
}

bool KavelSystem::InstallAllInputs() {
  InstallKeyboard();
  InstallMouse();
  InstallJoystick();
  InstallTouch();
  return state_flags[BIT_KEYBOARD] && state_flags[BIT_MOUSE] && state_flags[BIT_JOYSTICK] && state_flags[BIT_TOUCH];
}

int KavelSystem::InitializedStates() const {
  int states = 0;
  for (int bit = 0; bit < KAVEL_SYSTEM_STATE_COUNT; ++bit) {
    if (state_flags[bit]) states |= 1 << bit;
  }
  return states;
}

void KavelSystem::Shutdown() {
  if (ShutdownRefused()) return;
  KavelInfo() << "KavelSystem::Shutdown called" << std::endl;
  // The owning thread keeps the rule until the platform itself has stopped: a
  // worker that asks for a handler while the objects go is refused, as it was
  // before, and so is every request of the owner's own made meanwhile. A platform
  // that goes on keeps its owner.
  shutting_down.store(true);
  ReleaseOwnedObjects();
  if (PrivateShutdownSystem()) {
    platform_started = false;
    owning_thread.store(std::thread::id());
  }
  shutting_down.store(false);
}

bool KavelSystem::OnOwningThread() const {
  const std::thread::id owner = owning_thread.load();
  return owner == std::thread::id() || owner == std::this_thread::get_id();
}

bool KavelSystem::ShutdownRefused() {
  if (!OnOwningThread()) {
    KavelThread::LogRefusal("KavelSystem::Shutdown - refusing to shut down", kOwningThreadRule);
    return true;
  }
  if (KavelCallbackScope::InsideAny()) {
    KavelThread::LogRefusal("KavelSystem::Shutdown - refusing to shut down inside an event delivery",
                            kShutdownInsideDeliveryRule);
    return true;
  }
  return false;
}

void KavelSystem::EndThreads() {
  // All are asked first: one may wait for another's end.
  const std::vector<KavelThread*> threads(thread_list.Pointers().rbegin(), thread_list.Pointers().rend());
  for (KavelThread* thread : threads) thread->SignalToStop();
  for (KavelThread* thread : threads) {
    if (thread->Running()) thread->Join();
  }
}

void KavelSystem::ReleaseOwnedObjects() {
  // The program's threads may wait on, or use, any object below: each is asked to
  // stop, which wakes the library wait it sleeps in, and all have ended before the
  // first object goes. Their objects are freed in their turn below.
  EndThreads();
  // The windows still reach the manager through the system while they close.
  delete window_manager;
  window_manager = nullptr;

  // Each shared pointer goes before its object, and the input state forgets a
  // timer of ours before it is deleted, so no later event finds a deleted object.
  if (timer_list.Contains(input_timer)) SetInputTimer(nullptr);
  input_handler = nullptr;
  input_handler_list.FreeAll();
  system_clipboard = nullptr;
  clipboard_list.FreeAll();
  system_timer = nullptr;
  timer_list.FreeAll();
  thread_list.FreeAll();
  system_queue = nullptr;
  event_handler_list.FreeAll();
  mutex_list.FreeAll();
}

void KavelSystem::TakeIntoState(const KavelEvent& event) {
  last_system_event = event;
  if (input_handler) input_handler->HandleInputEvent(event);
}

bool KavelSystem::UpToDate() { return !system_queue || !system_queue->HasEvent(nullptr); }

KavelEvent KavelSystem::GetSystemEvent() {
  if (!system_queue || !system_queue->HasEvent(nullptr)) return KavelEvent();
  KavelEvent event = system_queue->TakeNextEvent(nullptr);
  TakeIntoState(event);
  return event;
}

KavelEvent KavelSystem::WaitForSystemEventAndUpdateState() {
  // Nothing could ever arrive without a queue: waiting would never end.
  if (!system_queue) return KavelEvent();
  KavelEvent event = system_queue->WaitForEvent(nullptr);
  TakeIntoState(event);
  return event;
}

KavelEvent KavelSystem::TimedWaitForSystemEventAndUpdateState(double seconds) {
  if (!system_queue) return KavelEvent();
  KavelEvent event = system_queue->WaitForEvent(seconds, nullptr);
  if (event.type != KAVEL_EVENT_NONE) TakeIntoState(event);
  return event;
}

double KavelSystem::GetProgramTime() { return ProgramTime::ElapsedSinceStart().Seconds(); }

std::string PrintKavelStates(int states) {
  if (states == 0) return "KAVEL_NOT_INSTALLED";
  std::string text;
  for (int bit = 0; bit < KAVEL_SYSTEM_STATE_COUNT; ++bit) {
    if (bit > 0) text += " | ";
    text += HasBit(states, bit) ? "+" : "-";
    text += state_names[bit];
  }
  return text;
}

std::string PrintFailedKavelInitStates(int desired, int achieved) {
  if (desired == 0) return "KAVEL_NOT_INSTALLED";
  const int missing = desired & ~achieved;
  if (missing == 0) return "ALL DESIRED STATES SUCCEEDED TO INITIALIZE";
  std::string text;
  if (achieved & ~desired) text += "EXTRA STATES TURNED ON!";
  text += "FAILED STATES = ";
  bool first = true;
  for (int bit = 0; bit < KAVEL_SYSTEM_STATE_COUNT; ++bit) {
    if (!HasBit(missing, bit)) continue;
    if (!first) text += " | ";
    first = false;
    text += "-";
    text += state_names[bit];
    text += "-";
  }
  return text;
}

void KavelSystemAtExit() { KavelInfo() << "KAVEL INFO : Shutting down Kavel DLL during atexit." << std::endl; }
