#include "Allegro5XPrivateConnection.hpp"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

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
  // A connection is removed only after it is closed, and its address may then be
  // handed to a newer one that is still in the list: the newest one is the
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

bool KeepPrivateXConnectionError(Display* display, const std::string& text) {
  return PrivateXConnectionRegistry::Record(display, text);
}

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
