#pragma once

#include <cstdint>

#include "world/world.h"

namespace korvale {

// A default World without its jeep, parts or builds; bodies go near (contactX, contactZ)
// on open ground, which colliders between bodies never see anyway.
constexpr double contactX = 20.0;
constexpr double contactY = 5.0;
constexpr double contactZ = 20.0;
World emptyContactWorld();

// Appends a build with its origin at position, holding one plywood panel of the given
// size centred on the origin; awake builds move by their velocity, wheeled ones carry a
// small wheel inside the panel. The build's id.
int32_t addBoxBuild(World& world, const Vec3& position, const Vec3& size, bool awake, bool wheeled);

// Appends a free-standing plywood panel of the given size centred at position; its id.
int32_t addFreePanel(World& world, const Vec3& position, const Vec3& size);

}  // namespace korvale
