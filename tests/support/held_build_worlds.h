#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids of loadedCarWorld beyond those of buildCarWorld.
namespace heldrig {
constexpr int32_t crate = 1;      // storage region on the car's frame holding three dry wood
constexpr int32_t radio = 1;      // camp radio standing on the frame
constexpr int32_t rider = 1;      // loose can of food riding on the frame, last in the list
constexpr int32_t bystander = 2;  // loose can of food resting on the ground beside the car
}  // namespace heldrig

// buildCarWorld (fuel line and mechanical link included) with a loaded storage region
// and a camp radio on the frame, a can riding on it and another on the ground, and the
// player standing 4 m to its side facing it. Valid as a whole.
World loadedCarWorld();

// newCampWorld with a 40-plank raft (5 x 8 planks, touching) 6 m beside the player, who
// looks down at the ground ahead, and a plank build falling from 1.5 m up 4 m on his
// other side. The raft's planks are the first parts of the World.
World campRaftWorld();

}  // namespace korvale
