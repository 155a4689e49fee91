/*
 * Finds its scenery by searching: ids are tried until one gives the wanted shack variant, props
 * around the fuel station are scanned for an id, and generated cells are walked outward for a site
 * kind. Each search throws std::logic_error when nothing matches, so a caller never receives a
 * world without its target. The packed world is the prop world with its pack and hotbar loaded
 * afterwards.
 */
#include "tests/support/prop_worlds.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "world/building_layout.h"
#include "world/cell_content.h"
#include "world/inventory_grid.h"
#include "world/terrain.h"

namespace korvale {

PointOfInterest shackSite(int variant)
{
    // Only the field from bit 12 upward changes between tries; the tag and the low bits stay
    // fixed, so the variant is the one thing being searched for.
    for (uint64_t k = 1; k < 1000; ++k) {
        PointOfInterest site{kindValue(SiteKind::PalletShack), 100.0, 2.0, -50.0,
                             (siteTag << identityTagShift) | (k << 12) | 3};
        if (buildingVariant(site) == variant) {
            return site;
        }
    }
    throw std::logic_error("no shack id of that variant");
}

PointOfInterest siteOfKind(int32_t kind)
{
    // The id does not depend on the kind, so two sites made here share one id.
    return {kind, 300.0, 1.0, 200.0, (siteTag << identityTagShift) | (uint64_t{77} << 12) | 600};
}

World besidePropWorld(uint64_t propId)
{
    World world;
    // Set before the props are queried, because the shelving ids belong to content revision 4.
    world.contentRevision = 4;
    for (const WorldProp& prop : world.propsNear(40.0f, fuelStationPosition)) {
        if (prop.id == propId) {
            const double x = prop.position.x;
            // Half the depth reaches the prop's +z face and 1.5 m more clears it: a prop 1 m deep
            // puts the player 2 m from its centre. The prop's own yaw is not considered.
            const double z = prop.position.z + 0.5 * prop.size.z + 1.5;
            world.playerPosition = {x, static_cast<double>(terrainHeight(world.seed, world.generation, x, z)), z};
            return world;
        }
    }
    throw std::logic_error("no fuel station prop with that id");
}

World packedBesidePropWorld(uint64_t propId)
{
    World world = besidePropWorld(propId);
    ItemRecord hardware;
    hardware.kind = kindValue(ItemKind::SmallChestHardware);  // 2 x 2 cells, stacks of 4
    hardware.count = 4;
    int32_t id = 1;
    // Steps of 2 match the 2 x 2 footprint. Five columns by three rows give 15 stacks with ids 1
    // to 15, covering all 10 x 6 cells and leaving the next id at 16.
    for (int32_t y = 0; y < 6; y += 2) {
        for (int32_t x = 0; x < 10; x += 2) {
            world.pack.entries.push_back({id++, hardware, x, y});
        }
    }
    world.pack.nextEntryId = id;
    ItemRecord wood;
    wood.kind = kindValue(ItemKind::DryWood);  // stacks of 12
    wood.count = 12;
    for (std::size_t slot = 4; slot < hotbarSlotCount; ++slot) {
        world.hotbar[slot] = wood;
    }
    return world;
}

World standingOnCellSiteWorld(int32_t kind, int contentRevision, PointOfInterest& site)
{
    World world;
    world.contentRevision = contentRevision;
    for (int32_t ring = 0; ring < 12; ++ring) {
        for (int32_t cz = -ring; cz <= ring; ++cz) {
            for (int32_t cx = -ring; cx <= ring; ++cx) {
                // Keeps just the border of the square, since its inside was covered by smaller
                // rings. In ring 2, cell (2, -1) is visited and (1, 1) is skipped.
                if (std::max(std::abs(cx), std::abs(cz)) != ring) {
                    continue;
                }
                // Held while the loop asks for other cells, which may evict this one.
                const std::shared_ptr<const CellData> cell = cellData(world.seed, world.generation, cx, cz);
                for (const PointOfInterest& candidate : cell->sites) {
                    if (candidate.kind != kind) {
                        continue;
                    }
                    // Only a site this World lists (not cleared for the camp or beaten by a rival).
                    const Vec3 at{candidate.x, candidate.y, candidate.z};
                    for (const PointOfInterest& listed : cellPointsOfInterestNear(world, 1.0f, at)) {
                        if (listed.id == candidate.id) {
                            // Written only on a match, so the caller's site is untouched when the
                            // search throws.
                            site = candidate;
                            world.playerPosition = at;
                            return world;
                        }
                    }
                }
            }
        }
    }
    throw std::logic_error("no listed cell site of that kind near the origin");
}

void fillRemovedResources(World& world, std::size_t n)
{
    // Tree ids of grid squares far beyond the world's bounds.
    for (uint64_t i = 0; i < n; ++i) {
        // Each i gives a different id; the shift by 8 stays clear of the field at bit 44 while n
        // is at most 2^36.
        world.removedResources.insert((treeTag << identityTagShift) | (uint64_t{0x0fff} << 44) | (i << 8));
    }
}

}  // namespace korvale
