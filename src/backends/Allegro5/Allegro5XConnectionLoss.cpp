#include "Allegro5XConnectionLoss.hpp"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "KavelException.hpp"
#include "KavelLogger.hpp"
#include "StringUtils.hpp"

// Last: Xlib defines macros that would clash with the names above.
#include <X11/Xlib.h>

// The private connections now open, newest last. Errors are few and connections
// short-lived, so one mutex and a search are enough.
struct PrivateXConnectionRegistry {
  static std::mutex& Mutex() {
    // Never destroyed: an errand may still run on another thread while the
    // process exits.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
  }
  static std::vector<PrivateXConnection*>& Connections() {
    static std::vector<PrivateXConnection*>* connections = new std::vector<PrivateXConnection*>;
    return *connections;
  }
  static void Add(PrivateXConnection* connection) {
    std::lock_guard<std::mutex> lock(Mutex());
    Connections().push_back(connection);
  }
  static void Remove(PrivateXConnection* connection) {
    std::lock_guard<std::mutex> lock(Mutex());
    std::vector<PrivateXConnection*>& all = Connections();
    all.erase(std::remove(all.begin(), all.end(), connection), all.end());
  }
  // Whether the display is a private connection; its error is kept for its owner
  // when it is. A connection is removed only after it is closed, and its address may
  // then be handed to a newer one that is still in the list: the newest one is the
  // display's.
  static bool Record(Display* display, const std::string& text) {
    std::lock_guard<std::mutex> lock(Mutex());
    const std::vector<PrivateXConnection*>& all = Connections();
    for (auto at = all.rbegin(); at != all.rend(); ++at) {
      if ((*at)->display != display) continue;
      if ((*at)->error.empty()) (*at)->error = text;
      return true;
    }
    return false;
  }
};

namespace {

// How long a thread that meets the failure second waits for the first one to end
// the process before it ends it itself: the first one may be held up writing its
// line behind a log statement of the waiting thread.
const int kSecondThreadWaitSeconds = 10;

std::atomic<bool> ending{false};
// Set by Xlib's report of a lost connection, for a crash on another thread that
// follows it.
std::atomic<bool> lost_by_xlib{false};

// The lost-connection line, made beforehand for the signal handlers, which may not
// format or allocate.
char crash_line[512];
std::atomic<size_t> crash_line_length{0};

// Allegro's X sockets, each stored as its descriptor plus one so that 0 is an empty
// slot. Read by the signal handlers.
const int kMaxWatched = 8;
std::atomic<int> watched_plus_one[kMaxWatched];
// The stream sockets open before Allegro started: the ones it opens are the others.
std::vector<int> sockets_before;

const int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int kFatalSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);
struct sigaction actions_before[kFatalSignalCount];
std::terminate_handler terminate_before = nullptr;

std::string DisplayName(const char* name) { return name && *name ? name : "(unknown)"; }

std::string DisplayName(Display* display) { return DisplayName(display ? DisplayString(display) : nullptr); }

std::string LostText(const std::string& display_name) {
  return "Lost the connection to the X display " + display_name + "; the program ends.";
}

std::string ErrorText(Display* display, XErrorEvent* error) {
  char text[256] = {};
  XGetErrorText(display, error->error_code, text, sizeof(text));
  return StringPrintF("%s (request %d.%d, resource 0x%lx)", text, static_cast<int>(error->request_code),
                      static_cast<int>(error->minor_code), static_cast<unsigned long>(error->resourceid));
}

[[noreturn]] void WaitForTheFirstToEnd() {
  timespec wait = {kSecondThreadWaitSeconds, 0};
  while (nanosleep(&wait, &wait) != 0) {}
  _exit(EXIT_FAILURE);
}

// The first thread through writes the line and ends the process; every later one
// waits here and never returns into Xlib, whose callers would go on with a dead
// connection or call exit themselves.
//
// The end is _exit, not exit: exit runs the exit handlers and the destructors of
// statics (the logger, the registry, Allegro's workers) while the other threads go
// on using them, and Xlib's dead connection leaves no way to stop those threads
// first: the main thread may be inside Xlib itself. Every log line is flushed as
// it ends, so the line below reaches the log before the process goes.
[[noreturn]] void EndOnce(const std::string& line) {
  if (!ending.exchange(true)) {
    KavelCritical() << line << std::endl;
    _exit(EXIT_FAILURE);
  }
  WaitForTheFirstToEnd();
}

int OnConnectionLost(Display* display) {
  lost_by_xlib.store(true);
  EndOnce(LostText(DisplayName(display)));
}

int OnProtocolError(Display* display, XErrorEvent* error) {
  const std::string text = ErrorText(display, error);
  if (PrivateXConnectionRegistry::Record(display, text)) return 0;
  EndOnce("The X display " + DisplayName(display) + " reported an error: " + text + "; the program ends.");
}

// Does nothing: its being there makes a write to a closed socket fail with EPIPE,
// which Xlib reports as the lost connection it is.
void OnBrokenPipe(int) {}

// Whether the server has closed the socket. A poll sees the closing even behind
// data that nobody has read yet, and reads nothing away from Xlib.
bool ClosedByPeer(int fd) {
  pollfd socket = {fd, POLLRDHUP, 0};
  int ready;
  do {
    ready = poll(&socket, 1, 0);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && !(socket.revents & POLLNVAL) && (socket.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

// Safe in a signal handler: reads atomics and polls.
bool XConnectionLost() {
  if (lost_by_xlib.load()) return true;
  for (std::atomic<int>& slot : watched_plus_one) {
    const int fd = slot.load() - 1;
    if (fd >= 0 && ClosedByPeer(fd)) return true;
  }
  return false;
}

[[noreturn]] void EndAfterCrash() {
  if (!ending.exchange(true)) {
    WriteCrashLine(crash_line, crash_line_length.load());
    _exit(EXIT_FAILURE);
  }
  // Another thread is writing the line through the logger.
  WaitForTheFirstToEnd();
}

int SignalIndex(int signal_number) {
  for (int i = 0; i < kFatalSignalCount; ++i) {
    if (kFatalSignals[i] == signal_number) return i;
  }
  return -1;
}

void PassOn(int signal_number, siginfo_t* info, void* context) {
  const int index = SignalIndex(signal_number);
  if (index < 0) return;
  const struct sigaction& before = actions_before[index];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(signal_number, info, context);
    return;
  }
  // Sent by another process or by raise: nothing would send it again.
  const bool sent = !info || info->si_code <= 0;
  if (before.sa_handler == SIG_IGN && sent) return;
  if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN) {
    before.sa_handler(signal_number);
    return;
  }
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal_number, &fallback, nullptr);
  // A fault comes again, now with the default action and from where it happened,
  // when its instruction runs again on return. The signal is blocked until then.
  if (sent) raise(signal_number);
}

void OnFatalSignal(int signal_number, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  if (XConnectionLost()) EndAfterCrash();
  errno = saved_errno;
  PassOn(signal_number, info, context);
}

[[noreturn]] void OnTerminate() {
  if (XConnectionLost()) EndAfterCrash();
  if (terminate_before) terminate_before();
  std::abort();
}

bool IsOurs(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == &OnFatalSignal;
}

void InstallFatalSignalHandlers() {
  for (int i = 0; i < kFatalSignalCount; ++i) {
    struct sigaction now = {};
    if (sigaction(kFatalSignals[i], nullptr, &now) != 0 || IsOurs(now)) continue;
    struct sigaction ours = {};
    ours.sa_sigaction = &OnFatalSignal;
    // SA_ONSTACK: a crash from an overflowed stack can only be handled on the
    // alternate stack, where a thread has one.
    ours.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&ours.sa_mask);
    sigaction(kFatalSignals[i], &ours, &actions_before[i]);
  }
  const std::terminate_handler now = std::get_terminate();
  if (now != &OnTerminate) {
    terminate_before = now;
    std::set_terminate(&OnTerminate);
  }
}

void MakeBrokenPipesFailWrites() {
  struct sigaction now = {};
  if (sigaction(SIGPIPE, nullptr, &now) != 0) return;
  // A program's own choice for SIGPIPE stands.
  if ((now.sa_flags & SA_SIGINFO) || now.sa_handler != SIG_DFL) return;
  struct sigaction ours = {};
  ours.sa_handler = &OnBrokenPipe;
  ours.sa_flags = SA_RESTART;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGPIPE, &ours, nullptr);
}

void PrepareCrashLine() {
  const std::string line = std::string(KavelLogger::LevelPrefix(KAVEL_LOG_LEVEL_CRITICAL)) +
                           LostText(DisplayName(XDisplayName(nullptr))) + "\n";
  const size_t length = std::min(line.size(), sizeof(crash_line));
  crash_line_length.store(0);
  std::memcpy(crash_line, line.data(), length);
  crash_line_length.store(length);
}

std::vector<int> OpenStreamSockets() {
  std::vector<int> sockets;
  DIR* directory = opendir("/proc/self/fd");
  if (!directory) return sockets;
  while (dirent* entry = readdir(directory)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == dirfd(directory)) continue;
    int type = 0;
    socklen_t length = sizeof(type);
    if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
      sockets.push_back(static_cast<int>(fd));
    }
  }
  closedir(directory);
  std::sort(sockets.begin(), sockets.end());
  return sockets;
}

}  // namespace

void InstallXConnectionLossHandlers() {
  MakeBrokenPipesFailWrites();
  PrepareCrashLine();
  XSetIOErrorHandler(&OnConnectionLost);
  XSetErrorHandler(&OnProtocolError);
  InstallFatalSignalHandlers();
  sockets_before = OpenStreamSockets();
}

void WatchAllegroXConnections() {
  const std::vector<int> now = OpenStreamSockets();
  std::vector<int> opened;
  std::set_difference(now.begin(), now.end(), sockets_before.begin(), sockets_before.end(), std::back_inserter(opened));
  for (int i = 0; i < kMaxWatched; ++i) {
    watched_plus_one[i].store(i < static_cast<int>(opened.size()) ? opened[i] + 1 : 0);
  }
}

void ForgetAllegroXConnections() {
  for (std::atomic<int>& slot : watched_plus_one) slot.store(0);
}

bool AllegroHasXConnection() { return watched_plus_one[0].load() != 0; }

PrivateXConnection::PrivateXConnection() : display(XOpenDisplay(nullptr)) {
  if (display) PrivateXConnectionRegistry::Add(this);
}

PrivateXConnection::~PrivateXConnection() {
  if (!display) return;
  // Closing waits for the server, and an error of a request still on its way comes
  // in meanwhile: the connection stays known until it is closed.
  XCloseDisplay(display);
  PrivateXConnectionRegistry::Remove(this);
}

std::string PrivateXConnection::TakeError() {
  if (!display) return "";
  XSync(display, False);
  std::lock_guard<std::mutex> lock(PrivateXConnectionRegistry::Mutex());
  std::string taken;
  taken.swap(error);
  return taken;
}
