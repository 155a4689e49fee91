/*
 * Exercises stepBuildVehicles, the step that moves player-made vehicles, from single substeps
 * worked out by hand up to long runs compared bit for bit. Tests take a small world from a helper,
 * spoil or extend it, step it with a PlayerInput, and then read the assemblies and parts back. The
 * last argument but one picks the build: a test passes one id, or -1 for the shared run helper.
 * The later tests need determinism, so they compare whole worlds, a resumed copy, or recorded
 * digests. applyBuildContactImpulse is checked on its own, without a step.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>

#include "sim/characters/player_input.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/build_physics.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "sim/vehicles/awake_builds.h"
#include "sim/vehicles/part_list_revision.h"
#include "sim/vehicles/towing.h"
#include "tests/support/build_car_worlds.h"
#include "tests/support/camp_worlds.h"
#include "tests/support/mechanism_worlds.h"
#include "tests/support/records.h"
#include "tests/support/world_digest.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace buildcar;

constexpr float tick = 1.0f / 60.0f;
// Half a tick, and the length the longest step is cut into (0.25 s / 30). Tests that predict a
// velocity or an angle by hand step by this much, so only one round of integration lies between
// the start and the check.
constexpr float substep = 1.0f / 120.0f;

// The brake travels in jumpHeld, since the driver brakes with the jump input; there is no separate
// brake field to set here.
PlayerInput controls(float forward, float steer = 0.0f, bool brake = false)
{
    PlayerInput input;
    input.forward = forward;
    input.steer = steer;
    input.jumpHeld = brake;
    return input;
}

void run(World& world, const PlayerInput& input, float seconds, HeightFunction height = flatGround,
         bool collide = false)
{
    // Rounding to the nearest count matters because tick is a float: 0.25 s gives 15 steps and 1 s
    // gives 60, where plain truncation could lose one to rounding error.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / tick)); ++i) {
        world.stepBuildVehicles(input, height, collide, -1, tick);
    }
}

Assembly& carOf(World& world)
{
    // The reference points into world.assemblies, so it must not be kept across a push_back there.
    // The result of findAssembly is dereferenced unchecked: the world has to contain the car.
    return *world.findAssembly(buildcar::car);
}

// A simulated build of one plank (1 x 0.1 x 1 m) with its underside gap metres above flatGround.
World plankWorld(double gap)
{
    World world;
    world.jeepPresent = false;
    Assembly build;
    build.id = 1;
    build.simulated = true;
    // The origin is the plank's centre, half its 0.1 m thickness above the underside. A gap of
    // 0.002 therefore puts the centre at 0.052, and a negative gap buries the lower corners.
    build.position = Vec3{0.0, 0.05 + gap, 0.0};
    world.assemblies.push_back(build);
    world.nextAssemblyId = 2;
    Part plank = test::partOf(1, kindValue(PartKind::WeatheredPlank), 1, Vec3{});
    plank.size = Vec3{1.0, 0.1, 1.0};
    world.parts.push_back(plank);
    world.nextPartId = 2;
    return world;
}

// Runs through three phases of one world, each starting from the state the last one left: 1 s to
// settle, 2 s of full throttle, 3 s of braking. Two driven wheels are asserted first, because
// without a working drivetrain the later speed checks would fail for a less obvious reason.
TEST(StepBuildVehicles, CarSettlesOnItsWheelsAndDrives)
{
    World world = drivenCarWorld();
    ASSERT_EQ(world.buildDrivetrainModel(buildcar::car, true).drivenWheelCount, 2);
    run(world, PlayerInput{}, 1.0f);
    EXPECT_EQ(carOf(world).groundedWheels, 4u);
    EXPECT_NEAR(carOf(world).position.y, 0.0, 0.02);
    EXPECT_LT(length(carOf(world).velocity), 0.05);

    run(world, controls(1.0f), 2.0f);
    EXPECT_GT(carOf(world).speed, 2.0f);
    EXPECT_LT(carOf(world).position.z, -2.0);  // forward is -z
    EXPECT_EQ(carOf(world).controls.throttle, 1.0f);
    EXPECT_NE(world.findPart(rearAxle)->spinAngle, 0.0f);

    run(world, controls(0.0f, 0.0f, true), 3.0f);  // the driver's brake
    EXPECT_LT(std::fabs(carOf(world).speed), 0.05f);
}

// A steering bearing serves as the probe, because its motion has a closed form. The step is
// clamped to 0.25 s and cut into pieces of at most 1/120 s, rounding up: 0.0125 s is 1.5 pieces,
// so 2, while 0.25 s and 1 s both give 30.
TEST(StepBuildVehicles, SubstepCountFollowsTheClampedStep)
{
    struct Case { float dt; int substeps; };
    const Case cases[] = {{0.001f, 1}, {0.0125f, 2}, {0.25f, 30}, {1.0f, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        World world = drivenCarWorld();
        Part bearing = test::partOf(7, kindValue(PartKind::Bearing), buildcar::car, Vec3{0.0, 1.0, -1.4});
        bearing.parentPartId = frame;
        bearing.onRotatingFace = false;
        bearing.bearingMode = bearingModeSteering;
        world.parts.push_back(bearing);
        world.mechanicalLinks.push_back(MechanicalLink{seat, 7, mechanicalDriverLink});
        world.stepBuildVehicles(controls(0.0f, 1.0f), flatGround, false, buildcar::car, c.dt);
        // Each substep closes 1 - exp(-8 h) of the gap to -0.6; the speed is the last one's.
        const double dtc = std::min(0.25, static_cast<double>(c.dt));
        const double h = dtc / c.substeps;
        // For 0.0125 s, h is 0.00625 and q is exp(-0.05) = 0.9512. The angle becomes -0.6 * (1 -
        // 0.9048) = -0.0571 and the speed about -4.454 rad/s.
        const double q = std::exp(-8.0 * h);
        const Part& turned = *world.findPart(7);
        EXPECT_NEAR(turned.turnAngle, -0.6 * (1.0 - std::pow(q, c.substeps)), 1e-4);
        // Only this check pins the substep count. The angle depends on q to the power n, which is
        // exp(-8 dtc) however the step is cut, but the last substep's speed differs: one substep
        // of 0.0125 s would give about -4.568 instead of -4.454.
        EXPECT_NEAR(turned.bearingSpeed, -0.6 * (1.0 - q) * std::pow(q, c.substeps - 1) / h, 1e-3);
    }
}

// The build is not simulated and its engine is off, yet it is addressed by id with full input. The
// velocity and the spin angle are set to non-zero values so that any integration would show up in
// the whole-world comparison; only the stale throttle of 0.6 may go to zero.
TEST(StepBuildVehicles, ParkedBuildByIdOnlyLosesItsThrottleDemand)
{
    World world = buildCarWorld();
    carOf(world).simulated = false;
    carOf(world).controls.engineState = EngineState::Off;
    carOf(world).controls.throttle = 0.6f;
    carOf(world).velocity = Vec3{1.0, 0.0, 0.0};
    world.findPart(frontAxle)->spinAngle = 0.3f;
    World expected = world;
    expected.findAssembly(buildcar::car)->controls.throttle = 0.0f;
    world.stepBuildVehicles(controls(1.0f, 1.0f), flatGround, true, buildcar::car, tick);
    EXPECT_TRUE(world == expected);
}

TEST(StepBuildVehicles, FreeBearingSwingsOnAStillFrame)
{
    World world = mechanismRigWorld();
    // A copy, not a reference: the step writes to the same element. The comparisons below are
    // exact, so the swinging arm may not pass even a rounding-sized push back to its frame.
    const Assembly before = world.assemblies.front();
    world.stepBuildVehicles(PlayerInput{}, groundFarBelow, false, mechanismrig::build, tick);
    const Assembly& after = world.assemblies.front();
    EXPECT_LT(world.findPart(mechanismrig::bearing)->bearingSpeed, -0.1f);  // the arm at -z falls
    EXPECT_EQ(after.position, before.position);
    EXPECT_EQ(after.yaw, before.yaw);
    EXPECT_EQ(after.velocity, before.velocity);
    EXPECT_EQ(after.angularVelocity, before.angularVelocity);
}

TEST(StepBuildVehicles, WheellessBuildFallsAndLandsOnItsCorners)
{
    World world = plankWorld(50.0);
    world.assemblies.front().parkingBrake.applied = true;
    // One long step from rest gives a velocity between -2.4525 m/s, which is pure gravity for 0.25
    // s, and 98 % of that, -2.403 m/s. The 50 m of height keep the ground out of this measurement.
    world.stepBuildVehicles(PlayerInput{}, flatGround, false, -1, 0.25f);
    const double fallen = world.assemblies.front().velocity.y;
    EXPECT_LT(fallen, -0.98 * 9.81 * 0.25);
    EXPECT_GT(fallen, -9.81 * 0.25 - 1e-9);  // drag only slows it
    std::string message;
    // Adds 6 s in slices of 15 ticks, validating the world after each slice. A free fall from 50 m
    // takes about 3.2 s, which leaves nearly 3 s for the plank to come to rest.
    for (int i = 0; i < 24; ++i) {
        run(world, PlayerInput{}, 0.25f);
        ASSERT_TRUE(world.validateMechanical(message)) << message;
    }
    const Assembly& landed = world.assemblies.front();
    // Without wheels, settled has to come from corner contact alone, so the wheel count stays zero
    // while the flag is set. The height range below is wide enough for a plank standing on an
    // edge, whose centre would be 0.5 m up.
    EXPECT_EQ(landed.groundedWheels, 0u);
    EXPECT_TRUE(landed.settled);
    EXPECT_GT(landed.position.y, 0.04);  // the plank's centre, resting on the ground
    EXPECT_LT(landed.position.y, 0.6);
    EXPECT_LT(length(landed.velocity), 0.1);
}

TEST(StepBuildVehicles, SpeedsStayWithinTheCaps)
{
    World world = plankWorld(40.0);
    // Starts at about 507 m/s and 54 rad/s, far over the caps of 100 m/s and 10 rad/s. The limits
    // are asserted after the first substep too, so the excess has to be cut at once, not bled off
    // by drag. The float speed gets a wider margin than the double vectors.
    world.assemblies.front().velocity = Vec3{500.0, -80.0, 30.0};
    world.assemblies.front().angularVelocity = Vec3{0.0, 50.0, 20.0};
    for (int i = 0; i < 120; ++i) {
        world.stepBuildVehicles(PlayerInput{}, flatGround, false, -1, substep);
        ASSERT_LE(length(world.assemblies.front().velocity), 100.0 + 1e-9);
        ASSERT_LE(length(world.assemblies.front().angularVelocity), 10.0 + 1e-9);
        ASSERT_LE(std::fabs(world.assemblies.front().speed), 100.0f + 1e-4f);
    }
}

TEST(StepBuildVehicles, AxleSpinsByTheMeanOfItsWheels)
{
    World world = buildCarWorld();
    carOf(world).controls.engineState = EngineState::Off;
    carOf(world).velocity = Vec3{0.0, 0.0, -5.0};
    carOf(world).angularVelocity = Vec3{0.0, 1.0, 0.0};
    // Taken before the step, which moves the car. The yaw of 1 rad/s turns about the centre of
    // mass, so contact speeds depend on the distance from this x, not from the origin.
    const Vec3 centre = carOf(world).position + world.buildDrivetrainModel(buildcar::car, true).centreOfMass;
    world.stepBuildVehicles(PlayerInput{}, flatGround, false, -1, substep);
    // Contacts at x = -0.8 and 0.8 roll at 5 + (x - c.x) m/s: their mean is 5 - c.x.
    const double mean = (5.0 - centre.x) * substep / axleHeight;
    EXPECT_NEAR(world.findPart(frontAxle)->spinAngle, mean, 2e-6);
    EXPECT_NEAR(world.findPart(rearAxle)->spinAngle, mean, 2e-6);
}

// The table separates touching from lifting. One substep of gravity adds about 0.08 m/s, less than
// 0.7 mm of travel, so the 4 mm gap cannot close to 2 mm within the step. At 2 mm the fall is
// stopped without raising the plank; only the corners buried by 1 mm push it up.
TEST(StepBuildVehicles, CornersWithinTwoMillimetresTouchButOnlyBuriedOnesLift)
{
    struct Case { double gap; bool touches; bool lifted; };
    const Case cases[] = {{0.002, true, false}, {0.004, false, false}, {-0.001, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        World world = plankWorld(c.gap);
        const double before = world.assemblies.front().position.y;
        world.stepBuildVehicles(PlayerInput{}, flatGround, false, -1, substep);
        const Assembly& after = world.assemblies.front();
        EXPECT_EQ(after.settled, c.touches);
        EXPECT_EQ(after.position.y > before, c.lifted);
        if (c.touches) {
            EXPECT_GE(after.velocity.y, -1e-9);  // the downward motion was stopped
        }
    }
}

// Puts a complete twin car 10 m to the side, with its own fuel and drive link, so it could drive
// if the input reached it. Its standstill and zero throttle then show that the input went to the
// driver's build only.
TEST(StepBuildVehicles, InputOnlyMovesTheDrivenBuild)
{
    World world = drivenCarWorld();
    Assembly other = carOf(world);
    other.id = 2;
    other.position = Vec3{10.0, 0.0, 0.0};
    world.assemblies.push_back(other);
    world.nextAssemblyId = 3;
    // The count is fixed before the loop because the loop appends to the same vector. Each part is
    // copied by value first, as a push_back may move the storage.
    const std::size_t count = world.parts.size();
    for (std::size_t i = 0; i < count; ++i) {
        Part copy = world.parts[i];
        copy.id += 10;
        // Zero means no parent and must stay zero; shifting it to 10 would hang the twin's root on
        // a part id that is not its own. Other parents shift with the ids, keeping the twin's tree
        // apart from the first car's.
        copy.parentPartId = copy.parentPartId == 0 ? 0 : copy.parentPartId + 10;
        copy.assemblyId = 2;
        world.parts.push_back(copy);
    }
    world.nextPartId = 20;
    world.fuelLines.push_back(FuelLine{tank + 10, engine + 10, {}});
    world.mechanicalLinks.push_back(MechanicalLink{engine + 10, rearAxle + 10, mechanicalDriveLink});
    run(world, controls(1.0f, 0.0f), 2.0f);
    EXPECT_GT(world.findAssembly(1)->speed, 2.0f);
    EXPECT_EQ(world.findAssembly(1)->controls.throttle, 1.0f);
    EXPECT_LT(std::fabs(world.findAssembly(2)->speed), 0.05f);
    EXPECT_EQ(world.findAssembly(2)->controls.throttle, 0.0f);
    EXPECT_NEAR(world.findAssembly(2)->position.z, 0.0, 0.02);
}

TEST(StepBuildVehicles, BadStepOrUnknownBuildChangesNoBuild)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite steps have to be rejected before anything is written. The
    // car already rolls at 3 m/s, so even a partial step would alter the world. Infinity is
    // refused outright, not clamped like the finite 1 s step.
    for (float dt : {0.0f, -0.1f, nan, inf}) {
        SCOPED_TRACE(dt);
        World world = drivenCarWorld();
        carOf(world).velocity = Vec3{0.0, 0.0, -3.0};
        const World before = world;
        world.stepBuildVehicles(controls(1.0f, 1.0f), flatGround, true, -1, dt);
        EXPECT_TRUE(world == before);
    }
    World world = drivenCarWorld();
    carOf(world).velocity = Vec3{0.0, 0.0, -3.0};
    const World before = world;
    world.stepBuildVehicles(controls(1.0f, 1.0f), flatGround, true, 999, tick);
    // For an unknown build id, the check covers builds and parts only, not the rest of the world.
    EXPECT_TRUE(world.assemblies == before.assemblies);
    EXPECT_TRUE(world.parts == before.parts);
}

// Every stored number of the builds and parts the physics writes, compared by bits.
bool sameBits(const World& a, const World& b)
{
    // Comparing bit patterns is stricter than ==: 0.0 and -0.0 differ here, and two NaNs with the
    // same bits match. The width is chosen with if constexpr because bit_cast does not compile
    // between types of different sizes.
    const auto same = [](auto x, auto y) {
        if constexpr (sizeof(x) == 8) {
            return std::bit_cast<uint64_t>(x) == std::bit_cast<uint64_t>(y);
        } else {
            return std::bit_cast<uint32_t>(x) == std::bit_cast<uint32_t>(y);
        }
    };
    const auto sameVec = [&same](const Vec3& x, const Vec3& y) {
        return same(x.x, y.x) && same(x.y, y.y) && same(x.z, y.z);
    };
    if (a.assemblies.size() != b.assemblies.size() || a.parts.size() != b.parts.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.assemblies.size(); ++i) {
        const Assembly& x = a.assemblies[i];
        const Assembly& y = b.assemblies[i];
        if (!sameVec(x.position, y.position) || !same(x.yaw, y.yaw) || !same(x.pitch, y.pitch)
            || !same(x.roll, y.roll) || !sameVec(x.velocity, y.velocity)
            || !sameVec(x.angularVelocity, y.angularVelocity) || !same(x.speed, y.speed)
            || !same(x.towedWheelAngle, y.towedWheelAngle) || !same(x.controls.rpm, y.controls.rpm)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < a.parts.size(); ++i) {
        const Part& x = a.parts[i];
        const Part& y = b.parts[i];
        if (!same(x.spinAngle, y.spinAngle) || !same(x.turnAngle, y.turnAngle)
            || !same(x.bearingSpeed, y.bearingSpeed)) {
            return false;
        }
    }
    return true;
}

// The car on the seed-1977 fuel station's forecourt, 8 m before the shop's front wall
// (z = -70 between x = 40 and 46.6) and heading into it, the player driving.
World carBeforeTheShopWorld()
{
    World world = drivenCarWorld();
    // Midway along the wall, (40 + 46.6) / 2, so the car meets its face and not a corner.
    const double x = 43.3;
    const double z = -62.0;
    carOf(world).position = Vec3{x, world.groundHeight(x, z), z};
    return world;
}

TEST(StepBuildVehicles, FullThrottleIntoAWallStopsThere)
{
    World world = carBeforeTheShopWorld();
    // Guards against a hollow pass: with no colliders near the start, there would be no wall to
    // stop the car.
    ASSERT_FALSE(world.staticCollidersNear(8.0f, carOf(world).position).empty());
    for (int i = 0; i < 360; ++i) {
        world.stepBuildVehicles(controls(1.0f), nullptr, true, -1, tick);
        ASSERT_TRUE(isFinite(carOf(world).position));
        // The frame's front never passes the wall's face.
        ASSERT_GT(carOf(world).position.z - 1.5, -70.1);
        std::string message;
        ASSERT_TRUE(world.validateMechanical(message)) << message;
    }
    EXPECT_FALSE(world.vehicleImpacts.empty());
    EXPECT_LT(carOf(world).position.z, -66.0);  // it did reach the wall
    EXPECT_LT(std::fabs(carOf(world).speed), 2.0f);
}

TEST(StepBuildVehicles, SameWorldAndInputsGiveTheSameWorldBitForBit)
{
    World first = carBeforeTheShopWorld();
    Part bearing = test::partOf(7, kindValue(PartKind::Bearing), buildcar::car, Vec3{0.6, 1.0, 0.0});
    bearing.parentPartId = frame;
    bearing.onRotatingFace = false;
    bearing.bearingMode = bearingModeFree;
    bearing.roll = -std::numbers::pi_v<float> / 2.0f;
    first.parts.push_back(bearing);
    Part arm = test::partOf(8, kindValue(PartKind::WeatheredPlank), buildcar::car, Vec3{0.6, 1.0, -0.5});
    arm.parentPartId = 7;
    first.parts.push_back(arm);
    // Copied after the bearing and arm are added, so both worlds start equal. They are then
    // stepped in turn, which would expose state shared between them.
    World second = first;
    World copy;
    for (int i = 0; i < 240; ++i) {
        const PlayerInput input = controls(i < 120 ? 0.7f : -0.4f, std::sin(0.05f * i), i > 200);
        first.stepBuildVehicles(input, nullptr, true, -1, tick);
        second.stepBuildVehicles(input, nullptr, true, -1, tick);
        if (i == 99) {
            // Holds the state after step 99, so the resumed run starts at 100 with the same input
            // formula. Ending on the same bits shows that the step depends on nothing that copying
            // a World leaves behind.
            copy = first;
        }
    }
    EXPECT_TRUE(sameBits(first, second));
    EXPECT_TRUE(first == second);
    for (int i = 100; i < 240; ++i) {
        const PlayerInput input = controls(i < 120 ? 0.7f : -0.4f, std::sin(0.05f * i), i > 200);
        copy.stepBuildVehicles(input, nullptr, true, -1, tick);
    }
    EXPECT_TRUE(sameBits(copy, first));
    // Proves the free arm really swung; otherwise the comparisons would say nothing about
    // bearings.
    EXPECT_NE(first.findPart(7)->turnAngle, 0.0f);
}

TEST(ApplyBuildContactImpulse, BouncesOffTheNormalAndRecordsTheChange)
{
    World world = buildCarWorld();
    const DrivetrainModel model = world.buildDrivetrainModel(buildcar::car, true);
    carOf(world).velocity = Vec3{0.0, 0.0, -5.0};
    // Straight ahead of the centre of mass: no turn, the normal speed reversed at 4 %.
    const Vec3 point = carOf(world).position + model.centreOfMass + Vec3{0.0, 0.0, -2.0};
    applyBuildContactImpulse(world, buildcar::car, model, model.centreOfMass, 0.04f, point, Vec3{0.0, 0.0, 1.0});
    EXPECT_NEAR(carOf(world).velocity.z, 0.2, 1e-6);
    EXPECT_NEAR(length(carOf(world).angularVelocity), 0.0, 1e-6);
    ASSERT_EQ(world.vehicleImpacts.size(), 1u);

    // The same contact again, with the car now leaving at 0.2 m/s: nothing may change, so no
    // second impact is recorded either.
    const World before = world;
    applyBuildContactImpulse(world, buildcar::car, model, model.centreOfMass, 0.04f, point, Vec3{0.0, 0.0, 1.0});
    EXPECT_TRUE(world == before);  // already separating
}

// A small running car (frame, driver seat, engine, tank, two axles) at rest on the
// World's ground at (x, z), heading -z.
int32_t addRunningCar(World& world, double x, double z)
{
    const int32_t id = world.nextAssemblyId;
    Assembly& build = test::addBuild(world, id, Vec3{x, world.groundHeight(x, z), z});
    build.simulated = true;
    build.controls.engineState = EngineState::Running;
    // Ids follow the order of the add calls below: frame first, seat first + 1, engine first + 2,
    // tank first + 3, front axle first + 4, rear axle first + 5. The links at the end and the
    // caller's seat id count on this order.
    const int32_t first = world.nextPartId;
    const auto add = [&](int32_t kind, const Vec3& at) -> Part& {
        Part part = test::partOf(world.nextPartId++, kind, id, at);
        part.parentPartId = part.id == first ? 0 : first;
        part.onRotatingFace = false;
        world.parts.push_back(part);
        // This reference is good only until the next add grows the vector, so callers set their
        // fields at once.
        return world.parts.back();
    };
    add(0, Vec3{0.0, 0.9, 0.0}).size = Vec3{1.4, 0.1, 3.0};
    add(14, Vec3{0.0, 1.3, 0.3});
    add(13, Vec3{0.0, 1.25, -0.9});
    add(61, Vec3{0.4, 1.1, 1.0}).contents = FluidMixture{0.0f, 40.0f, 0.0f, 0.0f, true};
    for (const double axleZ : {-1.2, 1.2}) {
        Part& axle = add(5, Vec3{0.0, axleHeight, axleZ});
        axle.flags = 3u;
        axle.size = Vec3{1.6, 0.2, 0.2};
    }
    world.fuelLines.push_back(FuelLine{first + 3, first + 2, {}});
    world.mechanicalLinks.push_back(MechanicalLink{first + 2, first + 5, mechanicalDriveLink});
    // The parts went straight into the vector, so the change is announced by hand, once the list
    // is complete.
    notePartListChanged(world);
    return id;
}

// The server's vehicle ring for the acting player's input: free mechanisms, each awake
// build by id, towing, contacts between bodies, crashes.
void vehicleTick(World& world, const PlayerInput& input, HeightFunction height)
{
    // The old positions and the awake set are both read before anything moves. The set yields ids
    // in ascending order, which keeps the stepping order, and so the digests, repeatable.
    const std::map<int32_t, Vec3> before = world.vehiclePositions();
    const std::set<int32_t> awake = world.buildBoundingRadii(buildWakeDistance).awakeBuilds;
    world.stepBuildVehicles(input, height, true, 0, tick);
    for (const int32_t id : awake) {
        world.stepBuildVehicles(input, height, true, id, tick);
    }
    std::vector<TowingSpeedReport> reports;
    world.stepTowing(&reports, tick);
    world.stepVehicleAssemblies(before, {});
    world.stepVehicleCrashes();
}

TEST(StepBuildVehicles, RecordedRunsRepeatToTheBit)
{
    // Digests recorded from runs of the plain steps; a faster step must land on the same
    // bits: the camp's parked stock beside a player, cars driven into it, rigs whose
    // bearings swing or are driven, a car on flat ground.
    struct Case {
        const char* name;
        World world;
        PlayerInput input;
        HeightFunction height;
        int frames;
        uint64_t digest;
    };
    World camp = newCampWorld();
    camp.playerPosition = camp.campPosition + Vec3{0.0, 0.0, 8.0};
    World traffic = camp;
    // The seat is the second part addRunningCar adds, so its id must be worked out before the call
    // advances nextPartId. Only the first car gets the driver; the second merely runs its engine.
    const int32_t seat = traffic.nextPartId + 1;
    const int32_t first = addRunningCar(traffic, camp.campPosition.x + 6.0, camp.campPosition.z + 14.0);
    addRunningCar(traffic, camp.campPosition.x - 6.0, camp.campPosition.z + 14.0);
    traffic.inDriverSeat = true;
    traffic.seatAssemblyId = first;
    traffic.seatPartId = seat;
    traffic.updateSeatedPlayer();
    World steered = drivenCarWorld();
    Case cases[] = {
        {"camp stock", camp, PlayerInput{}, nullptr, 90, 2696860367307987922ull},
        {"cars among the stock", traffic, controls(1.0f, 0.4f), nullptr, 150, 9588039302835335337ull},
        {"swinging arm", mechanismRigWorld(), PlayerInput{}, groundFarBelow, 90, 16448380850214614352ull},
        {"powered arm", poweredRigWorld(), controls(1.0f), groundFarBelow, 90, 2261158312555435934ull},
        {"car steering", steered, controls(0.8f, -0.6f), flatGround, 120, 12980541507052051543ull},
    };
    for (Case& c : cases) {
        for (int f = 0; f < c.frames; ++f) {
            vehicleTick(c.world, c.input, c.height);
        }
        // A digest sees only the final state. Deliberately changing the physics, or the order of
        // steps in vehicleTick, moves these values as well, so they must be recorded again then.
        EXPECT_EQ(worldDigest(c.world), c.digest) << c.name;
    }
}

}  // namespace
}  // namespace korvale
