#pragma once

#include <cstdint>

namespace korvale {

// Roadside wrecks are placed by the World member World::spawnRoadsideWrecks.

// Sites within this distance (metres) of the position are considered.
constexpr float roadsideWreckRadius = 180.0f;

// The site's draw for its wreck: never 0. A wreck stands at the site when it is a
// multiple of 5; it decides the vehicle, heading and condition too.
uint32_t roadsideWreckValue(uint32_t seed, uint64_t siteId);

// What the draw makes of a site that gets a wreck.
struct RoadsideWreck {
    bool compactBus = false;       // else a utility trailer
    float yaw = 0.0f;              // radians, 0..6.282
    float condition = 0.0f;        // percent, 35..85
    bool referenceBusAllowed = false;  // a reference bus may stand beside a compact bus
};
RoadsideWreck roadsideWreckOf(uint32_t value);

}  // namespace korvale
