/*
 * Checks that the core's key codes agree with Allegro's ALLEGRO_KEY_ numbers, and that KeyName,
 * given Allegro's numbers, returns the expected names. The static_asserts fail the build on any
 * mismatch, so a wrong code is caught before any test runs. Only the two ends of each run of codes
 * are compared, plus a few single keys and the total count.
 */
#include <gtest/gtest.h>

#include <allegro5/allegro.h>

#include "InputCodes.hpp"
#include "InputNames.hpp"

namespace {

// A constexpr function, so it can be used inside static_assert; it gives each check the form
// (ours, platform).
constexpr bool Same(int ours, int platform) { return ours == platform; }

}  // namespace

// The core defines its key codes and mouse buttons itself; the backend passes the
// platform's numbers through unchanged, so the two sets must agree.
static_assert(Same(KEY_A, ALLEGRO_KEY_A) && Same(KEY_Z, ALLEGRO_KEY_Z), "letters");
static_assert(Same(KEY_0, ALLEGRO_KEY_0) && Same(KEY_9, ALLEGRO_KEY_9), "digits");
static_assert(Same(KEY_PAD_0, ALLEGRO_KEY_PAD_0) && Same(KEY_PAD_9, ALLEGRO_KEY_PAD_9), "pad digits");
static_assert(Same(KEY_F1, ALLEGRO_KEY_F1) && Same(KEY_F12, ALLEGRO_KEY_F12), "function keys");
static_assert(Same(KEY_ESCAPE, ALLEGRO_KEY_ESCAPE) && Same(KEY_TILDE, ALLEGRO_KEY_TILDE), "escape");
static_assert(Same(KEY_BACKSPACE, ALLEGRO_KEY_BACKSPACE) && Same(KEY_TAB, ALLEGRO_KEY_TAB), "editing");
static_assert(Same(KEY_ENTER, ALLEGRO_KEY_ENTER) && Same(KEY_BACKSLASH, ALLEGRO_KEY_BACKSLASH), "enter");
static_assert(Same(KEY_SPACE, ALLEGRO_KEY_SPACE) && Same(KEY_PAUSE, ALLEGRO_KEY_PAUSE), "space to pause");
static_assert(Same(KEY_LEFT, ALLEGRO_KEY_LEFT) && Same(KEY_DOWN, ALLEGRO_KEY_DOWN), "arrows");
static_assert(Same(KEY_PAD_SLASH, ALLEGRO_KEY_PAD_SLASH) && Same(KEY_PAD_ENTER, ALLEGRO_KEY_PAD_ENTER), "pad");
static_assert(Same(KEY_PAD_EQUALS, ALLEGRO_KEY_PAD_EQUALS) && Same(KEY_BACKQUOTE, ALLEGRO_KEY_BACKQUOTE), "pad equals");
static_assert(Same(KEY_UNKNOWN, ALLEGRO_KEY_UNKNOWN), "unknown");
static_assert(Same(KEY_LSHIFT, ALLEGRO_KEY_LSHIFT) && Same(KEY_ALTGR, ALLEGRO_KEY_ALTGR), "modifiers");
static_assert(Same(KEY_LWIN, ALLEGRO_KEY_LWIN) && Same(KEY_CAPSLOCK, ALLEGRO_KEY_CAPSLOCK), "locks");
// The counts must match as well as the codes, so any table sized by KEY_COUNT has a slot for every
// code the platform can send.
static_assert(Same(KEY_COUNT, ALLEGRO_KEY_MAX), "key count");

// KeyName is given Allegro's raw numbers, which is only correct because the asserts above tie them
// to the core's codes. Names are in upper case, and keys with two words keep the space between
// them, as in "PAD DELETE".
TEST(InputCodesTest, NamedKeysMatchThePlatformNumbers) {
  EXPECT_STREQ(KeyName(ALLEGRO_KEY_T), "T");
  EXPECT_STREQ(KeyName(ALLEGRO_KEY_ESCAPE), "ESCAPE");
  EXPECT_STREQ(KeyName(ALLEGRO_KEY_PAD_DELETE), "PAD DELETE");
  EXPECT_STREQ(KeyName(ALLEGRO_KEY_MENU), "MENU");
}
