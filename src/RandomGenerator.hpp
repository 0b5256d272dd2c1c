#ifndef KAVEL_RANDOM_GENERATOR_HPP
#define KAVEL_RANDOM_GENERATOR_HPP

#include <cstdint>
#include <random>

// The 32-bit Mersenne twister MT19937, draw for draw the same as std::mt19937 with
// the same seed (the game's replays rest on it), with conversions of its draws. Every
// operation but Seed takes exactly one draw. One thread at a time.
class RandomGenerator {
 public:
  // Holds the state of the algorithm's default seed, 5489.
  RandomGenerator();

  void Seed(uint32_t seed);

  uint32_t Rand();
  // From 0 to 1, both ends included.
  double DRand();
  double DRandUnit();
  float FRand();
  float FRandUnit();
  // The draw as its 32-bit pattern: negative from 2147483648 up.
  int IRand();
  uint32_t URand();
  // From 0 to n − 1; an n of 0 counts as 1.
  uint32_t Rand0toN(uint32_t n);
  // From 1 to n; an n of 0 counts as 1.
  uint32_t Rand1toN(uint32_t n);

 private:
  std::mt19937 engine;
};

// The conversions of one draw.
double DrawToUnitDouble(uint32_t draw);
float DrawToUnitFloat(uint32_t draw);
uint32_t DrawToUnsigned(uint32_t draw);
int DrawToInt(uint32_t draw);

#endif
