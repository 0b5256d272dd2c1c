/*
 * Reads the side's battery; without one, no missiles and 0 remain.
 */
#include "AI.hpp"

#include "MissileBattery.hpp"

std::vector<Missile*> AI::GetMissiles() const {
  if (!battery) return std::vector<Missile*>();
  return battery->GetMissiles();
}

int AI::MissilesRemaining() const { return battery ? battery->MissilesRemaining() : 0; }
