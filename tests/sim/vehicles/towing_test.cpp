/*
 * Drives chains of trailers behind a jeep and checks where the towing step leaves them. A typical
 * test builds a chain with towedChainWorld, moves or turns the jeep directly, calls stepTowing and
 * then reads back pose, speed and hitch state. The helpers turn a trailer's pose into angles
 * relative to the jeep and into wheel heights above the ground. A zero time step places the
 * trailers without giving them motion, so tests also use it to settle a scene. The last test
 * covers validateTowing, which judges the connections without stepping.
 */
#include "sim/vehicles/towing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sim/construction/part_kind.h"
#include "sim/vehicles/hitch_geometry.h"
#include "sim/vehicles/pose_angles.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/towing_worlds.h"
#include "world/rotation.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace towrig;

constexpr float tick = 1.0f / 60.0f;

// The trailer's orientation relative to the jeep's hitch frame, as yaw, pitch and roll.
PoseAngles articulation(const World& world, int32_t trailer)
{
    const Assembly& t = *world.assemblyById(trailer);
    const RotationAxes jeep = rotationAxes(world.jeepYaw, world.jeepPitch, world.jeepRoll);
    const RotationAxes own = rotationAxes(t.yaw, t.pitch, t.roll);
    // Dotting a vector with the jeep's three axes gives its components in the jeep's frame. Doing
    // this for each of the trailer's axes yields the relative rotation, so the limits can be
    // checked whatever way the jeep itself is facing.
    auto local = [&](const Vec3& v) { return Vec3{dot(jeep.x, v), dot(jeep.y, v), dot(jeep.z, v)}; };
    return anglesOfAxes({local(own.x), local(own.y), local(own.z)});
}

// Largest wheel gap above the ground of the trailer, and the smallest.
std::pair<double, double> wheelGaps(const World& world, int32_t trailer)
{
    const Assembly& t = *world.assemblyById(trailer);
    double low = 1e9;
    double high = -1e9;
    for (const TrailerWheel& wheel : world.trailerWheels(trailer)) {
        // Wheel centres are in the trailer's own frame, so they are rotated and moved into the
        // world before the ground is sampled beneath them.
        const Vec3 c = t.position + rotateYawPitchRoll(t.yaw, t.pitch, t.roll, wheel.centre);
        const double gap = c.y - world.groundHeight(c.x, c.z) - wheel.radius;
        low = std::min(low, gap);
        high = std::max(high, gap);
    }
    return {low, high};
}

// Comparing bytes is stricter than ==, which treats 0.0 and -0.0 as equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Equality covers the whole record, and the byte checks then hold the pose and motion fields to
// exact repeatability.
bool sameTrailerBits(const Assembly& a, const Assembly& b)
{
    return a == b && sameBits(a.position, b.position) && sameBits(a.yaw, b.yaw) && sameBits(a.pitch, b.pitch)
        && sameBits(a.roll, b.roll) && sameBits(a.velocity, b.velocity) && sameBits(a.speed, b.speed)
        && sameBits(a.towedWheelAngle, b.towedWheelAngle);
}

TEST(TowingStep, UnusableTimeStepsChangeNothing)
{
    World world = towedChainWorld(2);
    world.findAssembly(trailerA)->couplerPartId = 0;  // the step would assign it
    // The jeep has moved off, so a step that did run would have to drag the trailers along as
    // well.
    world.jeepPosition.z -= 1.0;
    for (const float dt : {-tick, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        World stepped = world;
        stepped.stepTowing(nullptr, dt);
        EXPECT_TRUE(stepped == world) << dt;
    }
}

// Zero is a valid time step, unlike the negative and non-finite ones. The trailer starts off its
// hitch, tilted and moving; the step must put the coupler on the ball and the wheels on the
// ground, keep the yaw of 0.3, and clear the velocity instead of deriving one from the correction.
TEST(TowingStep, NoTimeSettlesWithoutSwingingAndLeavesItStill)
{
    World world = towedChainWorld(1);
    Assembly& trailer = *world.findAssembly(trailerA);
    trailer.position = trailer.position + Vec3{0.4, 0.8, 0.3};
    trailer.yaw = 0.3f;
    trailer.pitch = 0.2f;
    trailer.velocity = {1.0, 0.0, 0.0};
    trailer.speed = 1.0f;
    world.stepTowing(nullptr, 0.0f);
    const Assembly& settled = *world.assemblyById(trailerA);
    EXPECT_NEAR(settled.yaw, 0.3f, 1e-5f);
    EXPECT_EQ(settled.velocity, Vec3{});
    EXPECT_EQ(settled.speed, 0.0f);
    const Vec3 coupler = world.hitchPointPosition(*world.findPart(couplerOf(trailerA)));
    EXPECT_LT(length(coupler - world.jeepHitchBallPosition()), 1e-9);
    const auto [low, high] = wheelGaps(world, trailerA);
    EXPECT_GT(low, -0.01);
    EXPECT_LT(high, 0.01);
    EXPECT_EQ(settled.groundedWheels, 2u);
}

TEST(TowingStep, TurningInPlaceStopsTheArticulationAt80Degrees)
{
    World world = towedChainWorld(1);
    double largest = 0.0;
    // 240 turns of 0.01 add up to 2.4 radians, about 137 degrees, well past the 80 degree stop, so
    // the trailer has to be pulled round with the jeep.
    for (int i = 0; i < 240; ++i) {
        world.jeepYaw += 0.01f;
        world.stepTowing(nullptr, tick);
        largest = std::max(largest, static_cast<double>(std::fabs(articulation(world, trailerA).yaw)));
    }
    // While the jeep turns, the angle may overshoot the stop by up to 0.05 radians. These steps
    // with the jeep at rest let it come back to the limit before the tight check.
    for (int i = 0; i < 120; ++i) {
        world.stepTowing(nullptr, tick);
    }
    EXPECT_NEAR(std::fabs(articulation(world, trailerA).yaw), maxArticulation, 1e-4);
    EXPECT_LT(largest, maxArticulation + 0.05);
    EXPECT_TRUE(world.assemblyById(trailerA)->hitched);
}

TEST(TowingStep, WheelsRestOnTheGroundWithinThePitchAndRollLimits)
{
    struct Case {
        const char* name;
        double x, z;
        float jeepPitch, jeepRoll;
        bool grounded;
        // A value other than zero only selects which angle to check. The comparison uses
        // magnitudes, so its sign has no effect.
        float relativePitch, relativeRoll;  // checked when not grounded
    };
    const Case cases[] = {
        {"level ground", jeeprig::flatX, jeeprig::flatZ, 0.0f, 0.0f, true, 0.0f, 0.0f},
        {"slope", jeeprig::slopeX, jeeprig::slopeZ, 0.0f, 0.0f, true, 0.0f, 0.0f},
        {"jeep pitched 57 degrees", jeeprig::flatX, jeeprig::flatZ, -1.0f, 0.0f, false, maxTowedPitch, 0.0f},
        {"jeep rolled 46 degrees", jeeprig::flatX, jeeprig::flatZ, 0.0f, 0.8f, false, 0.0f, -maxTowedRoll},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = towedChainWorld(1);
        // The trailer is shifted by the same horizontal distance as the jeep, so it starts behind
        // it at the new site and is not dragged across the map. The height is left to the settling
        // step.
        const Vec3 move = Vec3{c.x, 0.0, c.z} - Vec3{world.jeepPosition.x, 0.0, world.jeepPosition.z};
        world.jeepPosition = {c.x, world.groundHeight(c.x, c.z), c.z};
        world.findAssembly(trailerA)->position = world.assemblyById(trailerA)->position + move;
        world.jeepPitch = c.jeepPitch;
        world.jeepRoll = c.jeepRoll;
        world.stepTowing(nullptr, 0.0f);
        for (int i = 0; i < 60; ++i) {
            world.stepTowing(nullptr, tick);
        }
        const auto [low, high] = wheelGaps(world, trailerA);
        if (c.grounded) {
            EXPECT_GT(low, -0.01);
            EXPECT_LT(high, 0.01);
        } else {
            // Once a limit is reached the trailer can't tilt far enough relative to the jeep, so
            // at least one wheel must hang clear of the ground.
            EXPECT_GT(high, 0.12);
            const PoseAngles relative = articulation(world, trailerA);
            if (c.relativePitch != 0.0f) {
                EXPECT_NEAR(std::fabs(relative.pitch), maxTowedPitch, 1e-3);
            }
            if (c.relativeRoll != 0.0f) {
                EXPECT_NEAR(std::fabs(relative.roll), maxTowedRoll, 1e-3);
            }
        }
    }
}

// Each case damages one thing in a sound chain of two and lists the builds that must come loose. A
// broken ball on A releases B, the trailer hanging from it, while a loop releases both members
// because neither leads to the jeep.
TEST(TowingStep, UnsoundConnectionsAreDroppedWhereTheyStand)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        std::vector<int32_t> dropped;
    };
    auto erasePart = [](World& w, int32_t id) {
        std::erase_if(w.parts, [id](const Part& p) { return p.id == id; });
        notePartListChanged(w);
    };
    const Case cases[] = {
        {"trailer lost a wheel", [&](World& w) { erasePart(w, leftWheelOf(trailerA)); }, {trailerA}},
        {"coupler broken", [](World& w) { w.findPart(couplerOf(trailerB))->condition = 0.0f; }, {trailerB}},
        {"ball broken", [](World& w) { w.findPart(ballOf(trailerA))->condition = 0.0f; }, {trailerB}},
        {"jeep gone", [](World& w) { w.jeepPresent = false; }, {trailerA}},
        {"looping trailers",
         [](World& w) { setHitched(w, trailerA, trailerB, couplerOf(trailerA), ballOf(trailerB)); },
         {trailerA, trailerB}},
        {"parent is itself",
         [](World& w) { setHitched(w, trailerB, trailerB, couplerOf(trailerB), ballOf(trailerB)); }, {trailerB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = towedChainWorld(2);
        c.change(world);
        // The copy is taken after the damage, so the only differences allowed on a dropped build
        // are the cleared hitch flag and the three zeroed ids. Its pose must stay exactly as it
        // was.
        World expected = world;
        for (const int32_t id : c.dropped) {
            Assembly& build = *expected.findAssembly(id);
            build.hitched = false;
            build.towParentId = build.couplerPartId = build.hitchBallPartId = 0;
        }
        world.stepTowing(nullptr, 0.0f);
        for (const int32_t id : c.dropped) {
            EXPECT_TRUE(*world.assemblyById(id) == *expected.assemblyById(id)) << id;
        }
    }
}

TEST(TowingStep, TravelTurnsTheWheels)
{
    World world = towedChainWorld(1);
    const float spin = world.findPart(leftWheelOf(trailerA))->spinAngle;
    // Forward is negative z. Moving 0.592 in one tick is a speed of 0.592 * 60 = 35.52, and a
    // wheel of radius 0.5 rolls through 0.592 / 0.5 = 1.184 radians. The trailer's own
    // towedWheelAngle uses another scale, on which the same travel is 1 radian.
    world.jeepPosition.z -= 0.592;
    world.stepTowing(nullptr, tick);
    const Assembly& trailer = *world.assemblyById(trailerA);
    EXPECT_NEAR(trailer.towedWheelAngle, 1.0f, 2e-3f);
    EXPECT_NEAR(world.findPart(leftWheelOf(trailerA))->spinAngle - spin, 0.592f / 0.5f, 3e-3f);
    EXPECT_NEAR(world.findPart(rightWheelOf(trailerA))->spinAngle - spin, 0.592f / 0.5f, 3e-3f);
    EXPECT_NEAR(trailer.speed, 0.592f * 60.0f, 0.2f);
    EXPECT_NEAR(trailer.velocity.z, -0.592 * 60.0, 0.2);
    EXPECT_EQ(trailer.angularVelocity, Vec3{});
}

TEST(TowingStep, SpeedIsLimitedAndReportedAtMost16Times)
{
    World world = towedChainWorld(1);
    // A jump of 2.5 in one tick amounts to a speed of 150. The report keeps that speed, while the
    // trailer's stored velocity is cut to the cap so that the record still passes validation.
    world.jeepPosition.z -= 150.0 / 60.0;
    std::vector<TowingSpeedReport> reports;
    world.stepTowing(&reports, tick);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].buildId, trailerA);
    EXPECT_NEAR(length(reports[0].velocity), 150.0, 2.0);
    const Assembly& trailer = *world.assemblyById(trailerA);
    EXPECT_NEAR(length(trailer.velocity), maxTowedSpeed, 1e-9);
    EXPECT_LE(std::fabs(trailer.speed), 100.001f);
    EXPECT_GT(trailer.speed, 99.0f);
    std::string message;
    EXPECT_TRUE(world.validateMechanical(message)) << message;
    // A towed record beyond the cap is what the motion check refuses.
    World tooFast = world;
    tooFast.findAssembly(trailerA)->velocity = Vec3{0.0, 0.0, -101.01};
    EXPECT_FALSE(tooFast.validateMechanical(message));
    EXPECT_NE(message.find("field=linear_speed"), std::string::npos) << message;

    // Seventeen trailers are one more than the report list may hold. The speed cap must still
    // apply to every build, including any that goes unreported.
    World chain = towedChainWorld(17);
    chain.jeepPosition.z -= 150.0 / 60.0;
    reports.clear();
    chain.stepTowing(&reports, tick);
    EXPECT_EQ(reports.size(), maxTowingSpeedReports);
    for (const Assembly& build : chain.assemblies) {
        EXPECT_LE(length(build.velocity), maxTowedSpeed + 1e-9);
    }
}

// Trailer B depends on where A ends up, so the result must follow the towing links and not the
// order of the list. The jeep drives a curve for 90 ticks, 0.2 forward and 0.01 radians of turn
// each, giving any difference time to build up.
TEST(TowingStep, SameWorldSameResultInEitherListOrder)
{
    // The world is taken by value, so each run starts from the same untouched chain.
    auto drive = [](World world) {
        for (int i = 0; i < 90; ++i) {
            world.jeepPosition =
                world.jeepPosition + rotateYawPitchRoll(world.jeepYaw, 0.0f, 0.0f, {0.0, 0.0, -0.2});
            world.jeepPosition.y = world.groundHeight(world.jeepPosition.x, world.jeepPosition.z);
            world.jeepYaw += 0.01f;
            world.stepTowing(nullptr, tick);
        }
        return world;
    };
    const World chain = towedChainWorld(2);
    World reversed = chain;
    std::swap(reversed.assemblies[0], reversed.assemblies[1]);
    const World first = drive(chain);
    const World again = drive(chain);
    const World other = drive(reversed);
    for (const int32_t id : {trailerA, trailerB}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(first.assemblyById(id)->hitched);
        EXPECT_TRUE(sameTrailerBits(*first.assemblyById(id), *again.assemblyById(id)));
        EXPECT_TRUE(sameTrailerBits(*first.assemblyById(id), *other.assemblyById(id)));
    }
    EXPECT_TRUE(first == again);
    // Whole worlds can't be compared here because the builds are listed in a different order; the
    // parts were never reordered, so their lists must match exactly.
    EXPECT_TRUE(first.parts == other.parts);
}

// The first broken rule decides the sentence, so cases with two faults pin the order: a bad parent
// is named before a missing coupler, and a missing coupler before a bad ball. Where two trailers
// share a ball, B is hitched to the jeep's own ball, which A already uses.
TEST(TowingValidation, SentencesInRuleOrder)
{
    struct Case {
        const char* name;
        std::function<void(World&)> change;
        std::string sentence;
    };
    const Case cases[] = {
        {"a sound chain", [](World&) {}, ""},
        {"no builds", [](World& w) { w.assemblies.clear(); }, ""},
        {"negative parent before a missing coupler",
         [](World& w) {
             w.findAssembly(trailerB)->towParentId = -1;
             w.findAssembly(trailerB)->couplerPartId = 0;
         },
         "A towing parent is invalid."},
        {"parent is itself", [](World& w) { w.findAssembly(trailerB)->towParentId = trailerB; },
         "A towing parent is invalid."},
        {"missing coupler before a bad ball",
         [](World& w) {
             w.findAssembly(trailerB)->couplerPartId = 0;
             w.findAssembly(trailerB)->hitchBallPartId = 0;
         },
         "Select a working coupler on the trailer."},
        {"a wheel gone", [](World& w) { w.findPart(leftWheelOf(trailerA))->condition = 0.0f; },
         "A trailer needs at least two working wheels on axles or bearings."},
        {"ball of another build", [](World& w) { w.findAssembly(trailerB)->hitchBallPartId = ballOf(trailerB); },
         "The trailer target hitch ball is missing or invalid."},
        {"two trailers on one ball", [](World& w) { setHitched(w, trailerB, 0, couplerOf(trailerB), 0); },
         "Two towing connections share hitch hardware."},
        {"parents pointing at each other",
         [](World& w) { setHitched(w, trailerA, trailerB, couplerOf(trailerA), ballOf(trailerB)); },
         "Towing connections form a loop."},
        {"unhitched with a parent left",
         [](World& w) {
             // The parent id is left set on purpose, since that alone must be enough to fail an
             // unhitched build.
             Assembly& b = *w.findAssembly(trailerB);
             b.hitched = false;
             b.couplerPartId = b.hitchBallPartId = 0;
         },
         "An unhitched assembly has a towing connection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = towedChainWorld(2);
        c.change(world);
        // Starting with text in the message shows that a successful check clears it.
        std::string message = "stale";
        EXPECT_EQ(world.validateTowing(message), c.sentence.empty());
        EXPECT_EQ(message, c.sentence);
    }
}

}  // namespace
}  // namespace korvale
