/*
 * Checks how Allegro native events become KavelEvents through ConvertAllegroEvent and
 * GetKavelEvent, and when HasKavelEvent reports that there is none. The fixture installs the
 * window and joystick lookup functions before each test and removes them afterwards, so the plain
 * TEST without the fixture sees every display and joystick as unknown. The lookups recognise
 * exactly one display and one joystick by pointer value, so each case can predict the window and
 * joystick block that the conversion attaches. The last test drives Allegro5WindowLookupSection
 * and AwaitWindowLookupSections across threads, using Gate and Eventually from the test utilities.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "A5TestUtil.hpp"
#include "Allegro5EventConversion.hpp"
#include "LogCapture.hpp"

namespace {

// Handles only compared, never dereferenced.
template <typename T>
T* Fake(uintptr_t value) {
  return reinterpret_cast<T*>(value);
}

// ActiveWindow returns this handle. Cases whose events name no display (joystick, timer, user and
// type 5) expect it as their window.
KavelGraphicsContext* const kActive = Fake<KavelGraphicsContext>(0xA000);
// WindowOf returns this handle only for kKnownDisplay and returns null for any other display.
KavelGraphicsContext* const kWindowOfDisplay = Fake<KavelGraphicsContext>(0xB000);
ALLEGRO_DISPLAY* const kKnownDisplay = Fake<ALLEGRO_DISPLAY>(0x1000);
ALLEGRO_DISPLAY* const kUnknownDisplay = Fake<ALLEGRO_DISPLAY>(0x2000);
ALLEGRO_JOYSTICK* const kKnownJoystick = Fake<ALLEGRO_JOYSTICK>(0x3000);
ALLEGRO_JOYSTICK* const kUnknownJoystick = Fake<ALLEGRO_JOYSTICK>(0x4000);
JoystickData* const kBlockOfIndex2 = Fake<JoystickData>(0x5000);

KavelGraphicsContext* ActiveWindow() { return kActive; }
KavelGraphicsContext* WindowOf(ALLEGRO_DISPLAY* display) {
  return display == kKnownDisplay ? kWindowOfDisplay : nullptr;
}
// Only kKnownJoystick maps to index 2, and only index 2 maps to a block. An unknown joystick
// therefore ends with index -1 and a null block, as the "joystick outside the table" case expects.
int JoystickIndex(void* handle) { return handle == kKnownJoystick ? 2 : -1; }
JoystickData* JoystickBlock(int index) { return index == 2 ? kBlockOfIndex2 : nullptr; }

// The whole event is zeroed, so any payload field a case leaves unset reads as 0; the user-type
// case relies on this. The default timestamp of 12.5 is the value the loop checks for every case.
ALLEGRO_EVENT Native(unsigned type, double timestamp = 12.5) {
  ALLEGRO_EVENT event;
  std::memset(&event, 0, sizeof(event));
  event.type = type;
  event.any.timestamp = timestamp;
  return event;
}

class Allegro5EventConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown resets both lookups to null, so the lookups installed here never leak into the
    // fixture-less test below.
    SetAllegro5WindowLookups(&ActiveWindow, &WindowOf);
    SetAllegro5JoystickLookups(&JoystickIndex, &JoystickBlock);
  }
  void TearDown() override {
    SetAllegro5WindowLookups(nullptr, nullptr);
    SetAllegro5JoystickLookups(nullptr, nullptr);
  }
};

// Each case pairs a native event with the window the conversion should attach, plus a check of the
// payload family that the event's type selects.
struct Case {
  std::string name;
  ALLEGRO_EVENT native;
  KavelGraphicsContext* window;
  std::function<void(const KavelEvent&)> check;
};

TEST_F(Allegro5EventConversionTest, EachFamilyKeepsItsTypeTimestampPayloadAndWindow) {
  std::vector<Case> cases;

  ALLEGRO_EVENT joy = Native(ALLEGRO_EVENT_JOYSTICK_AXIS);
  joy.joystick.id = kKnownJoystick;
  joy.joystick.stick = 1;
  joy.joystick.axis = 2;
  joy.joystick.pos = -0.25f;
  cases.push_back({"joystick in the table", joy, kActive, [](const KavelEvent& e) {
                     EXPECT_EQ(e.joystick.index, 2);
                     EXPECT_EQ(e.joystick.joystick, kBlockOfIndex2);
                     EXPECT_EQ(e.joystick.stick, 1);
                     EXPECT_EQ(e.joystick.axis, 2);
                     EXPECT_FLOAT_EQ(e.joystick.pos, -0.25f);
                   }});
  ALLEGRO_EVENT joy_button = Native(ALLEGRO_EVENT_JOYSTICK_BUTTON_DOWN);
  joy_button.joystick.id = kUnknownJoystick;
  joy_button.joystick.button = 7;
  cases.push_back({"joystick outside the table", joy_button, kActive, [](const KavelEvent& e) {
                     EXPECT_EQ(e.joystick.index, -1);
                     EXPECT_EQ(e.joystick.joystick, nullptr);
                     EXPECT_EQ(e.joystick.button, 7);
                   }});

  ALLEGRO_EVENT key = Native(ALLEGRO_EVENT_KEY_CHAR);
  key.keyboard.display = kKnownDisplay;
  key.keyboard.keycode = ALLEGRO_KEY_A;
  key.keyboard.unichar = 'a';
  key.keyboard.modifiers = ALLEGRO_KEYMOD_SHIFT | ALLEGRO_KEYMOD_CTRL;
  key.keyboard.repeat = true;
  cases.push_back({"key over a known window", key, kWindowOfDisplay, [](const KavelEvent& e) {
                     EXPECT_EQ(e.keyboard.keycode, ALLEGRO_KEY_A);
                     EXPECT_EQ(e.keyboard.unicode, 'a');
                     EXPECT_EQ(e.keyboard.modifiers, ALLEGRO_KEYMOD_SHIFT | ALLEGRO_KEYMOD_CTRL);
                     EXPECT_TRUE(e.keyboard.repeat);
                   }});
  ALLEGRO_EVENT key_unknown = Native(ALLEGRO_EVENT_KEY_DOWN);
  key_unknown.keyboard.display = kUnknownDisplay;
  key_unknown.keyboard.keycode = ALLEGRO_KEY_ESCAPE;
  // The display is set but unknown, so the window is null rather than falling back to the active
  // window.
  cases.push_back({"key of an unknown display", key_unknown, nullptr,
                   [](const KavelEvent& e) { EXPECT_EQ(e.keyboard.keycode, ALLEGRO_KEY_ESCAPE); }});

  // Allegro leaves the repeat byte of key-down and key-up events as it was: a value
  // that is no bool must never be read as one (UBSan stops on it).
  ALLEGRO_EVENT key_down_garbage = Native(ALLEGRO_EVENT_KEY_DOWN);
  key_down_garbage.keyboard.display = kKnownDisplay;
  key_down_garbage.keyboard.keycode = ALLEGRO_KEY_B;
  // Filling the byte with 0x7f gives repeat a value that is neither true nor false. The check
  // below expects the converted repeat to read false.
  std::memset(&key_down_garbage.keyboard.repeat, 0x7f, sizeof key_down_garbage.keyboard.repeat);
  cases.push_back({"key down with an unset repeat byte", key_down_garbage, kWindowOfDisplay,
                   [](const KavelEvent& e) {
                     EXPECT_EQ(e.keyboard.keycode, ALLEGRO_KEY_B);
                     EXPECT_FALSE(e.keyboard.repeat);
                   }});

  ALLEGRO_EVENT mouse = Native(ALLEGRO_EVENT_MOUSE_BUTTON_DOWN);
  mouse.mouse.display = kKnownDisplay;
  mouse.mouse.x = 10;
  mouse.mouse.y = 20;
  mouse.mouse.z = 3;
  mouse.mouse.w = 4;
  mouse.mouse.dx = -1;
  mouse.mouse.dy = -2;
  mouse.mouse.dz = -3;
  mouse.mouse.dw = -4;
  mouse.mouse.button = 2;
  mouse.mouse.pressure = 0.5f;
  cases.push_back({"mouse over a window", mouse, kWindowOfDisplay, [](const KavelEvent& e) {
                     EXPECT_EQ(e.mouse.x, 10);
                     EXPECT_EQ(e.mouse.y, 20);
                     EXPECT_EQ(e.mouse.z, 3);
                     EXPECT_EQ(e.mouse.w, 4);
                     EXPECT_EQ(e.mouse.dx, -1);
                     EXPECT_EQ(e.mouse.dy, -2);
                     EXPECT_EQ(e.mouse.dz, -3);
                     EXPECT_EQ(e.mouse.dw, -4);
                     EXPECT_EQ(e.mouse.button, 2u);
                   }});

  ALLEGRO_EVENT timer = Native(ALLEGRO_EVENT_TIMER);
  timer.timer.source = Fake<ALLEGRO_TIMER>(0x6000);
  timer.timer.count = 123456789012LL;
  cases.push_back({"native timer", timer, kActive, [](const KavelEvent& e) {
                     // The native timer handle survives only in raw_source; the timer field stays
                     // null for it.
                     EXPECT_EQ(e.timer.timer, nullptr);
                     EXPECT_EQ(e.timer.raw_source, Fake<void>(0x6000));
                     EXPECT_EQ(e.timer.count, 123456789012LL);
                   }});

  ALLEGRO_EVENT resize = Native(ALLEGRO_EVENT_DISPLAY_RESIZE);
  resize.display.source = kKnownDisplay;
  resize.display.x = 5;
  resize.display.y = 6;
  resize.display.width = 640;
  resize.display.height = 480;
  resize.display.orientation = ALLEGRO_DISPLAY_ORIENTATION_90_DEGREES;
  cases.push_back({"display resize", resize, kWindowOfDisplay, [](const KavelEvent& e) {
                     EXPECT_EQ(e.display.x, 5);
                     EXPECT_EQ(e.display.y, 6);
                     EXPECT_EQ(e.display.width, 640);
                     EXPECT_EQ(e.display.height, 480);
                     EXPECT_EQ(e.display.orientation, ALLEGRO_DISPLAY_ORIENTATION_90_DEGREES);
                   }});
  ALLEGRO_EVENT close = Native(ALLEGRO_EVENT_DISPLAY_CLOSE);
  close.display.source = kUnknownDisplay;
  // The conversion still succeeds for an unknown display, with a null window. The check has
  // nothing else to inspect.
  cases.push_back({"display close of an unknown display", close, nullptr, [](const KavelEvent&) {}});

  ALLEGRO_EVENT touch = Native(ALLEGRO_EVENT_TOUCH_MOVE);
  touch.touch.display = kKnownDisplay;
  touch.touch.id = 9;
  touch.touch.x = 1.5f;
  touch.touch.y = 2.5f;
  touch.touch.dx = -0.5f;
  touch.touch.dy = 0.25f;
  touch.touch.primary = true;
  cases.push_back({"touch move", touch, kWindowOfDisplay, [](const KavelEvent& e) {
                     EXPECT_EQ(e.touch.id, 9);
                     EXPECT_FLOAT_EQ(e.touch.x, 1.5f);
                     EXPECT_FLOAT_EQ(e.touch.y, 2.5f);
                     EXPECT_FLOAT_EQ(e.touch.dx, -0.5f);
                     EXPECT_FLOAT_EQ(e.touch.dy, 0.25f);
                     EXPECT_TRUE(e.touch.primary);
                   }});

  // Type 1030 is outside every listed family. It must still convert, keep its number as the type,
  // and leave the payload zeroed, as the mouse fields read below show.
  ALLEGRO_EVENT user = Native(1030);
  user.user.data1 = 77;
  cases.push_back({"user type", user, kActive, [](const KavelEvent& e) {
                     EXPECT_EQ(e.mouse.x, 0);
                     EXPECT_EQ(e.mouse.dw, 0);
                   }});
  // Type 5 belongs to no family, yet the conversion still reports success.
  cases.push_back({"unlisted type 5", Native(5), kActive, [](const KavelEvent&) {}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KavelEvent event;
    ASSERT_TRUE(ConvertAllegroEvent(c.native, &event, true));
    // Every case expects the numeric type to be carried over unchanged, including 1030 and 5.
    EXPECT_EQ(event.type, static_cast<KAVEL_EVENT_TYPE>(c.native.type));
    EXPECT_DOUBLE_EQ(event.timestamp, 12.5);
    // The conversion sets no source on the event.
    EXPECT_EQ(event.source, nullptr);
    EXPECT_EQ(event.window, c.window);
    c.check(event);

    // GetKavelEvent must agree with the lookup-enabled conversion on both type and window.
    const KavelEvent same = GetKavelEvent(c.native);
    EXPECT_EQ(same.type, event.type);
    EXPECT_EQ(same.window, event.window);

    // Without window lookups (the input handler's conversion) the window stays null.
    KavelEvent bare;
    ASSERT_TRUE(ConvertAllegroEvent(c.native, &bare, false));
    EXPECT_EQ(bare.window, nullptr);
    EXPECT_EQ(bare.type, event.type);
    // The joystick case passes here too, with index 2 and its block. The false flag therefore
    // drops only the window lookup, not the joystick lookup.
    c.check(bare);
  }
}

TEST_F(Allegro5EventConversionTest, DisplayConnectedAndDisconnectedHaveNoFrameworkEvent) {
  // These two display types are the ones that yield no framework event.
  for (unsigned type : {unsigned(ALLEGRO_EVENT_DISPLAY_CONNECTED), unsigned(ALLEGRO_EVENT_DISPLAY_DISCONNECTED)}) {
    SCOPED_TRACE(type);
    LogCapture log;
    KavelEvent event;
    // The event is preset to KEY_DOWN, so the checks below show that a refused conversion resets
    // the type to NONE and the window to null.
    event.type = KAVEL_EVENT_KEY_DOWN;
    EXPECT_FALSE(HasKavelEvent(Native(type)));
    EXPECT_FALSE(ConvertAllegroEvent(Native(type), &event, true));
    EXPECT_EQ(event.type, KAVEL_EVENT_NONE);
    EXPECT_EQ(event.window, nullptr);
    EXPECT_EQ(GetKavelEvent(Native(type)).type, KAVEL_EVENT_NONE);
    // Three calls are made per type but only two warnings appear, so exactly one of those calls
    // logs nothing.
    EXPECT_EQ(log.Count("KAVEL WARN     : GetKavelEvent : Allegro event type " + std::to_string(type)), 2);
  }
}

// This is a plain TEST with no fixture, so no lookups are installed. Even kKnownDisplay and
// kKnownJoystick come back unknown.
TEST(Allegro5EventConversionBareTest, WithoutLookupsEveryWindowAndJoystickIsUnknown) {
  ALLEGRO_EVENT key = Native(ALLEGRO_EVENT_KEY_UP);
  key.keyboard.display = kKnownDisplay;
  EXPECT_EQ(GetKavelEvent(key).window, nullptr);
  ALLEGRO_EVENT joy = Native(ALLEGRO_EVENT_JOYSTICK_CONFIGURATION);
  joy.joystick.id = kKnownJoystick;
  const KavelEvent event = GetKavelEvent(joy);
  EXPECT_EQ(event.window, nullptr);
  EXPECT_EQ(event.joystick.index, -1);
  EXPECT_EQ(event.joystick.joystick, nullptr);
}

// A wait for the window lookup sections under way lasts until each has ended,
// the outermost one where sections nest.
TEST(Allegro5WindowLookupSectionTest, AWaitLastsUntilEverySectionUnderWayHasEnded) {
  for (const bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "nested" : "single");
    std::atomic<bool> inside{false};
    Gate leave;
    std::thread converter([&] {
      // The outer section stays open until the gate passes, which keeps a lookup section under way
      // for the waiter.
      const Allegro5WindowLookupSection outer;
      // The inner section lives only for the if statement, so it begins and ends inside the outer
      // one. The wait must still last until the outer section ends.
      if (nested) const Allegro5WindowLookupSection inner;
      inside.store(true);
      leave.Pass();
    });
    // Another thread in a section that ends without being waited for.
    std::thread other([] { const Allegro5WindowLookupSection brief; });
    // Joining here ensures the brief section has ended before the waiter starts, so only the
    // converter's section can hold the wait.
    other.join();
    // The waiter must start only after the converter is inside its section, or the wait could
    // return before there was anything to wait for.
    ASSERT_TRUE(Eventually([&] { return inside.load(); }));

    std::atomic<bool> waited{false};
    std::thread waiter([&] {
      AwaitWindowLookupSections();
      waited.store(true);
    });
    // For 0.2 seconds the waiter must stay blocked while the converter's section is still open.
    EXPECT_FALSE(Eventually([&] { return waited.load(); }, 0.2));
    leave.Open();
    // Once the gate opens, the converter leaves its section and the wait must then return.
    EXPECT_TRUE(Eventually([&] { return waited.load(); }));
    converter.join();
    waiter.join();
  }
}

}  // namespace
