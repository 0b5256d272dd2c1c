/*
 * Builds one of four standard mutex kinds inside the storage that the KavelMutex record provides.
 * Create picks the kind from the recursive and timed flags and stores its number: 1 plain, 2
 * timed, 3 recursive, 4 both. Later calls use that number to cast the stored handle back through
 * WithNative for locking, try-locking, unlocking and destruction. Destroy runs the destructor by
 * hand and resets the kind to 0. Timed waits go through TimedLockMilliseconds and then TryLockFor.
 */
#include "CXX11Mutex.hpp"

#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>
#include <new>
#include <type_traits>

#if defined(__SANITIZE_THREAD__)
#include <pthread.h>
#include <time.h>
#endif

#include "KavelException.hpp"

namespace {

template <class F>
auto WithNative(int kind, void* handle, F&& f) {
  switch (kind) {
    // Any kind other than 1, 2 or 3 is treated as the recursive timed mutex, so every caller
    // checks Valid first.
    case 1: return f(*static_cast<std::mutex*>(handle));
    case 2: return f(*static_cast<std::timed_mutex*>(handle));
    case 3: return f(*static_cast<std::recursive_mutex*>(handle));
    default: return f(*static_cast<std::recursive_timed_mutex*>(handle));
  }
}

template <class M>
bool TryLockFor(M& mutex, std::chrono::milliseconds wait) {
#if defined(__SANITIZE_THREAD__)
  // The standard timed lock waits through pthread_mutex_clocklock, which this
  // ThreadSanitizer does not intercept: it would see every timed hold as no hold
  // and its unlock as a fault. Its intercepted timed lock measures the same wait.
  timespec deadline{};
  clock_gettime(CLOCK_REALTIME, &deadline);
  // Adds the wait to the current time and carries whole seconds out of the nanoseconds: tv_nsec
  // 900000000 plus a 1500 ms wait gives ns 1400000000, so tv_sec rises by 2 and tv_nsec becomes
  // 400000000.
  const long long ns = deadline.tv_nsec + static_cast<long long>(wait.count() % 1000) * 1000000LL;
  deadline.tv_sec += static_cast<time_t>(wait.count() / 1000 + ns / 1000000000LL);
  deadline.tv_nsec = static_cast<long>(ns % 1000000000LL);
  // The deadline is an absolute CLOCK_REALTIME time, which is the clock that
  // pthread_mutex_timedlock measures against.
  return pthread_mutex_timedlock(mutex.native_handle(), &deadline) == 0;
#else
  return mutex.try_lock_for(wait);
#endif
}

}  // namespace

int TimedLockMilliseconds(double seconds) {
  const double ms = seconds * 1000.0;
  // NaN, zero, negative and sub-millisecond waits all become 1 ms; for example, 0.0004 s is 0.4 ms
  // and so gives 1.
  if (std::isnan(ms) || ms < 1.0) return 1;
  // Waits beyond the int range of milliseconds are clamped to it (about 24.8 days).
  if (ms >= static_cast<double>(INT_MAX)) return INT_MAX;
  // The value is truncated, so 0.0025 s gives 2 ms.
  return static_cast<int>(ms);
}

CXX11Mutex::CXX11Mutex(std::string object_name, bool log) : KavelMutex("CXX11Mutex", std::move(object_name), log) {}

CXX11Mutex::~CXX11Mutex() { Destroy(); }

bool CXX11Mutex::Create(bool recursive, bool timed) {
  // Any earlier mutex is destroyed first, so that the same storage can take the new one.
  Destroy();
  // For example, recursive false with timed true gives 2, and both true gives 4.
  const int k = (recursive && timed) ? 4 : timed ? 2 : recursive ? 3 : 1;
  // The standard mutex lives in the room the record keeps for it, on the record's
  // cache line.
  static_assert(sizeof(std::recursive_timed_mutex) <= kNativeSpace && sizeof(std::timed_mutex) <= kNativeSpace &&
                    sizeof(std::recursive_mutex) <= kNativeSpace && sizeof(std::mutex) <= kNativeSpace,
                "each standard mutex fits the room beside the record");
  static_assert(alignof(std::recursive_timed_mutex) <= kNativeAlign && alignof(std::timed_mutex) <= kNativeAlign,
                "and its alignment");
  unsigned char* space = line.native_space;
  switch (k) {
    case 1: native_handle = new (space) std::mutex(); break;
    case 2: native_handle = new (space) std::timed_mutex(); break;
    case 3: native_handle = new (space) std::recursive_mutex(); break;
    default: native_handle = new (space) std::recursive_timed_mutex(); break;
  }
  // The kind is stored only after construction, so a nonzero kind always describes a mutex that
  // has already been built.
  kind.store(k);
  return true;
}

void CXX11Mutex::Destroy() {
  if (!Valid()) return;
  WithNative(Kind(), native_handle, [](auto& m) {
    using M = std::remove_reference_t<decltype(m)>;
    // Placement new allocated nothing, so only the destructor is run and nothing is freed.
    m.~M();
  });
  native_handle = nullptr;
  kind.store(0);
}

void CXX11Mutex::PrivateLock() {
  if (!Valid()) return;
  WithNative(Kind(), native_handle, [](auto& m) { m.lock(); });
}

bool CXX11Mutex::PrivateTryLock() {
  if (!Valid()) return false;
  return WithNative(Kind(), native_handle, [](auto& m) { return m.try_lock(); });
}

bool CXX11Mutex::PrivateLockWaitFor(double seconds) {
  if (!Timed()) throw KavelException("CXX11Mutex::PrivateLockWaitFor(double) : This is not a Timed() mutex!");
  const std::chrono::milliseconds wait(TimedLockMilliseconds(seconds));
  // The Timed check above leaves only kinds 2 and 4 here, so every kind other than 2 is the
  // recursive timed mutex.
  if (Kind() == 2) return TryLockFor(*static_cast<std::timed_mutex*>(native_handle), wait);
  return TryLockFor(*static_cast<std::recursive_timed_mutex*>(native_handle), wait);
}

void CXX11Mutex::PrivateUnLock() {
  if (!Valid()) return;
  WithNative(Kind(), native_handle, [](auto& m) { m.unlock(); });
}
