// exit() called by a listener on one of the library's worker threads ends the
// process there, while the thread that owns the system goes on with whatever it
// was doing. The workers' end at exit then runs on that worker: it must leave the
// worker itself alone (it is the thread running the exit), end every other one
// without a word of error, and never tear an object down at the same time as the
// owner does. Each case runs in a child process under a watchdog, whose log is the
// parent's to read; in the sanitizer builds a report ends the child with another
// status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <allegro5/allegro.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5GraphicsContext.hpp"
#include "Allegro5InputHandler.hpp"
#include "Allegro5System.hpp"
#include "Allegro5Timer.hpp"
#include "KavelEventListener.hpp"
#include "KavelLogger.hpp"
#include "LogCapture.hpp"

// Last: Xlib's macros would clash with names in the headers above.
#include <allegro5/allegro_x.h>

#include "X11CloseRequest.hpp"

#if defined(__SANITIZE_THREAD__)
// The owner ends and joins threads of its own all the while: the process may end
// between a thread's end and its join, which is no leak of the library's.
extern "C" const char* __tsan_default_options() { return "report_thread_leaks=0"; }
#endif

namespace {

enum class Worker { kTimerTick, kEventThread, kDeviceThread, kWindowManager };
enum class Owner { kWaits, kMakesAndFreesTimers, kMakesAndFreesHandlers };

const char* WorkerName(Worker worker) {
  switch (worker) {
    case Worker::kTimerTick: return "a timer's tick";
    case Worker::kEventThread: return "an event handler's event thread";
    case Worker::kDeviceThread: return "a device's event thread";
    case Worker::kWindowManager: return "the window manager's thread";
  }
  return "?";
}

const char* OwnerName(Owner owner) {
  switch (owner) {
    case Owner::kWaits: return "waits";
    case Owner::kMakesAndFreesTimers: return "makes and frees timers";
    case Owner::kMakesAndFreesHandlers: return "makes and frees event handlers";
  }
  return "?";
}

const int kExitStatus = 42;
const char* const kExitMark = "exit() from the worker now";

// Calls exit() on the first event that reaches it, on the thread that delivers it.
class ExitingListener : public KavelEventListener {
 public:
  void RespondToEvent(KavelEvent, KavelThread*) override {
    if (fired.exchange(true)) return;
    KavelInfo() << kExitMark << std::endl;
    std::exit(kExitStatus);
  }

 private:
  std::atomic<bool> fired{false};
};

ALLEGRO_EVENT_SOURCE native_source;

void EmitNative() {
  ALLEGRO_EVENT event;
  std::memset(&event, 0, sizeof(event));
  event.user.type = 1100;
  al_emit_user_event(&native_source, &event, nullptr);
}

[[noreturn]] void RunChild(Worker worker, Owner owner) {
  alarm(30);
  TurnLogOn();
  Allegro5System* system = GetAllegro5System();
  if (!system || !(system->Initialize(2047) & KAVEL_SYSTEM)) std::_Exit(10);
  // Made on the owning thread and never freed: the exit comes first.
  ExitingListener* listener = new ExitingListener();
  switch (worker) {
    case Worker::kTimerTick: {
      KavelTimer* timer = system->CreateTimer("exiting timer");
      if (!timer || !timer->Create(0.005)) std::_Exit(11);
      listener->ListenTo(timer);
      timer->Start();
      break;
    }
    case Worker::kEventThread:
    case Worker::kDeviceThread: {
      Allegro5EventHandler* handler =
          worker == Worker::kEventThread
              ? dynamic_cast<Allegro5EventHandler*>(system->CreateEventHandler("exiting handler", false))
              : dynamic_cast<Allegro5InputHandler*>(system->GetInputHandler())->KeyboardHandler();
      if (!handler) std::_Exit(11);
      listener->ListenTo(worker == Worker::kEventThread ? static_cast<KavelEventSource*>(handler)
                                                        : system->GetInputHandler());
      al_init_user_event_source(&native_source);
      handler->RegisterNativeSource(&native_source);
      EmitNative();
      break;
    }
    case Worker::kWindowManager: {
      KavelGraphicsContext* window = system->CreateGraphicsContext("exiting window", 64, 48, ALLEGRO_WINDOWED);
      if (!window) std::_Exit(11);
      listener->ListenTo(window);
      Display* x = XOpenDisplay(nullptr);
      if (!x) std::_Exit(12);
      RequestClose(x, al_get_x_window_id(dynamic_cast<Allegro5GraphicsContext*>(window)->display));
      XCloseDisplay(x);
      break;
    }
  }
  // The owner goes on while the exit runs on the worker, until the process ends.
  for (int round = 0;; ++round) {
    const std::string name = "owner's " + std::to_string(round);
    switch (owner) {
      case Owner::kWaits: std::this_thread::sleep_for(std::chrono::milliseconds(5)); break;
      case Owner::kMakesAndFreesTimers: {
        KavelTimer* timer = system->CreateTimer(name);
        if (timer && timer->Create(0.001)) timer->Start();
        system->FreeTimer(timer);
        break;
      }
      case Owner::kMakesAndFreesHandlers: system->FreeEventHandler(system->CreateEventHandler(name, false)); break;
    }
  }
}

int ErrorLinesAfter(const std::string& log, const std::string& mark) {
  const size_t from = log.find(mark);
  if (from == std::string::npos) return -1;
  int count = 0;
  for (size_t at = log.find("KAVEL ERROR", from); at != std::string::npos; at = log.find("KAVEL ERROR", at + 1)) {
    ++count;
  }
  return count;
}

TEST(Allegro5ExitFromWorkerTest, EndsTheProcessWithItsStatusAndNoErrorWhateverTheOwnerDoesMeanwhile) {
  RequireDisplay();
  const struct {
    Worker worker;
    Owner owner;
  } cases[] = {
      {Worker::kTimerTick, Owner::kWaits},
      {Worker::kEventThread, Owner::kWaits},
      {Worker::kDeviceThread, Owner::kWaits},
      {Worker::kWindowManager, Owner::kWaits},
      {Worker::kTimerTick, Owner::kMakesAndFreesTimers},
      {Worker::kTimerTick, Owner::kMakesAndFreesHandlers},
  };
  for (const auto& one : cases) {
    // Named in each message rather than by a trace: a trace is heap memory that only
    // this thread's own storage holds, which the leak checker of a child that exits
    // on another thread would report.
    const std::string name =
        std::string("exit() from ") + WorkerName(one.worker) + " while the owner " + OwnerName(one.owner);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(out[0]);
      dup2(out[1], STDOUT_FILENO);
      close(out[1]);
      RunChild(one.worker, one.owner);
    }
    close(out[1]);
    std::string log;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = read(out[0], chunk, sizeof(chunk))) > 0) log.append(chunk, static_cast<size_t>(got));
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kExitStatus)
        << name << ": "
        << (WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status)));
    const int errors = ErrorLinesAfter(log, kExitMark);
    EXPECT_EQ(errors, 0) << name << ": "
                         << (errors < 0 ? "the exit never came"
                                        : "ERROR lines at exit:\n" + log.substr(log.find(kExitMark)));
  }
}

}  // namespace
