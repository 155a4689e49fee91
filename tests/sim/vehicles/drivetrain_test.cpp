#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <set>
#include <string>

#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_links.h"
#include "tests/support/engine_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace drivetrainrig;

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
    EXPECT_GT(summary.mass, 36.0f);

    const DrivetrainModel model = world.buildDrivetrainModel(car);
    ASSERT_EQ(model.wheels.size(), 4u);
    EXPECT_EQ(model.wheels[0].partId, rearWheel);
    EXPECT_TRUE(model.wheels[0].driven);
    EXPECT_EQ(model.wheels[0].radius, 0.35f);
    EXPECT_EQ(model.wheels[0].spinBearingId, rearBearing);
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

TEST(BuildDrivetrainModel, AxleWheelsNeedTheirBitConditionAndAxle)
{
    struct Case { const char* name; uint32_t flags; float axleCondition; float side0; float side1; int wheels; };
    const Case cases[] = {
        {"both fitted", 3u, 100.0f, 100.0f, 100.0f, 2},
        {"only side 1", 2u, 100.0f, 100.0f, 100.0f, 1},
        {"side 0 wheel wrecked", 3u, 100.0f, 0.0f, 100.0f, 1},
        {"broken axle", 3u, 0.0f, 100.0f, 100.0f, 0},
    };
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
        ASSERT_EQ(model.wheels.size(), 2u + static_cast<std::size_t>(c.wheels));
        if (c.axleCondition > 0.0f) {
            // Each counted wheel weighs the 18 kg of a Wheel item.
            EXPECT_NEAR(model.mass - bare, 18.0f * static_cast<float>(c.wheels), 1e-3f);
        }
        if (c.wheels == 1) {
            EXPECT_NEAR(model.wheels[2].centre.x, c.flags == 2u || c.side0 == 0.0f ? 0.8 : -0.8, 1e-9);
        }
    }
}

TEST(BuildDrivetrainModel, WheelsRollTheWayTheDriverFaces)
{
    World world = drivetrainRigWorld();
    world.findPart(seat)->yaw = std::numbers::pi_v<float>;
    const DrivetrainModel model = world.buildDrivetrainModel(car);
    for (const DrivetrainWheel& wheel : model.wheels) {
        EXPECT_NEAR(wheel.forward.z, 1.0, 1e-6);
    }
    EXPECT_NEAR(world.driverForwardInBuild(car).z, 1.0, 1e-6);

    // An upright axle has no rolling direction.
    world.findPart(axle)->roll = std::numbers::pi_v<float> / 2.0f;
    EXPECT_NEAR(length(world.buildDrivetrainModel(car).wheels[2].forward), 0.0, 1e-12);
    world.parts.erase(world.parts.begin() + (seat - 1));
    EXPECT_EQ(world.driverForwardInBuild(car), (Vec3{0.0, 0.0, -1.0}));
}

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
    ASSERT_TRUE(world.setBearingMode(rearBearing, bearingModeSteering, message));
    EXPECT_EQ(world.buildSteeringModel(car, 0), (std::set<int32_t>{frontBearing, rearBearing}));
    ASSERT_TRUE(world.setBearingMode(rearBearing, bearingModeFree, message));
    EXPECT_EQ(world.buildSteeringModel(car, 0), (std::set<int32_t>{frontBearing}));

    world.findPart(seat)->condition = 0.0f;
    EXPECT_EQ(world.buildSteeringModel(car, 0), (std::set<int32_t>{}));
}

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
    EXPECT_EQ(world.analyzeDrivetrain(2).mass, 6.0f);
}

}  // namespace
}  // namespace korvale
