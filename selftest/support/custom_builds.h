#pragma once
// Player-made builds written straight into the World for the smoke run's suites: the
// trike and four-wheel builds of the custom controls suite, the handlebar trike whose
// controls a suite wires itself, and the lit test bay with its bearing stem. Nothing is
// validated: the builds are exactly as listed.

#include <cstdint>
#include <span>
#include <vector>

#include "world/vec.h"

namespace korvale {

struct World;

// 90 degrees as the builds store it.
constexpr float quarterTurn = 1.5707964f;

// One part of a listed build. Parents name earlier rows of the same list.
struct BuildPartRow {
    int32_t kind = 0;
    int32_t parentRow = -1;  // index of an earlier row; -1 = no parent
    float yaw = 0.0f;        // radians
    float pitch = 0.0f;      // radians
    Vec3 position;           // metres, the build's frame
    Vec3 size;               // metres; all 0 = the kind's default size
    uint32_t flags = 0;      // set after the append (3 on an axle: both wheel stations)
    float spinAngle = 0.0f;  // stored rotation angle set after the append, radians
};

// The handlebar trike of the custom controls suite: 8 parts, no links.
std::span<const BuildPartRow> handlebarTrikeRows();
// The lit test bay of the visual suite: 12 parts, no parents.
std::span<const BuildPartRow> testBayRows();
// The bearing stem appended later to the bay: a stem at (x, y, 0) and a bearing on it.
std::vector<BuildPartRow> bearingStemRows(double x, double y);

// Appends the rows to build assemblyId in order, with the World's next part ids, and
// returns the ids. withAttachPoints: each part's attachment point is its position.
std::vector<int32_t> appendBuildRows(World& world, int32_t assemblyId, std::span<const BuildPartRow> rows,
                                     bool withAttachPoints);

// Appends a build record with the World's next build id at position, every other field
// at its default, and returns its id. No limit is checked.
int32_t appendBuildRecord(World& world, const Vec3& position);

// What spawnCustomVehicle made.
struct CustomVehicle {
    int32_t seatPart = 0;
    int32_t buildId = 0;
    int32_t bearingPart = 0;
};
// The four-wheel build (19 parts) or the trike (21 parts) at position, with its four
// links: seat to handlebar, handlebar to bearing, engine to shaft, shaft to rear axle.
CustomVehicle spawnCustomVehicle(World& world, bool fourWheel, const Vec3& position);
// Its part rows, in append order.
std::vector<BuildPartRow> customVehicleRows(bool fourWheel);

}  // namespace korvale
