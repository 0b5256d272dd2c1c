#ifndef KAVEL_GAME_RANDOM_HPP
#define KAVEL_GAME_RANDOM_HPP

#include <cstdint>

#include "RandomGenerator.hpp"

// The game's one generator. Reseeded from the configured seed whenever the game is
// built and whenever a game starts, so a seed replays the same enemy fire. Main
// thread only.
extern RandomGenerator game_random;

// Each takes its value from game_random. The seed is used as its unsigned 32-bit
// pattern: -1 seeds with 4294967295.
void SeedRandom(int seed);
int RandomInt();
uint32_t RandomUInt();
float RandomFloat();
double RandomDouble();
uint32_t RandomZeroToN(uint32_t n);
uint32_t RandomOneToN(uint32_t n);
float RandomUnitFloat();
double RandomUnitDouble();

#endif
