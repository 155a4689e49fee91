/*
 * Checks which builds, and whether the jeep, are reported awake for a given distance bound. Each
 * row of the first test takes the same parked world, applies its change and asks
 * buildBoundingRadii for a map holding the set of awake build ids and a flag for the jeep. Reasons
 * to be awake include a near player, a rider, active controls and motion. The second test sends
 * such a reason along tow links in both directions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>

#include "sim/vehicles/awake_builds.h"
#include "tests/support/records.h"
#include "world/world.h"

namespace korvale {
namespace {

using test::partOf;

// Build 1 at the origin whose one part (13 m out, 2 x 3 x 6 m) gives it a bounding
// radius of 20 m; the player far away at (1000, 0, 0); no jeep.
World parkedBuildWorld()
{
    World world;
    world.jeepPresent = false;
    world.playerPosition = Vec3{1000.0, 0.0, 0.0};
    Assembly build;
    build.id = 1;
    // Grounded wheels count as rest: a simulated build with no wheel down and not settled is kept
    // awake as falling.
    build.groundedWheels = 4;
    world.assemblies.push_back(build);
    Part part = partOf(1, kindValue(PartKind::WeatheredPlank), 1, Vec3{13.0, 0.0, 0.0});
    // The radius is the part's distance from the origin plus its full diagonal: sqrt(4 + 9 + 36) =
    // 7, and 13 + 7 = 20 m.
    part.size = Vec3{2.0, 3.0, 6.0};
    world.parts.push_back(part);
    // The ids above were given by hand, so the counters have to be moved past them.
    world.nextAssemblyId = 2;
    world.nextPartId = 2;
    return world;
}

Assembly trailerOf(int32_t id, int32_t towParent, const Vec3& position)
{
    Assembly trailer;
    trailer.id = id;
    trailer.position = position;
    trailer.hitched = true;
    trailer.towParentId = towParent;
    trailer.groundedWheels = 2;
    return trailer;
}

TEST(BuildBoundingRadii, WakesWhatIsNearActiveOrRidden)
{
    struct Case {
        const char* name;
        float bound;
        std::function<void(World&)> change;
        bool buildAwake;
        bool jeepAwake;
    };
    // The reach is the bound plus the build's radius, 256 + 20 = 276 m, edge included. Height does
    // not count: the player 50 m up is about 280.5 m away in a straight line, yet the build wakes.
    // A bound of -50 taken as it stands would give a reach of -30 m; counted as 0 it leaves 20 m,
    // and the player at 19.9 m wakes the build.
    const Case cases[] = {
        {"parked far away", 256.0f, [](World&) {}, false, false},
        {"player at 276 m, 50 m higher", 256.0f, [](World& w) { w.playerPosition = Vec3{0.0, 50.0, -276.0}; }, true,
         false},
        {"player at 276.1 m", 256.0f, [](World& w) { w.playerPosition = Vec3{276.1, 0.0, 0.0}; }, false, false},
        {"bound 0: within the radius itself", 0.0f, [](World& w) { w.playerPosition = Vec3{20.0, 0.0, 0.0}; }, true,
         false},
        {"bound 0: just outside it", 0.0f, [](World& w) { w.playerPosition = Vec3{20.1, 0.0, 0.0}; }, false, false},
        {"negative bound counts as 0", -50.0f, [](World& w) { w.playerPosition = Vec3{19.9, 0.0, 0.0}; }, true,
         false},
        {"another player's position in the server list", 256.0f,
         [](World& w) {
             w.activePlayerPositionsInUse = true;
             // One listed player out of reach must not hide the other, who is 270 m away and
             // inside the 276 m.
             w.activePlayerPositions = {Vec3{5000.0, 0.0, 0.0}, Vec3{0.0, 0.0, 270.0}};
         },
         true, false},
        {"server list in use replaces the acting player", 256.0f,
         [](World& w) {
             w.playerPosition = Vec3{0.0, 0.0, 0.0};
             // The list is in use but empty, so no player is near, although the acting player
             // stands at the build's centre.
             w.activePlayerPositionsInUse = true;
         },
         false, false},
        {"acting player seated on it", 256.0f,
         [](World& w) {
             w.inPassengerSeat = true;
             w.seatAssemblyId = 1;
         },
         true, false},
        {"acting player standing on it", 256.0f, [](World& w) { w.platformOwner = 1; }, true, false},
        {"another player seated on it", 256.0f,
         [](World& w) { w.seatOccupants.push_back(SeatOccupancy{5, 1, 1, true, 72.0f, 0}); }, true, false},
        {"engine cranking", 256.0f, [](World& w) { w.assemblies[0].controls.engineState = EngineState::Cranking; },
         true, false},
        {"horn sounding", 256.0f, [](World& w) { w.assemblies[0].controls.hornTimer = 0.1f; }, true, false},
        {"engine still turning", 256.0f, [](World& w) { w.assemblies[0].controls.rpm = 1.5f; }, true, false},
        {"simulated and rolling", 256.0f,
         [](World& w) {
             w.assemblies[0].simulated = true;
             // All four wheels are down, so speed is the one thing that can wake it.
             w.assemblies[0].velocity = Vec3{0.0, 0.0, 0.09};
         },
         true, false},
        {"simulated and falling at rest speed", 256.0f,
         [](World& w) {
             w.assemblies[0].simulated = true;
             w.assemblies[0].groundedWheels = 0;
         },
         true, false},
        {"simulated and resting on its body", 256.0f,
         [](World& w) {
             w.assemblies[0].simulated = true;
             w.assemblies[0].groundedWheels = 0;
             // Settled outweighs the missing wheel contact, which woke the build in the row
             // before.
             w.assemblies[0].settled = true;
         },
         false, false},
        {"moving but not simulated", 256.0f, [](World& w) { w.assemblies[0].angularVelocity = Vec3{0.0, 1.0, 0.0}; },
         false, false},
        {"no jeep: never awake", 256.0f,
         [](World& w) {
             w.jeepPosition = w.playerPosition;
             // Nearness and a running engine both count for nothing while jeepPresent is false.
             w.jeepControls.engineState = EngineState::Running;
         },
         false, false},
        {"jeep within 264 m", 256.0f,
         [](World& w) {
             w.jeepPresent = true;
             // The jeep's radius counts as 8 m, so its reach is 256 + 8 = 264 m from the player at
             // x = 1000.
             w.jeepPosition = Vec3{1000.0, 0.0, 263.9};
         },
         false, true},
        {"jeep beyond 264 m", 256.0f,
         [](World& w) {
             w.jeepPresent = true;
             w.jeepPosition = Vec3{1000.0, 0.0, 264.1};
         },
         false, false},
        {"bound 0: jeep within 8 m", 0.0f,
         [](World& w) {
             w.jeepPresent = true;
             w.jeepPosition = Vec3{1007.9, 0.0, 0.0};
         },
         false, true},
        {"jeep far but its driver aboard", 256.0f,
         [](World& w) {
             w.jeepPresent = true;
             w.inDriverSeat = true;
             w.seatAssemblyId = 0;
         },
         false, true},
        {"jeep far and airborne", 256.0f,
         [](World& w) {
             w.jeepPresent = true;
             w.jeepMotionValid = true;
             w.jeepGroundedWheels = 0;
         },
         false, true},
        {"jeep far and resting on its wheels", 256.0f,
         [](World& w) {
             w.jeepPresent = true;
             w.jeepMotionValid = true;
             w.jeepGroundedWheels = 4;
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world = parkedBuildWorld();
        c.change(world);
        const AwakeBuildMap map = world.buildBoundingRadii(c.bound);
        EXPECT_EQ(map.awakeBuilds.contains(1), c.buildAwake);
        EXPECT_EQ(map.jeepAwake, c.jeepAwake);
    }
}

TEST(BuildBoundingRadii, TowingChainsWakeBothWays)
{
    // 1 tows 2, 2 tows 3; the jeep tows 4. All far from the player at rest.
    World world = parkedBuildWorld();
    world.jeepPresent = true;
    world.jeepPosition = Vec3{-3000.0, 0.0, 0.0};
    world.assemblies.push_back(trailerOf(2, 1, Vec3{0.0, 0.0, 10.0}));
    world.assemblies.push_back(trailerOf(3, 2, Vec3{0.0, 0.0, 20.0}));
    world.assemblies.push_back(trailerOf(4, 0, Vec3{-3000.0, 0.0, 10.0}));
    world.assemblies.push_back(trailerOf(5, 99, Vec3{3000.0, 0.0, 0.0}));  // its tower is gone
    // Nothing is awake yet, so whatever wakes in the table below comes from the one horn that is
    // sounded.
    EXPECT_EQ(world.buildBoundingRadii(256.0f), AwakeBuildMap{});

    struct Case { const char* name; int32_t woken; std::set<int32_t> awake; bool jeep; };
    const Case cases[] = {
        {"the head wakes the chain", 1, {1, 2, 3}, false},
        {"the tail wakes the chain", 3, {1, 2, 3}, false},
        {"the middle wakes both ends", 2, {1, 2, 3}, false},
        {"a jeep trailer wakes the jeep", 4, {4}, true},
        {"a trailer without its tower stays alone", 5, {5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World woken = world;
        for (Assembly& build : woken.assemblies) {
            if (build.id == c.woken) {
                build.controls.hornTimer = 0.2f;
            }
        }
        const AwakeBuildMap map = woken.buildBoundingRadii(256.0f);
        // The whole set is compared, so waking an unrelated build fails as surely as missing a
        // link of the chain.
        EXPECT_EQ(map.awakeBuilds, c.awake);
        EXPECT_EQ(map.jeepAwake, c.jeep);
    }

    // An awake jeep wakes its trailer; without a jeep its trailer cannot wake it.
    World jeepNear = world;
    jeepNear.playerPosition = jeepNear.jeepPosition;
    // The chain of 1, 2 and 3 lies 3000 m from the jeep and has to stay asleep.
    EXPECT_EQ(jeepNear.buildBoundingRadii(256.0f).awakeBuilds, (std::set<int32_t>{4}));
    World noJeep = world;
    noJeep.jeepPresent = false;
    // Index 3 is build 4, whose tow parent 0 now leads to nothing, much like build 5 and its
    // missing tower 99.
    noJeep.assemblies[3].controls.hornTimer = 0.2f;
    const AwakeBuildMap map = noJeep.buildBoundingRadii(256.0f);
    EXPECT_EQ(map.awakeBuilds, (std::set<int32_t>{4}));
    EXPECT_FALSE(map.jeepAwake);
}

}  // namespace
}  // namespace korvale
