// What a listener's code may do to the library from inside the callback that
// called it: every kind of callback the library makes, crossed with every request
// a program may make there. Each case runs in a child process of its own under a
// watchdog, so that a wait on itself shows as a hang and freed memory as a crash
// (or as the sanitizer's report in those builds), and it ends with the owner's
// shutdown and the process's exit, which must be clean too.
//
// A request either works (its effect is seen, and no ERROR line comes with it) or
// is refused with exactly one ERROR line, changing nothing; an exit ends the
// process with its status.
// ctest shards: 6
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <allegro5/allegro.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "Allegro5InputHandler.hpp"
#include "Allegro5System.hpp"
#include "Allegro5Thread.hpp"
#include "Allegro5Timer.hpp"
#include "Allegro5Workers.hpp"
#include "KavelEventListener.hpp"
#include "KavelLibrary.hpp"
#include "KavelLogger.hpp"
#include "KavelMutex.hpp"
#include "KavelWindowManager.hpp"
#include "KavelObjectRegistry.hpp"
#include "LogCapture.hpp"

// Last: Xlib's macros would clash with names in the headers above.
#include <allegro5/allegro_x.h>

#include "X11CloseRequest.hpp"

namespace {

enum class Callback {
  kOwnerEmission,    // a handler's delivery on the thread that owns the windows
  kEventThread,      // a handler's own event thread, from a native source
  kDeviceThread,     // a device's event thread, through the input handler
  kTimerTick,        // a timer's tick, on the timer's worker
  kWindowEvent,      // a window's event, on the window manager's thread
  kCloseCommand,     // the manager's close command, while the owner waits for it
  kEndAction,        // an action of the workers' end, on the owning thread
};

enum class Action {
  kFreeSelf,           // free what delivers to this callback
  kFreeLaterListener,  // delete a plain listener that comes later in this emission
  kFreeLaterHandler,   // free an event handler that comes later in this emission
  kShutdown,
  kLibraryShutDown,
  kFreeInputHandler,
  kTimerStart,
  kTimerStop,
  kTimerClose,
  kFreeTimer,
  kWaitForTick,
  kExit,
  kCreateEventHandler,
  kCreateTimer,
  kCreateThread,
  kCreateMutex,
  kDestroySelf,  // the Destroy of what delivers, leaving the object in place
  kJoinOwnThread,
  kDestroyOwnThread,  // the Destroy of the thread object the callback runs on
  kCloseWindow,
};

enum class Outcome { kWorks, kRefused, kExits, kNotApplicable };

const char* CallbackName(Callback callback) {
  switch (callback) {
    case Callback::kOwnerEmission: return "owner emission";
    case Callback::kEventThread: return "event thread";
    case Callback::kDeviceThread: return "device thread";
    case Callback::kTimerTick: return "timer tick";
    case Callback::kWindowEvent: return "window event";
    case Callback::kCloseCommand: return "close command";
    case Callback::kEndAction: return "end action";
  }
  return "?";
}

const char* ActionName(Action action) {
  switch (action) {
    case Action::kFreeSelf: return "free self";
    case Action::kFreeLaterListener: return "free later listener";
    case Action::kFreeLaterHandler: return "free later handler";
    case Action::kShutdown: return "shutdown";
    case Action::kLibraryShutDown: return "library shutdown";
    case Action::kFreeInputHandler: return "free input handler";
    case Action::kTimerStart: return "timer start";
    case Action::kTimerStop: return "timer stop";
    case Action::kTimerClose: return "timer close";
    case Action::kFreeTimer: return "free timer";
    case Action::kWaitForTick: return "wait for tick";
    case Action::kExit: return "exit";
    case Action::kCreateEventHandler: return "create event handler";
    case Action::kCreateTimer: return "create timer";
    case Action::kCreateThread: return "create thread";
    case Action::kCreateMutex: return "create mutex";
    case Action::kDestroySelf: return "destroy self";
    case Action::kJoinOwnThread: return "join own thread";
    case Action::kDestroyOwnThread: return "destroy own thread";
    case Action::kCloseWindow: return "close window";
  }
  return "?";
}

bool OnOwningThread(Callback callback) {
  return callback == Callback::kOwnerEmission || callback == Callback::kEndAction;
}

bool HasEmission(Callback callback) { return callback != Callback::kEndAction; }

// What must happen: the table's rule, case by case.
Outcome Expected(Callback callback, Action action) {
  const bool owner = OnOwningThread(callback);
  switch (action) {
    case Action::kFreeSelf:
      // The closing window is out of the manager's map already; an end action has
      // no object delivering to it.
      if (callback == Callback::kCloseCommand || callback == Callback::kEndAction) return Outcome::kNotApplicable;
      return owner ? Outcome::kWorks : Outcome::kRefused;
    case Action::kFreeLaterListener:
      return HasEmission(callback) ? Outcome::kWorks : Outcome::kNotApplicable;
    case Action::kFreeLaterHandler:
      if (!HasEmission(callback)) return Outcome::kNotApplicable;
      return owner ? Outcome::kWorks : Outcome::kRefused;
    case Action::kShutdown:
    case Action::kLibraryShutDown:
      // Inside a delivery, and on any other thread, it would free what runs; an end
      // action is no delivery.
      return callback == Callback::kEndAction ? Outcome::kWorks : Outcome::kRefused;
    case Action::kFreeInputHandler:
    case Action::kCreateEventHandler:
    case Action::kCreateTimer:
    case Action::kCreateThread:
    case Action::kCreateMutex:
    case Action::kCloseWindow:
      return owner ? Outcome::kWorks : Outcome::kRefused;
    case Action::kFreeTimer:
      return owner ? Outcome::kWorks : Outcome::kRefused;
    case Action::kTimerStart:
    case Action::kTimerStop:
    case Action::kTimerClose:
      return Outcome::kWorks;
    case Action::kWaitForTick:
      return callback == Callback::kTimerTick ? Outcome::kRefused : Outcome::kWorks;
    case Action::kExit:
      return Outcome::kExits;
    case Action::kDestroySelf:
      return callback == Callback::kEndAction ? Outcome::kNotApplicable : Outcome::kRefused;
    case Action::kJoinOwnThread:
    case Action::kDestroyOwnThread: return owner ? Outcome::kNotApplicable : Outcome::kRefused;
  }
  return Outcome::kNotApplicable;
}

const int kExitStatus = 42;
const int kCheckFailedStatus = 1;
const unsigned kWatchdogSeconds = 60;

// ---- The child's side -------------------------------------------------------

std::atomic<bool> failed{false};

void Fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::fputs("CHECK FAILED: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  va_end(arguments);
  failed.store(true);
}

#define CHILD_CHECK(condition, ...) \
  do {                              \
    if (!(condition)) Fail(__VA_ARGS__); \
  } while (0)

// A plain listener that must never be called once it is deleted.
std::atomic<bool> later_alive{false};
std::atomic<int> later_calls_after_free{0};

class LaterListener : public KavelEventListener {
 public:
  LaterListener() { later_alive.store(true); }
  ~LaterListener() override { later_alive.store(false); }
  void RespondToEvent(KavelEvent, KavelThread*) override {
    if (!later_alive.load()) later_calls_after_free.fetch_add(1);
  }
};

// Everything a case works on, made on the owning thread before the callback.
struct World {
  Callback callback;
  Action action;
  Allegro5System* system = nullptr;
  KavelEventHandler* self_handler = nullptr;  // the delivering handler (owner emission, event thread)
  Allegro5InputHandler* input = nullptr;
  KavelTimer* tick_timer = nullptr;      // the ticking timer whose tick calls back
  KavelTimer* acted_timer = nullptr;     // the timer the timer requests act on
  KavelGraphicsContext* window = nullptr;        // the window whose event calls back, or that closes
  KavelGraphicsContext* other_window = nullptr;  // the window a close request acts on
  KavelEventSource* source = nullptr;    // what emits to the trigger
  LaterListener* later = nullptr;
  KavelEventHandler* later_handler = nullptr;
  int later_handler_eid = -1;
  int self_eid = -1;
  ALLEGRO_EVENT_SOURCE native_source;
  bool native_made = false;
  LogCapture* log = nullptr;
  // Set by the action, read on the owning thread afterwards.
  std::atomic<bool> done{false};
  int error_lines = 0;
  std::string action_log;
  bool returned_null = false;
  KavelTimer* made_timer = nullptr;
  KavelEventHandler* made_handler = nullptr;
  KavelThread* made_thread = nullptr;
  KavelMutex* made_mutex = nullptr;
  bool ticking_after = false;
  bool worker_running_after = true;
  intptr_t join_result = 0;
  bool asked_to_stop = false;
  bool thread_valid_after = false;
};

World* world = nullptr;

bool Registered(int eid) { return eid >= 0 && KavelObjectRegistry::Instance().Alive(eid); }

int ErrorLines(const std::string& text) {
  int count = 0;
  for (size_t at = text.find("KAVEL ERROR"); at != std::string::npos; at = text.find("KAVEL ERROR", at + 1)) ++count;
  return count;
}

KavelEventSource* SelfSource(World& w) {
  switch (w.callback) {
    case Callback::kOwnerEmission:
    case Callback::kEventThread: return w.self_handler;
    case Callback::kDeviceThread: return w.input;
    case Callback::kTimerTick: return w.tick_timer;
    case Callback::kWindowEvent: return w.window;
    default: return nullptr;
  }
}

// What the capture holds so far (it takes its own lock: the other threads log
// meanwhile).
std::string LogText(const World& w) { return w.log->Text(); }

// The action itself, on the callback's thread.
void RunAction(World& w) {
  const size_t log_start = LogText(w).size();
  switch (w.action) {
    case Action::kFreeSelf:
      switch (w.callback) {
        case Callback::kOwnerEmission:
        case Callback::kEventThread: w.system->FreeEventHandler(w.self_handler); break;
        case Callback::kDeviceThread: w.system->FreeInputHandler(w.input); break;
        case Callback::kTimerTick: w.system->FreeTimer(w.tick_timer); break;
        case Callback::kWindowEvent: w.system->FreeGraphicsContext(w.window); break;
        default: break;
      }
      break;
    case Action::kFreeLaterListener:
      delete w.later;
      w.later = nullptr;
      break;
    case Action::kFreeLaterHandler: w.system->FreeEventHandler(w.later_handler); break;
    case Action::kShutdown: w.system->Shutdown(); break;
    case Action::kLibraryShutDown: KavelLibrary::ShutDown(); break;
    case Action::kFreeInputHandler: w.system->FreeInputHandler(w.input); break;
    case Action::kTimerStart:
      w.acted_timer->Start();
      w.ticking_after = dynamic_cast<Allegro5Timer*>(w.acted_timer)->Ticking();
      break;
    case Action::kTimerStop:
      w.acted_timer->Stop();
      w.ticking_after = dynamic_cast<Allegro5Timer*>(w.acted_timer)->Ticking();
      break;
    case Action::kTimerClose:
      w.acted_timer->Close();
      w.worker_running_after = dynamic_cast<Allegro5Timer*>(w.acted_timer)->Worker()->Running();
      break;
    case Action::kFreeTimer: w.system->FreeTimer(w.acted_timer); break;
    case Action::kWaitForTick: w.acted_timer->WaitForTick(KavelThread::Current()); break;
    case Action::kExit: std::exit(kExitStatus);
    case Action::kCreateEventHandler:
      w.made_handler = w.system->CreateEventHandler("made in a callback", false);
      w.returned_null = !w.made_handler;
      break;
    case Action::kCreateTimer:
      w.made_timer = w.system->CreateTimer("made in a callback");
      w.returned_null = !w.made_timer;
      break;
    case Action::kCreateThread:
      w.made_thread = w.system->CreateThread("made in a callback", nullptr, nullptr);
      w.returned_null = !w.made_thread;
      break;
    case Action::kCreateMutex:
      w.made_mutex = w.system->CreateMutex("made in a callback", false, false);
      w.returned_null = !w.made_mutex;
      break;
    case Action::kDestroySelf:
      switch (w.callback) {
        case Callback::kOwnerEmission:
        case Callback::kEventThread: w.self_handler->Destroy(); break;
        case Callback::kDeviceThread: w.input->KeyboardHandler()->Destroy(); break;
        case Callback::kTimerTick: w.tick_timer->Destroy(); break;
        case Callback::kWindowEvent:
        case Callback::kCloseCommand: w.window->Destroy(); break;
        default: break;
      }
      break;
    case Action::kJoinOwnThread:
      w.join_result = KavelThread::Current()->Join();
      w.asked_to_stop = KavelThread::Current()->ShouldStop();
      break;
    case Action::kDestroyOwnThread:
      KavelThread::Current()->Destroy();
      w.thread_valid_after = KavelThread::Current()->Valid() && KavelThread::Current()->Running();
      break;
    case Action::kCloseWindow: w.system->FreeGraphicsContext(w.other_window); break;
  }
  // Only what this thread's action logged: other threads log meanwhile.
  const std::string text = LogText(w);
  w.action_log = text.size() > log_start ? text.substr(log_start) : std::string();
  w.error_lines = ErrorLines(w.action_log);
}

// Runs the action once, on the first event that reaches it.
class Trigger : public KavelEventListener {
 public:
  void RespondToEvent(KavelEvent, KavelThread*) override {
    if (fired.exchange(true)) return;
    RunAction(*world);
    world->done.store(true);
  }

 private:
  std::atomic<bool> fired{false};
};

Trigger* trigger = nullptr;

void EmitNative(World& w) {
  ALLEGRO_EVENT event;
  std::memset(&event, 0, sizeof(event));
  event.user.type = 1100;
  al_emit_user_event(&w.native_source, &event, nullptr);
}

bool WaitUntilDone(World& w, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!w.done.load()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The listeners after the trigger in the same emission.
void AddLaterListeners(World& w, KavelEventSource* source) {
  w.later = new LaterListener();
  w.later->ListenTo(source);
  w.later_handler = w.system->CreateEventHandler("later handler", false);
  w.later_handler_eid = w.later_handler->Eid();
  w.later_handler->ListenTo(source);
}

void Setup(World& w) {
  w.system = GetAllegro5System();
  CHILD_CHECK(w.system && (w.system->Initialize(2047) & KAVEL_SYSTEM), "the system did not start");
  w.input = dynamic_cast<Allegro5InputHandler*>(w.system->GetInputHandler());
  w.acted_timer = w.system->CreateTimer("acted timer");
  w.acted_timer->Create(0.002);
  if (w.action == Action::kWaitForTick || w.action == Action::kTimerStop) w.acted_timer->Start();
  const bool needs_other_window = w.action == Action::kCloseWindow;
  const bool needs_window = w.callback == Callback::kWindowEvent || w.callback == Callback::kCloseCommand;
  if (needs_window) w.window = w.system->CreateGraphicsContext("calling window", 64, 48, ALLEGRO_WINDOWED);
  if (needs_other_window) w.other_window = w.system->CreateGraphicsContext("other window", 64, 48, ALLEGRO_WINDOWED);
  CHILD_CHECK(!needs_window || w.window, "no window");
  CHILD_CHECK(!needs_other_window || w.other_window, "no other window");

  trigger = new Trigger();
  switch (w.callback) {
    case Callback::kOwnerEmission:
    case Callback::kEventThread:
      w.self_handler = w.system->CreateEventHandler("calling handler", false);
      w.source = w.self_handler;
      break;
    case Callback::kDeviceThread: w.source = w.input; break;
    case Callback::kTimerTick:
      w.tick_timer = w.system->CreateTimer("calling timer");
      w.tick_timer->Create(0.005);
      w.source = w.tick_timer;
      if (w.action >= Action::kTimerStart && w.action <= Action::kWaitForTick) w.acted_timer = w.tick_timer;
      break;
    case Callback::kWindowEvent: w.source = w.window; break;
    case Callback::kCloseCommand: w.source = w.system->GetWindowManager(); break;
    case Callback::kEndAction: break;
  }
  if (w.source) {
    trigger->ListenTo(w.source);
    AddLaterListeners(w, w.source);
  }
  if (KavelObject* self = dynamic_cast<KavelObject*>(SelfSource(w))) w.self_eid = self->Eid();
}

// Sets the callback off and waits until the action has run.
void Fire(World& w) {
  switch (w.callback) {
    case Callback::kOwnerEmission: {
      KavelEvent event;
      event.type = static_cast<KAVEL_EVENT_TYPE>(1100);
      w.self_handler->RespondToEvent(event, nullptr);
      break;
    }
    case Callback::kEventThread:
    case Callback::kDeviceThread: {
      al_init_user_event_source(&w.native_source);
      w.native_made = true;
      Allegro5EventHandler* target = w.callback == Callback::kEventThread
                                         ? dynamic_cast<Allegro5EventHandler*>(w.self_handler)
                                         : w.input->KeyboardHandler();
      target->RegisterNativeSource(&w.native_source);
      EmitNative(w);
      break;
    }
    case Callback::kTimerTick: w.tick_timer->Start(); break;
    case Callback::kWindowEvent: {
      Display* x = XOpenDisplay(nullptr);
      CHILD_CHECK(x != nullptr, "no X connection of the test's own");
      if (!x) return;
      RequestClose(x, al_get_x_window_id(dynamic_cast<Allegro5GraphicsContext*>(w.window)->display));
      XCloseDisplay(x);
      break;
    }
    case Callback::kCloseCommand: w.system->FreeGraphicsContext(w.window); break;
    case Callback::kEndAction:
      Allegro5Workers::Enlist(&w, [] {
        RunAction(*world);
        world->done.store(true);
      });
      Allegro5Workers::EndAll();
      break;
  }
  CHILD_CHECK(WaitUntilDone(w, 20), "the callback never ran its action");
}

void Verify(World& w, Outcome outcome) {
  const char* log = w.action_log.c_str();
  if (outcome == Outcome::kRefused) {
    CHILD_CHECK(w.error_lines == 1, "refused with %d ERROR lines instead of 1:\n%s", w.error_lines, log);
    CHILD_CHECK(w.action_log.find("refusing") != std::string::npos, "no refusal in:\n%s", log);
  } else {
    CHILD_CHECK(w.error_lines == 0, "worked with %d ERROR lines:\n%s", w.error_lines, log);
  }
  CHILD_CHECK(later_calls_after_free.load() == 0, "a deleted listener was called %d times",
              later_calls_after_free.load());
  const bool works = outcome == Outcome::kWorks;
  switch (w.action) {
    case Action::kFreeSelf:
    case Action::kDestroySelf:
      if (w.action == Action::kFreeSelf) {
        CHILD_CHECK(Registered(w.self_eid) != works, "the calling object %s", works ? "stayed" : "went");
      } else if (w.self_handler) {
        CHILD_CHECK(w.self_handler->Valid(), "the refused Destroy destroyed the handler");
      }
      break;
    case Action::kFreeLaterHandler:
      CHILD_CHECK(Registered(w.later_handler_eid) != works, "the later handler %s", works ? "stayed" : "went");
      break;
    case Action::kShutdown:
    case Action::kLibraryShutDown:
      CHILD_CHECK(al_is_system_installed() != works, "Allegro %s installed", works ? "stayed" : "was not");
      // A refused end frees nothing: neither the library with its system nor the
      // objects that deliver.
      if (!works) {
        CHILD_CHECK(KavelLibrary::Alive(), "the library went");
        CHILD_CHECK(w.self_eid < 0 || Registered(w.self_eid), "the calling object went");
        CHILD_CHECK(w.later_handler_eid < 0 || Registered(w.later_handler_eid), "the later handler went");
      }
      break;
    case Action::kTimerStart: CHILD_CHECK(w.ticking_after, "the timer does not tick after Start"); break;
    case Action::kTimerStop: CHILD_CHECK(!w.ticking_after, "the timer ticks after Stop"); break;
    case Action::kTimerClose:
      if (w.callback == Callback::kTimerTick) {
        // Carried out once the tick under way has been delivered.
        CHILD_CHECK(Eventually([&] { return !dynamic_cast<Allegro5Timer*>(w.acted_timer)->Worker()->Running(); }),
                    "the timer's worker did not end after its own Close");
      } else {
        CHILD_CHECK(!w.worker_running_after, "the timer's worker runs after Close");
      }
      break;
    case Action::kCreateEventHandler:
    case Action::kCreateTimer:
    case Action::kCreateThread:
    case Action::kCreateMutex: CHILD_CHECK(w.returned_null != works, "the factory gave the wrong answer"); break;
    case Action::kJoinOwnThread:
      CHILD_CHECK(w.join_result == -1, "a join of the thread itself gave no -1");
      CHILD_CHECK(!w.asked_to_stop, "the refused join asked the thread to stop");
      break;
    case Action::kDestroyOwnThread:
      CHILD_CHECK(w.thread_valid_after, "the refused destroy took the running thread's native parts");
      break;
    default: break;
  }
}

[[noreturn]] void RunCase(Callback callback, Action action) {
  // The log goes to the capture; the terminal keeps only the checks and the
  // sanitizers' reports.
  const int quiet = open("/dev/null", O_WRONLY);
  if (quiet >= 0) dup2(quiet, STDOUT_FILENO);
  World w;
  w.callback = callback;
  w.action = action;
  world = &w;
  LogCapture* log = new LogCapture();
  w.log = log;
  Setup(w);
  if (failed.load()) std::_Exit(kCheckFailedStatus);
  Fire(w);
  Verify(w, Expected(callback, action));
  // The owner's end after whatever the action left: nothing may be touched twice.
  if (KavelLibrary::Alive()) KavelLibrary::ShutDown();
  if (w.native_made) al_destroy_user_event_source(&w.native_source);
  delete w.later;
  delete trigger;
  delete log;
  std::exit(failed.load() ? kCheckFailedStatus : 0);
}

// A case's child ends here whatever the case throws (a window that does not open
// throws out of the factory): were it to go back into the test framework, it would
// run the later cases itself, each in a child of its own made from a process whose
// system is half made and whose worker threads it does not have, and the first of
// them to shut down would wait for good.
[[noreturn]] void RunChild(Callback callback, Action action) {
  alarm(kWatchdogSeconds);
  try {
    RunCase(callback, action);
  } catch (const std::exception& thrown) {
    Fail("%s x %s threw: %s", CallbackName(callback), ActionName(action), thrown.what());
  } catch (...) {
    Fail("%s x %s threw something that is no std::exception", CallbackName(callback), ActionName(action));
  }
  std::_Exit(kCheckFailedStatus);
}

// ---- The parent's side ------------------------------------------------------

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    return std::string("signal ") + strsignal(signal) + (signal == SIGALRM ? " (the watchdog: a hang)" : "");
  }
  return "status " + std::to_string(status);
}

struct Case {
  Callback callback;
  Action action;
};

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (int c = 0; c <= static_cast<int>(Callback::kEndAction); ++c) {
    for (int a = 0; a <= static_cast<int>(Action::kCloseWindow); ++a) {
      const Case one{static_cast<Callback>(c), static_cast<Action>(a)};
      if (Expected(one.callback, one.action) != Outcome::kNotApplicable) cases.push_back(one);
    }
  }
  return cases;
}

class CallbackActionsTest : public ::testing::TestWithParam<Case> {};

TEST_P(CallbackActionsTest, WorksOrIsRefusedWithOneLineAndNeitherHangsNorTouchesFreedMemory) {
  RequireDisplay();
  const Case one = GetParam();
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) RunChild(one.callback, one.action);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const int expected = Expected(one.callback, one.action) == Outcome::kExits ? kExitStatus : 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expected)
      << CallbackName(one.callback) << " x " << ActionName(one.action) << ": " << Describe(status) << ", expected exit status "
      << expected;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name = std::string(CallbackName(info.param.callback)) + "_" + ActionName(info.param.action);
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EveryCallbackAndRequest, CallbackActionsTest, ::testing::ValuesIn(AllCases()), CaseName);

// Where an X display of that number would listen (the abstract form, which the
// X library tries first), a socket that refuses every connection, as a server
// refuses whoever connects while it resets after its last client left. Bound
// without a thread: a case's child is forked from this process, and a thread
// inside the allocator at the fork would leave the child its lock, held for good.
class RefusingDisplay {
 public:
  RefusingDisplay() : number(40000 + (getpid() % 5000) * 4 + 3) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    bound = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bound >= 0 && bind(bound, reinterpret_cast<sockaddr*>(&address), length) != 0) {
      close(bound);
      bound = -1;
    }
  }
  ~RefusingDisplay() {
    if (bound >= 0) close(bound);
  }
  RefusingDisplay(const RefusingDisplay&) = delete;
  RefusingDisplay& operator=(const RefusingDisplay&) = delete;

  bool Bound() const { return bound >= 0; }
  std::string Name() const { return ":" + std::to_string(number); }

 private:
  const int number;
  int bound = -1;
};

// The case that opens a window while its display refuses it (the shared display of
// a test run resetting just then): its child reports what was thrown and ends at
// once, never going on with other cases on a system it half made.
TEST(CallbackActionsHarnessTest, ACaseWhoseDisplayRefusesItEndsItsChildAtOnceNamingWhatWasThrown) {
  RefusingDisplay display;
  ASSERT_TRUE(display.Bound());
  int errors[2];
  ASSERT_EQ(pipe(errors), 0);
  std::fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A group of its own, so that any child it makes goes with it.
    setpgid(0, 0);
    close(errors[0]);
    dup2(errors[1], STDERR_FILENO);
    setenv("DISPLAY", display.Name().c_str(), 1);
    RunChild(Callback::kWindowEvent, Action::kTimerStart);
  }
  close(errors[1]);
  // Far less than the child's own watchdog: a child that goes on with other cases
  // is still running when this runs out.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  int status = 0;
  pid_t ended = 0;
  while ((ended = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (ended == 0) {
    kill(-child, SIGKILL);
    waitpid(child, &status, 0);
  }
  std::string reported;
  char chunk[512];
  ssize_t got = 0;
  while ((got = read(errors[0], chunk, sizeof(chunk))) > 0) reported.append(chunk, static_cast<size_t>(got));
  close(errors[0]);
  ASSERT_EQ(ended, child) << "the child went on after the case threw:\n" << reported;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kCheckFailedStatus) << Describe(status) << "\n" << reported;
  EXPECT_NE(reported.find("window event x timer start threw: KavelWindowManager::CreateWindow - Failed to create "
                          "valid window!"),
            std::string::npos)
      << reported;
}

}  // namespace
