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
    : KavelObject(std::move(class_name), std::move(object_name), log),
      kind(0),
      lock_state(MTX_UNLOCKED),
      native_handle(nullptr),
      lock_count(0),
      owner(NO_OWNER_THREAD) {
  MutexManager::Instance().AddMutex(this);
}

KavelMutex::~KavelMutex() { MutexManager::Instance().RemoveMutex(this); }

void KavelMutex::SetLockState(KavelThread* thread, const char* site, int state) {
  if (thread == NO_OWNER_THREAD) {
    lock_state.store(state);
    if (state == MTX_ISLOCKED) owner.store(NO_OWNER_THREAD);
    return;
  }
  if (thread) {
    thread->SetMutexState(state);
    if (state != MTX_UNLOCKED) {
      thread->SetCaller(site ? site : "");
      lock_state.store(state);
      if (state == MTX_ISLOCKED) {
        lock_count.fetch_add(1);
        owner.store(thread);
      }
    } else {
      thread->SetCaller("Unknown function");
      lock_state.store(MTX_UNLOCKED);
      if (lock_count.fetch_sub(1) == 1) owner.store(NO_OWNER_THREAD);
    }
    return;
  }
  lock_state.store(state);
  if (state == MTX_ISLOCKED) {
    lock_count.fetch_add(1);
    owner.store(nullptr);
  } else if (state == MTX_UNLOCKED) {
    if (lock_count.fetch_sub(1) == 1) owner.store(NO_OWNER_THREAD);
  }
}

void KavelMutex::DoLock(KavelThread* thread, const std::string& site) {
  SetLockState(thread, site.c_str(), MTX_WAITLOCK);
  PrivateLock();
  SetLockState(thread, site.c_str(), MTX_ISLOCKED);
}

bool KavelMutex::DoTryLock(KavelThread* thread, const std::string& site) {
  SetLockState(thread, site.c_str(), MTX_WAITLOCK);
  const bool ok = PrivateTryLock();
  SetLockState(thread, site.c_str(), ok ? MTX_ISLOCKED : MTX_FAILLOCK);
  return ok;
}

bool KavelMutex::DoLockWaitFor(KavelThread* thread, const std::string& site, double seconds) {
  SetLockState(thread, site.c_str(), MTX_WAITLOCK);
  const bool ok = PrivateLockWaitFor(seconds);
  SetLockState(thread, site.c_str(), ok ? MTX_ISLOCKED : MTX_FAILLOCK);
  return ok;
}

void KavelMutex::DoUnLock(KavelThread* thread, const std::string& site) {
  // Recorded before the native unlock, so the record never shows a mutex that
  // another thread has already taken as free.
  SetLockState(thread, site.c_str(), MTX_UNLOCKED);
  PrivateUnLock();
}

MutexManager& MutexManager::Instance() {
  static MutexManager* manager = new MutexManager();
  return *manager;
}

void MutexManager::AddMutex(KavelMutex* mutex) {
  if (!mutex) return;
  std::lock_guard<std::mutex> lock(map_mutex);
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

void ThreadLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site) { mutex->DoLock(thread, site); }
bool ThreadTryLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site) {
  return mutex->DoTryLock(thread, site);
}
bool ThreadLockWaitForMutex(KavelThread* thread, KavelMutex* mutex, const char* site, double seconds) {
  return mutex->DoLockWaitFor(thread, site, seconds);
}
void ThreadUnLockMutex(KavelThread* thread, KavelMutex* mutex, const char* site) { mutex->DoUnLock(thread, site); }
void LockMutex(KavelMutex* mutex, const char* site) { mutex->DoLock(nullptr, site); }
bool TryLockMutex(KavelMutex* mutex, const char* site) { return mutex->DoTryLock(nullptr, site); }
bool LockWaitForMutex(KavelMutex* mutex, const char* site, double seconds) {
  return mutex->DoLockWaitFor(nullptr, site, seconds);
}
void UnLockMutex(KavelMutex* mutex, const char* site) { mutex->DoUnLock(nullptr, site); }
