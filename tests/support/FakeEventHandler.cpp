/*
 * Builds the handler's own mutex and FakeConditionVar and hands them to the base's mutex and
 * cond_var only once both were created; Destroy unhooks and frees them.
 */
#include "FakeEventHandler.hpp"

#include "CXX11Mutex.hpp"
#include "FakeConditionVar.hpp"

FakeEventHandler::FakeEventHandler(std::string object_name, bool delay_emit)
    : KavelEventHandler("FakeEventHandler", std::move(object_name), delay_emit) {}

FakeEventHandler::~FakeEventHandler() { Destroy(); }

bool FakeEventHandler::Create() {
  // A repeated Create frees the earlier pair first instead of leaking it.
  Destroy();
  own_mutex = new CXX11Mutex(std::string(ShortName()) + "::mutex", false);
  condition = new FakeConditionVar(std::string(ShortName()) + "::cond_var");
  if (!own_mutex->Create(false, false) || !condition->Create()) {
    Destroy();
    return false;
  }
  mutex = own_mutex;
  cond_var = condition;
  return true;
}

void FakeEventHandler::Destroy() {
  // Links are cut while the mutex and condition variable still exist.
  StopAllAndWait();
  mutex = nullptr;
  cond_var = nullptr;
  delete condition;
  condition = nullptr;
  delete own_mutex;
  own_mutex = nullptr;
}

bool FakeEventHandler::Valid() { return mutex && cond_var && cond_var->Valid(); }

void FakeEventHandler::ListenTo(KavelEventSource* source) {
  if (on_link) on_link("ListenTo");
  KavelEventHandler::ListenTo(source);
}

void FakeEventHandler::StopListeningTo(KavelEventSource* source) {
  if (on_link) on_link("StopListeningTo");
  KavelEventHandler::StopListeningTo(source);
}
