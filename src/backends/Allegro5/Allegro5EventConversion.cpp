#include "Allegro5EventConversion.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "KavelLogger.hpp"
#include "StringUtils.hpp"

namespace {

// Event threads convert while the main thread installs or removes the lookups.
std::atomic<Allegro5ActiveWindowLookup> active_window_lookup{nullptr};
std::atomic<Allegro5DisplayWindowLookup> display_window_lookup{nullptr};
std::atomic<Allegro5JoystickIndexLookup> joystick_index_lookup{nullptr};
std::atomic<Allegro5JoystickBlockLookup> joystick_block_lookup{nullptr};

KavelGraphicsContext* ActiveWindow() {
  Allegro5ActiveWindowLookup lookup = active_window_lookup.load();
  return lookup ? lookup() : nullptr;
}

KavelGraphicsContext* WindowOf(ALLEGRO_DISPLAY* display) {
  Allegro5DisplayWindowLookup lookup = display_window_lookup.load();
  return lookup ? lookup(display) : nullptr;
}

int JoystickIndex(void* handle) {
  Allegro5JoystickIndexLookup lookup = joystick_index_lookup.load();
  return lookup ? lookup(handle) : -1;
}

JoystickData* JoystickBlock(int index) {
  Allegro5JoystickBlockLookup lookup = joystick_block_lookup.load();
  return (lookup && index >= 0) ? lookup(index) : nullptr;
}

}  // namespace

// A thread's record of its sections, taken at its first section and handed to a
// later thread once it ends. Never freed: a waiter may still be reading one whose
// thread has just ended.
struct alignas(64) Allegro5WindowLookupSection::Slot {
  // Odd while its thread is inside a section; written by that thread only.
  std::atomic<std::uint64_t> sections{0};
  std::atomic<bool> taken{true};
  // Set before the slot is published, never changed after.
  Slot* next = nullptr;
  // Its thread's nesting; read by no other thread.
  int depth = 0;
};

namespace {

using LookupSlot = Allegro5WindowLookupSection::Slot;

std::atomic<LookupSlot*> lookup_slots{nullptr};

LookupSlot* TakeLookupSlot() {
  for (LookupSlot* slot = lookup_slots.load(std::memory_order_acquire); slot; slot = slot->next) {
    bool taken = false;
    if (slot->taken.compare_exchange_strong(taken, true, std::memory_order_acquire)) return slot;
  }
  LookupSlot* slot = new LookupSlot();
  slot->next = lookup_slots.load(std::memory_order_relaxed);
  while (!lookup_slots.compare_exchange_weak(slot->next, slot, std::memory_order_release, std::memory_order_relaxed)) {}
  return slot;
}

// A thread's slot, from its first section until the thread ends. It ends outside
// every section, its count even.
struct LookupSlotLease {
  LookupSlot* const slot = TakeLookupSlot();
  ~LookupSlotLease() { slot->taken.store(false, std::memory_order_release); }
};

LookupSlot* OwnLookupSlot() {
  thread_local LookupSlotLease lease;
  return lease.slot;
}

}  // namespace

Allegro5WindowLookupSection::Allegro5WindowLookupSection() : slot(OwnLookupSlot()) {
  if (slot->depth++ > 0) return;
  slot->sections.store(slot->sections.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

Allegro5WindowLookupSection::~Allegro5WindowLookupSection() {
  if (--slot->depth > 0) return;
  // Release: what the section delivered is in its queues before a waiter sees it end.
  slot->sections.store(slot->sections.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void AwaitWindowLookupSections() {
  for (const LookupSlot* slot = lookup_slots.load(std::memory_order_acquire); slot; slot = slot->next) {
    const std::uint64_t seen = slot->sections.load(std::memory_order_acquire);
    if (seen % 2 == 0) continue;
    // A section lasts as long as its batch's delivery, which is mostly short; one
    // that a slow listener holds up is waited for without spinning a processor.
    for (int spins = 0; slot->sections.load(std::memory_order_acquire) == seen; ++spins) {
      if (spins < 64) {
        std::this_thread::yield();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
      }
    }
  }
}

void SetAllegro5WindowLookups(Allegro5ActiveWindowLookup active, Allegro5DisplayWindowLookup display) {
  active_window_lookup.store(active);
  display_window_lookup.store(display);
}

void SetAllegro5JoystickLookups(Allegro5JoystickIndexLookup index, Allegro5JoystickBlockLookup block) {
  joystick_index_lookup.store(index);
  joystick_block_lookup.store(block);
}

bool HasKavelEvent(const ALLEGRO_EVENT& native) {
  return native.type != ALLEGRO_EVENT_DISPLAY_CONNECTED && native.type != ALLEGRO_EVENT_DISPLAY_DISCONNECTED;
}

bool ConvertAllegroEvent(const ALLEGRO_EVENT& native, KavelEvent* out, bool look_up_windows) {
  KavelEvent event;
  if (!HasKavelEvent(native)) {
    KavelWarn() << StringPrintF(
                       "GetKavelEvent : Allegro event type %u (a display was connected or disconnected) has no "
                       "framework event; it is dropped.",
                       native.type)
                << std::endl;
    if (out) *out = event;
    return false;
  }
  event.type = static_cast<KAVEL_EVENT_TYPE>(native.type);
  event.timestamp = native.any.timestamp;
  if (look_up_windows) event.window = ActiveWindow();
  switch (native.type) {
    case ALLEGRO_EVENT_JOYSTICK_AXIS:
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN:
    case ALLEGRO_EVENT_JOYSTICK_BUTTON_UP:
    case ALLEGRO_EVENT_JOYSTICK_CONFIGURATION:
      event.joystick.index = JoystickIndex(native.joystick.id);
      event.joystick.joystick = JoystickBlock(event.joystick.index);
      event.joystick.stick = native.joystick.stick;
      event.joystick.axis = native.joystick.axis;
      event.joystick.button = native.joystick.button;
      event.joystick.pos = native.joystick.pos;
      break;
    case ALLEGRO_EVENT_KEY_DOWN:
    case ALLEGRO_EVENT_KEY_CHAR:
    case ALLEGRO_EVENT_KEY_UP:
      if (look_up_windows) event.window = WindowOf(native.keyboard.display);
      event.keyboard.keycode = native.keyboard.keycode;
      event.keyboard.unicode = native.keyboard.unichar;
      event.keyboard.modifiers = static_cast<int>(native.keyboard.modifiers);
      // Allegro sets the repeat flag on character events only; on key-down and
      // key-up it leaves the byte as it was, which is no bool at all.
      event.keyboard.repeat = native.type == ALLEGRO_EVENT_KEY_CHAR && native.keyboard.repeat;
      break;
    case ALLEGRO_EVENT_MOUSE_AXES:
    case ALLEGRO_EVENT_MOUSE_BUTTON_DOWN:
    case ALLEGRO_EVENT_MOUSE_BUTTON_UP:
    case ALLEGRO_EVENT_MOUSE_ENTER_DISPLAY:
    case ALLEGRO_EVENT_MOUSE_LEAVE_DISPLAY:
    case ALLEGRO_EVENT_MOUSE_WARPED:
      if (look_up_windows) event.window = WindowOf(native.mouse.display);
      event.mouse.x = native.mouse.x;
      event.mouse.y = native.mouse.y;
      event.mouse.z = native.mouse.z;
      event.mouse.w = native.mouse.w;
      event.mouse.dx = native.mouse.dx;
      event.mouse.dy = native.mouse.dy;
      event.mouse.dz = native.mouse.dz;
      event.mouse.dw = native.mouse.dw;
      event.mouse.button = native.mouse.button;
      break;
    case ALLEGRO_EVENT_TIMER:
      event.timer.timer = nullptr;
      event.timer.raw_source = native.timer.source;
      event.timer.count = native.timer.count;
      break;
    case ALLEGRO_EVENT_DISPLAY_EXPOSE:
    case ALLEGRO_EVENT_DISPLAY_RESIZE:
    case ALLEGRO_EVENT_DISPLAY_CLOSE:
    case ALLEGRO_EVENT_DISPLAY_LOST:
    case ALLEGRO_EVENT_DISPLAY_FOUND:
    case ALLEGRO_EVENT_DISPLAY_SWITCH_IN:
    case ALLEGRO_EVENT_DISPLAY_SWITCH_OUT:
    case ALLEGRO_EVENT_DISPLAY_ORIENTATION:
    case ALLEGRO_EVENT_DISPLAY_HALT_DRAWING:
    case ALLEGRO_EVENT_DISPLAY_RESUME_DRAWING:
      if (look_up_windows) event.window = WindowOf(native.display.source);
      event.display.x = native.display.x;
      event.display.y = native.display.y;
      event.display.width = native.display.width;
      event.display.height = native.display.height;
      event.display.orientation = native.display.orientation;
      break;
    case ALLEGRO_EVENT_TOUCH_BEGIN:
    case ALLEGRO_EVENT_TOUCH_END:
    case ALLEGRO_EVENT_TOUCH_MOVE:
    case ALLEGRO_EVENT_TOUCH_CANCEL:
      if (look_up_windows) event.window = WindowOf(native.touch.display);
      event.touch.id = native.touch.id;
      event.touch.x = native.touch.x;
      event.touch.y = native.touch.y;
      event.touch.dx = native.touch.dx;
      event.touch.dy = native.touch.dy;
      event.touch.primary = native.touch.primary;
      break;
    default: break;
  }
  if (out) *out = event;
  return true;
}

KavelEvent GetKavelEvent(const ALLEGRO_EVENT& native) {
  KavelEvent event;
  ConvertAllegroEvent(native, &event, true);
  return event;
}
