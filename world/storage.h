#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "world/inventory_grid.h"
#include "world/vec.h"

namespace korvale {

// A box-shaped storage region holding an inventory grid (a "chest" in saves). It stands
// on the ground, rides on the built-in jeep or a build, and may hang from a part.
struct Storage {
    int32_t id = 0;      // 1 <= id < World::nextStorageId, unique
    Vec3 minCorner;      // metres, in the frame of what carries the region
    Vec3 maxCorner;      // each component >= the matching minCorner component
    bool onJeep = false; // rides on the built-in jeep; within 20 m of its origin per axis
    InventoryGrid contents;  // shaped by the region's cell count
    int32_t assemblyId = 0;  // carrying build; 0 none; never set together with onJeep
    float yaw = 0.0f;        // radians, rotation about the region's centre
    float pitch = 0.0f;
    float roll = 0.0f;
    float condition = 100.0f;    // chest hardware, 0..100
    int32_t parentPartId = 0;    // part it is attached to; 0 none
    bool pivotsWithParent = true;  // turns with its parent part when that part turns
    std::string name;            // printable UTF-8, at most maxContainerNameBytes; empty = default label
    bool operator==(const Storage&) const = default;
};

constexpr std::size_t maxContainerNameBytes = 48;

// Inventory cells of the box between two opposite corners (metres, either order): each
// extent counts whole 0.125 m units, 1..24 per axis, and eight units of volume make a
// cell. 0 for a box that is no valid region: a coordinate not finite or out of world
// bounds, an extent outside 0.125..3 m, or fewer than eight units of volume.
int32_t storageRegionCells(const Vec3& cornerA, const Vec3& cornerB);

// At most maxContainerNameBytes of well-formed UTF-8 without control characters, line
// or paragraph separators or bidirectional controls. The empty name is valid.
bool isValidContainerName(const std::string& name);

// The player-given name, or "Storage #" and the id when it has none.
std::string storageDisplayName(const Storage& storage);

struct Part;
struct World;

// Checks every storage region against the rules a World keeps, in a fixed order;
// false with the sentence of the first broken rule. The caller supplies the World's
// parts by id and its build ids.
bool validateContainers(const World& world, const std::map<int32_t, const Part*>& partsById,
                        const std::set<int32_t>& assemblyIds, std::string& message);
// validateContainers with the World's own parts and builds.
bool validateWorldContainers(const World& world, std::string& message);

}  // namespace korvale
