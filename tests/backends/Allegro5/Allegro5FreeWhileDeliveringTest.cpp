// A program frees its event handlers, and listeners of its own, on the thread that
// owns them while another thread goes on delivering to them: a timer's worker, a
// flooded handler's event thread, a device's event thread through the input
// handler, or a plain thread of the program's own emitting from a plain source.
// The free must wait for the delivery into the listener that is under way, and no
// delivery may begin into it after: a read of the freed listener is the child's
// crash or its sanitizer's report, a wait on itself the watchdog's alarm.
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "Allegro5InputHandler.hpp"
#include "Allegro5Timer.hpp"
#include "ChildRun.hpp"
#include "KavelEventListener.hpp"
#include "KavelEventSource.hpp"
#include "LogCapture.hpp"

namespace {

const KAVEL_EVENT_TYPE kFloodType = static_cast<KAVEL_EVENT_TYPE>(1100);
const unsigned kWatchdogSeconds = 240;

bool StartAllegroInChild() {
  if (al_init()) return true;
  child_run::Fail("al_init failed");
  return false;
}

// Sets the pace of the deliveries to the handler freed after it in the same
// list: each delivery counts itself and then dawdles for a random while, so that
// the owner, which frees the handler as soon as it sees the count go up, cuts the
// link at a moment anywhere around the deliverer's taking of that handler from the
// list and its delivery into it. The while is spread evenly over the orders of
// magnitude from 50 ns to 100 us, whatever the owner's way to the cut takes in
// this build (the sanitizers make it many times longer).
class Pacer : public KavelEventListener {
 public:
  explicit Pacer(KavelEventHandler* drained = nullptr) : drained(drained) {}
  void RespondToEvent(KavelEvent, KavelThread* thread) override {
    deliveries.fetch_add(1);
    thread_local std::mt19937 random(std::random_device{}());
    std::uniform_real_distribution<double> exponent(std::log(50e-9), std::log(100e-6));
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::exp(exponent(random)));
    while (std::chrono::steady_clock::now() < until) {
    }
    // Nobody takes from a flooded handler's queue but this.
    if (drained) drained->Clear(thread);
  }
  uint64_t Deliveries() const { return deliveries.load(); }
  // Waits, spinning, until a delivery begins after the call.
  void AwaitNext() const {
    const uint64_t seen = deliveries.load();
    while (deliveries.load() == seen) {
    }
  }

 private:
  KavelEventHandler* const drained;
  std::atomic<uint64_t> deliveries{0};
};

// Emits user events on a native source as fast as the thread that takes them
// keeps up, and no faster: the Allegro queue between them would grow without end.
class Flood {
 public:
  Flood(Allegro5EventHandler& into, const Pacer& pacer) : into(into), pacer(pacer) {
    std::memset(&source, 0, sizeof(source));
    al_init_user_event_source(&source);
    into.RegisterNativeSource(&source);
    producer = std::thread([this] {
      ALLEGRO_EVENT event;
      std::memset(&event, 0, sizeof(event));
      event.user.type = kFloodType;
      uint64_t emitted = 0;
      while (!stop.load()) {
        if (emitted > this->pacer.Deliveries() + 64) {
          std::this_thread::yield();
          continue;
        }
        al_emit_user_event(&source, &event, nullptr);
        ++emitted;
      }
    });
  }
  ~Flood() {
    stop.store(true);
    producer.join();
    into.UnregisterNativeSource(&source);
    al_destroy_user_event_source(&source);
  }

 private:
  Allegro5EventHandler& into;
  const Pacer& pacer;
  ALLEGRO_EVENT_SOURCE source;
  std::atomic<bool> stop{false};
  std::thread producer;
};

enum class Deliverer { kTimerWorker, kFloodedHandler, kInputHandler, kPlainThread };

const char* DelivererName(Deliverer deliverer) {
  switch (deliverer) {
    case Deliverer::kTimerWorker: return "TimerWorker";
    case Deliverer::kFloodedHandler: return "FloodedHandler";
    case Deliverer::kInputHandler: return "InputHandler";
    case Deliverer::kPlainThread: return "PlainThread";
  }
  return "?";
}

enum class Freed { kEventHandler, kPlainListener };

const char* FreedName(Freed freed) { return freed == Freed::kEventHandler ? "EventHandler" : "PlainListener"; }

// A listener of the program's own whose delivery reads a member of its own: its
// destructor leaves every source and waits first, so that the member outlives the
// deliveries under way.
class OwnListener : public KavelEventListener {
 public:
  ~OwnListener() override { StopListeningAndWait(); }
  void RespondToEvent(KavelEvent event, KavelThread*) override { seen.push_back(event.type); }

 private:
  std::vector<int> seen;
};

// The owner's rounds: a listener made, linked behind the pacer, freed as soon as a
// delivery to the pacer begins.
void FreeListenersWhileDelivering(Freed freed, KavelEventSource* source, const Pacer& pacer, int rounds) {
  for (int round = 0; round < rounds && !child_run::Failed(); ++round) {
    KavelEventListener* listener = nullptr;
    if (freed == Freed::kEventHandler) {
      Allegro5EventHandler* handler = new Allegro5EventHandler("freed while delivered to", false);
      CHILD_CHECK(handler->Create(), "round %d: the handler was not made", round);
      listener = handler;
    } else {
      listener = new OwnListener();
    }
    listener->ListenTo(source);
    pacer.AwaitNext();
    delete listener;
  }
}

void RunDeliverer(Deliverer deliverer, Freed freed, int rounds) {
  if (!StartAllegroInChild()) return;
  switch (deliverer) {
    case Deliverer::kTimerWorker: {
      Allegro5Timer timer("delivering timer");
      CHILD_CHECK(timer.Create(0.00005), "no timer");
      Pacer pacer;
      pacer.ListenTo(&timer);
      timer.Start();
      FreeListenersWhileDelivering(freed, &timer, pacer, rounds);
      timer.Destroy();
      break;
    }
    case Deliverer::kFloodedHandler: {
      Allegro5EventHandler flooded("flooded handler", false);
      CHILD_CHECK(flooded.Create(), "no flooded handler");
      Pacer pacer(&flooded);
      pacer.ListenTo(&flooded);
      {
        Flood flood(flooded, pacer);
        FreeListenersWhileDelivering(freed, &flooded, pacer, rounds);
      }
      flooded.Destroy();
      break;
    }
    case Deliverer::kInputHandler: {
      auto input = std::make_unique<Allegro5InputHandler>("delivering input handler");
      Pacer pacer;
      pacer.ListenTo(input.get());
      {
        Flood flood(*input->KeyboardHandler(), pacer);
        FreeListenersWhileDelivering(freed, input.get(), pacer, rounds);
      }
      input.reset();
      break;
    }
    case Deliverer::kPlainThread: {
      KavelEventSource source;
      Pacer pacer;
      pacer.ListenTo(&source);
      std::atomic<bool> stop{false};
      std::thread emitter([&] {
        KavelEvent event;
        event.type = kFloodType;
        while (!stop.load()) source.EmitEvent(event, nullptr);
      });
      FreeListenersWhileDelivering(freed, &source, pacer, rounds);
      stop.store(true);
      emitter.join();
      break;
    }
  }
}

struct Delivered {
  Deliverer deliverer;
  Freed freed;
};

class FreeWhileDeliveringTest : public ::testing::TestWithParam<Delivered> {};

// 1,500 listeners, each freed while the other thread delivers.
TEST_P(FreeWhileDeliveringTest, AFreeWaitsForTheDeliveryUnderWayAndNoneBeginsAfter) {
  const Delivered c = GetParam();
  EXPECT_EQ(RunInChild(kWatchdogSeconds, [&] { RunDeliverer(c.deliverer, c.freed, 1500); }), "exit status 0")
      << DelivererName(c.deliverer) << " " << FreedName(c.freed);
}

std::vector<Delivered> EveryDeliveredPair() {
  std::vector<Delivered> pairs;
  for (Freed freed : {Freed::kEventHandler, Freed::kPlainListener}) {
    for (Deliverer deliverer : {Deliverer::kTimerWorker, Deliverer::kFloodedHandler, Deliverer::kInputHandler,
                                Deliverer::kPlainThread}) {
      pairs.push_back({deliverer, freed});
    }
  }
  return pairs;
}

INSTANTIATE_TEST_SUITE_P(EveryDeliveringThread, FreeWhileDeliveringTest, ::testing::ValuesIn(EveryDeliveredPair()),
                         [](const ::testing::TestParamInfo<Delivered>& info) {
                           return std::string(FreedName(info.param.freed)) + "_" + DelivererName(info.param.deliverer);
                         });

// Runs the test's action on each event it receives; the action lives in the
// test's frame, so that it may free this listener.
class OnEvent : public KavelEventListener {
 public:
  explicit OnEvent(const std::function<void(const KavelEvent&)>* action) : action(action) {}
  void RespondToEvent(KavelEvent event, KavelThread*) override { (*action)(event); }

 private:
  const std::function<void(const KavelEvent&)>* const action;
};

KavelEvent OfType(KAVEL_EVENT_TYPE type, KavelEventSource* source = nullptr) {
  KavelEvent event;
  event.type = type;
  event.source = source;
  return event;
}

// The owner frees a handler from inside its own delivery into it while forty other
// threads deliver into it as well: the free waits for each of their deliveries
// under way, and not for its own, which returns without touching the handler.
void FreeFromOwnDeliveryWhileOthersDeliver(int rounds) {
  if (!StartAllegroInChild()) return;
  const KAVEL_EVENT_TYPE owner_type = static_cast<KAVEL_EVENT_TYPE>(1101);
  KavelEventSource others, owners;
  std::atomic<bool> stop{false};
  std::vector<std::thread> emitters;
  for (int i = 0; i < 40; ++i) {
    emitters.emplace_back([&] {
      while (!stop.load()) others.EmitEvent(OfType(kFloodType), nullptr);
    });
  }
  Allegro5EventHandler* handler = nullptr;
  std::atomic<int> others_seen{0};
  bool freed = false;
  const std::function<void(const KavelEvent&)> action = [&](const KavelEvent& event) {
    if (event.type != owner_type) {
      others_seen.fetch_add(1);
      return;
    }
    delete handler;
    freed = true;
  };
  OnEvent freer(&action);
  for (int round = 0; round < rounds && !child_run::Failed(); ++round) {
    handler = new Allegro5EventHandler("freed from its own delivery", false);
    CHILD_CHECK(handler->Create(), "round %d: no handler", round);
    freer.ListenTo(handler);
    handler->ListenTo(&others);
    handler->ListenTo(&owners);
    const int seen = others_seen.load();
    while (others_seen.load() < seen + 40) std::this_thread::yield();
    freed = false;
    owners.EmitEvent(OfType(owner_type), nullptr);
    CHILD_CHECK(freed, "round %d: the handler was not freed", round);
  }
  stop.store(true);
  for (std::thread& emitter : emitters) emitter.join();
}

TEST(FreeFromItsOwnDeliveryTest, TheFreeWaitsForTheOtherThreadsAndNotForItself) {
  EXPECT_EQ(RunInChild(kWatchdogSeconds, [] { FreeFromOwnDeliveryWhileOthersDeliver(300); }), "exit status 0");
}

enum class Route { kSourceEmission, kDirectDelivery, kKeyboardDelivery };

const char* RouteName(Route route) {
  switch (route) {
    case Route::kSourceEmission: return "through a source's emission";
    case Route::kDirectDelivery: return "delivered directly";
    case Route::kKeyboardDelivery: return "through the keyboard handler's delivery";
  }
  return "?";
}

// A listener frees its handler on the owning thread and then throws.
void FreeThenThrow(Route route) {
  if (!StartAllegroInChild()) return;
  KavelEventSource source;
  Allegro5EventHandler* handler = new Allegro5EventHandler("freed, then a throw", false);
  CHILD_CHECK(handler->Create(), "no handler");
  handler->ListenTo(&source);
  const std::function<void(const KavelEvent&)> action = [&](const KavelEvent&) {
    delete handler;
    throw std::runtime_error("thrown after the free");
  };
  OnEvent thrower(&action);
  thrower.ListenTo(handler);
  bool caught = false;
  try {
    if (route == Route::kSourceEmission) {
      source.EmitEvent(OfType(kFloodType), nullptr);
    } else {
      handler->RespondToEvent(OfType(kFloodType), nullptr);
    }
  } catch (const std::runtime_error&) {
    caught = true;
  }
  CHILD_CHECK(caught, "the exception did not reach the emitter");
}

// The exception reaches the code that set the delivery off, and nothing is
// written into the freed handler as it leaves the delivery.
TEST(FreeThenThrowTest, NothingIsWrittenIntoTheFreedHandlerAsTheExceptionLeaves) {
  for (const Route route : {Route::kSourceEmission, Route::kDirectDelivery}) {
    EXPECT_EQ(RunInChild(kWatchdogSeconds, [route] { FreeThenThrow(route); }), "exit status 0") << RouteName(route);
  }
}

// A listener of the input handler frees it on the owning thread.
void FreeInputHandlerFromItsListener(Route route) {
  if (!StartAllegroInChild()) return;
  LogCapture log;
  Allegro5InputHandler* input = new Allegro5InputHandler("freed by its listener");
  Allegro5EventHandler* keyboard = input->KeyboardHandler();
  bool freed = false;
  const std::function<void(const KavelEvent&)> action = [&](const KavelEvent&) {
    delete input;
    freed = true;
  };
  OnEvent freer(&action);
  freer.ListenTo(input);
  const KavelEvent key = OfType(KAVEL_EVENT_KEY_DOWN, keyboard);
  if (route == Route::kDirectDelivery) {
    input->RespondToEvent(key, nullptr);
  } else {
    keyboard->RespondToEvent(key, nullptr);
  }
  CHILD_CHECK(freed, "the input handler was not freed");
  CHILD_CHECK(log.Count("KAVEL ERROR") == 0, "the free logged an error:\n%s", log.Text().c_str());
}

// The pass-on returns without emptying the queue of the freed device handler, and
// the free works without a word, whether the input handler's pass-on was called
// on its own or from its keyboard handler's delivery.
TEST(FreeInputHandlerFromItsListenerTest, ThePassOnReturnsWithoutTouchingTheFreedDeviceHandler) {
  for (const Route route : {Route::kDirectDelivery, Route::kKeyboardDelivery}) {
    EXPECT_EQ(RunInChild(kWatchdogSeconds, [route] { FreeInputHandlerFromItsListener(route); }), "exit status 0")
        << RouteName(route);
  }
}

// A listener frees its handler on the owning thread from inside the handler's
// delivery and makes a new handler in the same place. The delivery further up the
// stack is of the handler that went, not of the new one: the new one may be
// destroyed there like any handler outside its own delivery, without a refusal.
void ReplaceHandlerInItsOwnDelivery() {
  if (!StartAllegroInChild()) return;
  LogCapture log;
  alignas(Allegro5EventHandler) unsigned char storage[sizeof(Allegro5EventHandler)];
  Allegro5EventHandler* handler = new (storage) Allegro5EventHandler("replaced in its delivery", false);
  CHILD_CHECK(handler->Create(), "no handler");
  bool destroyed = false;
  const std::function<void(const KavelEvent&)> action = [&](const KavelEvent&) {
    handler->~Allegro5EventHandler();
    handler = new (storage) Allegro5EventHandler("made where it stood", false);
    CHILD_CHECK(handler->Create(), "no new handler");
    handler->Destroy();
    destroyed = !handler->Valid();
  };
  OnEvent replacer(&action);
  replacer.ListenTo(handler);
  handler->RespondToEvent(OfType(kFloodType), nullptr);
  CHILD_CHECK(destroyed, "the new handler's Destroy did not destroy it");
  CHILD_CHECK(log.Count("KAVEL ERROR") == 0, "the new handler's Destroy logged an error:\n%s", log.Text().c_str());
  handler->~Allegro5EventHandler();
}

TEST(ReplaceHandlerInItsOwnDeliveryTest, AHandlerMadeWhereTheFreedOneStoodIsNotTakenForIt) {
  EXPECT_EQ(RunInChild(kWatchdogSeconds, [] { ReplaceHandlerInItsOwnDelivery(); }), "exit status 0");
}

}  // namespace
