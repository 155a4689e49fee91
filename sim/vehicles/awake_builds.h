#pragma once

#include <cstdint>
#include <set>

namespace korvale {

// Which builds the build physics steps this time, and whether the built-in jeep's
// mechanisms need stepping (World::buildBoundingRadii).
struct AwakeBuildMap {
    std::set<int32_t> awakeBuilds;  // build ids, ascending
    bool jeepAwake = false;         // never set without a jeep
    bool operator==(const AwakeBuildMap&) const = default;
};

// How far beyond its bounding radius a player wakes a build in the build physics, metres.
constexpr float buildWakeDistance = 256.0f;

}  // namespace korvale
