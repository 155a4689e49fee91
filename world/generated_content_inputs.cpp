/*
 * Takes a snapshot of the world fields that generated content depends on and later tells whether a
 * world still agrees with it. A field added to one method must be added to the other, or stale
 * answers would pass as current.
 */
#include "world/generated_content_inputs.h"

#include <algorithm>

#include "world/same_bits.h"
#include "world/world.h"

namespace korvale {

bool GeneratedContentInputs::matches(const World& world) const
{
    return seed == world.seed && generation == world.generation && contentRevision == world.contentRevision &&
           campEnabled == world.campEnabled && sameBits(campPosition, world.campPosition) &&
           collectedMask == world.collectedMask && removed.size() == world.removedResources.size() &&
           std::equal(removed.begin(), removed.end(), world.removedResources.begin()) &&
           suppressed.size() == world.suppressedSites.size() &&
           std::equal(suppressed.begin(), suppressed.end(), world.suppressedSites.begin());
}

void GeneratedContentInputs::keep(const World& world)
{
    seed = world.seed;
    generation = world.generation;
    contentRevision = world.contentRevision;
    campEnabled = world.campEnabled;
    campPosition = world.campPosition;
    collectedMask = world.collectedMask;
    removed.assign(world.removedResources.begin(), world.removedResources.end());
    suppressed.assign(world.suppressedSites.begin(), world.suppressedSites.end());
}

}  // namespace korvale
