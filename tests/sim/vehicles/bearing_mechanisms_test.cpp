/*
 * Exercises bearings, from what they carry to how motors, gravity and ground turn them. A substep
 * builds the drivetrain model, gathers the build's rotors from the world and steps them; the
 * outcome lands in the bearing part's bearingSpeed and turnAngle, which the tests read back. Many
 * expected numbers are worked by hand from the same step: add torque over inertia, damp by
 * exp(-0.08 h), then turn by the new speed. Free and jeep-mounted mechanisms go through
 * stepFreeMechanisms instead, which must agree with plain substeps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "sim/characters/player_input.h"
#include "sim/construction/part_geometry.h"
#include "sim/mechanics/vehicle_controls.h"
#include "sim/vehicles/bearing_mechanisms.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/mechanical_link.h"
#include "sim/vehicles/mechanical_links.h"
#include "tests/support/mechanism_worlds.h"
#include "tests/support/records.h"
#include "tests/support/vec_checks.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace mechanismrig;

// A substep lasts 1/120 s, so one 1/60 s call of stepFreeMechanisms covers two of them.
constexpr float h = 1.0f / 120.0f;
const Vec3 downwards{0.0, -9.81, 0.0};

// One substep of the rig's rotors, as the build physics runs it.
void substep(World& world, const PlayerInput& input, HeightFunction height = groundFarBelow,
             const Vec3& gravity = downwards)
{
    // Model and rotors are rebuilt from the world on each call, so changes a test makes between
    // substeps take effect in the next one.
    const DrivetrainModel model = world.buildDrivetrainModel(build, true);
    std::vector<BearingRotor> rotors = world.gatherBearingRotors(build);
    world.stepBearingRotors(build, model, rotors, input, h, height, gravity);
}

PlayerInput throttleOf(float throttle)
{
    PlayerInput input;
    input.forward = throttle;
    return input;
}

TEST(BearingMechanisms, RidesOnlyThroughTheRotatingFace)
{
    World world = mechanismRigWorld();
    Part onArm = test::partOf(4, kindValue(PartKind::WeatheredPlank), build, Vec3{0.0, pivotY, -1.5});
    // Hanging on the arm is enough to ride along, since the arm itself sits on the rotating face.
    // For part 5 below its own face flag decides, because it hangs directly on the bearing.
    onArm.parentPartId = arm;
    onArm.onRotatingFace = false;  // fixed to the arm, which turns
    world.parts.push_back(onArm);
    Part beside = test::partOf(5, kindValue(PartKind::WeatheredPlank), build, Vec3{0.0, pivotY, 1.0});
    beside.parentPartId = bearing;
    beside.onRotatingFace = false;  // on the bearing's fixed side
    world.parts.push_back(beside);
    // The copy keeps the original's parent and changes just its id and build, so the build has to
    // be compared too.
    Part elsewhere = world.parts[1];
    elsewhere.id = 6;
    elsewhere.assemblyId = 2;
    world.parts.push_back(elsewhere);
    Storage crate;
    crate.id = 3;
    crate.assemblyId = build;
    crate.parentPartId = arm;
    crate.pivotsWithParent = false;
    world.storages.push_back(crate);
    // Taken after the last push_back, because growing the vector could move the parts and leave
    // the reference dangling.
    const Part& b = *world.findPart(bearing);

    struct Case { const char* name; Part part; bool rides; };
    const Case cases[] = {
        {"the arm on its face", *world.findPart(arm), true},
        {"a part fixed to the arm", *world.findPart(4), true},
        {"a part on the fixed side", *world.findPart(5), false},
        {"a part of another build", *world.findPart(6), false},
        {"the bearing itself", b, false},
        {"a storage hung on the arm", storageAsPart(crate), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(world.ridesOnBearing(c.part, b), c.rides);
    }
    EXPECT_EQ(partMass(*world.findPart(arm)), 4.0f);
    Part axle = test::partOf(7, kindValue(PartKind::TrailerAxle), build, Vec3{});
    axle.flags = 3u;
    // Two set flag bits add 18 kg each to the axle's 30 kg, 66 kg in all.
    EXPECT_EQ(partMass(axle), 30.0f + 2.0f * 18.0f);
}

TEST(BearingMechanisms, AFreeBearingFallsByTheHandWorkedAmount)
{
    World world = mechanismRigWorld();
    const std::vector<BearingRotor> rotors = world.gatherBearingRotors(build);
    ASSERT_EQ(rotors.size(), 1u);
    // 0.001 + 4 kg x ((0.125^2 + 2^2) / 12 + 1^2): the plank about its own x axis, 1 m out.
    const double inertia = 0.001 + 4.0 * ((0.125 * 0.125 + 4.0) / 12.0 + 1.0);
    EXPECT_NEAR(rotors[0].inertia, inertia, 1e-5);
    EXPECT_NEAR(rotors[0].axis.x, 1.0, 1e-7);

    substep(world, PlayerInput{});
    // Torque is 4 x 9.81 x 1 = 39.24 N m, and over an inertia of about 5.34 that gives 7.35
    // rad/s^2. One substep adds about 0.0612 rad/s, and the damping is applied after the gain.
    const double gain = h * 9.81 * 4.0 / inertia * std::exp(-0.08 * h);
    const Part& b = *world.findPart(bearing);
    EXPECT_NEAR(b.bearingSpeed, -gain, 1e-6);  // the arm falls: negative about +x
    // The angle moves by the new speed times h, so it changes in the very first substep even
    // though the arm started at rest.
    EXPECT_NEAR(b.turnAngle, -gain * h, 1e-8);
}

TEST(BearingMechanisms, AppliedForcesTurnTheRotorsCarryingThem)
{
    World world = mechanismRigWorld();
    std::vector<BearingRotor> rotors = world.gatherBearingRotors(build);
    // The build's moments are taken about (0, 1, 0), while the rotor uses its own pivot. A
    // vertical force 1 m along z gives the same 10 N m about x for both, whatever the height.
    BuildForceSum sum{world, rotors, Vec3{0.0, 1.0, 0.0}, Vec3{}, Vec3{}};
    // 10 N down at the arm's centre: 10 N m against +x, for the rotor and the build alike.
    sum.applyAt(Vec3{0.0, -10.0, 0.0}, Vec3{0.0, pivotY, -1.0}, arm);
    EXPECT_NEAR(rotors[0].torque, -10.0f, 1e-5f);
    sum.applyAt(Vec3{0.0, -10.0, 0.0}, Vec3{0.0, pivotY, -1.0}, engine);  // not carried
    sum.applyAt(Vec3{0.0, -10.0, 0.0}, Vec3{0.0, pivotY, -1.0}, 0);       // no part
    EXPECT_NEAR(rotors[0].torque, -10.0f, 1e-5f);
    EXPECT_EQ(sum.force, (Vec3{0.0, -30.0, 0.0}));
    EXPECT_EQ(sum.torque, (Vec3{-30.0, 0.0, 0.0}));
}

TEST(BearingMechanisms, PoweredBearingsFollowTheThrottle)
{
    // Gain 8 (12 - w) against the damping exp(-0.08 h) settles at 96 h q / (1 - q + 8 h q).
    const double q = std::exp(-0.08 * h);
    // Found by setting w = q (w + 8 h (12 - w)) and solving for w. Damping keeps the speed a
    // little under the target of 12, at about 11.88.
    const double settled = 96.0 * h * q / (1.0 - q + 8.0 * h * q);
    ASSERT_NEAR(settled, 11.89, 0.01);
    struct Case { const char* name; bool reversed; bool wheel; float throttle; double speed; };
    // Half throttle halves the target and so the settled speed. The reversed flag and a backwards
    // wheel each flip the sign, so together they cancel.
    const Case cases[] = {
        {"forward", false, false, 1.0f, settled},
        {"half throttle", false, false, 0.5f, settled / 2.0},
        {"reversed", true, false, 1.0f, -settled},
        {"its wheel faces backwards", false, true, 1.0f, -settled},
        {"reversed with a backwards wheel", true, true, 1.0f, settled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = poweredRigWorld();
        Part& b = *world.findPart(bearing);
        b.bearingReversed = c.reversed;
        b.bearingMaxTorque = 1e6f;
        if (c.wheel) {
            Part wheel = test::partOf(5, kindValue(PartKind::Wheel), build, Vec3{0.2, pivotY, 0.0});
            wheel.parentPartId = bearing;
            world.parts.push_back(wheel);
        }
        // 2400 substeps are 20 s. Each one shrinks the distance to the settled speed to about 93
        // percent, so practically nothing of the start remains.
        for (int i = 0; i < 2400; ++i) {
            substep(world, throttleOf(c.throttle));
        }
        EXPECT_NEAR(world.findPart(bearing)->bearingSpeed, c.speed, 2e-3);
    }
}

// The motor torque of one substep from the speed change, with no load torque.
float motorTorque(World& world, const PlayerInput& input, float startSpeed)
{
    world.findPart(bearing)->bearingSpeed = startSpeed;
    // Calling at(0) throws when the bearing has no rotor, so this helper does not suit a broken
    // bearing; that case calls substep directly.
    const float inertia = world.gatherBearingRotors(build).at(0).inertia;
    substep(world, input);
    const double q = std::exp(-0.08 * h);
    // Undoes the step end = q (start + T h / I): dividing by q removes the damping, and the
    // remaining speed change times I / h is the torque T.
    return static_cast<float>((world.findPart(bearing)->bearingSpeed / q - startSpeed) * inertia / h);
}

TEST(BearingMechanisms, MotorTorqueIsLimitedByBearingAndEngines)
{
    struct Case { const char* name; int engines; float engineCondition; float bearingCondition; float limit; };
    // The limit is 2 N m scaled by condition: an engine at half gives 1, a bearing at 25 percent
    // gives 0.5. Engine shares stop at 1, so a second intact engine adds nothing.
    const Case cases[] = {
        {"one intact engine", 1, 100.0f, 100.0f, 2.0f},
        {"one engine at half condition", 1, 50.0f, 100.0f, 1.0f},
        {"two intact engines clamp to one", 2, 100.0f, 100.0f, 2.0f},
        {"a worn bearing", 1, 100.0f, 25.0f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = poweredRigWorld();
        world.findPart(bearing)->bearingMaxTorque = 2.0f;  // binds at once
        world.findPart(bearing)->condition = c.bearingCondition;
        world.findPart(engine)->condition = c.engineCondition;
        if (c.engines == 2) {
            world.parts.push_back(test::partOf(6, kindValue(PartKind::GasolineEngine1600), build, Vec3{0.0, 1.0, 2.0}));
            world.mechanicalLinks.push_back(MechanicalLink{6, bearing, mechanicalDriveLink});
        }
        EXPECT_NEAR(motorTorque(world, throttleOf(1.0f), 0.0f), c.limit, 1e-3f);
    }

    // A simulated build takes the motor's reaction: -e h about the axis through its inertia.
    World moving = poweredRigWorld();
    moving.assemblies[0].simulated = true;
    moving.findPart(bearing)->bearingMaxTorque = 2.0f;
    const DrivetrainModel model = moving.buildDrivetrainModel(build, true);
    const Vec3 axis = moving.gatherBearingRotors(build).at(0).axis;
    substep(moving, throttleOf(1.0f));
    test::expectNear(moving.assemblies[0].angularVelocity,
                     buildAngularAcceleration(moving.assemblies[0], model, axis) * (-2.0 * h), 1e-9);
    EXPECT_LT(moving.assemblies[0].angularVelocity.x, 0.0);

    // Idle, the motor holds the spin back with at most 18 percent of its limit.
    World idle = poweredRigWorld();
    // The holding torque is 0.3 x inertia x speed until it meets the cap. At 80 rad/s the cap of
    // 0.18 x 120 = 21.6 N m binds; at 2 rad/s the plain product applies, as the next case shows.
    EXPECT_NEAR(motorTorque(idle, PlayerInput{}, 80.0f), -0.18f * 120.0f, 1e-2f);
    World slow = poweredRigWorld();
    const float inertia = slow.gatherBearingRotors(build).at(0).inertia;
    EXPECT_NEAR(motorTorque(slow, PlayerInput{}, 2.0f), -0.3f * inertia * 2.0f, 1e-3f);

    // No motor for a broken bearing, a stopped engine or a player who is not driving.
    World broken = poweredRigWorld();
    broken.findPart(bearing)->condition = 0.0f;
    broken.findPart(bearing)->bearingSpeed = 3.0f;
    // A broken bearing yields no rotor at all, so the step passes it by and its speed of 3 is kept
    // without even damping.
    EXPECT_TRUE(broken.gatherBearingRotors(build).empty());
    substep(broken, throttleOf(1.0f));
    EXPECT_EQ(broken.findPart(bearing)->bearingSpeed, 3.0f);
    World stopped = poweredRigWorld();
    stopped.assemblies[0].controls.engineState = EngineState::Off;
    EXPECT_NEAR(motorTorque(stopped, throttleOf(1.0f), 0.0f), 0.0f, 1e-4f);
    World passenger = poweredRigWorld();
    passenger.inDriverSeat = false;
    EXPECT_NEAR(motorTorque(passenger, throttleOf(1.0f), 0.0f), 0.0f, 1e-4f);
}

TEST(BearingMechanisms, SpeedAndAngleStayInRangeOverLongRuns)
{
    World world = poweredRigWorld();
    Part& b = *world.findPart(bearing);
    b.bearingMaxSpeed = 500.0f;
    b.bearingMaxTorque = 1e6f;
    float fastest = 0.0f;
    for (int i = 0; i < 6000; ++i) {
        substep(world, throttleOf(1.0f));
        const Part& now = *world.findPart(bearing);
        // At 80 rad/s a substep turns 80 / 120 = 0.67 rad, so the angle has to wrap many times
        // during the 50 s.
        ASSERT_LE(std::abs(now.turnAngle), std::numbers::pi_v<float>);
        fastest = std::max(fastest, std::abs(now.bearingSpeed));
    }
    // Exact equality holds because the speed is clamped to 80, although the bearing asks for 500,
    // and does not merely approach it.
    EXPECT_EQ(fastest, 80.0f);

    World swinging = mechanismRigWorld();
    for (int i = 0; i < 6000; ++i) {
        substep(swinging, PlayerInput{});
        const Part& now = *swinging.findPart(bearing);
        ASSERT_LE(std::abs(now.turnAngle), std::numbers::pi_v<float>);
        ASSERT_LE(std::abs(now.bearingSpeed), 80.0f);
    }
}

// The arguments go unused: the ground has one height everywhere. The arm is 0.125 m thick, so
// 0.0625 below the pivot is its underside.
float groundAtPivot(uint32_t, double, double)
{
    return static_cast<float>(pivotY) - 0.0625f + 0.05f;  // 5 cm above the arm's underside
}

TEST(BearingMechanisms, GroundContactTurnsADippingPartBack)
{
    struct Case { const char* name; double armLength; float speed; float turn; float speedAfter; };
    const Case cases[] = {
        // 5 cm at the end of a 2 m lever: 0.025 rad lifts it out; the twin corner is then clear.
        {"long lever", 2.0, 0.0f, 0.025f, 0.0f},
        // A 0.2 m lever would need 0.25 rad: each of the two dipping corners turns 0.12.
        {"short lever", 0.2, 0.0f, 0.24f, 0.0f},
        {"spinning further in is stopped", 2.0, -1.0f, 0.025f, 0.0f},
        {"spinning out keeps its speed", 2.0, 1.0f, 0.025f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = mechanismRigWorld();
        Part& a = *world.findPart(arm);
        a.size = Vec3{0.375, 0.125, c.armLength};
        a.position = Vec3{0.0, pivotY, -c.armLength / 2.0};
        world.findPart(bearing)->bearingSpeed = c.speed;
        world.rotorGroundContact(bearing, build, groundAtPivot, *world.findPart(arm));
        EXPECT_NEAR(world.findPart(bearing)->turnAngle, c.turn, 2e-4f);
        // A positive turn lifts the arm, so a speed of -1 drives it into the ground and is zeroed,
        // while +1 leads out and is kept.
        EXPECT_EQ(world.findPart(bearing)->bearingSpeed, c.speedAfter);
    }

    // Wheels never touch the ground here, and nothing happens for what the bearing does not carry.
    World world = mechanismRigWorld();
    // Sunk half a metre, the copy made below is deep in the ground, so its kind is what keeps it
    // from turning the bearing.
    world.findPart(arm)->position.y = pivotY - 0.5;
    Part wheel = *world.findPart(arm);
    wheel.kind = kindValue(PartKind::Wheel);
    world.rotorGroundContact(bearing, build, groundAtPivot, wheel);
    world.rotorGroundContact(bearing, build, groundAtPivot, *world.findPart(engine));
    EXPECT_EQ(world.findPart(bearing)->turnAngle, 0.0f);
}

TEST(BearingMechanisms, FreeMechanismsMoveOnlyNearAPlayer)
{
    struct Case { const char* name; double distance; bool serverList; bool moves; };
    const Case cases[] = {
        {"263 m from the player", 263.0, false, true},
        {"300 m from every player", 300.0, false, false},
        {"300 m, but another player is near", 300.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = freeMechanismWorld(c.distance, false);
        if (c.serverList) {
            world.activePlayerPositionsInUse = true;
            // The near player comes second, so the search must not stop at the first, distant one.
            world.activePlayerPositions = {Vec3{-5000.0, 0.0, 0.0}, Vec3{c.distance, 0.0, 40.0}};
        }
        const World before = world;
        world.stepFreeMechanisms(PlayerInput{}, groundFarBelow, false, 1.0f / 60.0f);
        EXPECT_EQ(world.findPart(bearing)->bearingSpeed != 0.0f, c.moves);
        EXPECT_EQ(world.findPart(bearing)->turnAngle != 0.0f, c.moves);
        // Only the bearing's turn and speed may change.
        Part restored = *world.findPart(bearing);
        restored.turnAngle = 0.0f;
        restored.bearingSpeed = 0.0f;
        *world.findPart(bearing) = restored;
        EXPECT_TRUE(world == before);
    }

    // Two substeps of the free fall, as the build physics would run them.
    World free = freeMechanismWorld(0.0, false);
    free.stepFreeMechanisms(PlayerInput{}, groundFarBelow, false, 1.0f / 60.0f);
    World asBuild = mechanismRigWorld();
    substep(asBuild, PlayerInput{});
    substep(asBuild, PlayerInput{});
    EXPECT_EQ(free.findPart(bearing)->bearingSpeed, asBuild.findPart(bearing)->bearingSpeed);
    EXPECT_EQ(free.findPart(bearing)->turnAngle, asBuild.findPart(bearing)->turnAngle);
}

TEST(BearingMechanisms, JeepMechanismsFeelTheJeepsGravity)
{
    struct Case { const char* name; bool awake; bool airborne; bool moves; };
    const Case cases[] = {
        {"awake jeep at rest", true, false, true},
        {"airborne jeep", true, true, false},
        {"jeep asleep", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At 5000 m no player is near enough to wake the mechanism, so the jeep's awake flag
        // decides.
        World world = freeMechanismWorld(5000.0, true);
        if (c.airborne) {
            world.jeepMotionValid = true;
            // An airborne jeep falls along with its arm, so the arm feels no gravity and gets no
            // torque about the bearing.
            world.jeepGroundedWheels = 0;
            world.jeepOnGround = false;
        }
        world.stepFreeMechanisms(PlayerInput{}, groundFarBelow, c.awake, 0.25f);
        EXPECT_EQ(world.findPart(bearing)->bearingSpeed != 0.0f, c.moves);
    }

    // The jeep's driver steers a jeep-mounted steering bearing.
    World world = freeMechanismWorld(0.0, true);
    world.findPart(bearing)->bearingMode = bearingModeSteering;
    Part seat = test::partOf(3, kindValue(PartKind::DriverSeat), 0, Vec3{0.0, 1.0, 0.5});
    seat.onJeep = true;
    world.parts.push_back(seat);
    world.mechanicalLinks.push_back(MechanicalLink{3, bearing, mechanicalDriverLink});
    world.inDriverSeat = true;
    world.seatAssemblyId = 0;
    PlayerInput input;
    input.steer = 1.0f;
    // Twenty steps of 0.25 s give the bearing time to reach its steering angle, -0.6 rad for full
    // steer.
    for (int i = 0; i < 20; ++i) {
        world.stepFreeMechanisms(input, groundFarBelow, true, 0.25f);
    }
    EXPECT_NEAR(world.findPart(bearing)->turnAngle, -0.6f, 1e-3f);
}

TEST(BearingMechanisms, SameWorldAndInputsGiveTheSameBearings)
{
    World a = poweredRigWorld();
    // At pivot height the arm's underside lies 5 cm below groundAtPivot, so ground contact takes
    // part in the comparison as well as the motor.
    a.findPart(arm)->position = Vec3{0.0, pivotY, -1.0};
    World b = a;
    for (int i = 0; i < 200; ++i) {
        substep(a, throttleOf(0.7f), groundAtPivot);
        substep(b, throttleOf(0.7f), groundAtPivot);
    }
    EXPECT_TRUE(a == b);
    World c = freeMechanismWorld(20.0, false);
    const double lift = c.groundHeight(20.0, 0.0) + 3.0;  // clear of the real ground
    for (Part& part : c.parts) {
        part.position.y += lift;
    }
    World d = c;
    c.stepFreeMechanisms(throttleOf(1.0f), nullptr, false, 0.1f);
    d.stepFreeMechanisms(throttleOf(1.0f), nullptr, false, 0.1f);
    EXPECT_TRUE(c == d);
    // Two worlds in which nothing moved would be equal as well, so real motion has to be shown.
    EXPECT_NE(c.findPart(bearing)->bearingSpeed, 0.0f);
}

}  // namespace
}  // namespace korvale
