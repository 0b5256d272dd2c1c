#ifndef KAVEL_SYSTEM_HPP
#define KAVEL_SYSTEM_HPP

#include <atomic>
#include <string>
#include <thread>

#include "KavelEvent.hpp"
#include "KavelObject.hpp"
#include "KavelThread.hpp"
#include "ObjectPointerList.hpp"

class KavelClipboard;
class KavelEventHandler;
class KavelGraphicsContext;
class KavelInputHandler;
class KavelMutex;
class KavelTimer;
class KavelWindowManager;

// The states a system can reach, as bits of an int; all eleven make 2047.
enum KAVEL_SYSTEM_STATE {
  KAVEL_SYSTEM = 1,
  KAVEL_IMAGES = 2,
  KAVEL_FONTS = 4,
  KAVEL_TTF_FONTS = 8,
  KAVEL_AUDIO = 16,
  KAVEL_SHADERS = 32,
  KAVEL_PRIMITIVES = 64,
  KAVEL_KEYBOARD = 128,
  KAVEL_MOUSE = 256,
  KAVEL_JOYSTICK = 512,
  KAVEL_TOUCH = 1024
};

enum { KAVEL_SYSTEM_STATE_COUNT = 11 };

// The last event taken from the system queue by the event-taking operations;
// the empty event until then.
extern KavelEvent last_system_event;
// The system timer's period: 1/60 s in single precision, widened when passed on.
extern float system_timer_rate;

// The platform facade: it starts the platform, hands out the shared input handler,
// timer, event queue, clipboard and window manager, and makes and owns every
// platform object. A backend supplies the hooks; sequencing, flags, logging, naming
// and ownership live here.
//
// No platform object is made while the platform has not started (before
// Initialize, or after its base step failed): the steps then fail without calling
// their hooks, and the getters and factories give null.
//
// From the first moment of a start (InitializeSystem) until the shutdown has freed
// the last object and stopped the platform, the thread that started the system
// owns it: the steps of the start, the shutdown, and the making and freeing of
// every object of its lists (input handlers, event handlers, timers, threads,
// mutexes, clipboards) and of its windows happen only there. Elsewhere those
// requests (and so the first GetSystemQueue) are refused with one ERROR line naming
// the calling thread, before anything they name is looked at, and change nothing.
// A shutdown elsewhere would have the platform's end destroy the windows' displays
// under the thread that draws on them, the lists take no lock, and a closing
// window is cleared from every handler's queue by a walk of the handler list.
//
// The shutdown first asks every thread of its list to stop, which wakes the
// library wait each sleeps in, and joins them; only then does anything go, so no
// thread is left waiting on, or working with, an object that was freed.
//
// A request to make an object while the system shuts down, or while the platform
// is not started (before Initialize, or after a shutdown that stopped it and before
// a new start), is refused with one ERROR line too: nothing is made on a platform
// that is going or gone. And Shutdown inside an event delivery (a listener's code)
// is refused: it would free what the delivery runs on.
class KavelSystem : public KavelObject {
 public:
  KavelSystem(std::string class_name, std::string object_name);
  // A backend's destructor must run Shutdown while it is still the backend's
  // object; what is left here is deleted without calling back into the backend.
  // The library deletes systems only on the thread that owns windows.
  ~KavelSystem() override;

  // Refused on a thread other than the one that started the system.
  virtual void Shutdown();
  virtual int Initialize(int states);
  virtual bool InitializeAll();
  virtual bool InstallAllInputs();
  virtual void Rest(double seconds) = 0;
  // The driver's name, the prefix of the shared objects' names.
  virtual const char* GetSystemName() = 0;

  bool InitializeSystem();
  bool InitializeImages();
  bool InitializeFonts();
  bool InitializeTTFFonts();
  bool InitializeAudio();
  bool InitializeShaders();
  bool InitializePrimitives();
  bool InstallKeyboard();
  bool InstallMouse();
  bool InstallJoystick();
  bool InstallTouch();
  bool FinalizeSystem();
  int InitializedStates() const;
  // True once the base step's hook has succeeded (and until it fails again).
  bool PlatformStarted() const { return platform_started; }
  // True on the thread that started the system, and on every thread while none
  // owns it (before the first start, and after a shutdown that stopped the platform).
  bool OnOwningThread() const;

  // Made on the first request; they throw when the backend gives nothing.
  KavelInputHandler* GetInputHandler();
  KavelEventHandler* GetSystemQueue();
  KavelTimer* GetSystemTimer();
  // The system queue when it exists, without making one.
  KavelEventHandler* ExistingSystemQueue() const { return system_queue; }
  KavelClipboard* GetSystemClipboard() const { return system_clipboard; }
  KavelWindowManager* GetWindowManager() const { return window_manager; }
  KavelGraphicsContext* GetActiveWindow();

  KavelInputHandler* CreateInputHandler(std::string name);
  KavelEventHandler* CreateEventHandler(std::string name, bool delay_emit);
  KavelTimer* CreateTimer(std::string name);
  KavelGraphicsContext* CreateGraphicsContext(std::string name, int width, int height, int flags);
  KavelThread* CreateThread(std::string name, KavelThreadProcess process, void* data);
  KavelMutex* CreateMutex(std::string name, bool recursive, bool timed);
  KavelClipboard* CreateClipboard(std::string name);

  void FreeInputHandler(KavelInputHandler* handler);
  void FreeEventHandler(KavelEventHandler* handler);
  void FreeTimer(KavelTimer* timer);
  void FreeThread(KavelThread* thread);
  void FreeMutex(KavelMutex* mutex);
  void FreeClipboard(KavelClipboard* clipboard);
  void FreeGraphicsContext(KavelGraphicsContext* window);
  // Clears a destroyed window from the events queued in every event handler made
  // here, the system queue among them; the events keep their place. The window
  // manager calls it on the thread that owns windows, the only one that makes and
  // frees handlers while windows exist. A handler made elsewhere is its maker's to
  // clear.
  void ForgetWindow(KavelGraphicsContext* window);

  // For the thread that runs the main loop only: they update the input state.
  bool UpToDate();
  KavelEvent GetSystemEvent();
  KavelEvent WaitForSystemEventAndUpdateState();
  KavelEvent TimedWaitForSystemEventAndUpdateState(double seconds);

  static double GetProgramTime();

 protected:
  // On a thread other than the owning one, or inside an event delivery: logs the
  // refusal and gives true.
  bool ShutdownRefused();
  // The platform's own end, after every object of the system has been freed and
  // before the owning thread is forgotten. True when the platform is
  // stopped, so that nothing more is made until it starts again; the core's
  // default stops nothing.
  virtual bool PrivateShutdownSystem() { return false; }

  virtual bool PrivateInitializeSystem() = 0;
  virtual bool PrivateInitializeImages() = 0;
  virtual bool PrivateInitializeFonts() = 0;
  virtual bool PrivateInitializeTTFFonts() = 0;
  virtual bool PrivateInitializeAudio() = 0;
  virtual bool PrivateInitializeShaders() = 0;
  virtual bool PrivateInitializePrimitives() = 0;
  virtual bool PrivateInstallKeyboard() = 0;
  virtual bool PrivateInstallMouse() = 0;
  virtual bool PrivateInstallJoystick() = 0;
  virtual bool PrivateInstallTouch() = 0;
  virtual KavelInputHandler* PrivateCreateInputHandler(std::string name) = 0;
  // Null when the handler cannot be set up.
  virtual KavelEventHandler* PrivateCreateEventHandler(std::string name, bool delay_emit) = 0;
  virtual KavelTimer* PrivateCreateTimer(std::string name) = 0;
  virtual KavelGraphicsContext* PrivateCreateGraphicsContext(std::string name, int width, int height, int flags) = 0;
  virtual KavelThread* PrivateCreateThread(std::string name, KavelThreadProcess process, void* data) = 0;
  virtual KavelMutex* PrivateCreateMutex(std::string name, bool recursive, bool timed) = 0;
  virtual KavelClipboard* PrivateCreateClipboard(std::string name) = 0;
  virtual KavelWindowManager* PrivateCreateWindowManager() = 0;

  ObjectPointerList<KavelEventHandler> event_handler_list;
  ObjectPointerList<KavelInputHandler> input_handler_list;
  ObjectPointerList<KavelTimer> timer_list;
  ObjectPointerList<KavelThread> thread_list;
  ObjectPointerList<KavelMutex> mutex_list;
  ObjectPointerList<KavelClipboard> clipboard_list;

  KavelInputHandler* input_handler;
  KavelTimer* system_timer;
  KavelEventHandler* system_queue;
  KavelClipboard* system_clipboard;
  KavelWindowManager* window_manager;

  // One flag per state, indexed by bit number.
  bool state_flags[KAVEL_SYSTEM_STATE_COUNT];

 private:
  // A step of the start asked on a thread other than the owning one: logs the
  // refusal and gives true.
  bool StepRefused(const char* step);
  bool RunStep(int bit, bool (KavelSystem::*hook)(), const char* step, const char* success, const char* failure);
  // The one-thread rule for the lists and the windows: `kinds` names what is
  // refused, as in "event handlers". While no thread owns the system nothing of it
  // exists: a making is refused as on a platform not started, a free has nothing
  // to do; both give true.
  bool ListChangeRefused(const std::string& refusal, const char* kinds, bool making = false);
  // The rule, then, on the owning thread, a making while the system shuts down or
  // its platform is not started: each refused with one line.
  bool MakingRefused(const std::string& refusal, const char* kinds);
  void LogNotStarted(const std::string& refusal);
  // Asks every thread of the list to stop, then joins each that runs.
  void EndThreads();
  void ReleaseOwnedObjects();
  void TakeIntoState(const KavelEvent& event);

  // Read by any thread that asks for a refusal.
  std::atomic<bool> platform_started;
  std::atomic<bool> shutting_down{false};
  // The thread that started the system, from InitializeSystem until a shutdown
  // has stopped the platform (or a first start failed), else no thread.
  std::atomic<std::thread::id> owning_thread;
};

// "KAVEL_NOT_INSTALLED" for 0, else every state as "+NAME" or "-NAME", joined by " | ".
std::string PrintKavelStates(int states);
// Which of the desired states are missing from the achieved ones.
std::string PrintFailedKavelInitStates(int desired, int achieved);
// Registered with atexit by every system; it only logs.
void KavelSystemAtExit();
// The one-thread rule, as a refusal line gives it.
extern const char* const kOwningThreadRule;
// Why a shutdown inside an event delivery is refused, for the system and the library.
extern const char* const kShutdownInsideDeliveryRule;

#endif
