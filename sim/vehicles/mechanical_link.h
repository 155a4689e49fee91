#pragma once

#include <cstddef>
#include <cstdint>

namespace korvale {

// A hand-made connection between two parts of one build (or two parts on the
// built-in jeep). Links name parts by id only; they are kept in creation order.
struct MechanicalLink {
    int32_t fromPartId = 0;  // driver seat, steering control, engine or drive shaft
    int32_t toPartId = 0;    // what the from part steers or drives
    int32_t type = 0;        // mechanicalDriverLink, mechanicalSteeringLink or mechanicalDriveLink
    bool operator==(const MechanicalLink&) const = default;
};

// Link types; any other value makes a link invalid.
constexpr int32_t mechanicalDriverLink = 0;    // driver seat to steering assembly, bearing or handlebar
constexpr int32_t mechanicalSteeringLink = 1;  // steering assembly or handlebar to bearing
constexpr int32_t mechanicalDriveLink = 2;     // engine or drive shaft to shaft, axle, bearing or wheel

constexpr std::size_t maxMechanicalLinks = 4096;

}  // namespace korvale
