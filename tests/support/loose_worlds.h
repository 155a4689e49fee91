#pragma once

#include <cstdint>

#include "world/vec.h"
#include "world/world.h"

namespace korvale {

// Ids and stacks of looseGroundWorld.
namespace looserig {
constexpr int32_t cannedFood = 52;  // item kind, loose only, stacks of 8
constexpr int32_t dryWood = 14;     // item kind with no part form
constexpr int32_t heldSlot = 4;     // five cans of food
constexpr int32_t packEntry = 1;    // three pieces of dry wood in the pack
constexpr int32_t chest = 1;        // free-standing storage 2 m from the player, two cans inside
constexpr int32_t chestEntry = 1;
}  // namespace looserig

// Open ground without camp or jeep; the player stands on the ground at (20, g, 20).
World looseGroundWorld();

// The ground height under the player of looseGroundWorld.
double looseGround(const World& world, double x, double z);

// A loose item of the kind lying flat at rest on the ground of the World at (x, z):
// its box's lowest point on the ground.
LooseItem restingItem(const World& world, int32_t id, int32_t kind, double x, double z);

// Ids of busCargoWorld: looseGroundWorld with a bus build at (20, g, 14), yaw 0.3.
namespace busrig2 {
constexpr int32_t bus = 1;
constexpr int32_t floorPanel = 1;  // plywood 2 x 0.1 x 3, top 1.05 m above the bus origin
constexpr int32_t frame = 2;       // bus frame far below the floor's end, making the build a vehicle
}  // namespace busrig2
World busCargoWorld();
// The world point above the bus floor's centre at that height over its top surface.
Vec3 aboveBusFloor(const World& world, double height);

// looseGroundWorld with a free-standing workbench (part 1) on the ground at (20, g, 14).
World workbenchWorld();

}  // namespace korvale
