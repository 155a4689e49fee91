#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "world/points_of_interest.h"

namespace korvale {

// Tube slot value of an empty slot; every slot of a light that takes no tubes holds it.
// 0 is a dead tube, above 0 a working tube's condition.
constexpr float emptyTubeSlot = -1.0f;
constexpr std::size_t tubeSlotCount = 4;

// One ceiling troffer of a world building.
struct BuildingFixture {
    float condition = 100.0f;  // 0..100
    std::array<float, tubeSlotCount> tubeCondition{emptyTubeSlot, emptyTubeSlot, emptyTubeSlot,
                                                   emptyTubeSlot};  // -1, or 0..100
    bool removed = false;      // taken out; its tube slots are then all empty
    bool operator==(const BuildingFixture&) const = default;
};

// The lighting state of one building. The World stores it, keyed by the building
// lighting key, only once a player has changed it; until then it is derived from the
// world seed.
struct BuildingLighting {
    bool on = false;                        // wall switch position
    std::vector<BuildingFixture> fixtures;  // one per fixture of the building's kind, 1..maxBuildingFixtures
    bool switchRemoved = false;             // the wall switch has been taken
    bool operator==(const BuildingLighting&) const = default;
};

constexpr std::size_t maxBuildingLightingRecords = 4096;
constexpr std::size_t maxBuildingFixtures = 4;

// What a light action is aimed at, as the client fills it from its aim.
struct LightTarget {
    int32_t partId = 0;          // > 0 a light part; 0 or below a building fixture or switch
    PointOfInterest structure;   // the building, when partId <= 0
    int32_t fixtureIndex = 0;    // in the building's fixture list, when partId <= 0
    bool operator==(const LightTarget&) const = default;
};

struct World;
struct Part;

// A part standing alone as a construction: not on the jeep, no parent, and either
// without build and not a parent itself, or the only part of an existing build that
// is neither hitched nor simulated and carries no storage. partsPerBuild counts the
// parts of each build id; storageBuilds holds the build ids carrying a storage.
bool isLoneConstructionPart(const World& world, const Part& part, const std::map<int32_t, int32_t>& partsPerBuild,
                            const std::set<int32_t>& storageBuilds);

}  // namespace korvale
