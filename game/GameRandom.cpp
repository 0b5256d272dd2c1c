/*
 * Wraps the single shared generator game_random in free functions. It is seeded with 0 during
 * static initialisation, so calls made before SeedRandom still give a fixed sequence.
 */
#include "GameRandom.hpp"

namespace {

RandomGenerator SeededWithZero() {
  RandomGenerator generator;
  generator.Seed(0);
  return generator;
}

}  // namespace

RandomGenerator game_random = SeededWithZero();

void SeedRandom(int seed) { game_random.Seed(static_cast<uint32_t>(seed)); }

int RandomInt() { return game_random.IRand(); }

uint32_t RandomUInt() { return game_random.URand(); }

float RandomFloat() { return game_random.FRand(); }

double RandomDouble() { return game_random.DRand(); }

uint32_t RandomZeroToN(uint32_t n) { return game_random.Rand0toN(n); }

uint32_t RandomOneToN(uint32_t n) { return game_random.Rand1toN(n); }

float RandomUnitFloat() { return game_random.FRandUnit(); }

double RandomUnitDouble() { return game_random.DRandUnit(); }
