/*
 * Checks the shared game_random generator and the free helpers that draw from it: its seed of zero
 * left by static initialisation, how a negative seed maps, replay under a repeated seed, and that
 * each helper advances the generator just as the matching RandomGenerator method does.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "GameRandom.hpp"

// The first test of this file sees the generator as static initialisation left it.
TEST(GameRandomTest, StartsSeededWithZeroBeforeAnySeedIsGiven) {
  // This holds only if no earlier test in this executable has reseeded game_random.
  std::mt19937 expected(0u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(game_random.Rand(), expected()) << "draw " << i;
}

TEST(GameRandomTest, NegativeSeedIsTakenAsItsUnsignedPattern) {
  SeedRandom(-1);
  // -1 read as a 32-bit unsigned value is 4294967295.
  std::mt19937 expected(4294967295u);
  EXPECT_EQ(game_random.Rand(), expected());
}

TEST(GameRandomTest, SameSeedReplaysTheSameDraws) {
  SeedRandom(232);
  const float a = RandomUnitFloat();
  const uint32_t b = RandomZeroToN(100);
  const double c = RandomUnitDouble();
  SeedRandom(232);
  EXPECT_EQ(RandomUnitFloat(), a);
  EXPECT_EQ(RandomZeroToN(100), b);
  EXPECT_EQ(RandomUnitDouble(), c);
}

TEST(GameRandomTest, EachHelperTakesOneDrawOfTheGameGenerator) {
  SeedRandom(7);
  RandomGenerator reference;
  reference.Seed(7);
  EXPECT_EQ(RandomInt(), reference.IRand());
  EXPECT_EQ(RandomUInt(), reference.URand());
  EXPECT_EQ(RandomFloat(), reference.FRand());
  EXPECT_EQ(RandomDouble(), reference.DRand());
  EXPECT_EQ(RandomZeroToN(10), reference.Rand0toN(10));
  EXPECT_EQ(RandomOneToN(10), reference.Rand1toN(10));
  EXPECT_EQ(RandomUnitFloat(), reference.FRandUnit());
  EXPECT_EQ(RandomUnitDouble(), reference.DRandUnit());
  // If any helper had taken a different number of draws than its reference method, this next raw
  // draw would differ.
  EXPECT_EQ(game_random.Rand(), reference.Rand()) << "the two stay in step";
}
