/*
 * Holds part tables for vehicles and a test bay, and writes them into the World as builds. A
 * custom vehicle is composed from a shared frame, one of two front ends and a shared seat and
 * drive section, then appended part by part and joined by mechanical links. Links need real part
 * ids, so they come last, and the ids are found again by their position in the composed list. The
 * order of the tables and of their rows is therefore part of the contract.
 */
#include "selftest/support/custom_builds.h"

// The builds are tables appended in order; a row names its parent by the index of an
// earlier row, which becomes that row's part id once appended.

#include <array>
#include <cassert>

#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t bothStations = 3;
constexpr float restingSpin = 1.1f;

constexpr Vec3 defaultSize{};
// Beams are long along z. A quarter turn of yaw lays one across the vehicle along x, and a quarter
// turn of pitch stands it upright.
constexpr Vec3 rail{0.125, 0.125, 3.0};
constexpr Vec3 crossMember{0.125, 0.125, 1.125};
constexpr Vec3 deckPanel{1.0, 0.125, 1.0};
constexpr Vec3 headPost{0.125, 0.125, 0.625};
constexpr Vec3 seatPost{0.125, 0.125, 0.375};

// The rows every custom vehicle shares up to the handlebar; row 0 is the left rail R,
// row 6 the rear axle, row 10 the bearing B and row 11 the handlebar H.
constexpr int32_t railRow = 0;
// These indices must follow any row inserted into or removed from frameRows: the tables use them
// as parents and spawnCustomVehicle uses them to pick the parts it links.
constexpr int32_t rearAxleRow = 6;
constexpr int32_t bearingRow = 10;
constexpr int32_t handlebarRow = 11;
// The front is at negative z. The two deck panels meet at z 0.1, covering -0.9 to 0.1 and 0.1 to
// 1.1, and their undersides at y 0.8375 sink 0.015 m into the rails, whose tops are at 0.8525.
const std::array<BuildPartRow, 12> frameRows{{
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, 0.0f, {-0.45, 0.79, 0.05}, rail},
    {kindValue(PartKind::WoodenMbk), railRow, 0.0f, 0.0f, {0.45, 0.79, 0.05}, rail},
    {kindValue(PartKind::WoodenMbk), railRow, quarterTurn, 0.0f, {0.0, 0.79, -1.1}, crossMember},
    {kindValue(PartKind::WoodenMbk), railRow, quarterTurn, 0.0f, {0.0, 0.79, 1.1}, crossMember},
    {kindValue(PartKind::PlywoodPanel), railRow, 0.0f, 0.0f, {0.0, 0.9, -0.4}, deckPanel},
    {kindValue(PartKind::PlywoodPanel), railRow, 0.0f, 0.0f, {0.0, 0.9, 0.6}, deckPanel},
    {kindValue(PartKind::TrailerAxle), railRow, 0.0f, 0.0f, {0.0, 0.592, 1.1}, defaultSize, bothStations, restingSpin},
    {kindValue(PartKind::WoodenMbk), railRow, 0.0f, quarterTurn, {-0.45, 1.075, -1.15}, headPost},
    {kindValue(PartKind::WoodenMbk), railRow, 0.0f, quarterTurn, {0.45, 1.075, -1.15}, headPost},
    {kindValue(PartKind::WoodenMbk), railRow, quarterTurn, 0.0f, {0.0, 1.225, -1.15}, crossMember},
    {kindValue(PartKind::Bearing), railRow, 0.0f, 0.0f, {0.0, 1.35, -1.15}, defaultSize},
    {kindValue(PartKind::Handlebar), bearingRow, 0.0f, 0.0f, {0.0, 1.7875, -1.15}, defaultSize},
}};

const std::array<BuildPartRow, 2> fourWheelFront{{
    {kindValue(PartKind::WoodenMbk), bearingRow, 0.0f, quarterTurn, {0.0, 0.975, -1.15}, {0.125, 0.125, 0.75}},
    {kindValue(PartKind::TrailerAxle),
     bearingRow,
     0.0f,
     0.0f,
     {0.0, 0.592, -1.15},
     defaultSize,
     bothStations,
     restingSpin},
}};

// The two legs stand at x -0.3 and 0.3 with the wheel between them. They reach up to y 1.4275, and
// the crosspiece starts at 1.4125, so the pieces overlap by 0.015 m. All four rows have the
// bearing as parent.
const std::array<BuildPartRow, 4> trikeFront{{
    {kindValue(PartKind::WoodenMbk), bearingRow, 0.0f, quarterTurn, {-0.3, 0.99, -1.15}, {0.125, 0.125, 0.875}},
    {kindValue(PartKind::WoodenMbk), bearingRow, 0.0f, quarterTurn, {0.3, 0.99, -1.15}, {0.125, 0.125, 0.875}},
    {kindValue(PartKind::WoodenMbk), bearingRow, quarterTurn, 0.0f, {0.0, 1.475, -1.15}, {0.125, 0.125, 0.75}},
    {kindValue(PartKind::Wheel), bearingRow, 0.0f, 0.0f, {0.0, 0.592, -1.15}, defaultSize, 0, restingSpin},
}};

// Seat S, engine E and drive shaft D are the third to fifth of these.
const std::array<BuildPartRow, 5> seatAndDrive{{
    {kindValue(PartKind::WoodenMbk), railRow, 0.0f, quarterTurn, {-0.25, 1.05, -0.35}, seatPost},
    {kindValue(PartKind::WoodenMbk), railRow, 0.0f, quarterTurn, {0.25, 1.05, -0.35}, seatPost},
    {kindValue(PartKind::DriverSeat), railRow, 0.0f, 0.0f, {0.0, 1.56, -0.35}, defaultSize},
    {kindValue(PartKind::GasolineEngine1600), railRow, 0.0f, 0.0f, {0.0, 1.1, 1.1}, defaultSize},
    {kindValue(PartKind::DriveShaft), railRow, 0.0f, 0.0f, {0.0, 0.61, 0.55}, defaultSize},
}};

// A list of its own, with literal parent indices that count from its first row: 2 is the bearing
// and 3 the post below it. The front wheel is reached through the chain 0, 2, 3, 5, so moving a
// row means renumbering its children.
const std::array<BuildPartRow, 8> handlebarTrike{{
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, 0.0f, {0.0, 0.0, 0.0}, {0.375, 0.25, 3.0}},
    {kindValue(PartKind::DriverSeat), 0, 0.0f, 0.0f, {0.0, 0.65, 0.0}, defaultSize},
    {kindValue(PartKind::Bearing), 0, 0.0f, 0.0f, {0.0, 0.0, -1.2}, defaultSize},
    {kindValue(PartKind::WoodenMbk), 2, 0.0f, 0.0f, {0.0, -0.3, -1.2}, {0.125, 0.6, 0.125}},
    {kindValue(PartKind::Handlebar), 2, 0.0f, 0.0f, {0.0, 0.6, -1.2}, defaultSize},
    {kindValue(PartKind::Wheel), 3, 0.0f, 0.0f, {0.0, -0.5, -1.2}, defaultSize},
    // The suite marks both wheel stations of the rear axle in use once it is appended.
    {kindValue(PartKind::TrailerAxle), 0, 0.0f, 0.0f, {0.0, -0.5, 1.1}, defaultSize, bothStations},
    {kindValue(PartKind::GasolineEngine1600), 0, 0.0f, 0.0f, {0.0, 0.35, 0.0}, defaultSize},
}};

constexpr Vec3 bayPanel{4.0, 0.125, 4.0};
constexpr Vec3 bayPost{0.125, 0.125, 3.125};
// No row names a parent, so here the row order decides only which ids the parts get.
const std::array<BuildPartRow, 12> testBay{{
    {kindValue(PartKind::PlywoodPanel), -1, 0.0f, 0.0f, {0.0, 0.06, 0.0}, bayPanel},
    {kindValue(PartKind::PlywoodPanel), -1, 0.0f, 0.0f, {0.0, 3.2, 0.0}, bayPanel},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, 0.0f, {-1.94, 1.62, -1.94}, bayPost},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, 0.0f, {-1.94, 1.62, 1.94}, bayPost},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, 0.0f, {1.94, 1.62, -1.94}, bayPost},
    {kindValue(PartKind::WoodenMbk), -1, 0.0f, 0.0f, {1.94, 1.62, 1.94}, bayPost},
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
        {kindValue(PartKind::WoodenMbk), -1, 0.0f, 0.0f, {x, y, 0.0}, {0.125, 0.125, 1.25}},
        {kindValue(PartKind::Bearing), 0, 0.0f, 0.0f, {0.0, 1.14, 0.0}, defaultSize},
    };
}

// Parent rows are resolved only among the rows of this call. A list appended to a build that
// already has parts still counts from its own row 0 and cannot name an older part as parent.
std::vector<int32_t> appendBuildRows(World& world, int32_t assemblyId, std::span<const BuildPartRow> rows,
                                     bool withAttachPoints)
{
    std::vector<int32_t> ids;
    ids.reserve(rows.size());
    for (const BuildPartRow& row : rows) {
        // The size of ids equals the index of the current row, so this holds for -1 and for
        // earlier rows only. It vanishes when NDEBUG is defined, so the tables themselves must
        // keep parents ahead of children.
        assert(row.parentRow < static_cast<int32_t>(ids.size()));
        AppendedPart part;
        part.kind = row.kind;
        part.position = row.position;
        part.yaw = row.yaw;
        part.pitch = row.pitch;
        part.size = row.size;
        part.assemblyId = assemblyId;
        // Turns a row index into a part id, with 0 for no parent. If row 3 was given id 43, a row
        // with parentRow 3 gets parent 43.
        part.parentPartId = row.parentRow < 0 ? 0 : ids[static_cast<std::size_t>(row.parentRow)];
        if (withAttachPoints) {
            part.attachPoint = row.position;
        }
        const int32_t id = appendPart(world, part);
        // Flags and spin are set on the stored part, which relies on appendPart having put it last
        // in world.parts. The reference is taken anew for each row and not kept across appends.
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
    // Takes the current id and moves the counter on, so the next build gets a different one.
    build.id = world.nextAssemblyId++;
    build.position = position;
    world.assemblies.push_back(build);
    return build.id;
}

std::vector<BuildPartRow> customVehicleRows(bool fourWheel)
{
    // The frame goes first so that its row constants stay valid as indices into the whole list.
    // The totals are 12 + 2 + 5 = 19 rows with four wheels and 12 + 4 + 5 = 21 for the trike.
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
    // The record comes first because every part stores the build's id.
    const int32_t buildId = appendBuildRecord(world, position);
    const std::vector<BuildPartRow> rows = customVehicleRows(fourWheel);
    const std::vector<int32_t> ids = appendBuildRows(world, buildId, rows, true);
    // Counting back from the end finds the seat section whichever front was chosen: it starts at
    // 19 - 5 = 14 with four wheels and at 21 - 5 = 16 for the trike. The seat is then row 16 or
    // 18, followed by engine and shaft.
    const std::size_t drive = ids.size() - seatAndDrive.size();
    const int32_t seat = ids[drive + 2];
    const int32_t engine = ids[drive + 3];
    const int32_t shaft = ids[drive + 4];
    const int32_t handlebar = ids[handlebarRow];
    const int32_t bearing = ids[bearingRow];
    // Two separate chains: seat, handlebar, bearing for steering, and engine, shaft, rear axle for
    // drive. The front wheels get no link and are tied to the bearing only as their parent.
    world.mechanicalLinks.push_back(MechanicalLink{seat, handlebar, mechanicalDriverLink});
    world.mechanicalLinks.push_back(MechanicalLink{handlebar, bearing, mechanicalSteeringLink});
    world.mechanicalLinks.push_back(MechanicalLink{engine, shaft, mechanicalDriveLink});
    world.mechanicalLinks.push_back(MechanicalLink{shaft, ids[rearAxleRow], mechanicalDriveLink});
    return CustomVehicle{seat, buildId, bearing};
}

}  // namespace korvale
