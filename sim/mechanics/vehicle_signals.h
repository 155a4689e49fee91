#pragma once

#include <cstdint>

// Brake and reversing lamps follow the drivers tick by tick (World::clearVehicleSignals,
// World::setVehicleSignals); the lamps a vehicle shows are World::vehicleLampState.

namespace korvale {

// Bits of a lamp state value.
constexpr uint32_t headlightLampBit = 1u;
constexpr uint32_t brakeLampBit = 1u << 8;
constexpr uint32_t reverseLampBit = 1u << 16;

}  // namespace korvale
