#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;

// Kinds of fluid port; a typed port id is the type times 2^32 plus the part id.
enum class FluidPortType : int32_t {
    EngineInlet = 0,
    TankOutlet = 1,
    TankFillOpening = 2,
    RemoteFiller = 3,
};

// A point on a hose that follows its part when the part or its vehicle moves.
struct HosePoint {
    int32_t partId = 0;
    Vec3 offset;  // metres, in the part's own axes from the part's centre
    bool operator==(const HosePoint&) const = default;
};

// Feeds an engine from a fuel tank: from the tank's outlet through the route to the
// engine's inlet.
struct FuelLine {
    int32_t tankPart = 0;    // a Fuel tank's part id
    int32_t enginePart = 0;  // an engine's part id; 0 = the built-in jeep's engine
    std::vector<HosePoint> route;  // at most maxHosePoints
    bool operator==(const FuelLine&) const = default;
};

// Feeds a tank's fill opening from a remote filler.
struct FillHose {
    int32_t fillerPart = 0;  // a remote filler's part id
    int32_t tankPart = 0;    // a Fuel tank's part id
    std::vector<HosePoint> supports;  // at most maxHosePoints
    bool operator==(const FillHose&) const = default;
};

// Result of the port lookups. A port can be valid (its position is known) while it
// belongs to no vehicle.
struct FluidPort {
    bool valid = false;
    Vec3 position;         // world, metres
    int32_t vehicle = -1;  // 0 = the built-in jeep, above 0 = a build, -1 = none
    bool operator==(const FluidPort&) const = default;
};

constexpr std::size_t maxHosePoints = 32;
// Each list holds at most this many records (one more than the part limit).
constexpr std::size_t maxFuelLines = 2049;
constexpr std::size_t maxFillHoses = 2049;

// The 64-bit id naming one port: the type in the high 32 bits, the part id in the low.
constexpr uint64_t typedPortId(FluidPortType type, int32_t partId)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(type)) << 32) | static_cast<uint32_t>(partId);
}

// Where a fuel tank's outlet (kind 61) or an engine's inlet (any other kind) lies, in
// the part's own axes, metres; scaled by size over the kind's default size when all
// three components of size are above 0.
Vec3 fuelPortLocalOffset(int32_t partKind, const Vec3& size);

// The "fuel_lines" save section: revision 3 when there are fill hoses, else 2.
void writeFuelLinesSection(std::ostream& out, const World& world);
// Called after the keyword; replaces both lists. False with one sentence on malformed
// or inconsistent records; the lists may then be partly filled.
bool readFuelLinesSection(std::istream& in, World& world, std::string& message);

}  // namespace korvale
