/*
 * Makes worlds with a camp, and fills a given world with many suppressed sites or small storages.
 */
#include "tests/support/camp_worlds.h"

#include <string>

#include "world/points_of_interest.h"

namespace korvale {

World bareCampWorld()
{
    World world;
    world.setUpNewWorld(false);
    // Set after the set-up call, so the camp is on whatever that call left here.
    world.campEnabled = true;
    return world;
}

World newCampWorld()
{
    World world;
    world.setUpNewWorld(true);
    return world;
}

void fillSuppressedSites(World& world, std::size_t n)
{
    for (uint64_t i = 0; i < n; ++i) {
        // The index sits above the low 8 bits, so each i gives a different id.
        world.suppressedSites.insert((siteTag << identityTagShift) | (uint64_t{0x0fff} << 44) | (i << 8));
    }
}

void addSmallStorages(World& world, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        Storage storage;
        storage.id = world.nextStorageId++;
        // Spaced 1 m apart and 0.25 m wide, so no two overlap.
        storage.minCorner = {5000.0 + static_cast<double>(i), 0.0, 5000.0};
        storage.maxCorner = storage.minCorner + Vec3{0.25, 0.25, 0.25};
        storage.contents = gridShapeForCells(1);
        world.storages.push_back(storage);
    }
}

}  // namespace korvale
