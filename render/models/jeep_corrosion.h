#pragma once
// What the jeep's weathered sheet metal (wheel arches, hood) reads of a finish:
// a variant from the seed's hash and a perforation stage from the rust level.
// Hole layouts depend on nothing else, so the renderer can share one model among
// every jeep of the same variant and stage.

#include <cstdint>

#include "world/finish.h"

namespace korvale {

// Seed hash: h ^= h >> 16; h *= 2146121005; h ^= h >> 15 (32-bit). The weathering
// variant is its low three bits.
uint32_t jeepWeatherHash(uint32_t seed);

// 0 for seed 0 or a rust level (wearB) below 0.43 or not a number; 1 from 0.43;
// 2 from 0.72.
int jeepPerforationStage(const Finish& finish);

// One xorshift32 step of the state (13, 17, 5), then its low 24 bits as a
// fraction in [0, 1].
float jeepCorrosionDraw(uint32_t& state);

}  // namespace korvale
