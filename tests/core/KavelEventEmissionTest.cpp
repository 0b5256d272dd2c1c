// The one rule of an emission, for both kinds of source: a plain source (a timer
// or a window is one), whose listener that joins during an emission gets the event
// under way, and an event handler, which passes an event on to the listeners it had
// when the event came and so keeps a joiner waiting for the next one. Whether a
// listener is still subscribed is never told by its address: a listener made where
// one that went during the emission stood is a joiner like any other. Each case
// runs in a child process: a call into a freed listener, or a look at a freed
// source, is a crash or the sanitizer's report there.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>

#include "ChildRun.hpp"
#include "FakeEventHandler.hpp"
#include "KavelEventSource.hpp"

namespace {

enum class Kind { kPlainSource, kHandler };

enum class Change {
  kJoins,             // a new listener joins behind the acting one
  kReplacesItself,    // the acting listener is destroyed and a new one made in its place joins
  kReplacedInPlace,   // the listener behind is destroyed and a new one made in its place joins
  kLeaves,            // the listener behind leaves
  kLeavesAndRejoins,  // the listener behind leaves and joins again
  kFreed,             // the listener behind is destroyed
  kSourceFreed,       // the source itself is freed
};

struct Case {
  Kind kind;
  Change change;
  // What the listener the change is about (or the one made in its place) has
  // received after the event under way, and after one more event.
  int during;
  int after_next;
};

const char* KindName(Kind kind) { return kind == Kind::kPlainSource ? "PlainSource" : "Handler"; }

const char* ChangeName(Change change) {
  switch (change) {
    case Change::kJoins: return "Joins";
    case Change::kReplacesItself: return "ReplacesItself";
    case Change::kReplacedInPlace: return "ReplacedInPlace";
    case Change::kLeaves: return "Leaves";
    case Change::kLeavesAndRejoins: return "LeavesAndRejoins";
    case Change::kFreed: return "Freed";
    case Change::kSourceFreed: return "SourceFreed";
  }
  return "?";
}

KavelEvent Tick() {
  KavelEvent event;
  event.type = KAVEL_EVENT_TIMER;
  return event;
}

// A source of either kind, fed the way events reach it.
struct Emitter {
  explicit Emitter(Kind kind) {
    if (kind == Kind::kPlainSource) {
      source = new KavelEventSource();
      return;
    }
    FakeEventHandler* made = new FakeEventHandler("emitting handler");
    CHILD_CHECK(made->Create(), "the handler was not made");
    handler = made;
    source = made;
  }
  ~Emitter() { Free(); }
  void Emit() {
    if (handler) {
      handler->RespondToEvent(Tick(), nullptr);
    } else {
      source->EmitEvent(Tick(), nullptr);
    }
  }
  void Free() {
    if (handler) {
      delete handler;
    } else {
      delete source;
    }
    handler = nullptr;
    source = nullptr;
  }
  KavelEventSource* source = nullptr;
  FakeEventHandler* handler = nullptr;
};

// Counts what it receives and, the first time, runs an action that the test
// keeps (the action may destroy this listener).
class Counter : public KavelEventListener {
 public:
  void RespondToEvent(KavelEvent, KavelThread*) override {
    ++received;
    const std::function<void()>* act = action;
    action = nullptr;
    if (act) (*act)();
  }
  int received = 0;
  const std::function<void()>* action = nullptr;
};

// Storage for a listener, so that one made in its place has its address.
struct Slot {
  alignas(Counter) unsigned char storage[sizeof(Counter)];
  Counter* listener = nullptr;
  Counter* Make() {
    listener = new (storage) Counter();
    return listener;
  }
  void Destroy() {
    if (!listener) return;
    listener->~Counter();
    listener = nullptr;
  }
  int Received() const { return listener ? listener->received : 0; }
};

void RunCase(const Case& c) {
  Emitter emitter(c.kind);
  Slot acting, behind, last;  // `last` must be served unless the source went
  acting.Make()->ListenTo(emitter.source);
  if (c.change != Change::kJoins) behind.Make()->ListenTo(emitter.source);
  last.Make()->ListenTo(emitter.source);
  const std::function<void()> action = [&] {
    switch (c.change) {
      case Change::kJoins: behind.Make()->ListenTo(emitter.source); break;
      case Change::kReplacesItself:
        acting.Destroy();
        acting.Make()->ListenTo(emitter.source);
        break;
      case Change::kReplacedInPlace:
        behind.Destroy();
        behind.Make()->ListenTo(emitter.source);
        break;
      case Change::kLeaves: behind.listener->StopListeningTo(emitter.source); break;
      case Change::kLeavesAndRejoins:
        behind.listener->StopListeningTo(emitter.source);
        behind.listener->ListenTo(emitter.source);
        break;
      case Change::kFreed: behind.Destroy(); break;
      case Change::kSourceFreed: emitter.Free(); break;
    }
  };
  acting.listener->action = &action;
  const Slot& subject = c.change == Change::kReplacesItself ? acting : behind;
  emitter.Emit();
  CHILD_CHECK(subject.Received() == c.during, "the listener changed got %d events during the emission, not %d",
              subject.Received(), c.during);
  const int last_expected = c.change == Change::kSourceFreed ? 0 : 1;
  CHILD_CHECK(last.Received() == last_expected, "the last listener got %d events, not %d", last.Received(),
              last_expected);
  if (emitter.source) {
    emitter.Emit();
    CHILD_CHECK(subject.Received() == c.after_next, "the listener changed has %d events after the next, not %d",
                subject.Received(), c.after_next);
    CHILD_CHECK(last.Received() == 2, "the last listener has %d events after the next", last.Received());
  }
  // The listeners live in storage of this frame: they leave before the source.
  acting.Destroy();
  behind.Destroy();
  last.Destroy();
}

class EmissionRuleTest : public ::testing::TestWithParam<Case> {};

TEST_P(EmissionRuleTest, EachSubscriptionIsServedByItsOwnSourcesRule) {
  const Case c = GetParam();
  EXPECT_EQ(RunInChild(60, [&] { RunCase(c); }), "exit status 0") << KindName(c.kind) << " " << ChangeName(c.change);
}

INSTANTIATE_TEST_SUITE_P(
    BothKindsOfSource, EmissionRuleTest,
    ::testing::Values(
        // A plain source serves whoever is in its list when the turn comes.
        Case{Kind::kPlainSource, Change::kJoins, 1, 2},
        Case{Kind::kPlainSource, Change::kReplacesItself, 1, 2},
        Case{Kind::kPlainSource, Change::kReplacedInPlace, 1, 2},
        Case{Kind::kPlainSource, Change::kLeaves, 0, 0},
        Case{Kind::kPlainSource, Change::kLeavesAndRejoins, 1, 2},
        Case{Kind::kPlainSource, Change::kFreed, 0, 0},
        Case{Kind::kPlainSource, Change::kSourceFreed, 0, 0},
        // A handler passes an event on to the listeners it had when it came.
        Case{Kind::kHandler, Change::kJoins, 0, 1},
        Case{Kind::kHandler, Change::kReplacesItself, 0, 1},
        Case{Kind::kHandler, Change::kReplacedInPlace, 0, 1},
        Case{Kind::kHandler, Change::kLeaves, 0, 0},
        Case{Kind::kHandler, Change::kLeavesAndRejoins, 0, 1},
        Case{Kind::kHandler, Change::kFreed, 0, 0},
        Case{Kind::kHandler, Change::kSourceFreed, 0, 0}),
    [](const ::testing::TestParamInfo<Case>& info) {
      return std::string(KindName(info.param.kind)) + "_" + ChangeName(info.param.change);
    });

}  // namespace
