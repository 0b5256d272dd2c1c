/*
 * Checks conversion between KavelColor and ALLEGRO_COLOR in both directions. GetAllegroColor
 * passes on the stored float channels. GetKavelColor scales the colour channels by alpha only
 * while the premultiply default is on.
 */
#include "Allegro5Color.hpp"

#include <gtest/gtest.h>

namespace {

class ColorConversion : public ::testing::Test {
 protected:
  // The default is a static setting that the cases below change, so it is put back to true for the
  // tests that follow.
  void TearDown() override { KavelColor::SetDefaultPremultipliedAlpha(true); }
};

TEST_F(ColorConversion, AllegroGetsTheFloatChannelsAsTheyAre) {
  KavelColor c;
  // With true as the last argument, the stored floats come out scaled by alpha: 1.0, 0.5 and 0.25
  // times 0.5 give the 0.5, 0.25 and 0.125 checked below.
  c.SetFloatColor(1.0f, 0.5f, 0.25f, 0.5f, true);
  c.r = 7;  // the integer channels are not read
  const ALLEGRO_COLOR a = GetAllegroColor(c);
  EXPECT_FLOAT_EQ(a.r, 0.5f);
  EXPECT_FLOAT_EQ(a.g, 0.25f);
  EXPECT_FLOAT_EQ(a.b, 0.125f);
  EXPECT_FLOAT_EQ(a.a, 0.5f);
}

TEST_F(ColorConversion, ColoursReadBackFollowThePremultiplyDefault) {
  // Example: 200 at alpha 128 gives 200*128/255 ≈ 100.4, expected as 100, and alpha 0 clears every
  // channel.
  struct Case {
    bool premultiply;
    int r, g, b, a;
    int want_r, want_g, want_b, want_a;
  } cases[] = {
      {true, 200, 100, 50, 255, 200, 100, 50, 255},
      {true, 200, 100, 50, 128, 100, 50, 25, 128},
      {false, 200, 100, 50, 128, 200, 100, 50, 128},
      {true, 255, 0, 255, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b << "," << c.a << " premultiply "
                                    << c.premultiply);
    KavelColor::SetDefaultPremultipliedAlpha(c.premultiply);
    const KavelColor k = GetKavelColor(al_map_rgba(c.r, c.g, c.b, c.a));
    EXPECT_EQ(k.r, c.want_r);
    EXPECT_EQ(k.g, c.want_g);
    EXPECT_EQ(k.b, c.want_b);
    EXPECT_EQ(k.a, c.want_a);
    EXPECT_FLOAT_EQ(k.fa, c.want_a / 255.0f);
  }
}

}  // namespace
