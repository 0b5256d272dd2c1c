#include "KavelThread.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "KavelLogger.hpp"
#include "KavelMutex.hpp"
#include "RegularFile.hpp"
#include "StringUtils.hpp"

namespace {
// Atomic although thread objects are made on one thread at a time: a test or a
// worker making one elsewhere must not race for an id.
std::atomic<int> thread_id_counter{1};
ThreadManager* thread_manager = nullptr;
std::mutex thread_manager_mutex;
thread_local KavelThread* current_thread = nullptr;
const char* const kThreadLogPath = "KavelThreadLog.txt";
}  // namespace

KavelThreadScope::KavelThreadScope(KavelThread* thread) : previous(current_thread) { current_thread = thread; }

KavelThreadScope::~KavelThreadScope() { current_thread = previous; }

KavelThread* KavelThread::Current() { return current_thread; }

std::string KavelThread::CallingThreadName() {
  if (current_thread) return current_thread->FullName();
  std::ostringstream native;
  native << "native thread " << std::this_thread::get_id();
  return native.str();
}

void KavelThread::LogRefusal(const std::string& request, const char* rule) {
  // Named before the line starts: nothing is looked up while the logger is held.
  const std::string thread = CallingThreadName();
  KavelError() << request << " on " << thread << ": " << rule << std::endl;
}

KavelThread::KavelThread(std::string class_name, std::string object_name)
    : KavelObject(std::move(class_name), std::move(object_name), true), mutex_state(0) {
  thread_id = thread_id_counter.fetch_add(1);
  ThreadManager::Enter(this);
}

KavelThread::~KavelThread() {
  // A thread object that outlives the manager's exit hook has no entry left to
  // remove; making a new manager then would truncate the log again mid-exit.
  std::lock_guard<std::mutex> lock(thread_manager_mutex);
  if (thread_manager) thread_manager->RemoveThread(this);
}

int KavelThread::MutexState() const {
  std::lock_guard<std::mutex> lock(bookkeeping_mutex);
  return mutex_state;
}

std::string KavelThread::Caller() const {
  std::lock_guard<std::mutex> lock(bookkeeping_mutex);
  return caller;
}

void KavelThread::SetMutexState(int state) {
  std::lock_guard<std::mutex> lock(bookkeeping_mutex);
  mutex_state = state;
}

void KavelThread::SetCaller(const std::string& site) {
  std::lock_guard<std::mutex> lock(bookkeeping_mutex);
  caller = site;
}

void KavelThread::RecordLockStep(const char* site, int state) {
  std::lock_guard<std::mutex> lock(bookkeeping_mutex);
  caller.assign(site);
  mutex_state = state;
}

void KavelThread::WakeFromWait() {
  KavelWaitable* waitable = nullptr;
  {
    std::lock_guard<std::mutex> lock(wait_mutex);
    waitable = waiting_on;
    // Counted in while the waiter still holds the object: its owner cannot free
    // what WakeWaiters uses until the count is back at zero.
    if (waitable) waitable->wakers.fetch_add(1);
  }
  if (!waitable) return;
  waitable->WakeWaiters();
  waitable->wakers.fetch_sub(1, std::memory_order_release);
}

void KavelWaitable::AwaitWakers() const {
  while (wakers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
}

KavelStoppableWait::KavelStoppableWait(KavelWaitable* waitable) : thread(current_thread), previous(nullptr) {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(thread->wait_mutex);
  previous = thread->waiting_on;
  thread->waiting_on = waitable;
}

KavelStoppableWait::~KavelStoppableWait() {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(thread->wait_mutex);
  thread->waiting_on = previous;
}

bool KavelStoppableWait::StopAsked() const { return thread && thread->ShouldStop(); }

bool KavelStoppableWait::CallingThreadAskedToStop() { return current_thread && current_thread->ShouldStop(); }

void KavelThread::LockMutex(KavelMutex* mutex, const char* site) {
  MutexManager::Instance();
  ThreadLockMutex(this, mutex, site);
}

bool KavelThread::TryLockMutex(KavelMutex* mutex, const char* site) {
  MutexManager::Instance();
  return ThreadTryLockMutex(this, mutex, site);
}

bool KavelThread::LockWaitForMutex(KavelMutex* mutex, const char* site, double seconds) {
  MutexManager::Instance();
  return ThreadLockWaitForMutex(this, mutex, site, seconds);
}

void KavelThread::UnLockMutex(KavelMutex* mutex, const char* site) {
  MutexManager::Instance();
  ThreadUnLockMutex(this, mutex, site);
}

ThreadManager::ThreadManager() { open_failure = OpenLog(); }

ThreadManager& ThreadManager::Instance() { return *Enter(nullptr); }

ThreadManager* ThreadManager::Enter(KavelThread* thread) {
  ThreadManager* manager = nullptr;
  std::string failure;
  {
    // The thread is entered under the same hold that finds the manager: an exit
    // on another thread may destroy the manager at any moment.
    std::lock_guard<std::mutex> lock(thread_manager_mutex);
    if (!thread_manager) thread_manager = new ThreadManager();
    manager = thread_manager;
    failure.swap(manager->open_failure);
    manager->AddThread(thread);
  }
  // Logged once the manager's lock is let go: a thread made while the line is
  // written must find the manager.
  if (!failure.empty()) KavelError() << failure << std::endl;
  return manager;
}

void ThreadManager::OpenThreadLog() {
  const std::string failure = OpenLog();
  if (!failure.empty()) KavelError() << failure << std::endl;
}

std::string ThreadManager::OpenLog() {
  if (thread_log.is_open()) thread_log.close();
  thread_log.clear();
  std::atexit(&ThreadManager::ThreadManagerAtExit);
  // Judged first, without waiting: the stream's own open waits for ever on a FIFO
  // that nobody reads, and the program with it, as its first thread is made. The
  // stream then takes the descriptor that was judged: the name opened again could
  // lead to whatever was put in its place meanwhile.
  std::string refusal;
  errno = 0;
  const int judged = OpenRegularFileForWriting(kThreadLogPath, &refusal);
  std::string reason = refusal.empty() ? SystemErrorText(errno) : "it is " + refusal;
  if (judged >= 0) {
    errno = 0;
    if (!PrepareLogDescriptor(judged, false)) {
      reason = SystemErrorText(errno);
      ::close(judged);
    } else if (AdoptDescriptor(thread_log, judged, false)) {
      return "";
    } else {
      reason = SystemErrorText(errno);
    }
  }
  // The stream stays failed: nothing is written to the thread log, and the run goes
  // on without it.
  thread_log.setstate(std::ios::failbit);
  return StringPrintF("ThreadManager - failed to open the thread log %s: %s", kThreadLogPath, reason.c_str());
}

void ThreadManager::DestroyThreadManager() {
  std::lock_guard<std::mutex> lock(thread_manager_mutex);
  if (!thread_manager) return;
  thread_manager->thread_log.close();
  delete thread_manager;
  thread_manager = nullptr;
}

void ThreadManager::ThreadManagerAtExit() { DestroyThreadManager(); }

void ThreadManager::AddThread(KavelThread* thread) {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(map_mutex);
  threads[thread->Eid()] = thread;
}

void ThreadManager::RemoveThread(KavelThread* thread) {
  if (!thread) return;
  std::lock_guard<std::mutex> lock(map_mutex);
  threads.erase(thread->Eid());
}

size_t ThreadManager::ThreadCount() {
  std::lock_guard<std::mutex> lock(map_mutex);
  return threads.size();
}

bool ThreadManager::HasThread(int eid) {
  std::lock_guard<std::mutex> lock(map_mutex);
  return threads.count(eid) != 0;
}

KavelConditionVar::KavelConditionVar(std::string class_name, std::string object_name)
    : KavelObject(std::move(class_name), std::move(object_name), true) {}
