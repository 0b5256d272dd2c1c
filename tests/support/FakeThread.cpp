/*
 * Runs a KavelThread process on a std::thread and keeps the thread's state in atomics. Start and
 * Run meet on start_mutex and the started condition variable. Start returns only after Run has set
 * running, or after the thread completed, so Running() is true as soon as Start returns on a live
 * thread.
 */
#include "FakeThread.hpp"

FakeThread::FakeThread(std::string object_name) : KavelThread("FakeThread", std::move(object_name)) {}

FakeThread::~FakeThread() { Destroy(); }

bool FakeThread::Create(KavelThreadProcess new_process, void* new_data) {
  if (!new_process) return false;
  // A repeated Create first stops and joins any earlier run.
  Destroy();
  process = new_process;
  data = new_data;
  valid.store(true);
  return true;
}

void FakeThread::Destroy() {
  SignalToStop();
  if (native.joinable()) native.join();
  running.store(false);
  valid.store(false);
}

void FakeThread::Start() {
  if (!valid.load() || running.load()) return;
  // A thread that finished but was never joined is joined before its std::thread is replaced,
  // because assigning over a joinable std::thread terminates the program.
  if (native.joinable()) native.join();
  stop.store(false);
  complete.store(false);
  std::unique_lock<std::mutex> lock(start_mutex);
  native = std::thread(&FakeThread::Run, this);
  started.wait(lock, [this] { return running.load() || complete.load(); });
}

void FakeThread::Run() {
  {
    std::lock_guard<std::mutex> lock(start_mutex);
    running.store(true);
    start_count.fetch_add(1);
  }
  started.notify_all();
  const KavelThreadScope running_here(this);
  const intptr_t value = process(this, data);
  result.store(value);
  running.store(false);
  complete.store(true);
}

void FakeThread::SignalToStop() { stop.store(true); }

intptr_t FakeThread::Join() {
  SignalToStop();
  return FinishThread();
}

intptr_t FakeThread::FinishThread() {
  if (native.joinable()) native.join();
  return result.load();
}
