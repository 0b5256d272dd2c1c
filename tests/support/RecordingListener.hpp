#ifndef KAVEL_TEST_RECORDING_LISTENER_HPP
#define KAVEL_TEST_RECORDING_LISTENER_HPP

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "KavelEventListener.hpp"

// A listener that records every event it receives with the thread named, and can
// run a test's action on each one (to subscribe, leave or destroy mid-emission).
class RecordingListener : public KavelEventListener {
 public:
  // Its delivery reads its own members: a thread still delivering to it when it
  // goes is waited out before they go.
  ~RecordingListener() override { StopListeningAndWait(); }

  struct Received {
    KavelEvent event;
    KavelThread* thread;
  };

  void RespondToEvent(KavelEvent event, KavelThread* thread) override {
    {
      std::lock_guard<std::mutex> lock(received_mutex);
      received.push_back({event, thread});
    }
    if (on_event) on_event(event, thread);
  }

  std::vector<Received> Events() const {
    std::lock_guard<std::mutex> lock(received_mutex);
    return received;
  }
  size_t Count() const {
    std::lock_guard<std::mutex> lock(received_mutex);
    return received.size();
  }
  std::vector<KAVEL_EVENT_TYPE> Types() const {
    std::lock_guard<std::mutex> lock(received_mutex);
    std::vector<KAVEL_EVENT_TYPE> types;
    for (const Received& r : received) types.push_back(r.event.type);
    return types;
  }

  std::function<void(const KavelEvent&, KavelThread*)> on_event;

 private:
  mutable std::mutex received_mutex;
  std::vector<Received> received;
};

// Records, by its name, each time a source it listens to cuts the link to it, so
// a test can see the order in which a source lets its listeners go.
class OrderListener : public RecordingListener {
 public:
  OrderListener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  void StopListeningTo(KavelEventSource* source) override {
    if (ListensTo(source)) log->push_back(name);
    RecordingListener::StopListeningTo(source);
  }

 private:
  std::vector<std::string>* log;
  std::string name;
};

#endif
