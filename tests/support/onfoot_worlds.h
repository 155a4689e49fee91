#pragma once

#include <cstdint>

#include "sim/characters/ladders.h"
#include "world/world.h"

namespace korvale {

// A default World with the player standing at rest on the open ground of
// collider_worlds.h, facing -z.
World standingOnOpenGround();

// Adds a free-standing block with the given extents (metres), centred at (x, z),
// whose top lies at topY; returns its part id.
int32_t addBlock(World& world, double x, double z, double topY, const Vec3& size);

// The heading that faces +z, where the open ground rises gently.
constexpr float facingPlusZ = 3.1415927f;

// The player standing on open ground facing +z; 0.5 m ahead of the body rises a
// 3 m wide block whose top lies height metres above the feet.
World ledgeWorld(double height);

// The player standing on a 6 by 6 m slab whose top lies height metres above the
// ground under the feet, 0.5 m short of its +z edge, facing that edge.
World slabEdgeWorld(double height);

// The player standing on the deck of build 1 (6 by 6 m, its top 0.6 m above the open
// ground, build origin at the ground under its centre), 1 m along +x from the build's
// origin; not yet linked to it.
World deckWorld();

// Clothing to change: worn, a Field jacket (torso, condition 40) and Work trousers
// (legs, 45); in the pack a Work shirt (80) and Cargo shorts (75); a Canvas cap (70)
// in held slot 4; chest storage 1 holding a Work shirt (60) and Cargo shorts (50).
// Shorts take fewer pack cells than trousers; shirts and jackets the same.
World wardrobeWorld();

// Fills every free pack cell with full stacks of bearings and held slots 4..6 with
// one bearing each, so that nothing more can be stored.
void fillPackAndItemSlots(World& world);

// The fuel station's ladder of seed 1977 with the player standing at its foot on the
// ladder line, looking at the ladder.
struct LadderWorld {
    World world;
    Ladder ladder;
};
LadderWorld fuelStationLadderWorld();

}  // namespace korvale
