#include "selftest/support/custom_builds.h"

// The builds are tables appended in order; a row names its parent by the index of an
// earlier row, which becomes that row's part id once appended.

#include <array>
#include <cassert>

#include "selftest/support/world_staging.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr int32_t beamKind = 2;      // "Wooden MBK"
constexpr int32_t plywoodKind = 3;   // "Plywood panel"
constexpr int32_t axleKind = 5;      // "Trailer axle"
constexpr int32_t wheelKind = 12;
constexpr int32_t engineKind = 13;   // the 1.6 L inline-four gasoline engine
constexpr int32_t seatKind = 14;     // "Driver seat"
constexpr int32_t bearingKind = 20;
constexpr int32_t handlebarKind = 21;
constexpr int32_t shaftKind = 22;
constexpr uint32_t bothStations = 3;
constexpr float restingSpin = 1.1f;

constexpr Vec3 defaultSize{};
constexpr Vec3 rail{0.125, 0.125, 3.0};
constexpr Vec3 crossMember{0.125, 0.125, 1.125};
constexpr Vec3 deckPanel{1.0, 0.125, 1.0};
constexpr Vec3 headPost{0.125, 0.125, 0.625};
constexpr Vec3 seatPost{0.125, 0.125, 0.375};

// The rows every custom vehicle shares up to the handlebar; row 0 is the left rail R,
// row 6 the rear axle, row 10 the bearing B and row 11 the handlebar H.
constexpr int32_t railRow = 0;
constexpr int32_t rearAxleRow = 6;
constexpr int32_t bearingRow = 10;
constexpr int32_t handlebarRow = 11;
const std::array<BuildPartRow, 12> frameRows{{
    {beamKind, -1, 0.0f, 0.0f, {-0.45, 0.79, 0.05}, rail},
    {beamKind, railRow, 0.0f, 0.0f, {0.45, 0.79, 0.05}, rail},
    {beamKind, railRow, quarterTurn, 0.0f, {0.0, 0.79, -1.1}, crossMember},
    {beamKind, railRow, quarterTurn, 0.0f, {0.0, 0.79, 1.1}, crossMember},
    {plywoodKind, railRow, 0.0f, 0.0f, {0.0, 0.9, -0.4}, deckPanel},
    {plywoodKind, railRow, 0.0f, 0.0f, {0.0, 0.9, 0.6}, deckPanel},
    {axleKind, railRow, 0.0f, 0.0f, {0.0, 0.592, 1.1}, defaultSize, bothStations, restingSpin},
    {beamKind, railRow, 0.0f, quarterTurn, {-0.45, 1.075, -1.15}, headPost},
    {beamKind, railRow, 0.0f, quarterTurn, {0.45, 1.075, -1.15}, headPost},
    {beamKind, railRow, quarterTurn, 0.0f, {0.0, 1.225, -1.15}, crossMember},
    {bearingKind, railRow, 0.0f, 0.0f, {0.0, 1.35, -1.15}, defaultSize},
    {handlebarKind, bearingRow, 0.0f, 0.0f, {0.0, 1.7875, -1.15}, defaultSize},
}};

const std::array<BuildPartRow, 2> fourWheelFront{{
    {beamKind, bearingRow, 0.0f, quarterTurn, {0.0, 0.975, -1.15}, {0.125, 0.125, 0.75}},
    {axleKind, bearingRow, 0.0f, 0.0f, {0.0, 0.592, -1.15}, defaultSize, bothStations, restingSpin},
}};

const std::array<BuildPartRow, 4> trikeFront{{
    {beamKind, bearingRow, 0.0f, quarterTurn, {-0.3, 0.99, -1.15}, {0.125, 0.125, 0.875}},
    {beamKind, bearingRow, 0.0f, quarterTurn, {0.3, 0.99, -1.15}, {0.125, 0.125, 0.875}},
    {beamKind, bearingRow, quarterTurn, 0.0f, {0.0, 1.475, -1.15}, {0.125, 0.125, 0.75}},
    {wheelKind, bearingRow, 0.0f, 0.0f, {0.0, 0.592, -1.15}, defaultSize, 0, restingSpin},
}};

// Seat S, engine E and drive shaft D are the third to fifth of these.
const std::array<BuildPartRow, 5> seatAndDrive{{
    {beamKind, railRow, 0.0f, quarterTurn, {-0.25, 1.05, -0.35}, seatPost},
    {beamKind, railRow, 0.0f, quarterTurn, {0.25, 1.05, -0.35}, seatPost},
    {seatKind, railRow, 0.0f, 0.0f, {0.0, 1.56, -0.35}, defaultSize},
    {engineKind, railRow, 0.0f, 0.0f, {0.0, 1.1, 1.1}, defaultSize},
    {shaftKind, railRow, 0.0f, 0.0f, {0.0, 0.61, 0.55}, defaultSize},
}};

const std::array<BuildPartRow, 8> handlebarTrike{{
    {beamKind, -1, 0.0f, 0.0f, {0.0, 0.0, 0.0}, {0.375, 0.25, 3.0}},
    {seatKind, 0, 0.0f, 0.0f, {0.0, 0.65, 0.0}, defaultSize},
    {bearingKind, 0, 0.0f, 0.0f, {0.0, 0.0, -1.2}, defaultSize},
    {beamKind, 2, 0.0f, 0.0f, {0.0, -0.3, -1.2}, {0.125, 0.6, 0.125}},
    {handlebarKind, 2, 0.0f, 0.0f, {0.0, 0.6, -1.2}, defaultSize},
    {wheelKind, 3, 0.0f, 0.0f, {0.0, -0.5, -1.2}, defaultSize},
    // The suite marks both wheel stations of the rear axle in use once it is appended.
    {axleKind, 0, 0.0f, 0.0f, {0.0, -0.5, 1.1}, defaultSize, bothStations},
    {engineKind, 0, 0.0f, 0.0f, {0.0, 0.35, 0.0}, defaultSize},
}};

constexpr Vec3 bayPanel{4.0, 0.125, 4.0};
constexpr Vec3 bayPost{0.125, 0.125, 3.125};
const std::array<BuildPartRow, 12> testBay{{
    {plywoodKind, -1, 0.0f, 0.0f, {0.0, 0.06, 0.0}, bayPanel},
    {plywoodKind, -1, 0.0f, 0.0f, {0.0, 3.2, 0.0}, bayPanel},
    {beamKind, -1, 0.0f, 0.0f, {-1.94, 1.62, -1.94}, bayPost},
    {beamKind, -1, 0.0f, 0.0f, {-1.94, 1.62, 1.94}, bayPost},
    {beamKind, -1, 0.0f, 0.0f, {1.94, 1.62, -1.94}, bayPost},
    {beamKind, -1, 0.0f, 0.0f, {1.94, 1.62, 1.94}, bayPost},
    {25, -1, 0.0f, 0.0f, {-1.3, 3.06, -0.35}, defaultSize},
    {25, -1, 0.0f, 0.0f, {0.0, 3.06, -0.35}, defaultSize},
    {25, -1, 0.0f, 0.0f, {1.3, 3.06, -0.35}, defaultSize},
    {27, -1, 0.0f, 0.0f, {-1.92, 1.3, 1.8}, defaultSize},
    {24, -1, 0.0f, 0.0f, {1.5, 2.74, 1.55}, defaultSize},
    {23, -1, 0.0f, 0.0f, {-3.0, 0.175, 0.0}, defaultSize},
}};

}  // namespace

std::span<const BuildPartRow> handlebarTrikeRows()
{
    return handlebarTrike;
}

std::span<const BuildPartRow> testBayRows()
{
    return testBay;
}

std::vector<BuildPartRow> bearingStemRows(double x, double y)
{
    return {
        {beamKind, -1, 0.0f, 0.0f, {x, y, 0.0}, {0.125, 0.125, 1.25}},
        {bearingKind, 0, 0.0f, 0.0f, {0.0, 1.14, 0.0}, defaultSize},
    };
}

std::vector<int32_t> appendBuildRows(World& world, int32_t assemblyId, std::span<const BuildPartRow> rows,
                                     bool withAttachPoints)
{
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const BuildPartRow& row : rows) {
        assert(row.parentRow < static_cast<int32_t>(ids.size()));
        AppendedPart part;
        part.kind = row.kind;
        part.position = row.position;
        part.yaw = row.yaw;
        part.pitch = row.pitch;
        part.size = row.size;
        part.assemblyId = assemblyId;
        part.parentPartId = row.parentRow < 0 ? 0 : ids[static_cast<std::size_t>(row.parentRow)];
        if (withAttachPoints) {
            part.attachPoint = row.position;
        }
        const int32_t id = appendPart(world, part);
        Part& appended = world.parts.back();
        appended.flags = row.flags;
        appended.spinAngle = row.spinAngle;
        ids.push_back(id);
    }
    return ids;
}

int32_t appendBuildRecord(World& world, const Vec3& position)
{
    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = position;
    world.assemblies.push_back(build);
    return build.id;
}

std::vector<BuildPartRow> customVehicleRows(bool fourWheel)
{
    std::vector<BuildPartRow> rows(frameRows.begin(), frameRows.end());
    if (fourWheel) {
        rows.insert(rows.end(), fourWheelFront.begin(), fourWheelFront.end());
    } else {
        rows.insert(rows.end(), trikeFront.begin(), trikeFront.end());
    }
    rows.insert(rows.end(), seatAndDrive.begin(), seatAndDrive.end());
    return rows;
}

CustomVehicle spawnCustomVehicle(World& world, bool fourWheel, const Vec3& position)
{
    const int32_t buildId = appendBuildRecord(world, position);
    const std::vector<BuildPartRow> rows = customVehicleRows(fourWheel);
    const std::vector<int32_t> ids = appendBuildRows(world, buildId, rows, true);
    const std::size_t drive = ids.size() - seatAndDrive.size();
    const int32_t seat = ids[drive + 2];
    const int32_t engine = ids[drive + 3];
    const int32_t shaft = ids[drive + 4];
    const int32_t handlebar = ids[handlebarRow];
    const int32_t bearing = ids[bearingRow];
    world.mechanicalLinks.push_back(MechanicalLink{seat, handlebar, mechanicalDriverLink});
    world.mechanicalLinks.push_back(MechanicalLink{handlebar, bearing, mechanicalSteeringLink});
    world.mechanicalLinks.push_back(MechanicalLink{engine, shaft, mechanicalDriveLink});
    world.mechanicalLinks.push_back(MechanicalLink{shaft, ids[rearAxleRow], mechanicalDriveLink});
    return CustomVehicle{seat, buildId, bearing};
}

}  // namespace korvale
