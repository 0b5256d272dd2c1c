#include "CXX11Mutex.hpp"

#include <chrono>
#include <climits>
#include <mutex>

#include "KavelException.hpp"

namespace {

template <class F>
auto WithNative(int kind, void* handle, F&& f) {
  switch (kind) {
    case 1: return f(*static_cast<std::mutex*>(handle));
    case 2: return f(*static_cast<std::timed_mutex*>(handle));
    case 3: return f(*static_cast<std::recursive_mutex*>(handle));
    default: return f(*static_cast<std::recursive_timed_mutex*>(handle));
  }
}

}  // namespace

CXX11Mutex::CXX11Mutex(std::string object_name, bool log) : KavelMutex("CXX11Mutex", std::move(object_name), log) {}

CXX11Mutex::~CXX11Mutex() { Destroy(); }

bool CXX11Mutex::Create(bool recursive, bool timed) {
  Destroy();
  const int k = (recursive && timed) ? 4 : timed ? 2 : recursive ? 3 : 1;
  switch (k) {
    case 1: native_handle = new std::mutex(); break;
    case 2: native_handle = new std::timed_mutex(); break;
    case 3: native_handle = new std::recursive_mutex(); break;
    default: native_handle = new std::recursive_timed_mutex(); break;
  }
  kind.store(k);
  return true;
}

void CXX11Mutex::Destroy() {
  if (!Valid()) return;
  switch (kind.load()) {
    case 1: delete static_cast<std::mutex*>(native_handle); break;
    case 2: delete static_cast<std::timed_mutex*>(native_handle); break;
    case 3: delete static_cast<std::recursive_mutex*>(native_handle); break;
    default: delete static_cast<std::recursive_timed_mutex*>(native_handle); break;
  }
  native_handle = nullptr;
  kind.store(0);
}

void CXX11Mutex::PrivateLock() {
  if (!Valid()) return;
  WithNative(kind.load(), native_handle, [](auto& m) { m.lock(); });
}

bool CXX11Mutex::PrivateTryLock() {
  if (!Valid()) return false;
  return WithNative(kind.load(), native_handle, [](auto& m) { return m.try_lock(); });
}

bool CXX11Mutex::PrivateLockWaitFor(double seconds) {
  if (!Timed()) throw KavelException("CXX11Mutex::PrivateLockWaitFor(double) : This is not a Timed() mutex!");
  double ms = seconds * 1000.0;
  // Waits beyond the int range of milliseconds are clamped to it (about 24.8 days).
  if (!(ms < static_cast<double>(INT_MAX))) ms = static_cast<double>(INT_MAX);
  int whole = static_cast<int>(ms);
  if (whole < 1) whole = 1;
  const std::chrono::milliseconds wait(whole);
  if (kind.load() == 2) return static_cast<std::timed_mutex*>(native_handle)->try_lock_for(wait);
  return static_cast<std::recursive_timed_mutex*>(native_handle)->try_lock_for(wait);
}

void CXX11Mutex::PrivateUnLock() {
  if (!Valid()) return;
  WithNative(kind.load(), native_handle, [](auto& m) { m.unlock(); });
}
