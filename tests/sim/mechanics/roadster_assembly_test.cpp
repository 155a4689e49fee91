/*
 * Exercises spawning a roadster into a World and three load steps that bring older saved roadsters
 * up to date. The spawn tests pin the factory car part by part, then check that a refused spawn
 * returns 0 and leaves the world equal to a copy taken beforehand. The load-step tests start from
 * a freshly spawned car, alter it into an older or player-changed state, run one step and compare
 * the result with a snapshot. Part positions are relative to the build, so they don't depend on
 * where the car stands or which way it faces. Expected places are mostly given as offsets from the
 * floor's centre and turned with the floor.
 */
#include "sim/mechanics/roadster_assembly.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/construction/part.h"
#include "sim/construction/part_kind.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/radio_beacon.h"
#include "world/storage.h"
#include "sim/mechanics/vehicle_catalog.h"
#include "sim/vehicles/body_panels.h"
#include "tests/support/vec_checks.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float pi = std::numbers::pi_v<float>;

// Keeps the order of the world's part list, so a comparison with the result checks the order in
// which parts were added as well as which kinds are present.
std::vector<int32_t> kindsOf(const World& world, int32_t build)
{
    std::vector<int32_t> kinds;
    for (const Part& part : world.parts) {
        if (part.assemblyId == build) {
            kinds.push_back(part.kind);
        }
    }
    return kinds;
}

const Part* nthOfKind(const World& world, PartKind kind, int n = 0)
{
    for (const Part& part : world.parts) {
        // The kind test comes first and short-circuits, so n counts down only on matching parts:
        // with n = 1 the first match lowers it to 0 and the second is returned.
        if (part.kind == kindValue(kind) && n-- == 0) {
            return &part;
        }
    }
    // Too few parts of the kind gives null. A returned pointer points into world.parts, so it
    // stops being valid once the list reallocates or an element before it is erased.
    return nullptr;
}

Part* nthOfKind(World& world, PartKind kind, int n = 0)
{
    // Casting to const World& selects the other overload; without it this function would call
    // itself forever. The const_cast only takes off the const added here, since the caller's world
    // is mutable.
    return const_cast<Part*>(nthOfKind(static_cast<const World&>(world), kind, n));
}

// A World whose part list already holds count loose planks far from the origin.
World worldWithParts(std::size_t count)
{
    World world;
    world.jeepPresent = false;
    for (std::size_t i = 0; i < count; ++i) {
        Part part;
        part.id = world.nextPartId++;
        part.kind = kindValue(PartKind::CorrugatedMetalSheet);
        // Lays the parts on a grid 40 wide with a spacing of 1: the remainder gives x and the
        // integer division gives z, so part 85 lands at x = 505, z = 502.
        part.position = {500.0 + static_cast<double>(i % 40), 0.5, 500.0 + static_cast<double>(i / 40)};
        world.parts.push_back(part);
    }
    // The parts were pushed straight into the list, so the change has to be announced by hand.
    notePartListChanged(world);
    return world;
}

TEST(RoadsterFastenerPoints, EighteenPointsRelativeToTheFloor)
{
    const std::vector<BodyAnchor> points = roadsterFastenerPoints();
    // Kind 20 appears twice, at indexes 4 and 8, because both kingpin points fasten the same kind.
    // The name checks below rely on this order.
    const std::vector<int32_t> kinds{85, 95, 97, 96, 20, 86, 87, 88, 20, 89, 90, 91, 92, 98, 93, 5, 14, 15};
    ASSERT_EQ(points.size(), kinds.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i].kind, kinds[i]);
        EXPECT_EQ(points[i].yaw, 0.0f);
        // Every anchor not given is the fastened part's bottom centre.
        test::expectNear(points[i].anchorPoint,
                         points[i].position - Vec3{0.0, points[i].size.y / 2.0, 0.0}, 1e-12);
    }
    EXPECT_EQ(std::string(points[0].name), "Bonnet hinge / rear flange");
    test::expectNear(points[0].position, {0.0, 0.3, -1.09}, 1e-12);
    // The anchor is the centre lowered by half the height: 0.3 - 0.16 / 2 = 0.22.
    test::expectNear(points[0].anchorPoint, {0.0, 0.22, -1.09}, 1e-12);
    test::expectNear(points[0].size, {0.92, 0.16, 1.16}, 1e-12);
    EXPECT_EQ(std::string(points[4].name), "Steering kingpin");
    EXPECT_EQ(std::string(points[8].name), "Steering kingpin");
    test::expectNear(points[8].position, {0.525, -0.1, -1.016}, 1e-12);
    EXPECT_EQ(std::string(points[16].name), "Seat floor runners");
    EXPECT_EQ(std::string(points[17].name), "Seat floor runners");
    test::expectNear(points[13].size, {1.28, 0.66, 1.2}, 1e-12);
    test::expectNear(points[15].size, {1.18, 0.12, 0.16}, 1e-12);

    // A roadster floor's body anchors are these points, whatever its size.
    Part floor;
    floor.kind = kindValue(PartKind::RoadsterFloor);
    floor.size = {2.0, 1.0, 5.0};
    EXPECT_EQ(vehicleBodyAnchors(floor), points);
}

TEST(SpawnRoadster, BuildsTheFactoryCar)
{
    World world;
    world.jeepPresent = false;
    // Distinctive counter values show that ids are taken from the counters: the build must get 9,
    // and 31 parts from 100 leave the next part id at 131.
    world.nextPartId = 100;
    world.nextAssemblyId = 9;
    // The link count is taken first so that only links added by the spawn are judged, whatever the
    // world starts with.
    const std::size_t linksBefore = world.mechanicalLinks.size();
    const uint64_t revision = world.partListRevision.value;
    const Vec3 at{12.0, 3.0, -4.0};
    ASSERT_EQ(world.spawnRoadster(0.5f, 100.0f, at), 9);
    EXPECT_EQ(world.nextAssemblyId, 10);
    EXPECT_EQ(world.nextPartId, 131);
    EXPECT_NE(world.partListRevision.value, revision);

    // One entry per part in creation order. Entry n is row n, counted from 1, in the id helper
    // below, so inserting a part shifts the later rows that the parent, link and hose checks name.
    const std::vector<int32_t> kinds{84, 85, 95, 97, 96, 86, 87, 88, 89, 90, 91, 92, 98, 93, 14, 15,
                                     18, 20, 94, 20, 94, 5, 94, 94, 69, 71, 61, 83, 43, 73, 44};
    EXPECT_EQ(kindsOf(world, 9), kinds);
    const Assembly& car = *world.findAssembly(9);
    EXPECT_EQ(car.position, at);
    EXPECT_EQ(car.yaw, 0.5f);
    EXPECT_TRUE(car.parkingBrake.applied);
    EXPECT_EQ(car.parkingBrake.changes, 0u);
    EXPECT_FALSE(car.brakeLamp || car.reverseLamp || car.hitched || car.simulated);
    EXPECT_EQ(car.controls.oilLevel, 3.7f);

    // Part ids run in table order from the counter; the fixed ids below follow.
    const auto id = [](int row) { return 99 + row; };
    const Part& floor = *world.findPart(id(1));
    EXPECT_EQ(floor.parentPartId, 0);
    test::expectNear(floor.position, {0.0, 0.4, 0.0}, 0.0);
    test::expectNear(floor.size, {1.393825, 0.65, 3.495675}, 1e-12);
    for (const Part& part : world.parts) {
        SCOPED_TRACE(part.id);
        EXPECT_EQ(part.assemblyId, 9);
        EXPECT_EQ(part.condition, 100.0f);
        EXPECT_EQ(part.attachPoint, part.position);
        EXPECT_FALSE(part.onJeep);
        // Painted body pieces lie in two separate ranges of kind values, so a kind added inside
        // either range will be expected to carry the weathering values. Parts outside them must
        // keep zeros.
        const bool painted = (part.kind >= kindValue(PartKind::RoadsterFloor) && part.kind <= kindValue(PartKind::RoadsterDashboard)) ||
                             (part.kind >= kindValue(PartKind::RoadsterLeftFrontWing) &&
                              part.kind <= kindValue(PartKind::RoadsterLeftDoor));
        EXPECT_EQ(part.finish.weatherSeed, painted ? 19681275u : 0u);
        EXPECT_EQ(part.finish.wearA, painted ? 0.137941f : 0.0f);
        EXPECT_EQ(part.finish.wearB, painted ? 0.06392129f : 0.0f);
    }
    const Part& bonnet = *world.findPart(id(2));
    // The floor's centre is at height 0.4 and the bonnet's fastener point is 0.3 above it, which
    // gives 0.7 in the build.
    test::expectNear(bonnet.position, {0.0, 0.7, -1.09}, 1e-12);
    test::expectNear(bonnet.size, {0.92, 0.16, 1.16}, 1e-12);
    const Part& top = *world.findPart(id(13));
    EXPECT_EQ(top.kind, kindValue(PartKind::RoadsterSoftTop));
    // Flag value 1 goes with an open fraction of 1: the factory car has its top folded, and folded
    // counts as open.
    EXPECT_EQ(top.flags, 1u);
    EXPECT_EQ(top.openFraction(), 1.0f);
    EXPECT_EQ(world.findPart(id(15))->parentPartId, id(1));
    for (const int row : {18, 20}) {
        EXPECT_EQ(world.findPart(id(row))->steerRatio, 0.53f);
    }
    EXPECT_EQ(world.findPart(id(19))->parentPartId, id(18));
    EXPECT_EQ(world.findPart(id(21))->parentPartId, id(20));
    EXPECT_EQ(world.findPart(id(23))->parentPartId, id(22));
    test::expectNear(world.findPart(id(21))->position, {0.58815, 0.2811, -1.016}, 1e-12);
    // The three gauges hang on row 12 rather than on the floor, which is why the cockpit refit
    // below treats them apart from the seats and the steering.
    for (const int row : {29, 30, 31}) {
        EXPECT_EQ(world.findPart(id(row))->parentPartId, id(12));
    }

    const Part& radiator = *world.findPart(id(25));
    EXPECT_TRUE(radiator.contents.stored);
    EXPECT_NEAR(radiator.contents.water, 5.0f, 1e-4f);
    const Part& tank = *world.findPart(id(27));
    EXPECT_TRUE(tank.contents.stored);
    EXPECT_NEAR(tank.contents.gasoline, 27.3f, 1e-4f);
    EXPECT_EQ(tank.contents.water + tank.contents.diesel + tank.contents.oil, 0.0f);
    const Part& filler = *world.findPart(id(28));
    // A half turn may be stored as plus or minus pi, and both face the same way, so only the
    // magnitude is compared.
    EXPECT_NEAR(std::fabs(filler.yaw), pi, 1e-6f);
    EXPECT_EQ(filler.pitch, 0.0f);
    EXPECT_EQ(filler.roll, 0.0f);

    ASSERT_EQ(world.mechanicalLinks.size(), linksBefore + 4);
    // The new links are appended, so the last four are the spawn's own. Each names two part ids
    // and a link type, and the order is part of the expectation.
    const std::vector<MechanicalLink> links(world.mechanicalLinks.end() - 4, world.mechanicalLinks.end());
    EXPECT_EQ(links, (std::vector<MechanicalLink>{{id(15), id(17), 0}, {id(17), id(18), 1}, {id(17), id(20), 1},
                                                  {id(14), id(22), 2}}));
    ASSERT_EQ(world.fuelLines.size(), 1u);
    EXPECT_EQ(world.fuelLines[0].tankPart, id(27));
    EXPECT_EQ(world.fuelLines[0].enginePart, id(14));
    // Each route point pairs a part id with a position. The three of them name the floor, row 1.
    EXPECT_EQ(world.fuelLines[0].route,
              (std::vector<HosePoint>{{id(1), {-0.26, -0.2, 0.72}}, {id(1), {-0.26, -0.2, -0.72}},
                                      {id(1), {0.15, -0.14, -1.0}}}));
    ASSERT_EQ(world.fillHoses.size(), 1u);
    // The fill hose runs from the filler, row 28, to the tank, row 27, with no points in between.
    EXPECT_EQ(world.fillHoses[0], (FillHose{id(28), id(27), {}}));

    std::string message;
    EXPECT_TRUE(world.validateMechanical(message)) << message;
    EXPECT_TRUE(world.validateFuelHoses(message)) << message;
}

TEST(SpawnRoadster, ClampsTheCondition)
{
    struct Case {
        float condition;
        float expected;
    };
    // The accepted range is 1 to 100: 0 is raised to 1, 250 is lowered to 100, and 42.5 passes
    // through unchanged. Out-of-range finite values are clamped, whereas the NaN in the refusal
    // test below is turned down.
    for (const Case c : {Case{0.0f, 1.0f}, Case{250.0f, 100.0f}, Case{42.5f, 42.5f}}) {
        SCOPED_TRACE(c.condition);
        World world;
        world.jeepPresent = false;
        ASSERT_GT(world.spawnRoadster(0.0f, c.condition, {}), 0);
        for (const Part& part : world.parts) {
            EXPECT_EQ(part.condition, c.expected);
        }
    }
}

TEST(SpawnRoadster, FillsThePartListToTheLimit)
{
    // 2008 parts plus the 31 of a roadster make 2039, the largest total the spawn accepts. One
    // more existing part would make 2040 and is refused, although the folding-top step below may
    // fill the list up to 2048.
    World world = worldWithParts(2008);
    ASSERT_GT(world.spawnRoadster(0.0f, 100.0f, {}), 0);
    EXPECT_EQ(world.parts.size(), 2039u);

    World full = worldWithParts(2009);
    const World before = full;
    EXPECT_EQ(full.spawnRoadster(0.0f, 100.0f, {}), 0);
    EXPECT_TRUE(full == before);
}

TEST(SpawnRoadster, RefusalsChangeNothing)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything and must do
        // their work through the world they are given.
        void (*prepare)(World&);
        float yaw;
        float condition;
        Vec3 position;
    };
    const auto none = [](World&) {};
    const Case cases[] = {
        {"NaN condition", none, 0.0f, nan, {}},
        {"infinite yaw", none, inf, 100.0f, {}},
        {"NaN position", none, 0.0f, 100.0f, {0.0, static_cast<double>(nan), 0.0}},
        {"assemblies full", [](World& w) { w.assemblies.resize(2048); }, 0.0f, 100.0f, {}},
        {"links nearly full", [](World& w) { w.mechanicalLinks.resize(4093); }, 0.0f, 100.0f, {}},
        {"fuel lines full", [](World& w) { w.fuelLines.resize(2049); }, 0.0f, 100.0f, {}},
        {"fill hoses full", [](World& w) { w.fillHoses.resize(2049); }, 0.0f, 100.0f, {}},
        {"part ids spent", [](World& w) { w.nextPartId = 999'999'960; }, 0.0f, 100.0f, {}},
        {"part counter zero", [](World& w) { w.nextPartId = 0; }, 0.0f, 100.0f, {}},
        {"build ids spent", [](World& w) { w.nextAssemblyId = 1'000'000'000; }, 0.0f, 100.0f, {}},
        {"build counter zero", [](World& w) { w.nextAssemblyId = 0; }, 0.0f, 100.0f, {}},
        // Checks pass, but the finished copy fails the mechanical validator.
        {"broken link", [](World& w) { w.mechanicalLinks.push_back(MechanicalLink{777, 778, 0}); }, 0.0f, 100.0f,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.jeepPresent = false;
        c.prepare(world);
        // Copied after the preparation, so the comparison covers the deliberately bad state too
        // and would show a part, link or counter left behind by a spawn that gave up midway.
        const World before = world;
        EXPECT_EQ(world.spawnRoadster(c.yaw, c.condition, c.position), 0);
        EXPECT_TRUE(world == before);
    }

    // The last part id that still leaves room for all 31 parts.
    World edge;
    edge.jeepPresent = false;
    // 31 ids from 999,999,959 leave the counter at 999,999,990. Starting one higher is refused
    // above.
    edge.nextPartId = 999'999'959;
    EXPECT_GT(edge.spawnRoadster(0.0f, 100.0f, {}), 0);
    EXPECT_EQ(edge.nextPartId, 999'999'990);
}

TEST(SpawnRoadster, IsTheCatalogueMidget)
{
    const std::vector<BuiltInVehicle>& catalog = builtInVehicleCatalog();
    ASSERT_EQ(catalog.size(), 5u);
    const BuiltInVehicle& row = catalog[4];
    EXPECT_EQ(row.name, "Midget");
    EXPECT_EQ(row.rootKind, kindValue(PartKind::RoadsterFloor));
    EXPECT_FALSE(row.isBuiltInJeep);

    World world;
    world.jeepPresent = false;
    world.spawnRoadster(0.0f, 100.0f, {});
    ASSERT_EQ(row.parts.size(), world.parts.size());
    for (std::size_t i = 0; i < row.parts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(row.parts[i].kind, world.parts[i].kind);
        // A tolerance of 0.0 demands exact equality, so the catalogue row and the spawn can't
        // drift apart even by rounding.
        test::expectNear(row.parts[i].position, world.parts[i].position, 0.0);
    }
    // The row keeps its hinged parts closed: the folded top is raised there.
    EXPECT_EQ(row.parts[12].kind, kindValue(PartKind::RoadsterSoftTop));
    EXPECT_FALSE(row.parts[12].isOpen());

    // A fresh roadster fills every slot its catalogue row gives it.
    const std::vector<FittingSlot> slots = world.factoryFittingSlots(world.parts[5]);
    // The row's 31 parts give 30 slots, one fewer than the parts. The query starts from the sixth
    // part, not from the floor.
    EXPECT_EQ(slots.size(), row.parts.size() - 1);
    for (const FittingSlot& slot : slots) {
        EXPECT_TRUE(slot.filled) << slot.part.kind;
    }
}


// The spawned roadster's parts, all turned by angle about the build's vertical axis: a
// floor that is not square to its build.
void turnInBuild(World& world, float angle)
{
    for (Part& part : world.parts) {
        // Positions turn about the build's origin. The factory floor's centre lies on that axis,
        // so the floor keeps its position and changes only its yaw, while parts away from the axis
        // move round it.
        part.position = rotateYawPitchRoll(angle, 0.0f, 0.0f, part.position);
        // The attach point has to follow the position, or the parts would look as if they had been
        // moved from where they were fastened.
        part.attachPoint = rotateYawPitchRoll(angle, 0.0f, 0.0f, part.attachPoint);
        part.yaw += angle;
    }
}

// Where an offset from the floor's centre lies in the build.
Vec3 onFloor(const Part& floor, const Vec3& offset)
{
    // With an unturned floor at height 0.4, an offset of 0.07 in y gives 0.47. Including pitch and
    // roll keeps this right for a floor that is tilted as well.
    return floor.position + rotateYawPitchRoll(floor.yaw, floor.pitch, floor.roll, offset);
}

// A factory roadster as the older saves laid out its cockpit and filler: seats 0.12 m
// further forward, the short steering column, the gauges lower, the filler unturned.
World oldRoadsterWorld()
{
    World world;
    world.jeepPresent = false;
    // The turn and the position away from the origin belong to the build, so the coordinates
    // placed below are still those of an unturned car.
    world.spawnRoadster(0.3f, 100.0f, {5.0, 0.0, 5.0});
    const auto place = [&](PartKind kind, const Vec3& at, const Vec3& size) {
        Part& part = *nthOfKind(world, kind);
        part.position = at;
        // Position and attach point are set together, as on a freshly spawned part, so the old
        // place reads as the factory one.
        part.attachPoint = at;
        part.size = size;
    };
    place(PartKind::DriverSeat, {-0.31, 0.47, 0.16}, {0.46, 0.58, 0.59});
    place(PartKind::PassengerSeat, {0.31, 0.47, 0.16}, {0.46, 0.58, 0.59});
    place(PartKind::SteeringAssembly, {-0.31, 0.74, -0.285}, {0.34, 0.27, 0.285});
    place(PartKind::Speedometer, {-0.3, 0.73, -0.302}, {0.14, 0.14, 0.045});
    place(PartKind::Tachometer, {-0.1, 0.73, -0.302}, {0.14, 0.14, 0.045});
    place(PartKind::FuelGauge, {0.15, 0.73, -0.302}, {0.085, 0.085, 0.045});
    // The spawn already turns the filler by pi. Setting it back to 0 gives the filler step
    // something to turn.
    nthOfKind(world, PartKind::RemoteFuelFiller)->yaw = 0.0f;
    return world;
}

TEST(RestoreSavedRoadsterTop, GivesBareFloorsAFoldedTop)
{
    struct Case {
        const char* name;
        void (*prepare)(World&);
        bool added;
    };
    const auto withoutTop = [](World& w) {
        // Erasing straight from the list doesn't announce the change, hence the call that follows.
        std::erase_if(w.parts, [](const Part& p) { return p.kind == kindValue(PartKind::RoadsterSoftTop); });
        notePartListChanged(w);
    };
    const Case cases[] = {
        {"roadster without its top", withoutTop, true},
        {"stretched floor turned in its build",
         [](World& w) {
             std::erase_if(w.parts, [](const Part& p) { return p.kind == kindValue(PartKind::RoadsterSoftTop); });
             turnInBuild(w, 0.7f);
             // The new size is off the factory proportions on each axis, so the top's expected
             // place and size below must scale: the width becomes 2.0 * 1.28 / 1.393825, about
             // 1.837.
             nthOfKind(w, PartKind::RoadsterFloor)->size = {2.0, 0.8, 4.0};
             notePartListChanged(w);
         },
         true},
        {"top hung elsewhere on the same build",
         [](World& w) { nthOfKind(w, PartKind::RoadsterSoftTop)->parentPartId = nthOfKind(w, PartKind::RoadsterBonnet)->id; },
         false},
        {"factory roadster", [](World&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.jeepPresent = false;
        // Condition 40 rather than 100 shows that the added top takes the car's wear instead of
        // arriving new.
        world.spawnRoadster(0.0f, 40.0f, {});
        c.prepare(world);
        const World before = world;
        // A leftover text shows that a successful step clears the message. The tests of the other
        // two steps do the same.
        std::string message = "stale";
        ASSERT_TRUE(restoreSavedRoadsterTop(world, message));
        EXPECT_EQ(message, "");
        if (!c.added) {
            EXPECT_TRUE(world == before);
            continue;
        }
        ASSERT_EQ(world.parts.size(), before.parts.size() + 1);
        EXPECT_NE(world.partListRevision.value, before.partListRevision.value);
        EXPECT_EQ(world.nextPartId, before.nextPartId + 1);
        const Part& floor = *nthOfKind(world, PartKind::RoadsterFloor);
        const Vec3 s = partSize(floor);
        const Part& top = world.parts.back();
        EXPECT_EQ(top.id, before.nextPartId);
        EXPECT_EQ(top.kind, kindValue(PartKind::RoadsterSoftTop));
        EXPECT_EQ(top.parentPartId, floor.id);
        EXPECT_EQ(top.assemblyId, floor.assemblyId);
        EXPECT_EQ(top.flags, 1u);
        EXPECT_EQ(top.condition, 40.0f);
        EXPECT_EQ(top.yaw, floor.yaw);
        // Place and size are the factory figures as fractions of the factory floor: 0.58 / 0.65 of
        // its height and 0.18 / 3.495675 of its length. For the stretched floor of length 4.0 the
        // top sits about 0.206 along its axis.
        test::expectNear(top.position, onFloor(floor, {0.0, s.y * 0.58 / 0.65, s.z * 0.18 / 3.495675}), 1e-12);
        EXPECT_EQ(top.attachPoint, top.position);
        test::expectNear(top.size, {s.x * 1.28 / 1.393825, s.y * 0.66 / 0.65, s.z * 1.2 / 3.495675}, 1e-12);
    }

    // A floor on no build gets a top unless one hangs on it, whatever other floors have.
    World loose;
    Part floor;
    floor.id = loose.nextPartId++;
    floor.kind = kindValue(PartKind::RoadsterFloor);
    floor.position = {3.0, 0.4, 3.0};
    loose.parts = {floor, floor};
    // The second floor is a copy of the first, so it needs its own id before the tops can name
    // their parents.
    loose.parts[1].id = loose.nextPartId++;
    std::string message;
    ASSERT_TRUE(restoreSavedRoadsterTop(loose, message));
    ASSERT_EQ(loose.parts.size(), 4u);
    EXPECT_EQ(loose.parts[2].parentPartId, loose.parts[0].id);
    EXPECT_EQ(loose.parts[3].parentPartId, loose.parts[1].id);
    EXPECT_EQ(loose.parts[3].assemblyId, 0);
    // A second run finds a top on each floor and adds nothing, so loading and saving repeatedly
    // doesn't pile up tops.
    ASSERT_TRUE(restoreSavedRoadsterTop(loose, message));
    EXPECT_EQ(loose.parts.size(), 4u);
}

TEST(RestoreSavedRoadsterTop, RefusesWithoutRoomForEveryTop)
{
    struct Case {
        const char* name;
        std::size_t parts;
        int32_t nextPartId;
        bool fits;
    };
    // Two bare floors need two parts and two ids.
    const Case cases[] = {
        {"room for both", 2046, 5000, true},
        {"one part short", 2047, 5000, false},
        {"last ids", 2, 999'999'997, true},
        {"ids spent", 2, 999'999'998, false},
        {"counter at zero", 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = worldWithParts(c.parts);
        for (std::size_t i = 0; i < 2; ++i) {
            world.parts[i].kind = kindValue(PartKind::RoadsterFloor);
        }
        world.nextPartId = c.nextPartId;
        const World before = world;
        std::string message;
        EXPECT_EQ(restoreSavedRoadsterTop(world, message), c.fits);
        if (c.fits) {
            EXPECT_EQ(world.parts.size(), c.parts + 2);
        } else {
            EXPECT_EQ(message, "Not enough part capacity to add the saved roadster's folding top");
            EXPECT_TRUE(world == before);
        }
    }
}

TEST(RefitSavedRoadsterCockpit, MovesOnlyPartsInTheirOldFactoryPlaces)
{
    struct Moved {
        PartKind kind;
        Vec3 offset;  // new place from the floor's centre
        Vec3 size;
    };
    // The order here matches the flags in each case's moves list, so a place added or reordered
    // needs the same change in the cases. The driver seat, for example, goes from z = 0.16 to 0.28
    // and keeps its height, 0.4 + 0.07 = 0.47.
    const Moved places[] = {
        {PartKind::DriverSeat, {-0.31, 0.07, 0.28}, {0.46, 0.58, 0.59}},
        {PartKind::PassengerSeat, {0.31, 0.07, 0.28}, {0.46, 0.58, 0.59}},
        {PartKind::SteeringAssembly, {-0.31, 0.355, -0.07}, {0.34, 0.32, 0.48}},
        {PartKind::Speedometer, {-0.49, 0.4, -0.302}, {0.14, 0.14, 0.045}},
        {PartKind::Tachometer, {-0.1, 0.4, -0.302}, {0.14, 0.14, 0.045}},
        {PartKind::FuelGauge, {0.15, 0.4, -0.302}, {0.085, 0.085, 0.045}},
    };
    struct Case {
        const char* name;
        void (*prepare)(World&);
        std::vector<bool> moves;  // per place above
    };
    const Case cases[] = {
        {"old layout", [](World&) {}, {true, true, true, true, true, true}},
        {"floor turned in its build", [](World& w) { turnInBuild(w, -1.1f); }, {true, true, true, true, true, true}},
        {"driver seat moved 1 cm", [](World& w) { nthOfKind(w, PartKind::DriverSeat)->position.x += 0.01; },
         {false, true, true, true, true, true}},
        {"driver seat turned", [](World& w) { nthOfKind(w, PartKind::DriverSeat)->yaw = 0.2f; },
         {false, true, true, true, true, true}},
        {"dashboard moved", [](World& w) { nthOfKind(w, PartKind::RoadsterDashboard)->position.z -= 0.01; },
         {true, true, true, false, false, false}},
        {"floor resized", [](World& w) { nthOfKind(w, PartKind::RoadsterFloor)->size = {1.4, 0.65, 3.495675}; },
         {false, false, false, false, false, false}},
        {"seat on another build", [](World& w) { nthOfKind(w, PartKind::PassengerSeat)->assemblyId = 0; },
         {true, false, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = oldRoadsterWorld();
        c.prepare(world);
        const World before = world;
        std::string message = "stale";
        ASSERT_TRUE(refitSavedRoadsterCockpit(world, message)) << message;
        EXPECT_EQ(message, "");
        const Part& floor = *nthOfKind(world, PartKind::RoadsterFloor);
        for (std::size_t i = 0; i < std::size(places); ++i) {
            SCOPED_TRACE(kindValue(places[i].kind));
            const Part& was = *nthOfKind(before, places[i].kind);
            const Part& part = *nthOfKind(world, places[i].kind);
            if (!c.moves[i]) {
                // Compares the whole part, so a skipped part must not have its size or attach
                // point touched either.
                EXPECT_EQ(part, was);
                continue;
            }
            test::expectNear(part.position, onFloor(floor, places[i].offset), 1e-12);
            // The attach point must shift by the same vector as the part, which keeps whatever
            // distance lay between them.
            test::expectNear(part.attachPoint - was.attachPoint, part.position - was.position, 1e-12);
            EXPECT_EQ(part.size, places[i].size);
        }
    }

    // The seat a player moved stays put while its untouched twin moves back 0.12 m.
    World world = oldRoadsterWorld();
    nthOfKind(world, PartKind::DriverSeat)->position.z += 0.01;
    const Vec3 driver = nthOfKind(world, PartKind::DriverSeat)->position;
    const Vec3 passenger = nthOfKind(world, PartKind::PassengerSeat)->position;
    std::string message;
    ASSERT_TRUE(refitSavedRoadsterCockpit(world, message));
    EXPECT_EQ(nthOfKind(world, PartKind::DriverSeat)->position, driver);
    // Measured as a length because the step is along the floor's own axis: 0.28 - 0.16 = 0.12.
    EXPECT_NEAR(length(nthOfKind(world, PartKind::PassengerSeat)->position - passenger), 0.12, 1e-12);
}

TEST(TurnSavedRoadsterFiller, TurnsUntouchedFillersHalfATurn)
{
    struct Case {
        const char* name;
        void (*prepare)(World&);
        bool turns;
    };
    // Taking a const World& lets the same helper read both the changed world and the snapshot.
    const auto filler = [](const World& w) { return nthOfKind(w, PartKind::RemoteFuelFiller); };
    const Case cases[] = {
        // The fill hose from the factory roadster stays connected: hoses hang nothing on it.
        {"untouched with its fill hose", [](World&) {}, true},
        {"floor turned in its build", [](World& w) { turnInBuild(w, 2.0f); }, true},
        {"part hung on it",
         [](World& w) { nthOfKind(w, PartKind::Battery45Ah)->parentPartId = nthOfKind(w, PartKind::RemoteFuelFiller)->id; },
         false},
        {"storage hung on it",
         [](World& w) {
             Storage storage;
             storage.id = w.nextStorageId++;
             storage.parentPartId = nthOfKind(w, PartKind::RemoteFuelFiller)->id;
             w.storages.push_back(storage);
         },
         false},
        {"radio on it",
         [](World& w) {
             RadioBeacon radio;
             radio.id = w.nextBeaconId++;
             radio.supportPartId = nthOfKind(w, PartKind::RemoteFuelFiller)->id;
             w.beacons.push_back(radio);
         },
         false},
        {"moved 1 cm", [](World& w) { nthOfKind(w, PartKind::RemoteFuelFiller)->position.y += 0.01; }, false},
        {"already turned", [](World& w) { nthOfKind(w, PartKind::RemoteFuelFiller)->yaw = pi; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = oldRoadsterWorld();
        c.prepare(world);
        ASSERT_EQ(world.fillHoses.size(), 1u);
        const World before = world;
        std::string message = "stale";
        ASSERT_TRUE(turnSavedRoadsterFiller(world, message)) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(world.fillHoses, before.fillHoses);
        const Part& turned = *filler(world);
        if (!c.turns) {
            EXPECT_TRUE(world == before);
            continue;
        }
        const Part& floor = *nthOfKind(world, PartKind::RoadsterFloor);
        const auto axis = [](const Part& p, const Vec3& e) { return rotateYawPitchRoll(p.yaw, p.pitch, p.roll, e); };
        // Comparing directions instead of yaw accepts any equal angle, such as pi or -pi. A
        // reversed x axis with an unchanged y axis can only be a half turn about the floor's
        // vertical.
        test::expectNear(axis(turned, {1.0, 0.0, 0.0}), axis(floor, {-1.0, 0.0, 0.0}), 1e-6);
        test::expectNear(axis(turned, {0.0, 1.0, 0.0}), axis(floor, {0.0, 1.0, 0.0}), 1e-6);
        // Negative zero equals zero in an ordinary comparison, so the sign bit is checked to catch
        // a -0.0 left by the rotation arithmetic.
        EXPECT_FALSE(std::signbit(turned.pitch));
        EXPECT_FALSE(std::signbit(turned.roll));
        EXPECT_EQ(turned.position, filler(before)->position);
    }
}

TEST(RoadsterLoadSteps, ValidatorFailuresLeaveTheWorldAlone)
{
    using Step = bool (*)(World&, std::string&);
    for (const Step step : {Step{refitSavedRoadsterCockpit}, Step{turnSavedRoadsterFiller}}) {
        World world = oldRoadsterWorld();
        // The old layout gives each step real work to do, and the link to parts 777 and 778, which
        // the world doesn't have, makes validation fail. The step must then report a reason and
        // discard its changes.
        world.mechanicalLinks.push_back(MechanicalLink{777, 778, 0});
        const World before = world;
        std::string message;
        EXPECT_FALSE(step(world, message));
        EXPECT_NE(message, "");
        EXPECT_TRUE(world == before);
    }
}

}  // namespace
}  // namespace korvale
