#pragma once

#include <cstdint>

#include "sim/construction/part_kind.h"
#include "world/world.h"

namespace korvale {

// Ids of hingeWorld. Positions are in the car's frame (yaw 0, on open ground).
namespace hingerig {
constexpr int32_t car = 1;
constexpr int32_t door = 1;         // roadster right door at (0.8, 0.6, 0), closed; opens toward +x
constexpr int32_t bootLid = 2;      // roadster boot lid at (0, 0.75, 1.6), closed
constexpr int32_t pivotPlank = 3;   // plank on the lid, pivot set
constexpr int32_t loosePlank = 4;   // plank on the lid, pivot clear
constexpr int32_t chainPlank = 5;   // plank hanging (pivot set) on pivotPlank
constexpr int32_t lidStorage = 1;   // storage on the lid, pivot set
constexpr int32_t lidRadio = 1;     // camp radio on the lid, pivot set
}  // namespace hingerig

// The car above with the jeep (every component) parked 6 m away; the player stands
// 30 m off, clear of every swing.
World hingeWorld();

// One closed part of the kind alone in the world frame near the origin, no jeep, the
// player 30 m away.
World lonePartWorld(PartKind kind);

// The player's feet where a standing body just clears the roadster door of hingeWorld
// when closed but lies in the path of its free edge when it opens.
Vec3 doorPathSpot(const World& world);

}  // namespace korvale
