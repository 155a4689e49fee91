/*
 * Checks how the steering wheel and the driver's two hands are posed, for the jeep and for builds.
 * steeringColumnPose gives a wheel's hub, tilt, rim radius and angle; computeDriverControlsPose
 * starts from a seat, finds the steering part it uses and gives the grips in the seat's frame. The
 * wheel angle comes from jeepSteer on the jeep and from the linked steered bearings on a build.
 * The tests rebuild hubs and rim directions from the tilt constants below and compare them with
 * the result. When a needed piece is missing, the pose must equal a default one.
 */
#include "render/models/driver_controls_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "sim/construction/part.h"
#include "world/jeep_components.h"
#include "tests/support/steering_worlds.h"

namespace korvale {
namespace {

// Cosine and sine of the steering column's tilt, about 27.3 degrees. The squares add up to one, so
// directions built from the pair stay unit length.
constexpr double columnCos = 0.8883580549950925;
constexpr double columnSin = 0.45915135426712644;
constexpr double degree = 3.14159265358979323846 / 180.0;

void expectNear(const Vec3& actual, const Vec3& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The wheel centre in the seat frame, from a grip and its direction.
Vec3 hubOf(const DriverControlsPose& pose, int hand, double radius)
{
    // A grip lies one radius from the hub along its unit direction, so stepping back by that
    // radius returns to the hub. With a wrong radius the two hands would give different hubs.
    return pose.grips[hand] - radius * pose.gripDirections[hand];
}

// The rim direction at angle theta of a wheel whose axes in the seat frame are x and
// the column-tilted y.
Vec3 rimDirection(double theta)
{
    // Angle 0 points to +x and 90 degrees to the top of the wheel, (0, 0.888, -0.459), which leans
    // toward -z.
    return {std::cos(theta), std::sin(theta) * columnCos, -std::sin(theta) * columnSin};
}

DriverControlsPose jeepPose(float steer)
{
    World world = twoDriverSeatWorld();
    world.jeepSteer = steer;
    // Assembly 0 stands for the jeep, and part 0 with slot 0 for its driver seat.
    return computeDriverControlsPose(world, 0, 0, 0);
}

TEST(DriverControlsPose, JeepAtRestHoldsTheRimAtTenToTwo)
{
    const DriverControlsPose pose = jeepPose(0.0f);
    ASSERT_TRUE(pose.valid);
    EXPECT_EQ(pose.steeringPartId, 0);
    EXPECT_EQ(pose.wheelAngle, 0.0f);
    expectNear(pose.controlsOffset, {0.0, 0.02, 0.01});
    expectNear(pose.columnAxis, {0.0, columnSin, columnCos});
    // Hand 0 is on the -x side: at 150 degrees the direction is about (-0.866, 0.444, -0.230), ten
    // o'clock on the rim. Hand 1 at 30 degrees mirrors it at two o'clock.
    expectNear(pose.gripDirections[0], rimDirection(150 * degree));
    expectNear(pose.gripDirections[1], rimDirection(30 * degree));
    // Both grips lie 0.231 m from the jeep's steering component, seen from its driver seat.
    const Vec3 hub = jeepComponentOffset(9) - jeepComponentOffset(5);
    expectNear(hubOf(pose, 0, 0.231f), hub);
    expectNear(hubOf(pose, 1, 0.231f), hub);
}

TEST(DriverControlsPose, JeepWheelTurnsFurtherThanTheHands)
{
    struct Case { float steer; float wheel; double rimTurn; };
    // A steer of 0.5 either way is full lock, 1.9198622 rad or 110 degrees, and the sign flips, so
    // negative steer gives a positive angle. At -0.25 wheel and hands both turn 55 degrees; at
    // -0.5 the wheel reaches 110 while the hands stop at 70, and -0.9 changes nothing further.
    const Case cases[] = {
        {-0.25f, 0.5f * 1.9198622f, 0.5 * 1.9198622},
        {-0.5f, 1.9198622f, 70 * degree},
        {-0.9f, 1.9198622f, 70 * degree},
        {0.5f, -1.9198622f, -70 * degree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        const DriverControlsPose pose = jeepPose(c.steer);
        ASSERT_TRUE(pose.valid);
        EXPECT_NEAR(pose.wheelAngle, c.wheel, 1e-6);
        expectNear(pose.gripDirections[0], rimDirection(150 * degree + c.rimTurn), 1e-5);
        expectNear(pose.gripDirections[1], rimDirection(30 * degree + c.rimTurn), 1e-5);
    }
}

// The grips of opposite inputs mirror each other across the wheel's vertical axis.
void expectMirrored(const DriverControlsPose& plus, const DriverControlsPose& minus, double radius)
{
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(plus.valid);
    ASSERT_TRUE(minus.valid);
    // Two unturned wheels would pass the opposite-sign check below, so zero is ruled out first.
    EXPECT_NE(plus.wheelAngle, 0.0f);
    EXPECT_FLOAT_EQ(plus.wheelAngle, -minus.wheelAngle);
    // Steering does not move the hub, so the one found from the first pose serves for both.
    const Vec3 hub = hubOf(plus, 0, radius);
    for (int hand = 0; hand < 2; ++hand) {
        const Vec3 a = plus.grips[hand] - hub;
        // Hands swap sides under the mirror. With the jeep at -0.2 the wheel turns 44 degrees:
        // hand 0 goes to 194, and at +0.2 hand 1 goes to -14. These angles have opposite cosines
        // and equal sines, so x flips while y and z agree.
        const Vec3 b = minus.grips[1 - hand] - hub;
        EXPECT_NEAR(a.x, -b.x, 1e-6);
        EXPECT_NEAR(a.y, b.y, 1e-6);
        EXPECT_NEAR(a.z, b.z, 1e-6);
    }
}

TEST(DriverControlsPose, OppositeInputsGiveOppositeAnglesAndMirroredGrips)
{
    {
        SCOPED_TRACE("jeep");
        expectMirrored(jeepPose(-0.2f), jeepPose(0.2f), 0.231f);
    }
    {
        SCOPED_TRACE("build");
        World world = twoDriverSeatWorld();
        auto poseAt = [&world](float turn) {
            // Both front bearings turn together, so their average is the turn itself. The world is
            // shared between calls, which is harmless as each call sets both bearings again and
            // returns its pose by value.
            world.findPart(steerrig::frontLeft)->turnAngle = turn;
            world.findPart(steerrig::frontRight)->turnAngle = turn;
            return computeDriverControlsPose(world, steerrig::car, steerrig::leftSeat, 0);
        };
        const DriverControlsPose plus = poseAt(0.3f);
        // A bearing turn of 0.6 is full lock, so 0.3 gives half of 110 degrees. The sign is kept
        // here, unlike the jeep's.
        EXPECT_NEAR(plus.wheelAngle, 0.5 * 1.9198622, 1e-6);
        expectMirrored(plus, poseAt(-0.3f), 0.158f);
    }
}

TEST(DriverControlsPose, EachDriverSeatFollowsItsOwnWheel)
{
    World world = twoDriverSeatWorld();
    const DriverControlsPose left = computeDriverControlsPose(world, steerrig::car, steerrig::leftSeat, 0);
    const DriverControlsPose right = computeDriverControlsPose(world, steerrig::car, steerrig::rightSeat, 0);
    ASSERT_TRUE(left.valid);
    ASSERT_TRUE(right.valid);
    EXPECT_EQ(left.steeringPartId, steerrig::compactWheel);
    EXPECT_EQ(right.steeringPartId, steerrig::fullWheel);
    // The compact wheel keeps the unscaled tilt; the default size scales it.
    expectNear(left.columnAxis, {0.0, columnSin, columnCos});
    // Scaling the wheel bends the tilt, so the column axis has to be normalised again to remain a
    // direction.
    EXPECT_NEAR(length(right.columnAxis), 1.0, 1e-6);
    EXPECT_GT(length(right.columnAxis - left.columnAxis), 1e-3);
    // The hubs are the same distance from each seat: wheels 0.5 m ahead of the seats.
    const Vec3 leftHub = hubOf(left, 0, 0.158f);
    // Agreement between the hands also confirms the rim radius used for this wheel.
    EXPECT_NEAR(length(leftHub - hubOf(left, 1, 0.158f)), 0.0, 1e-6);
    const Vec3 rightHub = hubOf(right, 0, 0.231f);
    EXPECT_NEAR(length(rightHub - hubOf(right, 1, 0.231f)), 0.0, 1e-6);
    // The seat faces -z, and the compact wheel's hub sits 0.025 behind its part's centre, hence
    // -0.475.
    EXPECT_NEAR(leftHub.z, -0.5 + 0.025, 1e-6);
}

TEST(SteeringColumnPose, CompactAndScaledLayouts)
{
    const World world = twoDriverSeatWorld();
    const SteeringColumnPose compact = steeringColumnPose(world, *world.findPart(steerrig::compactWheel));
    ASSERT_TRUE(compact.valid);
    expectNear(compact.hubOffset, {0.0, 0.0, 0.025});
    EXPECT_EQ(compact.rimRadius, 0.158f);
    expectNear(compact.basis[1], {0.0, columnCos, -columnSin});

    Part scaled = *world.findPart(steerrig::fullWheel);
    // Twice the default size in x, the same in y and three times in z. The part is a local copy,
    // so the world's own wheel keeps its size.
    scaled.size = {0.499 * 2.0, 0.445676243925, 0.447113261399 * 3.0};
    const SteeringColumnPose big = steeringColumnPose(world, scaled);
    ASSERT_TRUE(big.valid);
    // The rim radius stays at its default even though the part is larger.
    EXPECT_EQ(big.rimRadius, 0.231f);
    // Scale goes by the part's axes: the hub offset grows with z, to about 0.2996, and each basis
    // vector has its x doubled and its z tripled. The basis is therefore no longer made of unit
    // vectors.
    expectNear(big.hubOffset, {0.0, 0.0, 0.0998652566053 * 3.0});
    expectNear(big.basis[0], {2.0, 0.0, 0.0});
    expectNear(big.basis[1], {0.0, columnCos, -columnSin * 3.0});
    expectNear(big.basis[2], {0.0, columnSin, columnCos * 3.0});

    // A part that is not a steering wheel yields an invalid pose.
    EXPECT_FALSE(steeringColumnPose(world, *world.findPart(steerrig::leftSeat)).valid);
}

TEST(SteeringColumnPose, AngleAveragesTheWorkingSteeredBearings)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        float angle;
    };
    const float full = 1.9198622f;
    const Case cases[] = {
        {"unturned", [](World&) {}, 0.0f},
        {"both turned half", [](World& w) {
             // Half of the 0.6 that gives full lock, on both sides.
             w.findPart(steerrig::frontLeft)->turnAngle = 0.3f;
             w.findPart(steerrig::frontRight)->turnAngle = 0.3f;
         }, 0.5f * full},
        {"opposite reversed flags", [](World& w) {
             w.findPart(steerrig::frontLeft)->turnAngle = 0.3f;
             w.findPart(steerrig::frontRight)->turnAngle = 0.3f;
             // The reversed bearing counts with its sign flipped, so the average is (0.3 - 0.3) /
             // 2 = 0.
             w.findPart(steerrig::frontRight)->steerReversed = true;
         }, 0.0f},
        {"beyond the limit clamps", [](World& w) {
             // 1.5 is well past 0.6, so the angle stops at full lock.
             w.findPart(steerrig::frontLeft)->turnAngle = 1.5f;
             w.findPart(steerrig::frontRight)->turnAngle = 1.5f;
         }, full},
        {"broken bearing left out", [](World& w) {
             w.findPart(steerrig::frontLeft)->turnAngle = 0.3f;
             // The broken bearing leaves the divisor as well as the sum: 0.3 / 1 gives half lock,
             // where counting it as an unturned second bearing would give a quarter.
             w.findPart(steerrig::frontRight)->condition = 0.0f;
         }, 0.5f * full},
        {"free bearing left out", [](World& w) {
             w.findPart(steerrig::frontLeft)->turnAngle = -0.6f;
             // Mode 0 is a free bearing. The other one at -0.6 alone gives full lock the other
             // way, not half.
             w.findPart(steerrig::frontRight)->bearingMode = 0;
         }, -full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = twoDriverSeatWorld();
        c.change(world);
        EXPECT_NEAR(steeringColumnPose(world, *world.findPart(steerrig::compactWheel)).wheelAngle, c.angle, 1e-6);
    }
    // A wheel linked to no bearing stands straight.
    const World world = twoDriverSeatWorld();
    EXPECT_EQ(steeringColumnPose(world, *world.findPart(steerrig::fullWheel)).wheelAngle, 0.0f);
}

TEST(DriverControlsPose, MissingPiecesGiveTheAllZeroPose)
{
    struct Case {
        const char* name;
        int32_t assembly, part, slot;
        std::function<void(World&)> change;
    };
    // Each case takes away one thing the pose depends on: a driver seat, its link, or a steering
    // part that works and belongs to the same build. The case without a link erases the second
    // entry, so it counts on the right seat's link being stored there.
    const Case cases[] = {
        {"passenger seat", steerrig::car, steerrig::passengerSeat, 0, [](World&) {}},
        {"no such seat", steerrig::car, 99, 0, [](World&) {}},
        {"jeep passenger seat", 0, -1, 0, [](World&) {}},
        {"seat without a link", steerrig::car, steerrig::rightSeat, 0,
         [](World& w) { w.mechanicalLinks.erase(w.mechanicalLinks.begin() + 1); }},
        {"broken steering", steerrig::car, steerrig::leftSeat, 0,
         [](World& w) { w.findPart(steerrig::compactWheel)->condition = 0.0f; }},
        {"steering off the build", steerrig::car, steerrig::leftSeat, 0,
         [](World& w) { w.findPart(steerrig::compactWheel)->assemblyId = 0; }},
        {"jeep without steering", 0, 0, 0, [](World& w) { w.jeepComponentMask &= ~(1u << 9); }},
        {"jeep steering broken", 0, 0, 0, [](World& w) { w.jeepComponentCondition[9] = 0.0f; }},
        {"no jeep", 0, 0, 0, [](World& w) { w.jeepPresent = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = twoDriverSeatWorld();
        c.change(world);
        // Compares the whole struct, so a pose that is marked invalid but still carries grips or
        // an angle fails as well.
        EXPECT_EQ(computeDriverControlsPose(world, c.assembly, c.part, c.slot), DriverControlsPose{});
    }
}

}  // namespace
}  // namespace korvale
