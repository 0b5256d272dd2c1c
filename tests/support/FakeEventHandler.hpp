#ifndef KAVEL_TEST_FAKE_EVENT_HANDLER_HPP
#define KAVEL_TEST_FAKE_EVENT_HANDLER_HPP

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

 private:
  CXX11Mutex* own_mutex = nullptr;
  FakeConditionVar* condition = nullptr;
};

#endif
