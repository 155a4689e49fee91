#pragma once

#include <cstddef>

#include "world/world.h"

namespace korvale {

// The start of a new seed-1977 world (generation 4, content revision 8) with the camp
// switched on but nothing of it built: no jeep, no chests, lamp or furniture.
World bareCampWorld();

// The world new-world setup makes for seed 1977 with its camp.
World newCampWorld();

// Fills suppressedSites with n site ids (tag 1) of grid squares no query reaches.
void fillSuppressedSites(World& world, std::size_t n);

// Appends n ground storage regions, 0.25 m cubes in a row far from the camp.
void addSmallStorages(World& world, std::size_t n);

}  // namespace korvale
