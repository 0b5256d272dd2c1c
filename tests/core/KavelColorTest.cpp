/*
 * Checks KavelColor's integer and float setters against tables of expected integer and float
 * channels. The cases cover premultiplication, negatives, values above range, the process-wide
 * default for premultiplied alpha read by the value constructors, and stream output.
 */
#include "KavelColor.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct Channels {
  int r, g, b, a;
  float fr, fg, fb, fa;
};

void ExpectChannels(const KavelColor& c, const Channels& want) {
  EXPECT_EQ(c.r, want.r);
  EXPECT_EQ(c.g, want.g);
  EXPECT_EQ(c.b, want.b);
  EXPECT_EQ(c.a, want.a);
  EXPECT_FLOAT_EQ(c.fr, want.fr);
  EXPECT_FLOAT_EQ(c.fg, want.fg);
  EXPECT_FLOAT_EQ(c.fb, want.fb);
  EXPECT_FLOAT_EQ(c.fa, want.fa);
}

// Divides in double and then narrows to float, matching expected channels such as 128/255.
float By255(int v) { return static_cast<float>(v / 255.0); }

struct IntCase {
  const char* what;
  int r, g, b, a;
  bool premultiply;
  Channels want;
};

// Premultiplying 255,128,0 at alpha 128 gives 255*128/255 = 128 and 128*128/255 = 64.25, truncated
// to 64. The floats follow the truncated integers. Negative channels become 0, 300 stays, and
// alpha 510 doubles red from 100 to 200 with a float alpha of 2.0.
TEST(KavelColor, SetColorConvertsAndPremultipliesIntegerChannels) {
  const IntCase cases[] = {
      {"premultiplied: integers truncate, floats follow them", 255, 128, 0, 128, true,
       {128, 64, 0, 128, By255(128), By255(64), 0.0f, By255(128)}},
      {"straight: integers kept", 255, 128, 0, 128, false, {255, 128, 0, 128, 1.0f, By255(128), 0.0f, By255(128)}},
      {"zero alpha premultiplied clears every channel", 200, 100, 50, 0, true, {0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"zero alpha straight keeps the colour", 200, 100, 50, 0, false,
       {200, 100, 50, 0, By255(200), By255(100), By255(50), 0.0f}},
      {"negatives become 0, no upper clamp", 300, -5, 0, 255, true, {300, 0, 0, 255, By255(300), 0.0f, 0.0f, 1.0f}},
      {"negative alpha premultiplies to nothing", 10, 20, 30, -1, true, {0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}},
      {"alpha above 255 is kept and scales up", 100, 0, 0, 510, true, {200, 0, 0, 510, By255(200), 0.0f, 0.0f, 2.0f}},
      {"opaque premultiplied is unchanged", 1, 2, 3, 255, true, {1, 2, 3, 255, By255(1), By255(2), By255(3), 1.0f}},
  };
  for (const IntCase& t : cases) {
    SCOPED_TRACE(t.what);
    KavelColor c;
    c.SetColor(t.r, t.g, t.b, t.a, t.premultiply);
    ExpectChannels(c, t.want);
  }
}

struct FloatCase {
  const char* what;
  float r, g, b, a;
  bool premultiply;
  Channels want;
};

// 1.0, 0.5 and 0.25 at alpha 0.5 premultiply to 0.5, 0.25 and 0.125. The integers are those values
// times 255, truncated: 127.5 gives 127, 63.75 gives 63 and 31.875 gives 31. Nothing is clamped,
// so -0.5 gives -127.
TEST(KavelColor, SetFloatColorConvertsAndPremultipliesFloatChannels) {
  const FloatCase cases[] = {
      {"premultiplied", 1.0f, 0.5f, 0.25f, 0.5f, true, {127, 63, 31, 127, 0.5f, 0.25f, 0.125f, 0.5f}},
      {"straight", 1.0f, 0.5f, 0.25f, 0.5f, false, {255, 127, 63, 127, 1.0f, 0.5f, 0.25f, 0.5f}},
      {"no clamping either way", 2.0f, -0.5f, 0.0f, 1.0f, true, {510, -127, 0, 255, 2.0f, -0.5f, 0.0f, 1.0f}},
      {"zero alpha premultiplied", 1.0f, 1.0f, 1.0f, 0.0f, true, {0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const FloatCase& t : cases) {
    SCOPED_TRACE(t.what);
    KavelColor c;
    c.SetFloatColor(t.r, t.g, t.b, t.a, t.premultiply);
    ExpectChannels(c, t.want);
  }
}

TEST(KavelColor, DefaultConstructedIsTransparentBlack) {
  ExpectChannels(KavelColor(), {0, 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f});
}

// The value constructors read the default flag when each colour is made, so changing it later
// leaves earlier colours as they were. The flag is set back to true for later tests.
TEST(KavelColor, ValueConstructorsFollowTheDefaultInForceWhenMade) {
  ASSERT_TRUE(KavelColor::DefaultPremultipliedAlpha());
  const KavelColor made_on(255, 128, 0, 128);
  const KavelColor made_on_float(1.0f, 0.5f, 0.25f, 0.5f);
  KavelColor::SetDefaultPremultipliedAlpha(false);
  const KavelColor made_off(255, 128, 0, 128);
  const KavelColor made_off_float(1.0f, 0.5f, 0.25f, 0.5f);
  KavelColor::SetDefaultPremultipliedAlpha(true);

  ExpectChannels(made_on, {128, 64, 0, 128, By255(128), By255(64), 0.0f, By255(128)});
  ExpectChannels(made_on_float, {127, 63, 31, 127, 0.5f, 0.25f, 0.125f, 0.5f});
  ExpectChannels(made_off, {255, 128, 0, 128, 1.0f, By255(128), 0.0f, By255(128)});
  ExpectChannels(made_off_float, {255, 127, 63, 127, 1.0f, 0.5f, 0.25f, 0.5f});
}

// Only the integer channels are written, as "RGBA = r,g,b,a", with nothing after them.
TEST(KavelColor, StreamsItsIntegerChannels) {
  KavelColor c;
  c.SetColor(10, 20, 30, 255, false);
  std::ostringstream os;
  os << c << "|";
  EXPECT_EQ(os.str(), "RGBA = 10,20,30,255|");
}

}  // namespace
