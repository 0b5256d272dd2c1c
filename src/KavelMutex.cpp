/*
 * Keeps each mutex registered by eid with a process-wide manager from construction to destruction,
 * and records every lock step around the native calls. A step by a thread object goes into that
 * thread's record as well as the mutex's. NO_OWNER_THREAD updates only the state. Try and timed
 * locks record waiting first, then held or failed.
 */
#include "KavelMutex.hpp"

#include "KavelThread.hpp"

const char* MutexStateString(int state) {
  switch (state) {
    case MTX_UNLOCKED: return "MTX_UNLOCKED";
    case MTX_WAITLOCK: return "MTX_WAITLOCK";
    case MTX_FAILLOCK: return "MTX_FAILLOCK";
    case MTX_ISLOCKED: return "MTX_ISLOCKED";
    default: return "MTX_UNKNOWN";
  }
}

KavelMutex::KavelMutex(std::string class_name, std::string object_name, bool log)
    : KavelObject(std::move(class_name), std::move(object_name), log), kind(0), native_handle(nullptr) {
  static_assert(sizeof(LockLine) == 64, "the record and the native mutex share one cache line");
  // Runs after the KavelObject base has registered this object, so Eid() already holds the new eid
  // the manager keys on.
  MutexManager::Instance().AddMutex(this);
}

KavelMutex::~KavelMutex() { MutexManager::Instance().RemoveMutex(this); }

void KavelMutex::SetNamedLockState(KavelThread* thread, const char* site, int state) {
  if (thread == NO_OWNER_THREAD) {
    line.lock_state.store(state, std::memory_order_relaxed);
    // This path leaves the hold count alone and keeps the owner at NO_OWNER_THREAD, even while the
    // mutex is held.
    if (state == MTX_ISLOCKED) line.owner.store(NO_OWNER_THREAD, std::memory_order_relaxed);
    return;
  }
  // The thread keeps its own copy of the text, in a buffer it reuses, so a lock
  // in a thread's name allocates only when a longer site than any before comes.
  thread->RecordLockStep(state != MTX_UNLOCKED ? (site ? site : "") : "Unknown function", state);
  RecordStep(thread, state);
}

bool KavelMutex::DoTryLock(KavelThread* thread, const char* site) {
  SetLockState(thread, site, MTX_WAITLOCK);
  const bool ok = PrivateTryLock();
  // A failed attempt records only the state, because RecordStep changes the count and owner only
  // on held or unlocked.
  SetLockState(thread, site, ok ? MTX_ISLOCKED : MTX_FAILLOCK);
  return ok;
}

bool KavelMutex::DoLockWaitFor(KavelThread* thread, const char* site, double seconds) {
  SetLockState(thread, site, MTX_WAITLOCK);
  const bool ok = PrivateLockWaitFor(seconds);
  SetLockState(thread, site, ok ? MTX_ISLOCKED : MTX_FAILLOCK);
  return ok;
}

MutexManager& MutexManager::Instance() {
  // Never deleted, so it stays usable when mutexes are removed while static objects are being
  // destroyed.
  static MutexManager* manager = new MutexManager();
  return *manager;
}

void MutexManager::AddMutex(KavelMutex* mutex) {
  if (!mutex) return;
  std::lock_guard<std::mutex> lock(map_mutex);
  // A second mutex with the same eid replaces the first entry.
  mutexes[mutex->Eid()] = mutex;
}

void MutexManager::RemoveMutex(KavelMutex* mutex) {
  if (!mutex) return;
  std::lock_guard<std::mutex> lock(map_mutex);
  mutexes.erase(mutex->Eid());
}

size_t MutexManager::Count() {
  std::lock_guard<std::mutex> lock(map_mutex);
  return mutexes.size();
}

bool ThreadTryLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site) {
  return mutex->DoTryLock(thread, site);
}
bool ThreadLockWaitForMutex(KavelThread* thread, KavelMutex* mutex, const char* site, double seconds) {
  return mutex->DoLockWaitFor(thread, site, seconds);
}
// A null thread makes the record's owner null while the mutex is held.
void LockMutex(KavelMutex* mutex, const char* site) { mutex->DoLock(nullptr, site); }
bool TryLockMutex(KavelMutex* mutex, const char* site) { return mutex->DoTryLock(nullptr, site); }
bool LockWaitForMutex(KavelMutex* mutex, const char* site, double seconds) {
  return mutex->DoLockWaitFor(nullptr, site, seconds);
}
void UnLockMutex(KavelMutex* mutex, const char* site) { mutex->DoUnLock(nullptr, site); }
