#ifndef KAVEL_TEST_HANDLER_OVER_HPP
#define KAVEL_TEST_HANDLER_OVER_HPP

#include <string>
#include <vector>

#include "CXX11Mutex.hpp"
#include "KavelEventHandler.hpp"
#include "KavelThread.hpp"

// Records the call site that the lock bookkeeping wrote into the watched thread
// at the moment of each lock: one entry per lock taken while a thread is watched.
class SiteRecordingMutex : public CXX11Mutex {
 public:
  SiteRecordingMutex() : CXX11Mutex("site recorder", false) { Create(false, false); }
  void PrivateLock() override {
    if (watched) sites.push_back(watched->Caller());
    CXX11Mutex::PrivateLock();
  }
  KavelThread* watched = nullptr;
  std::vector<std::string> sites;
};

// A handler over a recording mutex and a condition variable of the test's choice,
// with no event thread: a test feeds it on its own threads, batches included, as
// a backend's event thread does.
template <class Condition>
class HandlerOver : public KavelEventHandler {
 public:
  explicit HandlerOver(bool delay_emit = false) : KavelEventHandler("HandlerOver", "handler over", delay_emit) {}
  ~HandlerOver() override { Destroy(); }
  bool Create() override {
    mutex = &recorder;
    cond_var = &condition;
    return condition.Create();
  }
  void Destroy() override {
    StopAllAndWait();
    mutex = nullptr;
    cond_var = nullptr;
  }
  bool Valid() override { return mutex != nullptr; }
  using KavelEventHandler::RespondToEvents;

  SiteRecordingMutex recorder;
  Condition condition;
};

#endif
