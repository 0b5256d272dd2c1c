#include "RandomGenerator.hpp"

double DrawToUnitDouble(uint32_t draw) { return draw / 4294967295.0; }

float DrawToUnitFloat(uint32_t draw) { return static_cast<float>(DrawToUnitDouble(draw)); }

// The scaled draw scaled back is the draw itself for every 32-bit value. It is brought
// to an integer through uint32_t: the values from 2^31 up are beyond int, and
// converting such a double to int is undefined.
uint32_t DrawToUnsigned(uint32_t draw) { return static_cast<uint32_t>(DrawToUnitDouble(draw) * 4294967295.0); }

int DrawToInt(uint32_t draw) { return static_cast<int>(DrawToUnsigned(draw)); }

RandomGenerator::RandomGenerator() : engine(5489u) {}

void RandomGenerator::Seed(uint32_t seed) { engine.seed(seed); }

uint32_t RandomGenerator::Rand() { return static_cast<uint32_t>(engine()); }

double RandomGenerator::DRand() { return DrawToUnitDouble(Rand()); }

double RandomGenerator::DRandUnit() { return DRand(); }

float RandomGenerator::FRand() { return DrawToUnitFloat(Rand()); }

float RandomGenerator::FRandUnit() { return FRand(); }

int RandomGenerator::IRand() { return DrawToInt(Rand()); }

uint32_t RandomGenerator::URand() { return DrawToUnsigned(Rand()); }

// A range of no values would divide by zero; it is taken as the range of one value,
// still taking its draw so that the sequence stays in step.
uint32_t RandomGenerator::Rand0toN(uint32_t n) {
  const uint32_t value = URand();
  return n == 0 ? 0 : value % n;
}

uint32_t RandomGenerator::Rand1toN(uint32_t n) {
  const uint32_t value = URand();
  return n == 0 ? 1 : value % n + 1;
}
