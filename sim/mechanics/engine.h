#pragma once

#include <cstdint>

namespace korvale {

// Chance 0..1 that a cranking engine of this health (percent) catches: certain from 85.
float engineCatchChance(float health);

// The start roll of one attempt, 0..2^24 - 1, mixed from the vehicle id, the attempt
// count and the world seed only, so every peer rolls the same.
uint32_t engineStartRoll(int32_t vehicleId, uint32_t startAttempts, uint32_t seed);

// Whether that attempt catches: the catch chance beats the roll as a fraction of 2^24.
bool engineStartCatches(float health, int32_t vehicleId, uint32_t startAttempts, uint32_t seed);

// Litres per hour burnt by engineCount running engines (taken as 1 when below 1) of a
// fuel type (2 diesel, anything else gasoline) at a throttle 0..1, a speed in m/s and
// an engine health in percent; worn engines burn more.
float engineFuelRate(int32_t fuelType, int32_t engineCount, float throttle, float speed, float health);

}  // namespace korvale
