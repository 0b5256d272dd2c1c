#ifndef KAVEL_TEST_FAKE_EVENT_HANDLER_HPP
#define KAVEL_TEST_FAKE_EVENT_HANDLER_HPP

#include <functional>
#include <string>

#include "KavelEventHandler.hpp"

class CXX11Mutex;
class FakeConditionVar;

// A KavelEventHandler whose Create makes a real mutex and a FakeConditionVar and
// owns them, as a backend would; it has no event thread of its own. Events reach
// it through ListenTo, RespondToEvent or DispatchEvent on the caller's thread.
class FakeEventHandler : public KavelEventHandler {
 public:
  explicit FakeEventHandler(std::string object_name = "FakeEventHandler", bool delay_emit = false);
  ~FakeEventHandler() override;

  bool Create() override;
  // Cuts every link, then frees the mutex and condition variable.
  void Destroy() override;
  bool Valid() override;

  FakeConditionVar* FakeCondition() const { return condition; }

  using KavelEventHandler::ListenTo;
  using KavelEventHandler::StopListeningTo;
  // Run the test's action, then link or unlink as the handler does.
  void ListenTo(KavelEventSource* source) override;
  void StopListeningTo(KavelEventSource* source) override;
  // Runs at the start of the two calls above with "ListenTo" or "StopListeningTo",
  // so a test can see the state its callers are in.
  std::function<void(const char*)> on_link;

 private:
  CXX11Mutex* own_mutex = nullptr;
  FakeConditionVar* condition = nullptr;
};

#endif
