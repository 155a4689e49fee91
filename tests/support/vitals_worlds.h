#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

namespace vitals {
// Pack entries and hotbar slots of pantryWorld.
constexpr int32_t cansEntry = 1;        // pack: 3 cans of food
constexpr int32_t tomatoEntry = 2;      // pack: 1 tomato
constexpr int32_t hardwareEntry = 3;    // pack: small chest hardware, not food
constexpr int32_t bottleEntry = 4;      // pack: 1 factory water bottle
constexpr int32_t toolSlot = 2;         // hotbar: a tool slot, left empty
constexpr int32_t canSlot = 4;          // hotbar: 1 can of food
constexpr int32_t bottleSlot = 5;       // hotbar: 1 factory water bottle
constexpr int32_t emptyBottleSlot = 6;  // hotbar: 1 water bottle holding nothing
// Storage and entry of chestWorld.
constexpr int32_t chest = 1;            // storage region 1 x 0.5 x 0.5 m on the ground
constexpr int32_t chestBottle = 1;      // its one factory water bottle
}  // namespace vitals

// A default World whose acting player is half fed (hunger and thirst 50) and carries
// the food and water above.
World pantryWorld();

// Open ground without camp or jeep; a chest holding a water bottle whose centre lies
// distance metres from the feet of a player at thirst 50.
World chestWorld(double distance);

// The empty fuel tank of pourWorld (or blockedPourWorld, a sheet between the eye and
// the tank) holding 20 L of water, the player at thirst 50.
World wateredTankWorld(bool blocked);

// Open ground without camp or jeep holding one stone fire pit (part 1, bit 0 = lit) on
// build 1, turned by yaw 0.6 and standing at (30, ground, 30).
World firePitWorld(bool lit);

}  // namespace korvale
