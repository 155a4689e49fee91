/*
 * Checks the drivetrain model a World derives from a build's parts: wheels, steered bearings,
 * engines, masses, inertia, colliders and contact points. Some tests alter a ready-made car whose
 * part ids come from drivetrainrig; others start from an empty build and add just the parts they
 * need. buildDrivetrainModel has a light form, with wheels and masses, and a full form that adds
 * the collision and inertia data, and the case table compares the two. The last tests cover ground
 * normals and the step from torque to angular acceleration, which uses the model's inertia.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <set>
#include <string>

#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_links.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/body_boxes.h"
#include "sim/vehicles/seats.h"
#include "tests/support/engine_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace drivetrainrig;
using test::expectNear;
using test::partOf;

constexpr int32_t lone = 1;  // the build of oneBuildWorld

// A World without its jeep holding build 1 at the origin and nothing else.
World oneBuildWorld()
{
    World world;
    // Without the jeep, build 1 is the sole vehicle in the world.
    world.jeepPresent = false;
    Assembly build;
    build.id = lone;
    world.assemblies.push_back(build);
    // Keeps the id counter past the build that was added by hand with id 1.
    world.nextAssemblyId = 2;
    return world;
}

// The mode decides what the bearing does for a wheel on it: Free lets it spin, Powered can pass on
// drive, Steering turns it instead of spinning it.
Part bearingPart(int32_t id, const Vec3& position, int32_t mode)
{
    Part bearing = partOf(id, kindValue(PartKind::Bearing), lone, position);
    bearing.bearingMode = mode;
    bearing.roll = -std::numbers::pi_v<float> / 2.0f;  // turns about the build's x axis
    return bearing;
}

// Both the parent and onFace matter: a wheel counts as rolling on a bearing when it sits on the
// rotating face, not merely when the bearing is its parent.
Part hungOn(int32_t id, int32_t kind, int32_t parent, bool onFace, const Vec3& position)
{
    Part part = partOf(id, kind, lone, position);
    part.parentPartId = parent;
    part.onRotatingFace = onFace;
    return part;
}

// Takes the weight through the same item conversion and mass function as the code under test, so
// expected totals follow the mass table instead of repeating it.
float itemWeight(int32_t partKind)
{
    return drivetrainItemMass(itemFromPart(partOf(0, partKind, lone, Vec3{})));
}

TEST(AnalyzeDrivetrain, ReadsAHandMadeCar)
{
    const World world = drivetrainRigWorld();
    const DrivetrainSummary summary = world.analyzeDrivetrain(car);
    EXPECT_EQ(summary.buildId, car);
    EXPECT_EQ(summary.wheelCount, 4);         // two wheels on bearings, two on the axle
    EXPECT_EQ(summary.drivenWheelCount, 1);   // the rear wheel, through its Powered bearing
    EXPECT_EQ(summary.steeredBearingCount, 1);
    EXPECT_EQ(summary.driverSeatCount, 1);
    EXPECT_EQ(summary.engineCount, 1);
    EXPECT_TRUE(summary.hasDriverLink);
    // A loose lower bound, the weight of two 18 kg wheels, which leaves the test independent of
    // what the frame and the other parts weigh.
    EXPECT_GT(summary.mass, 36.0f);

    const DrivetrainModel model = world.buildDrivetrainModel(car);
    ASSERT_EQ(model.wheels.size(), 4u);
    // The wheels come in a fixed order that the tests below index into: rear at 0, front at 1,
    // then the axle's side 0 at 2 and side 1 at 3.
    EXPECT_EQ(model.wheels[0].partId, rearWheel);
    EXPECT_TRUE(model.wheels[0].driven);
    EXPECT_EQ(model.wheels[0].radius, 0.35f);
    EXPECT_EQ(model.wheels[0].spinBearingId, rearBearing);
    // The driver faces -z in this car, and that is the direction its wheels roll.
    EXPECT_EQ(model.wheels[0].forward, (Vec3{0.0, 0.0, -1.0}));
    EXPECT_EQ(model.wheels[1].partId, frontWheel);
    EXPECT_FALSE(model.wheels[1].driven);
    EXPECT_EQ(model.wheels[1].spinBearingId, 0);  // its bearing steers, it does not spin it
    // The axle's two wheels, side 0 on the -x end first, at the fixed 0.592 m radius.
    EXPECT_EQ(model.wheels[2].partId, axle);
    EXPECT_NEAR(model.wheels[2].centre.x, -0.8, 1e-9);
    EXPECT_NEAR(model.wheels[3].centre.x, 0.8, 1e-9);
    EXPECT_EQ(model.wheels[3].radius, 0.592f);
    EXPECT_FALSE(model.wheels[3].driven);
    EXPECT_EQ(model.mass, summary.mass);
    EXPECT_EQ(model.towedMass, 0.0f);
}

// A missing build and an empty one are told apart: the first gives an all-default summary, the
// second keeps its id, speed and simulated flag and gets a 1 kg mass, so later divisions by mass
// have something to divide by.
TEST(AnalyzeDrivetrain, IsZeroForAMissingBuildAndOneKilogramForAnEmptyOne)
{
    World world = drivetrainRigWorld();
    EXPECT_EQ(world.analyzeDrivetrain(7), DrivetrainSummary{});
    world.assemblies.push_back(Assembly{});
    world.assemblies.back().id = 7;
    world.assemblies.back().speed = -3.0f;
    world.assemblies.back().simulated = true;
    const DrivetrainSummary empty = world.analyzeDrivetrain(7);
    EXPECT_EQ(empty.buildId, 7);
    EXPECT_EQ(empty.mass, 1.0f);
    EXPECT_EQ(empty.wheelCount, 0);
    EXPECT_EQ(empty.speed, -3.0f);
    EXPECT_TRUE(empty.simulated);
}

// The car starts with four wheels, so a fifth appears when the added one counts. A wheel on a
// bearing needs the rotating face and some condition left, while one on the axle needs no rotating
// face.
TEST(BuildDrivetrainModel, CountsOnlyWheelsOnATurningMount)
{
    struct Case { const char* name; int32_t parent; bool onFace; float condition; bool wheel; };
    const Case cases[] = {
        {"bolted to the frame", frame, true, 100.0f, false},
        {"on a bearing but not its rotating face", frontBearing, false, 100.0f, false},
        {"broken on a bearing", frontBearing, true, 0.0f, false},
        {"straight on the axle", axle, false, 100.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = drivetrainRigWorld();
        // Indexing by id minus one works because the rig stores its parts in id order starting at
        // 1.
        Part wheel = world.parts[frontWheel - 1];
        wheel.id = 11;
        wheel.parentPartId = c.parent;
        wheel.onRotatingFace = c.onFace;
        wheel.condition = c.condition;
        world.parts.push_back(wheel);
        const DrivetrainModel model = world.buildDrivetrainModel(car);
        EXPECT_EQ(model.wheels.size(), c.wheel ? 5u : 4u);
    }
}

// Bit 0 of the axle's flags fits the side 0 wheel and bit 1 the side 1 wheel, so 3 means both. A
// wheel counts when its bit is set, its own condition is above zero and the axle itself is not
// broken.
TEST(BuildDrivetrainModel, AxleWheelsNeedTheirBitConditionAndAxle)
{
    struct Case { const char* name; uint32_t flags; float axleCondition; float side0; float side1; int wheels; };
    const Case cases[] = {
        {"both fitted", 3u, 100.0f, 100.0f, 100.0f, 2},
        {"only side 1", 2u, 100.0f, 100.0f, 100.0f, 1},
        {"side 0 wheel wrecked", 3u, 100.0f, 0.0f, 100.0f, 1},
        {"broken axle", 3u, 0.0f, 100.0f, 100.0f, 0},
    };
    // The car's mass with no axle wheels fitted, so that subtracting it leaves just the weight of
    // the wheels the case adds.
    const float bare = [] {
        World world = drivetrainRigWorld();
        world.findPart(axle)->flags = 0u;
        return world.buildDrivetrainModel(car).mass;
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = drivetrainRigWorld();
        Part& part = *world.findPart(axle);
        part.flags = c.flags;
        part.condition = c.axleCondition;
        part.axleWheelCondition = {c.side0, c.side1};
        const DrivetrainModel model = world.buildDrivetrainModel(car);
        // The 2 are the front and rear wheels on bearings, which stay whatever happens to the
        // axle.
        ASSERT_EQ(model.wheels.size(), 2u + static_cast<std::size_t>(c.wheels));
        if (c.axleCondition > 0.0f) {
            // Each counted wheel weighs the 18 kg of a Wheel item.
            EXPECT_NEAR(model.mass - bare, 18.0f * static_cast<float>(c.wheels), 1e-3f);
        }
        if (c.wheels == 1) {
            // In both one-wheel rows it is side 0 that is missing, so the remaining wheel moves up
            // to index 2 and must still sit at the +x end.
            EXPECT_NEAR(model.wheels[2].centre.x, c.flags == 2u || c.side0 == 0.0f ? 0.8 : -0.8, 1e-9);
        }
    }
}

TEST(BuildDrivetrainModel, WheelsRollTheWayTheDriverFaces)
{
    World world = drivetrainRigWorld();
    // Half a turn of the seat reverses the forward direction of all the wheels, driven or not.
    world.findPart(seat)->yaw = std::numbers::pi_v<float>;
    const DrivetrainModel model = world.buildDrivetrainModel(car);
    for (const DrivetrainWheel& wheel : model.wheels) {
        EXPECT_NEAR(wheel.forward.z, 1.0, 1e-6);
    }
    EXPECT_NEAR(world.driverForwardInBuild(car).z, 1.0, 1e-6);

    // An upright axle has no rolling direction.
    world.findPart(axle)->roll = std::numbers::pi_v<float> / 2.0f;
    // With its axle line vertical a wheel has no forward direction along the ground, and the model
    // gives a zero vector. Code that uses forward has to cope with that length of zero.
    EXPECT_NEAR(length(world.buildDrivetrainModel(car).wheels[2].forward), 0.0, 1e-12);
    // Done last, because removing the seat shifts the parts behind it and breaks the match between
    // id and index. Without a seat the build falls back to facing -z.
    world.parts.erase(world.parts.begin() + (seat - 1));
    EXPECT_EQ(world.driverForwardInBuild(car), (Vec3{0.0, 0.0, -1.0}));
}

// The rear bearing is Powered at first and so is missing from the set. Seat id 0 names no
// particular seat and gives the same answer as the real one, while an id that matches no part
// steers nothing.
TEST(BuildSteeringModel, SteersOnlyBearingsInSteeringMode)
{
    World world = drivetrainRigWorld();
    EXPECT_EQ(world.buildSteeringModel(car, 0), (std::set<int32_t>{frontBearing}));
    EXPECT_EQ(world.buildSteeringModel(car, seat), (std::set<int32_t>{frontBearing}));
    EXPECT_EQ(world.buildSteeringModel(car, 99), (std::set<int32_t>{}));

    // A steering assembly hung on a bearing's face turns that bearing when it steers; a
    // Free bearing there ends the walk and steers nothing.
    Part& wheelAssembly = *world.findPart(steering);
    wheelAssembly.parentPartId = rearBearing;
    wheelAssembly.onRotatingFace = true;
    std::string message;
    // Asserted, since the next expectation means nothing if the mode change was refused.
    ASSERT_TRUE(world.setBearingMode(rearBearing, bearingModeSteering, message));
    EXPECT_EQ(world.buildSteeringModel(car, 0), (std::set<int32_t>{frontBearing, rearBearing}));
    ASSERT_TRUE(world.setBearingMode(rearBearing, bearingModeFree, message));
    EXPECT_EQ(world.buildSteeringModel(car, 0), (std::set<int32_t>{frontBearing}));

    // A broken driver seat empties the whole set, even for the front bearing that is still in
    // steering mode.
    world.findPart(seat)->condition = 0.0f;
    EXPECT_EQ(world.buildSteeringModel(car, 0), (std::set<int32_t>{}));
}

// A hitched build adds its weight to the one named in towParentId. The empty crate accounts for
// all 6 kg here, as the trailer has no parts.
TEST(BuildDrivetrainModel, CarriesTheLoadTowedBehindTheBuild)
{
    World world = drivetrainRigWorld();
    const float alone = world.buildDrivetrainModel(car).mass;
    Assembly trailer;
    trailer.id = 2;
    trailer.hitched = true;
    trailer.towParentId = car;
    world.assemblies.push_back(trailer);
    Storage crate;
    crate.id = 1;
    crate.assemblyId = 2;
    world.storages.push_back(crate);
    const DrivetrainModel towing = world.buildDrivetrainModel(car);
    EXPECT_EQ(towing.towedMass, 6.0f);
    EXPECT_NEAR(towing.mass, alone + 6.0f, 1e-3f);
    // Measured by itself the trailer weighs 6 kg, not 7: the 1 kg floor is a minimum and is not
    // added on top.
    EXPECT_EQ(world.analyzeDrivetrain(2).mass, 6.0f);
}

// Each row fills an empty build, then checks the full model made from it. The shared loop below
// also compares that model with the light one.
TEST(BuildDrivetrainModel, FullModelCases)
{
    struct Case {
        const char* name;
        std::function<void(World&)> build;
        std::function<void(const DrivetrainModel&)> check;
    };
    const Case cases[] = {
        {"empty build: the 1 kg floor about its own origin", [](World&) {},
         [](const DrivetrainModel& m) {
             EXPECT_EQ(m.mass, 1.0f);
             EXPECT_EQ(m.centreOfMass, Vec3{});
             // Each axis starts at 0.4 x 1 kg, then x is scaled by 1.5 and z by 2, giving 0.6, 0.4
             // and 0.8.
             expectNear(m.inertia, Vec3{0.6, 0.4, 0.8}, 1e-12);
             EXPECT_TRUE(m.wheels.empty() && m.contactPoints.empty() && m.bodyColliders.empty() && m.engines.empty());
         }},
        {"two 4 kg planks 1 m either side", [](World& w) {
             w.parts.push_back(partOf(1, kindValue(PartKind::WeatheredPlank), lone, Vec3{1.0, 0.0, 0.0}));
             w.parts.push_back(partOf(2, kindValue(PartKind::WeatheredPlank), lone, Vec3{-1.0, 0.0, 0.0}));
         },
         [](const DrivetrainModel& m) {
             EXPECT_EQ(m.mass, 8.0f);
             expectNear(m.centreOfMass, Vec3{}, 1e-12);
             // 0.4 x 8 on each axis, plus 4 kg x 1 m^2 twice about y and z; then x 1.5 and x 2.
             expectNear(m.inertia, Vec3{4.8, 11.2, 22.4}, 1e-5);
             EXPECT_EQ(m.bodyColliders.size(), 2u);
             // Eight corners for each plank's box.
             EXPECT_EQ(m.contactPoints.size(), 16u);
         }},
        {"a wheel bolted to the frame is a collider, not a wheel", [](World& w) {
             w.parts.push_back(partOf(1, kindValue(PartKind::WeatheredPlank), lone, Vec3{0.0, 0.5, 0.0}));
             // The parent is the plank, not a bearing, so the wheel cannot turn. It keeps its
             // collision box but adds no contact points of its own.
             w.parts.push_back(hungOn(2, 12, 1, false, Vec3{1.0, 0.5, 0.0}));
         },
         [](const DrivetrainModel& m) {
             EXPECT_TRUE(m.wheels.empty());
             EXPECT_EQ(m.bodyColliders.size(), 2u);
             EXPECT_EQ(m.contactPoints.size(), 8u);  // the plank's only
             EXPECT_EQ(m.contactPoints[0].ownerId, 1);
         }},
        {"a broken wheel on a bearing is no wheel", [](World& w) {
             w.parts.push_back(bearingPart(1, Vec3{0.8, 0.4, 0.0}, bearingModeFree));
             w.parts.push_back(hungOn(2, 12, 1, true, Vec3{1.0, 0.4, 0.0}));
             // The wheel was pushed last, so back() is the wheel and not the bearing. At condition
             // 0 it is treated like a bolted one: a collider without corners.
             w.parts.back().condition = 0.0f;
         },
         [](const DrivetrainModel& m) {
             EXPECT_TRUE(m.wheels.empty());
             EXPECT_EQ(m.bodyColliders.size(), 2u);
             EXPECT_EQ(m.contactPoints.size(), 8u);  // the bearing's only
         }},
        {"an intact wheel on a bearing has neither box nor corners", [](World& w) {
             w.parts.push_back(bearingPart(1, Vec3{0.8, 0.4, 0.0}, bearingModeFree));
             // Now that it rolls, the wheel leaves the collider list, and just the bearing's box
             // and its eight corners remain. Counting it in both lists would have the ground hold
             // it up twice.
             w.parts.push_back(hungOn(2, 12, 1, true, Vec3{1.0, 0.4, 0.0}));
         },
         [](const DrivetrainModel& m) {
             ASSERT_EQ(m.wheels.size(), 1u);
             EXPECT_EQ(m.wheels[0].spinBearingId, 1);
             EXPECT_EQ(m.bodyColliders.size(), 1u);
             EXPECT_EQ(m.contactPoints.size(), 8u);
         }},
        {"an axle with only its side-1 wheel", [](World& w) {
             w.parts.push_back(partOf(1, kindValue(PartKind::TrailerAxle), lone, Vec3{0.0, 0.5, 0.0}));
             w.parts.back().flags = 2u;
         },
         [](const DrivetrainModel& m) {
             // Measured from a default axle, so the expected wheel position follows the axle's
             // real width.
             const double halfWidth = partSize(partOf(0, kindValue(PartKind::TrailerAxle), lone, Vec3{})).x / 2.0;
             ASSERT_EQ(m.wheels.size(), 1u);
             expectNear(m.wheels[0].centre, Vec3{halfWidth, 0.5, 0.0}, 1e-9);
             EXPECT_EQ(m.wheels[0].radius, 0.592f);
             const float axle = itemWeight(5);
             EXPECT_NEAR(m.mass, axle + 18.0f, 1e-4f);
             // The 18 kg wheel pulls the centre of mass towards side 1.
             EXPECT_NEAR(m.centreOfMass.x, 18.0 * halfWidth / (axle + 18.0), 1e-6);
             EXPECT_EQ(m.contactPoints.size(), 8u);  // the axle's own box
         }},
        {"an upright axle rolls nowhere", [](World& w) {
             w.parts.push_back(partOf(1, kindValue(PartKind::TrailerAxle), lone, Vec3{0.0, 0.5, 0.0}));
             w.parts.back().flags = 3u;
             w.parts.back().roll = std::numbers::pi_v<float> / 2.0f;
         },
         [](const DrivetrainModel& m) {
             ASSERT_EQ(m.wheels.size(), 2u);
             EXPECT_NEAR(length(m.wheels[0].forward), 0.0, 1e-12);
         }},
        {"a backward driver seat flips the wheels' forward", [](World& w) {
             w.parts.push_back(partOf(1, kindValue(PartKind::DriverSeat), lone, Vec3{0.0, 0.9, 0.0}));
             w.parts.back().yaw = std::numbers::pi_v<float>;
             w.parts.push_back(partOf(2, kindValue(PartKind::TrailerAxle), lone, Vec3{0.0, 0.5, 1.0}));
             // Bit 0 alone, so a single wheel on side 0 shows the reversed direction.
             w.parts.back().flags = 1u;
         },
         [](const DrivetrainModel& m) {
             ASSERT_EQ(m.wheels.size(), 1u);
             expectNear(m.wheels[0].forward, Vec3{0.0, 0.0, 1.0}, 1e-6);
         }},
        {"a hitched trailer weighs at (0, 0.4, 0)", [](World& w) {
             Assembly trailer;
             trailer.id = 2;
             trailer.hitched = true;
             trailer.towParentId = lone;
             w.assemblies.push_back(trailer);
             Storage crate;
             crate.id = 1;
             crate.assemblyId = 2;
             w.storages.push_back(crate);
         },
         [](const DrivetrainModel& m) {
             EXPECT_EQ(m.towedMass, 6.0f);
             // The build has no mass of its own, so the total is just the towed 6 kg, without the
             // 1 kg floor.
             EXPECT_EQ(m.mass, 6.0f);
             // All the mass sits at the tow point, so that is the centre. An extra 1 kg at the
             // origin would pull the height down to 2.4 / 7, about 0.34.
             expectNear(m.centreOfMass, Vec3{0.0, 0.4, 0.0}, 1e-7);
             EXPECT_TRUE(m.bodyColliders.empty());
         }},
        {"an engine reaching no wheel is not listed", [](World& w) {
             w.parts.push_back(partOf(1, kindValue(PartKind::GasolineEngine1600), lone, Vec3{0.0, 0.8, 0.0}));
             // A Powered bearing with a wheel is not enough: nothing links the engine to it, so
             // the wheel is counted and the engine is left out.
             w.parts.push_back(bearingPart(2, Vec3{0.8, 0.4, 0.0}, bearingModePowered));
             w.parts.push_back(hungOn(3, 12, 2, true, Vec3{1.0, 0.4, 0.0}));
         },
         [](const DrivetrainModel& m) {
             EXPECT_TRUE(m.engines.empty());
             EXPECT_EQ(m.wheels.size(), 1u);
         }},
        {"a linked engine at 60 percent drives", [](World& w) {
             w.parts.push_back(partOf(1, kindValue(PartKind::GasolineEngine1600), lone, Vec3{0.0, 0.8, 0.0}));
             w.parts.back().condition = 60.0f;
             w.parts.push_back(bearingPart(2, Vec3{0.8, 0.4, 0.0}, bearingModePowered));
             w.parts.push_back(hungOn(3, 12, 2, true, Vec3{1.0, 0.4, 0.0}));
             // Joins engine part 1 to bearing part 2, the one difference in layout from the row
             // above, and so completes the path from engine to wheel.
             w.mechanicalLinks.push_back(MechanicalLink{1, 2, mechanicalDriveLink});
         },
         [](const DrivetrainModel& m) {
             ASSERT_EQ(m.engines.size(), 1u);
             // The engine's condition becomes a share of its strength: 60 out of 100 gives 0.6.
             EXPECT_EQ(m.engines[0], (DrivenEngine{13, 0.6f}));
             EXPECT_EQ(m.drivenWheelCount, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world for each row, so parts and links from one cannot reach the next.
        World world = oneBuildWorld();
        c.build(world);
        const DrivetrainModel full = world.buildDrivetrainModel(lone, true);
        c.check(full);
        // The light model agrees on wheels and masses and leaves the rest at its defaults.
        const DrivetrainModel light = world.buildDrivetrainModel(lone);
        EXPECT_EQ(light.wheels, full.wheels);
        EXPECT_EQ(light.mass, full.mass);
        EXPECT_EQ(light.towedMass, full.towedMass);
        EXPECT_TRUE(light.contactPoints.empty() && light.bodyColliders.empty() && light.engines.empty());
        EXPECT_EQ(light.inertia, (Vec3{1.0, 1.0, 1.0}));
        EXPECT_EQ(light.centreOfMass, Vec3{});
    }
}

TEST(BuildDrivetrainModel, CornersRunXOutermostAndStoragesOwnThemNegated)
{
    World world = oneBuildWorld();
    Part plank = partOf(1, kindValue(PartKind::WeatheredPlank), lone, Vec3{1.0, 2.0, 3.0});
    plank.size = Vec3{0.2, 0.4, 0.8};
    world.parts.push_back(plank);
    Storage box;
    box.id = 7;
    box.assemblyId = lone;
    box.minCorner = Vec3{-1.0, 0.0, -1.0};
    box.maxCorner = Vec3{1.0, 1.0, 0.0};
    world.storages.push_back(box);
    const DrivetrainModel model = world.buildDrivetrainModel(lone, true);
    ASSERT_EQ(model.contactPoints.size(), 16u);
    ASSERT_EQ(model.bodyColliders.size(), 2u);
    // x changes slowest and z fastest, low side first, so the index is 4 for high x, plus 2 for
    // high y, plus 1 for high z. Index 5 is high x, low y, high z: (1.1, 1.8, 3.4).
    const Vec3 plankCorners[8] = {{0.9, 1.8, 2.6}, {0.9, 1.8, 3.4}, {0.9, 2.2, 2.6}, {0.9, 2.2, 3.4},
                                  {1.1, 1.8, 2.6}, {1.1, 1.8, 3.4}, {1.1, 2.2, 2.6}, {1.1, 2.2, 3.4}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(model.contactPoints[i].ownerId, 1);
        expectNear(model.contactPoints[i].point, plankCorners[i], 1e-9);
        // Storages follow the parts and carry their id negated, here -7 for storage 7, so a
        // storage and a part with the same number stay distinct.
        EXPECT_EQ(model.contactPoints[8 + i].ownerId, -7);
    }
    expectNear(model.contactPoints[8].point, Vec3{-1.0, 0.0, -1.0}, 1e-9);
    // Same corner order as for the plank: the storage's first point is its minimum corner and its
    // last the maximum.
    expectNear(model.contactPoints[15].point, Vec3{1.0, 1.0, 0.0}, 1e-9);
    const Collider& region = model.bodyColliders[1];
    expectNear(region.box.centre, Vec3{0.0, 0.5, -0.5}, 1e-12);
    expectNear(region.box.halfExtents, Vec3{1.0, 0.5, 0.5}, 1e-12);
    EXPECT_EQ(region.partId, 0);
    // Unlike the contact points, the collider does not carry the storage's id: this is -1, not -7,
    // and partId is 0 because no part stands behind the box.
    EXPECT_EQ(region.ownerId, -1);
    // 4 kg x (0.2 x 0.4 x 0.8) / default volume for the plank, 6 kg for the empty region.
    EXPECT_GT(model.mass, 6.0f);
}

TEST(BuildDrivetrainModel, BodyPanelsUseTheirBoxListsAndRidersAndCargoWeigh)
{
    World world = oneBuildWorld();
    world.parts.push_back(partOf(1, kindValue(PartKind::TrailerBed), lone, Vec3{0.0, 0.9, 0.0}));
    const std::size_t bedBoxes = bodyPartColliderBoxes(world.parts[0]).size();
    // The bed must be made of several boxes, or the counts below could not tell a box list from
    // one box around the whole part.
    ASSERT_GT(bedBoxes, 1u);
    DrivetrainModel model = world.buildDrivetrainModel(lone, true);
    EXPECT_EQ(model.bodyColliders.size(), bedBoxes);
    EXPECT_EQ(model.contactPoints.size(), 8 * bedBoxes);
    const float bare = model.mass;

    // A seated rider (72 kg) at the seat's anchor and a loose item riding on the bed.
    world.parts.push_back(partOf(2, kindValue(PartKind::PassengerSeat), lone, Vec3{0.0, 1.4, 0.0}));
    // The rider is described by three fields together: the seated flag, the build and the seat
    // part. The check on vehicleRiders makes sure they were accepted before any weight is
    // compared.
    world.inPassengerSeat = true;
    world.seatAssemblyId = lone;
    world.seatPartId = 2;
    ASSERT_EQ(world.vehicleRiders(lone).size(), 1u);
    LooseItem cargo;
    cargo.id = 1;
    cargo.item = test::itemOf(kindValue(ItemKind::WeatheredPlank), 2);
    // Names the bed, part 1, as what the item rides on, which is how its weight gets into this
    // build.
    cargo.carrierPartId = 1;
    cargo.carrierOffset = Vec3{0.5, 0.2, 0.0};
    world.looseItems.push_back(cargo);
    model = world.buildDrivetrainModel(lone, true);
    const float seat = itemWeight(15);
    // The cargo is two planks at 4 kg each, hence the 8.
    EXPECT_NEAR(model.mass, bare + seat + 72.0f + 8.0f, 1e-3f);
}

// The normal comes from height differences across 0.3 m, sampled 0.15 m either side of the point.
// For the slope along -z that gives (0, 0.3, 0.3), which normalises to two equal parts. A height
// that is not a number must give a zero vector, not spread into the result.
TEST(GroundNormalWithHeight, FollowsTheHeightFunction)
{
    World world;
    struct Case { const char* name; HeightFunction height; Vec3 normal; };
    const Case cases[] = {
        {"flat", [](uint32_t, double, double) { return 3.0f; }, Vec3{0.0, 1.0, 0.0}},
        // Rising 0.5 m per metre along x: (-0.15, 0.3, 0) normalised.
        {"slope along x", [](uint32_t, double x, double) { return static_cast<float>(0.5 * x); },
         Vec3{-1.0 / std::sqrt(5.0), 2.0 / std::sqrt(5.0), 0.0}},
        {"slope along -z", [](uint32_t, double, double z) { return static_cast<float>(-z); },
         Vec3{0.0, 1.0 / std::sqrt(2.0), 1.0 / std::sqrt(2.0)}},
        {"no height", [](uint32_t, double, double) { return std::nanf(""); }, Vec3{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(groundNormalWithHeight(world, c.height, 2.0, -7.0), c.normal, 1e-6);
    }
    // Without a function it reads the World's own ground.
    const Vec3 n = groundNormalWithHeight(world, nullptr, 40.0, 25.0);
    // Repeats the sampling by hand: low side minus high side on each axis, so ground rising
    // towards +x tips the normal towards -x.
    const double dx = static_cast<double>(world.groundHeight(39.85, 25.0)) - world.groundHeight(40.15, 25.0);
    const double dz = static_cast<double>(world.groundHeight(40.0, 24.85)) - world.groundHeight(40.0, 25.15);
    // 0.09 is the square of the 0.3 m sample width, which serves as the vertical component.
    const double size = std::sqrt(dx * dx + 0.09 + dz * dz);
    expectNear(n, Vec3{dx / size, 0.3 / size, dz / size}, 1e-6);
}

// The torque is turned into the build's axes, divided there by the moments, and turned back into
// world axes.
TEST(BuildAngularAcceleration, DividesEachBodyAxisByItsMoment)
{
    Assembly build;
    build.yaw = std::numbers::pi_v<float> / 2.0f;  // x -> -z, z -> x
    DrivetrainModel model;
    // Three different moments, so dividing by the wrong axis shows up in the result.
    model.inertia = Vec3{2.0, 4.0, 8.0};
    // Torque (1, 2, 3): -3 about the body x (-1.5), 2 about y (0.5), 1 about z (0.125).
    expectNear(buildAngularAcceleration(build, model, Vec3{1.0, 2.0, 3.0}), Vec3{0.125, 0.5, 1.5}, 1e-6);
    build.yaw = 0.0f;
    build.roll = std::numbers::pi_v<float>;  // upside down: y -> -y, x -> -x
    // Both flips cancel out: torque 1 about x is -1 in the body, -0.5 after dividing by 2, and
    // +0.5 back in the world. Leaving out either turn would give the wrong sign about x and y.
    expectNear(buildAngularAcceleration(build, model, Vec3{1.0, 2.0, 3.0}), Vec3{0.5, 0.5, 0.375}, 1e-6);
}

}  // namespace
}  // namespace korvale
