#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// Ids and slots of pourWorld.
namespace pour {
constexpr int32_t tank = 1;          // empty fuel tank standing free on the ground, default size
constexpr int32_t canSlot = 4;       // hotbar: jerry can with 10 L of water
constexpr int32_t bottleSlot = 5;    // hotbar: a stack of 8 factory water bottles
constexpr int32_t radiatorSlot = 6;  // hotbar: compact radiator with 2 L of water
constexpr int32_t droppedCan = 1;    // loose jerry can with 3 L of gasoline beside the tank
constexpr int32_t wall = 2;          // only in blockedPourWorld: a sheet between the eye and the tank
}  // namespace pour

// A World without jeep or camp whose acting player stands 1.2 m in front of an empty
// fuel tank, holding the vessels above; a dropped jerry can lies beside the tank.
// The pack is empty and every vessel's contents are valid.
World pourWorld();

// pourWorld with an upright sheet standing between the player's eye and the tank.
World blockedPourWorld();

// The pose of the held item rolled by tilt radians about its own z axis whose mouth
// sits height metres straight above the opening, then moved by shift.
Part heldPoseOver(const ItemRecord& held, const Vec3& opening, float tilt, double height,
                  const Vec3& shift = Vec3{});

// Fills the world's pack with full stacks of chest hardware: nothing more fits.
void fillPack(World& world);

// Ids of fillerWorld beyond those of fuelRigWorld.
namespace fillerrig {
constexpr int32_t canSlot = 5;  // hotbar: jerry can with 5 L of diesel
}  // namespace fillerrig

// vesselWorld without its invalid tank, with 30 L of diesel in the truck's tank, the
// truck's remote filler hosed to it, and the acting player standing in front of the
// filler's opening.
World fillerWorld();

}  // namespace korvale
