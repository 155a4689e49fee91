#pragma once

#include <cstdint>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;

// The World fields that decide which generated things (items, trees, boulders, sites)
// a World keeps, besides the generators themselves: what answers made from the
// generators are kept by, compared as bits.
struct GeneratedContentInputs {
    uint32_t seed = 0;
    int32_t generation = 0;
    int32_t contentRevision = 0;
    bool campEnabled = false;
    Vec3 campPosition;
    uint64_t collectedMask = 0;
    std::vector<uint64_t> removed;     // World::removedResources in order
    std::vector<uint64_t> suppressed;  // World::suppressedSites in order

    bool matches(const World& world) const;
    void keep(const World& world);
};

}  // namespace korvale
