/*
 * Checks rightBuild, which stands a tipped vehicle back on its wheels. The tests start from one
 * tipped world and alter it through small functions in a table. Refusals must give the sentence of
 * the first rule broken and leave the world untouched, while a success must keep heading and
 * place, clear tilt and motion, and set a new height. That height is compared with the terrain
 * under the wheel or corner that needs the most lift.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "sim/vehicles/drivetrain.h"
#include "tests/support/records.h"
#include "tests/support/righting_worlds.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

using namespace rightingrig;

constexpr float degrees = std::numbers::pi_v<float> / 180.0f;

// The fuel station shop's front wall of seed 1977 runs along z = -70 from x = 40 to 46.6.
void moveBesideFuelStationWall(World& world, double originZ)
{
    Assembly& tipped = world.assemblies[0];
    tipped.yaw = 0.0f;
    // Yaw 0 squares the build to the wall, so only originZ sets the clearance. The build reaches 1
    // m ahead of its origin: -68.85 leaves 0.15 m to the wall and -67.5 leaves 1.5 m.
    tipped.position = Vec3{43.3, terrainHeight(world.seed, world.generation, 43.3, originZ), originZ};
    // Three metres away, within the 8 m limit, so the distance rule cannot answer before the
    // clearance rule.
    world.playerPosition = tipped.position + Vec3{0.0, 0.0, 3.0};
}

TEST(RightBuild, RefusesInOrderAndChangesNothing)
{
    struct Case {
        const char* name;
        int32_t buildId;
        void (*spoil)(World&);
        const char* sentence;
    };
    // Names with "also" break two rules at once, and the expected sentence shows which is tested
    // first: towing before occupants, occupants before distance, distance before motion, motion
    // before tilt. Reordering the checks in rightBuild would change these answers.
    const Case cases[] = {
        {"no such build", 7, [](World&) {}, "Select a custom vehicle."},
        {"build id 0", 0, [](World&) {}, "Select a custom vehicle."},
        {"hitched, also occupied",
         build,
         [](World& w) {
             w.assemblies[0].hitched = true;
             w.seatOccupants.push_back(SeatOccupancy{7, build, frame, false});
         },
         "Disconnect the towing joints before righting this vehicle."},
        {"towing a trailer",
         build,
         [](World& w) {
             Assembly trailer;
             trailer.id = 2;
             trailer.hitched = true;
             trailer.towParentId = build;
             w.assemblies.push_back(trailer);
         },
         "Disconnect the towing joints before righting this vehicle."},
        {"a passenger in another vehicle, also too far",
         build,
         [](World& w) {
             // Sitting in any vehicle blocks righting, even if it is not this one: the seat's
             // assembly id is 0, not the build's.
             w.inPassengerSeat = true;
             w.seatAssemblyId = 0;
             w.seatPartId = -1;
             w.playerPosition.x += 20.0;
         },
         "Everyone must leave the vehicle before righting it."},
        {"someone else aboard", build, [](World& w) { w.seatOccupants.push_back(SeatOccupancy{7, build, frame}); },
         "Everyone must leave the vehicle before righting it."},
        {"8.01 m away, also rolling",
         build,
         [](World& w) {
             // The offset is straight up, so the limit applies to distance in space and not just
             // over the ground.
             w.playerPosition = w.assemblies[0].position + Vec3{0.0, 8.01, 0.0};
             w.assemblies[0].velocity = {3.0, 0.0, 0.0};
         },
         "Stand within 8 m of the build."},
        {"rolling at 1.1 m/s, also upright",
         build,
         [](World& w) {
             w.assemblies[0].velocity = {0.0, 0.0, -1.1};
             w.assemblies[0].roll = 0.0f;
         },
         "Wait for the build to settle."},
        {"turning at 0.9 rad/s", build, [](World& w) { w.assemblies[0].angularVelocity = {0.9, 0.0, 0.0}; },
         "Wait for the build to settle."},
        {"rolled by 50 degrees", build, [](World& w) { w.assemblies[0].roll = 50.0f * degrees; },
         "The build is already upright."},
        {"pitched by 50 degrees",
         build,
         [](World& w) {
             // The roll is cleared so that the pitch alone decides. Fifty degrees counts as
             // upright on either axis, while the next test accepts a roll of 61.
             w.assemblies[0].roll = 0.0f;
             w.assemblies[0].pitch = -50.0f * degrees;
         },
         "The build is already upright."},
        {"a corner 0.15 m from a wall", build, [](World& w) { moveBesideFuelStationWall(w, -68.85); },
         "Move the build clear of buildings before recovery."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = tippedBuildWorld();
        c.spoil(world);
        const World before = world;
        // A non-empty start value shows that the call really writes the message: a refusal
        // replaces it, and a success clears it to an empty string.
        std::string message = "stale";
        EXPECT_FALSE(world.rightBuild(c.buildId, message));
        EXPECT_EQ(message, c.sentence);
        EXPECT_TRUE(world == before);
    }
}

TEST(RightBuild, StandsItUpOnItsHeadingAtRest)
{
    struct Case {
        const char* name;
        void (*setUp)(World&);
    };
    const Case cases[] = {
        {"on its side", [](World&) {}},
        {"rolled by 61 degrees from 8.0 m",
         [](World& w) {
             w.assemblies[0].roll = 61.0f * degrees;
             w.playerPosition = w.assemblies[0].position + Vec3{0.0, 0.0, -8.0};
         }},
        {"on its roof, settling",
         [](World& w) {
             w.assemblies[0].roll = std::numbers::pi_v<float>;
             // Near the limits but inside them: the speed is sqrt(0.36 + 0.49) = 0.92 m/s, against
             // 1.1 refused above, and the turn is 0.8 rad/s, against 0.9 refused.
             w.assemblies[0].velocity = {0.6, 0.0, -0.7};
             w.assemblies[0].angularVelocity = {0.0, 0.8, 0.0};
         }},
        {"1.5 m clear of a wall", [](World& w) { moveBesideFuelStationWall(w, -67.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = tippedBuildWorld();
        c.setUp(world);
        Assembly& build = world.assemblies[0];
        // These values differ from what righting should leave, or must survive it. Speed, grounded
        // wheels and settled are reset; simulated, the towed wheel angle and the parking brake are
        // kept.
        build.speed = 0.5f;
        build.groundedWheels = 1;
        build.settled = true;
        build.simulated = true;
        build.towedWheelAngle = 1.25f;
        build.parkingBrake.applied = true;
        const World before = world;

        std::string message = "stale";
        // The namespace is spelled out because the local reference build hides the id of the same
        // name.
        ASSERT_TRUE(world.rightBuild(rightingrig::build, message));
        EXPECT_EQ(message, "");
        const Assembly& righted = world.assemblies[0];
        // The wheel's rim ends 0.14 m above the terrain below its centre: the origin is
        // 0.4 + 0.14 - 0.5 = 0.04 m above the ground there.
        const Vec3 centre = world.partWorldPosition(*world.findPart(wheel));
        const float ground = terrainHeight(world.seed, world.generation, centre.x, centre.z);
        EXPECT_NEAR(righted.position.y, ground + 0.04, 1e-5);
        EXPECT_NEAR(centre.y - wheelRadius - 0.14, ground, 1e-5);

        // Starting from the old world and changing only the listed fields makes the comparison
        // cover everything else, including x, z and yaw. The height is taken from the result
        // because it was checked against the terrain just above.
        World expected = before;
        Assembly& upright = expected.assemblies[0];
        upright.position.y = righted.position.y;
        upright.pitch = 0.0f;
        upright.roll = 0.0f;
        upright.velocity = Vec3{};
        upright.angularVelocity = Vec3{};
        upright.speed = 0.0f;
        upright.groundedWheels = 0;
        upright.settled = false;
        EXPECT_TRUE(world == expected);
    }
}

TEST(RightBuild, HeightComesFromTheWheelOrCornerThatNeedsMost)
{
    {
        SCOPED_TRACE("a lower wheel lifts the build more");
        World world = tippedBuildWorld();
        // This wheel's centre is at 0.3 m instead of 0.5 m, so it needs 0.4 + 0.14 - 0.3 = 0.24 m
        // under the origin. That beats the 0.04 m of the first wheel, and the larger lift wins.
        addSecondWheel(world, 0.3);
        ASSERT_EQ(world.buildDrivetrainModel(build, true).wheels.size(), 2u);
        std::string message;
        ASSERT_TRUE(world.rightBuild(build, message)) << message;
        const Vec3 centre = world.partWorldPosition(*world.findPart(5));
        const float ground = terrainHeight(world.seed, world.generation, centre.x, centre.z);
        EXPECT_NEAR(world.assemblies[0].position.y, ground + 0.24, 1e-5);
    }
    {
        SCOPED_TRACE("a plank below the wheels sets the height by its corners");
        World world = tippedBuildWorld();
        // The corners now lie 0.325 m below the origin and need 0.05 m of clearance, so the origin
        // ends about 0.375 m up, well over the wheel's 0.04 m.
        world.findPart(frame)->position.y = -0.3;
        std::string message;
        ASSERT_TRUE(world.rightBuild(build, message)) << message;
        // The plank is 0.05 m thick: its lowest corners end 0.05 m above the terrain.
        const Assembly& righted = world.assemblies[0];
        const double lowest = righted.position.y - 0.3 - 0.025;
        const float ground = terrainHeight(world.seed, world.generation, righted.position.x, righted.position.z);
        EXPECT_NEAR(lowest, ground + 0.05, 0.02);  // the ground is nearly level under the plank
        EXPECT_GT(lowest, ground);
    }
    {
        SCOPED_TRACE("no wheels and no corners keep the height");
        World world = tippedBuildWorld();
        world.parts = {test::partOf(1, kindValue(PartKind::Wheel), build,
                                    Vec3{0.0, 0.5, 0.0})};  // a wheel on no mount: no corners
        notePartListChanged(world);
        // Raised by 3 m so that any snap to the ground would show. With nothing to measure from,
        // righting still succeeds and levels the build, but leaves its position alone.
        world.assemblies[0].position.y += 3.0;
        const DrivetrainModel model = world.buildDrivetrainModel(build, true);
        ASSERT_TRUE(model.wheels.empty());
        ASSERT_TRUE(model.contactPoints.empty());
        const Vec3 before = world.assemblies[0].position;
        std::string message;
        ASSERT_TRUE(world.rightBuild(build, message)) << message;
        EXPECT_EQ(world.assemblies[0].position, before);
        EXPECT_EQ(world.assemblies[0].roll, 0.0f);
    }
}

}  // namespace
}  // namespace korvale
