/*
 * These tests check how event sources and listeners link to each other. ListenTo records the link
 * on both sides, while SubscribeListener and UnsubscribeListener change only the source's list.
 * Links are cut by destroying either side, by StopListeningTo, or by StopBroadcasting. The
 * emission tests check three things: listeners are called in the order they joined, each listener
 * receives the emitter's thread pointer unchanged, and the list can change during an emission,
 * even from another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "KavelEventListener.hpp"
#include "KavelEventSource.hpp"
#include "RecordingListener.hpp"

namespace {
// Builds a default event and sets only its type, so every other field keeps its default value.
KavelEvent OfType(KAVEL_EVENT_TYPE type) {
  KavelEvent event;
  event.type = type;
  return event;
}
}  // namespace

TEST(KavelEventSourceTest, LinksAreMadeOnceAndCutFromBothSides) {
  KavelEventSource source;
  RecordingListener listener;
  listener.ListenTo(&source);
  // Linking a second time to the same source, or linking to null, does nothing, so both sides
  // still count exactly one link.
  listener.ListenTo(&source);
  listener.ListenTo(nullptr);
  EXPECT_EQ(source.ListenerCount(), 1u);
  EXPECT_EQ(listener.SourceCount(), 1u);

  KavelEventSource other;
  // Stopping on a source that was never joined, or on null, leaves the real link in place.
  listener.StopListeningTo(&other);
  listener.StopListeningTo(nullptr);
  EXPECT_TRUE(source.HasListener(&listener));
  EXPECT_EQ(listener.SourceCount(), 1u);

  // Cutting the link from the listener's side also removes the listener from the source's list.
  listener.StopListeningTo(&source);
  EXPECT_EQ(source.ListenerCount(), 0u);
  EXPECT_EQ(listener.SourceCount(), 0u);
}

TEST(KavelEventSourceTest, SubscribeIgnoresNullAndDuplicatesAndUnsubscribeKeepsOrder) {
  RecordingListener a, b, c;  // subscribed without ListenTo: they must outlive the source
  KavelEventSource source;
  source.SubscribeListener(&a);
  source.SubscribeListener(&b);
  // Subscribing a again is ignored, so a keeps its first place. Removing b then leaves a followed
  // by c, with order kept.
  source.SubscribeListener(&a);
  source.SubscribeListener(nullptr);
  source.SubscribeListener(&c);
  source.UnsubscribeListener(nullptr);
  source.UnsubscribeListener(&b);
  EXPECT_EQ(source.Listeners(), (std::vector<KavelEventListener*>{&a, &c}));
  EXPECT_EQ(a.SourceCount(), 0u) << "subscribing does not tell the listener";
}

TEST(KavelEventSourceTest, DestroyingEitherSideCutsEveryLink) {
  std::vector<std::string> order;
  auto source = std::make_unique<KavelEventSource>();
  KavelEventSource second;
  OrderListener first_listener(&order, "first"), last_listener(&order, "last");
  {
    // When short_lived is destroyed at the end of this block, it leaves both sources: source goes
    // from 3 listeners to 2, and second goes from 1 to 0.
    RecordingListener short_lived;
    short_lived.ListenTo(source.get());
    short_lived.ListenTo(&second);
    first_listener.ListenTo(source.get());
    last_listener.ListenTo(source.get());
  }
  EXPECT_EQ(source->ListenerCount(), 2u);
  EXPECT_EQ(second.ListenerCount(), 0u);

  // Destroying the source unlinks the remaining listeners. The recorded order shows it unlinks the
  // newest first, and afterwards neither listener holds a source.
  source.reset();
  EXPECT_EQ(order, (std::vector<std::string>{"last", "first"}));
  EXPECT_EQ(first_listener.SourceCount(), 0u);
  EXPECT_EQ(last_listener.SourceCount(), 0u);
}

TEST(KavelEventSourceTest, StopBroadcastingAlsoDropsLinksMadeWithoutListenTo) {
  RecordingListener told, untold;
  KavelEventSource source;
  told.ListenTo(&source);
  source.SubscribeListener(&untold);
  // This drops both the link made by ListenTo and the one made only by SubscribeListener, so the
  // emission below reaches nobody.
  source.StopBroadcasting();
  EXPECT_EQ(source.ListenerCount(), 0u);
  source.EmitEvent(OfType(KAVEL_EVENT_TIMER), nullptr);
  EXPECT_EQ(told.Count() + untold.Count(), 0u);
}

TEST(KavelEventSourceTest, EmitsInSubscriptionOrderOnTheCallingThread) {
  KavelEventSource source;
  std::vector<int> order;
  RecordingListener a, b;
  a.on_event = [&](const KavelEvent&, KavelThread*) { order.push_back(1); };
  b.on_event = [&](const KavelEvent&, KavelThread*) { order.push_back(2); };
  // b joins before a, so the expected call order is 2 then 1.
  b.ListenTo(&source);
  a.ListenTo(&source);
  // An arbitrary pointer used only for comparison. It checks that EmitEvent hands its thread
  // argument to listeners unchanged.
  KavelThread* named = reinterpret_cast<KavelThread*>(0x1234);
  KavelEvent event = OfType(KAVEL_EVENT_KEY_DOWN);
  event.keyboard.keycode = 59;
  source.EmitEvent(event, named);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  ASSERT_EQ(a.Count(), 1u);
  EXPECT_EQ(a.Events()[0].thread, named);
  EXPECT_EQ(a.Events()[0].event.keyboard.keycode, 59);
}

TEST(KavelEventSourceTest, ListenersJoiningOrLeavingDuringAnEmission) {
  KavelEventSource source;
  RecordingListener first, joiner, leaver;
  auto doomed = std::make_unique<RecordingListener>();
  // This runs during first's turn and changes the list mid-emission. It adds joiner, removes
  // leaver, and destroys doomed before doomed is reached.
  first.on_event = [&](const KavelEvent&, KavelThread*) {
    joiner.ListenTo(&source);
    leaver.StopListeningTo(&source);
    doomed.reset();  // destroyed on this thread before its turn: must not be called
  };
  first.ListenTo(&source);
  leaver.ListenTo(&source);
  doomed->ListenTo(&source);
  source.EmitEvent(OfType(KAVEL_EVENT_TIMER), nullptr);
  EXPECT_EQ(first.Count(), 1u);
  EXPECT_EQ(joiner.Count(), 1u) << "a listener that joins during an emission gets that event";
  EXPECT_EQ(leaver.Count(), 0u) << "a listener that left before its turn is not called";

  // With the callback cleared, the second emission sees only first and joiner. Each gets exactly
  // one more call.
  first.on_event = nullptr;
  source.EmitEvent(OfType(KAVEL_EVENT_TIMER), nullptr);
  EXPECT_EQ(first.Count(), 2u);
  EXPECT_EQ(joiner.Count(), 2u) << "each listener gets an event once";
}

TEST(KavelEventSourceTest, ListenersChangeWhileAnotherThreadEmits) {
  KavelEventSource source;
  RecordingListener steady;
  steady.ListenTo(&source);
  std::atomic<bool> done{false};
  std::thread emitter([&] {
    // The worker emits 20000 events while the main thread churns the list. steady must receive all
    // of them.
    for (int i = 0; i < 20000; ++i) source.EmitEvent(OfType(KAVEL_EVENT_TIMER), nullptr);
    done.store(true);
  });
  // The churning listeners outlive the emitter: a listener that leaves may still
  // be in the middle of a call made just before it left.
  std::vector<RecordingListener> churn(4);
  // Four listeners join and leave repeatedly until the emitter finishes. Only steady should remain
  // linked at the end.
  while (!done.load()) {
    for (auto& l : churn) l.ListenTo(&source);
    for (auto& l : churn) l.StopListeningTo(&source);
  }
  emitter.join();
  EXPECT_EQ(steady.Count(), 20000u);
  EXPECT_EQ(source.ListenerCount(), 1u);
}
