#ifndef KAVEL_TEST_A5_DEVICE_TEST_UTIL_HPP
#define KAVEL_TEST_A5_DEVICE_TEST_UTIL_HPP

#include <allegro5/allegro.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5EventHandler.hpp"
#include "RecordingListener.hpp"

// Allegro's own device drivers emit through these. A user event source cannot
// stand in for them where the payload matters: it writes its descriptor over the
// first payload word, which in keyboard, mouse and touch events is the display.
extern "C" {
void _al_event_source_lock(ALLEGRO_EVENT_SOURCE* source);
void _al_event_source_unlock(ALLEGRO_EVENT_SOURCE* source);
void _al_event_source_emit_event(ALLEGRO_EVENT_SOURCE* source, ALLEGRO_EVENT* event);
}

// A native source registered with a handler's Allegro queue, standing in for a
// device: it emits synthetic Allegro events.
class NativeSource {
 public:
  explicit NativeSource(Allegro5EventHandler& handler) : handler(handler) {
    std::memset(&source, 0, sizeof(source));
    al_init_user_event_source(&source);
    handler.RegisterNativeSource(&source);
  }
  ~NativeSource() {
    handler.UnregisterNativeSource(&source);
    al_destroy_user_event_source(&source);
  }
  NativeSource(const NativeSource&) = delete;
  NativeSource& operator=(const NativeSource&) = delete;

  void Emit(ALLEGRO_EVENT event) { al_emit_user_event(&source, &event, nullptr); }
  // As a device driver emits it, the display of a keyboard, mouse or touch event
  // kept; for those types only, not user types, which need a descriptor.
  void EmitAsDevice(ALLEGRO_EVENT event) {
    event.any.timestamp = al_get_time();
    _al_event_source_lock(&source);
    _al_event_source_emit_event(&source, &event);
    _al_event_source_unlock(&source);
  }
  void Emit(unsigned type, intptr_t data1 = 0) {
    ALLEGRO_EVENT event = Blank(type);
    event.user.data1 = data1;
    Emit(event);
  }
  void EmitKey(int keycode) {
    ALLEGRO_EVENT event = Blank(ALLEGRO_EVENT_KEY_DOWN);
    event.keyboard.keycode = keycode;
    Emit(event);
  }
  // A key press that carries its number as its character.
  void EmitNumberedKey(int number) {
    ALLEGRO_EVENT event = Blank(ALLEGRO_EVENT_KEY_CHAR);
    event.keyboard.keycode = ALLEGRO_KEY_A + number % 26;
    event.keyboard.unichar = number;
    Emit(event);
  }

  static ALLEGRO_EVENT Blank(unsigned type) {
    ALLEGRO_EVENT event;
    std::memset(&event, 0, sizeof(event));
    event.type = type;
    return event;
  }

 private:
  Allegro5EventHandler& handler;
  ALLEGRO_EVENT_SOURCE source;
};

// Holds the event thread inside its delivery of chosen events (numbered in
// rising order), while the test emits more: those wait in the handler's Allegro
// queue until the thread comes back, and the listeners after this one have not
// heard of the held event yet. An event's number is the character of a key event,
// or, for a listener made to count arrivals, its place in the order of arrival
// (from 0), for events of any kind.
class HoldingListener : public RecordingListener {
 public:
  enum Numbering { kByCharacter, kByArrival };
  explicit HoldingListener(Numbering numbering = kByCharacter) {
    on_event = [this, numbering](const KavelEvent& event, KavelThread*) {
      const int number = numbering == kByArrival ? arrivals++ : event.keyboard.unicode;
      if (number != hold_at.load()) return;
      held_at.store(number);
      while (released_through.load() < number) std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
  }
  // The thread will stop inside the delivery of the event numbered `number`.
  void HoldAt(int number) { hold_at.store(number); }
  bool HeldAt(int number) {
    return Eventually([&] { return held_at.load() == number; });
  }
  void Release(int number) { released_through.store(number); }
  std::vector<int> Numbers() const {
    std::vector<int> numbers;
    for (const Received& r : Events()) numbers.push_back(r.event.keyboard.unicode);
    return numbers;
  }

 private:
  std::atomic<int> arrivals{0};
  std::atomic<int> hold_at{-1};
  std::atomic<int> held_at{-1};
  std::atomic<int> released_through{-1};
};

#endif
