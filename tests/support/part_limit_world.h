/*
 * Builds one world loaded with 2048 parts in 128 builds, plus filled storage. The fill lambda
 * packs the player's grid and each chest's grid alike, writing entries straight into them, while
 * ids are drawn from the world's own counters so that they stay unique.
 */
#pragma once

#include <utility>

#include "world/world.h"

namespace korvale::test {

// The part limit reached: 128 builds of 16 planks, each hanging on the one before,
// with a full pack and 64 full chests of 8 cells on the ground.
inline World partLimitWorld()
{
    World world;
    world.jeepComponentMask = maxJeepComponentMask;
    auto fill = [](InventoryGrid& grid) {
        for (int32_t cell = 0; cell < grid.cellCount; ++cell) {
            ItemRecord stones;
            stones.kind = kindValue(ItemKind::Stone);
            stones.count = 16;
            // Cells are numbered row by row: in a grid 4 wide, cell 6 lands in column 2 of row 1.
            // Occupied cells are not checked, so the grid should start empty.
            grid.entries.push_back(
                InventoryEntry{grid.nextEntryId++, stones, cell % grid.width, cell / grid.width, false, false});
        }
    };
    fill(world.pack);
    for (int32_t b = 0; b < 128; ++b) {
        Assembly build;
        build.id = world.nextAssemblyId++;
        // The builds stand in a row 3 m apart, from x = 100 to x = 481.
        build.position = {100.0 + 3.0 * b, 0.0, -100.0};
        build.yaw = 0.1f * static_cast<float>(b);
        world.assemblies.push_back(build);
        for (int32_t i = 0; i < 16; ++i) {
            Part plank;
            plank.id = world.nextPartId++;
            plank.kind = kindValue(PartKind::WeatheredPlank);
            plank.onJeep = false;
            plank.assemblyId = build.id;
            // Ids within a build are consecutive, so the previous plank is id - 1; the first plank
            // has no parent.
            plank.parentPartId = i == 0 ? 0 : plank.id - 1;
            plank.position = {0.013 * i, 0.1 * i, -0.007 * i};
            plank.yaw = 0.37f * static_cast<float>(i);
            world.parts.push_back(plank);
        }
    }
    for (int32_t c = 0; c < 64; ++c) {
        Storage chest;
        chest.id = world.nextStorageId++;
        // Sixteen chests to a row and four rows, 1 m apart: chest 17 starts at x = 1, z = 21. At
        // 0.5 m wide they do not overlap.
        chest.minCorner = {static_cast<double>(c % 16), 0.0, 20.0 + static_cast<double>(c / 16)};
        chest.maxCorner = {chest.minCorner.x + 0.5, 0.5, chest.minCorner.z + 0.5};
        // Must come before fill, which takes its number of stacks from cellCount.
        chest.contents = gridShapeForCells(storageRegionCells(chest.minCorner, chest.maxCorner));
        fill(chest.contents);
        world.storages.push_back(std::move(chest));
    }
    return world;
}

}  // namespace korvale::test
