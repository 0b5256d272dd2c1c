/*
 * Holds RandomGenerator to std::mt19937: the same seed gives the same sequence of 32-bit draws.
 * Each typed operation tested here takes exactly one draw and converts it. The unit forms divide
 * by 4294967295, so a draw of 0 gives 0 and the top draw gives 1 inclusive, while ranges take the
 * draw modulo N.
 */
#include "RandomGenerator.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(RandomGenerator, FixedSeedsGiveTheStandardDraws) {
  RandomGenerator fresh;
  // A generator that was never seeded draws like one seeded with 5489, which the lines below show
  // by reseeding after a draw.
  EXPECT_EQ(fresh.Rand(), 3499211612u);

  RandomGenerator seeded;
  seeded.Rand();
  seeded.Seed(5489);
  EXPECT_EQ(seeded.Rand(), 3499211612u);
  // Draws 2 to 9999 are skipped, so the next check is on the 10000th draw after the reseed.
  for (int i = 2; i < 10000; ++i) seeded.Rand();
  EXPECT_EQ(seeded.Rand(), 4123659995u);
}

TEST(RandomGenerator, EqualsTheStandardEngineForAnySeed) {
  for (uint32_t seed : {0u, 1u, 42u, 5489u, 2147483648u, 4294967295u}) {
    SCOPED_TRACE(seed);
    RandomGenerator ours;
    ours.Seed(seed);
    std::mt19937 standard(seed);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours.Rand(), standard()) << "draw " << i;
  }
}

TEST(RandomGenerator, EveryOperationTakesOneDrawAndConvertsIt) {
  RandomGenerator ours;
  ours.Seed(1234);
  std::mt19937 standard(1234);
  for (int i = 0; i < 300; ++i) {
    uint32_t d = standard();
    EXPECT_EQ(ours.DRand(), d / 4294967295.0);
    d = standard();
    EXPECT_EQ(ours.DRandUnit(), d / 4294967295.0);
    d = standard();
    EXPECT_EQ(ours.FRand(), static_cast<float>(d / 4294967295.0));
    d = standard();
    EXPECT_EQ(ours.FRandUnit(), static_cast<float>(d / 4294967295.0));
    d = standard();
    EXPECT_EQ(static_cast<uint32_t>(ours.IRand()), d);
    d = standard();
    EXPECT_EQ(ours.URand(), d);
    d = standard();
    // A range of 6 maps a draw to its remainder by 6, and Rand1toN adds one: a draw of 13 gives 1
    // and 2.
    EXPECT_EQ(ours.Rand0toN(6), d % 6);
    d = standard();
    EXPECT_EQ(ours.Rand1toN(6), d % 6 + 1);
  }
}

TEST(RandomGenerator, RangesStayWithinTheirBoundsAndZeroDoesNotDivide) {
  RandomGenerator ours;
  std::mt19937 standard;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t six = ours.Rand1toN(6);
    EXPECT_GE(six, 1u);
    EXPECT_LE(six, 6u);
    // Ranges of 0 and 1 give a fixed result yet still take a draw each, and the check after the
    // loop counts on that.
    EXPECT_EQ(ours.Rand0toN(1), 0u);
    EXPECT_EQ(ours.Rand0toN(0), 0u);
    EXPECT_EQ(ours.Rand1toN(0), 1u);
    const double d = ours.DRand();
    EXPECT_GE(d, 0.0);
    EXPECT_LE(d, 1.0);
  }
  // Five draws a round, whatever the range.
  for (int i = 0; i < 5000; ++i) standard();
  EXPECT_EQ(ours.Rand(), standard());
}

TEST(RandomGenerator, ConversionsAtTheEndsOfTheDrawRange) {
  struct Case {
    uint32_t draw;
    double unit_double;
    float unit_float;
    int as_int;
    uint32_t as_unsigned;
  };
  // A float keeps 24 mantissa bits, so 4294967294/4294967295 rounds to 1.0f. The int form
  // reinterprets the bits, so draws of 2147483648 and above come out negative.
  const Case cases[] = {
      {0u, 0.0, 0.0f, 0, 0u},
      {4294967295u, 1.0, 1.0f, -1, 4294967295u},
      {4294967294u, 4294967294u / 4294967295.0, 1.0f, -2, 4294967294u},
      {2147483647u, 2147483647u / 4294967295.0, 0.5f, 2147483647, 2147483647u},
      {2147483648u, 2147483648u / 4294967295.0, 0.5f, -2147483647 - 1, 2147483648u},
      {1u, 1u / 4294967295.0, static_cast<float>(1u / 4294967295.0), 1, 1u},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.draw);
    EXPECT_EQ(DrawToUnitDouble(t.draw), t.unit_double);
    EXPECT_EQ(DrawToUnitFloat(t.draw), t.unit_float);
    EXPECT_EQ(DrawToInt(t.draw), t.as_int);
    EXPECT_EQ(DrawToUnsigned(t.draw), t.as_unsigned);
  }
}

TEST(RandomGenerator, IntRoundTripsThroughTheUnitInterval) {
  // A spread of draws across the whole range, both ends and the sign change included.
  for (uint64_t draw = 0; draw <= 0xFFFFFFFFull; draw += 65521) {
    ASSERT_EQ(DrawToUnsigned(static_cast<uint32_t>(draw)), draw);
  }
  // Walks the 512 draws around 0x80000000, where the int result turns from 2147483647 to
  // -2147483648, and checks that the bits come back unchanged.
  for (uint32_t draw = 0x7FFFFF00u; draw != 0x80000100u; ++draw) {
    ASSERT_EQ(static_cast<uint32_t>(DrawToInt(draw)), draw);
  }
}

}  // namespace
