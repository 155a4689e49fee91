/*
 * Runs single wheel-force passes over hand-made builds and checks the summed force and the figures
 * each pass returns. tyreWorld supplies the build and the part that sets tyre width and condition,
 * modelWith the wheels and engine, and runPass hands both to applyBuildWheelForces with a new
 * force sum. No pass moves the build, so two passes over one world differ only by what the test
 * changed in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "sim/vehicles/bearing_mechanisms.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/engine_catalogue.h"
#include "sim/vehicles/wheel_forces.h"
#include "tests/support/build_car_worlds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

constexpr float h = 1.0f / 120.0f;
constexpr float mass = 400.0f;
constexpr float g = 9.81f;
constexpr int32_t tyre = 1;  // a Wheel part, 0.28 m wide and 0.8 m across

// A build at the origin and one Wheel part the hand-made models below name.
World tyreWorld(float width, float condition)
{
    World world;
    world.jeepPresent = false;
    Assembly build;
    build.id = 1;
    world.assemblies.push_back(build);
    Part wheel = test::partOf(tyre, kindValue(PartKind::Wheel), 1, Vec3{0.0, 0.4, 0.0});
    wheel.size = Vec3{width, 0.8, 0.8};
    wheel.condition = condition;
    world.parts.push_back(wheel);
    return world;
}

// Wheels of radius 0.4 at the given build-frame centres rolling along -z, driven by
// one intact 1.6 L engine.
DrivetrainModel modelWith(const std::vector<Vec3>& centres, int32_t spinBearing = 0)
{
    DrivetrainModel model;
    model.mass = mass;
    for (const Vec3& centre : centres) {
        // All wheels name the one tyre part and so share its width and condition; a spinBearing
        // other than 0 puts them on a spin bearing.
        model.wheels.push_back(DrivetrainWheel{tyre, centre, Vec3{0.0, 0.0, -1.0}, 0.4f, true, spinBearing});
    }
    model.drivenWheelCount = static_cast<int32_t>(centres.size());
    model.engines.push_back(DrivenEngine{13, 1.0f});
    return model;
}

struct Pass {
    Vec3 force;
    WheelPassResult result;
};

// As {} these defaults mean no throttle, no brake and the engine off, which also rules out
// coasting in runPass.
struct Controls {
    float throttle = 0.0f;
    bool brake = false;
    bool running = false;
};

Pass runPass(const World& world, const DrivetrainModel& model, const Controls& controls,
             HeightFunction height = flatGround, const std::vector<Collider>& colliders = {})
{
    std::vector<BearingRotor> rotors;
    const Assembly& build = world.assemblies.front();
    BuildForceSum sum{world, rotors, build.position, Vec3{}, Vec3{}};
    // Coasting is left open only with the engine running, the brake off and the throttle under
    // 0.01 either way.
    const bool noCoast = std::fabs(controls.throttle) >= 0.01f || !controls.running || controls.brake;
    const WheelPassResult result = applyBuildWheelForces(
        world, WheelPassInput{build, model, colliders, height, controls.throttle, controls.brake, noCoast, h}, sum);
    return Pass{sum.force, result};
}

float slopeGround(uint32_t, double x, double)
{
    // Rises 0.2 m per metre along x, about 11 degrees, so downhill is -x.
    return static_cast<float>(0.2 * x);
}

float cliffGround(uint32_t, double x, double)
{
    return static_cast<float>(2.0 * x);
}

TEST(BuildWheelForces, RestingWheelsCarryAQuarterEachUpToTheCap)
{
    World world = tyreWorld(0.28f, 100.0f);
    // Wheel centres 0.4 m above the ground: each probe reaches 0.14 m into it.
    const DrivetrainModel four =
        modelWith({{-0.8, 0.4, -1.2}, {0.8, 0.4, -1.2}, {-0.8, 0.4, 1.2}, {0.8, 0.4, 1.2}});
    const Pass resting = runPass(world, four, {});
    EXPECT_EQ(resting.result.groundedWheels, 4u);
    // 400 kg times 9.81 is 3924 N, so each of the four wheels carries 981 N at 0.14 m.
    EXPECT_NEAR(resting.force.y, mass * g, 0.01);
    EXPECT_NEAR(resting.result.loadSum, mass * g, 0.01);
    ASSERT_EQ(resting.result.spins.size(), 4u);
    EXPECT_FALSE(resting.result.colliderMark);

    // Centres at -0.46 m with a reach of 0.54 m give a depth of 1 m. In proportion to 0.14 m that
    // would be about seven times the resting load, but the cap holds it at three, 11772 N.
    world.assemblies.front().position.y = -0.86;  // 1 m into the ground
    const Pass buried = runPass(world, four, {});
    EXPECT_NEAR(buried.force.y, 3.0 * mass * g, 0.01);

    world.assemblies.front().position.y = 0.2;  // clear of the ground
    const Pass lifted = runPass(world, four, {});
    EXPECT_EQ(lifted.result.groundedWheels, 0u);
    EXPECT_EQ(lifted.force, Vec3{});
    EXPECT_TRUE(lifted.result.spins.empty());
}

TEST(BuildWheelForces, DriveStopsAtFiftyForwardAndEightBackwards)
{
    struct Case { const char* name; double speed; float throttle; bool drives; };
    const Case cases[] = {
        {"forward below the limit", 49.9, 1.0f, true},
        {"forward beyond the limit", 50.1, 1.0f, false},
        {"reverse below the limit", -7.9, -1.0f, true},
        {"reverse beyond the limit", -8.1, -1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = tyreWorld(0.28f, 100.0f);
        world.assemblies.front().velocity = Vec3{0.0, 0.0, -c.speed};
        const DrivetrainModel one = modelWith({{0.0, 0.4, 0.0}});
        const Pass driven = runPass(world, one, {c.throttle, false, true});
        // Same speed with the engine off: subtracting this pass removes the rolling resistance and
        // leaves the engine's share. Neither pass coasts, as throttle in one and the stopped
        // engine in the other set noCoast.
        const Pass rolling = runPass(world, one, {0.0f, false, false});
        const double drive = -(driven.force.z - rolling.force.z);  // along the rolling direction -z
        if (c.drives) {
            // The throttle sign turns reverse speed positive: -1 times -7.9 looks up the force at
            // 7.9 m/s, and the outer factor makes the result negative.
            const float expected = c.throttle * engineWheelForce(13, static_cast<float>(c.throttle * c.speed), 0.4f);
            EXPECT_NEAR(drive, expected, 0.01);
            EXPECT_NE(drive, 0.0);
        } else {
            EXPECT_EQ(drive, 0.0);
        }
    }
}

TEST(BuildWheelForces, BrakeOnASlopeHoldsWithinTheGrip)
{
    World world = tyreWorld(0.28f, 100.0f);
    const DrivetrainModel one = modelWith({{0.0, 0.4, 0.0}});
    // Contact force straight up: nothing pushes the build down the slope.
    const Pass held = runPass(world, one, {0.0f, true, false}, slopeGround);
    ASSERT_EQ(held.result.groundedWheels, 1u);
    EXPECT_NEAR(held.force.x, 0.0, 1e-3 * held.force.y);
    EXPECT_NEAR(held.force.z, 0.0, 1e-3 * held.force.y);
    // Released, the ground pushes it downhill (-x).
    const Pass released = runPass(world, one, {}, slopeGround);
    EXPECT_LT(released.force.x, -0.1 * released.force.y);
    // A slope steeper than the grip allows is not held.
    const Pass cliff = runPass(world, one, {0.0f, true, false}, cliffGround);
    ASSERT_EQ(cliff.result.groundedWheels, 1u);
    // Holding here would take a grip near 2, while a new tyre of this width has 1.05.
    EXPECT_LT(cliff.force.x, -0.1 * cliff.force.y);
}

TEST(BuildWheelForces, GripFollowsConditionAndWidth)
{
    struct Case { float condition; float width; double grip; };
    // The expected grip is 0.4 + 0.0065 x condition, times a width factor of sqrt(half width /
    // 0.14) kept within 0.8 to 1.2. For 0.5 m at condition 100 the root is about 1.34, clamped to
    // 1.2, and 1.05 x 1.2 = 1.26. For 0.2 m at condition 50 it is about 0.85 and stays unclamped.
    const Case cases[] = {
        {1.0f, 0.28f, 0.4065},    // worn out, width factor 1
        {100.0f, 0.28f, 1.05},    // new
        {100.0f, 0.5f, 1.26},     // wide: factor clamped to 1.2
        {100.0f, 0.1f, 0.84},     // narrow: factor clamped to 0.8
        {50.0f, 0.2f, 0.725 * std::sqrt(0.1 / 0.14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.condition);
        World world = tyreWorld(c.width, c.condition);
        world.assemblies.front().velocity = Vec3{6.0, 0.0, 0.0};  // sliding sideways
        const Pass pass = runPass(world, modelWith({{0.0, 0.4, 0.0}}), {});
        ASSERT_EQ(pass.result.groundedWheels, 1u);
        // At 6 m/s of side slip the tyre force sits at its limit, so horizontal over vertical
        // force reads out the grip itself.
        EXPECT_NEAR(std::hypot(pass.force.x, pass.force.z) / pass.force.y, c.grip, 1e-4);
    }
}

TEST(BuildWheelForces, ColliderProbeTakesOnlyFlatFacesReachingDeeper)
{
    World world = tyreWorld(0.28f, 100.0f);
    world.assemblies.front().position.y = 0.1;  // the terrain probe reaches 0.04 m in
    const DrivetrainModel one = modelWith({{0.0, 0.4, 0.0}});
    const Pass ground = runPass(world, one, {});
    ASSERT_EQ(ground.result.groundedWheels, 1u);

    const auto boxAt = [](const Vec3& centre, const Vec3& half) {
        Collider c;
        c.box.centre = centre;
        c.box.halfExtents = half;
        return c;
    };
    // A slab whose top lies 0.1 m above the terrain: the tyre reaches 0.14 m into it.
    const Pass slab = runPass(world, one, {}, flatGround, {boxAt({0.0, -0.4, 0.0}, {1.0, 0.5, 1.0})});
    EXPECT_TRUE(slab.result.colliderMark);
    // The depth of 0.14 m replaces the terrain's 0.04 m instead of adding to it, so the load grows
    // 3.5 times, to the full weight on this single wheel.
    EXPECT_NEAR(slab.force.y, ground.force.y * 0.14 / 0.04, 0.05);
    EXPECT_NEAR(slab.force.y, mass * g, 0.05);
    // A wall in front of the tyre is too steep to stand on.
    const Pass wall = runPass(world, one, {}, flatGround, {boxAt({0.0, 0.5, -0.9}, {1.0, 1.0, 0.5})});
    EXPECT_FALSE(wall.result.colliderMark);
    EXPECT_EQ(wall.force, ground.force);
}

TEST(BuildWheelForces, SpinBearingWheelsGetNoEngineForce)
{
    World world = tyreWorld(0.28f, 100.0f);
    const Pass free = runPass(world, modelWith({{0.0, 0.4, 0.0}}), {1.0f, false, true});
    EXPECT_LT(free.force.z, -100.0);  // driven along -z
    const Pass spinning = runPass(world, modelWith({{0.0, 0.4, 0.0}}, 7), {1.0f, false, true});
    EXPECT_EQ(spinning.force.z, 0.0);
    EXPECT_GT(spinning.force.y, 0.0);
}

TEST(BuildWheelForces, CoastingBrakesDrivenWheelsBesidesRolling)
{
    World world = tyreWorld(0.28f, 100.0f);
    world.assemblies.front().velocity = Vec3{0.0, 0.0, -10.0};
    const DrivetrainModel one = modelWith({{0.0, 0.4, 0.0}});
    const Pass coasting = runPass(world, one, {0.0f, false, true});
    const double rolling = 0.022 * 9.81 * mass;
    const double engineBraking = mass * (0.38 + 0.018 * 10.0);
    // Rolling resistance is 86.3 N and engine braking 400 x 0.56 = 224 N, both toward +z because
    // the build moves along -z.
    EXPECT_NEAR(coasting.force.z, rolling + engineBraking, 0.05);  // against the motion
    // With the engine off noCoast is set, which leaves the rolling part alone.
    const Pass engineOff = runPass(world, one, {});
    EXPECT_NEAR(engineOff.force.z, rolling, 0.01);
    ASSERT_EQ(coasting.result.spins.size(), 1u);
    // Distance covered in one step over the radius: 10 / 120 / 0.4 is about 0.208 rad.
    EXPECT_NEAR(coasting.result.spins[0].increment, 10.0 * h / 0.4, 1e-6);
}

}  // namespace
}  // namespace korvale
