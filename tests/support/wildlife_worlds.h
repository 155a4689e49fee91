#pragma once

#include <cstdint>

#include "sim/creatures/wildlife.h"
#include "world/world.h"

namespace korvale {

// Open desert of seed 1977: no site within 90 m, no prop, part or jeep within 30 m.
constexpr double wildOpenX = -60.0;
constexpr double wildOpenZ = 60.0;
// The fuel station of the first layout of seed 1977.
constexpr double fuelStationX = 48.0;
constexpr double fuelStationZ = -65.0;

// A default World in which every region within one region of the open spot is already
// discovered, so that stepping wildlife there spawns nothing.
World quietWildlifeWorld();

// A living animal on the ground at (x, z), resting for 10 s, facing -z, home and target
// where it stands.
WildlifeAnimal animalAt(const World& world, uint64_t id, int32_t kind, double x, double z);

// The ground point at (x, z).
Vec3 groundAt(const World& world, double x, double z);

WildlifeObserver observerAt(int32_t characterId, const Vec3& feet, float noise = 0.0f);
WildlifeBiteTarget biteTargetAt(int32_t characterId, const Vec3& feet, bool seated = false);

// A quiet World with a resting coyote (id 1) at the open spot facing -z, walled in by
// panels on its left, right and behind (+z), so that it has no way away from -z.
World narrowGapWorld();

// A quiet World with an animal of the kind (id 1) at the open spot, wandering toward a
// target 10 m along +z, with a panel 5 mm beyond its body on each of its four sides.
World boxedInWorld(int32_t kind);

// A World whose wildlife block uses every field: a hurt coyote mid-fight, a dead
// jackrabbit, three discovered regions and a running clock. Every value is valid.
World populatedWildlifeWorld();

}  // namespace korvale
