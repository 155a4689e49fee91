#pragma once
// The presented state of one other player, as the application's network session
// hands it to the frame.

#include <cstdint>

#include "sim/characters/character_state.h"
#include "world/item.h"
#include "world/vec.h"

namespace korvale {

struct RemoteActor {
    int32_t characterId = 0;
    Vec3 position;               // feet, world metres
    float yaw = 0.0f;            // radians
    float pitch = 0.0f;          // radians
    CharacterState state;
    int32_t seatAssemblyId = 0;  // seat reference: build (0 = the jeep), part, slot
    int32_t seatPartId = 0;
    int32_t seatSlot = 0;
    bool driverSeat = false;
    bool passengerSeat = false;
    float verticalSpeed = 0.0f;  // m/s
    ItemRecord lantern;          // carried lantern; the empty record when none
};

}  // namespace korvale
