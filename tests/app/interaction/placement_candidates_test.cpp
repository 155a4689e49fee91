#include "app/interaction/placement_target.h"

#include <gtest/gtest.h>

#include "app/core/app.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/jeep_worlds.h"
#include "world/world.h"

namespace korvale {
namespace {

using cameratest::loadedApp;
using cameratest::lookAt;
using cameratest::openGroundWorld;

// The jeep's body is offered as a vehicle target; bare ground beside it, a miss, or a
// reach that does not get there are not, and asking changes nothing.
TEST(PlacementCandidates, OnlyTheJeepBodyWithinReachIsAnAutomaticVehicleTarget)
{
    App& app = loadedApp();
    app.online = false;
    struct Case {
        const char* name;
        bool aimAtJeep;
        float reach;
        std::size_t candidates;
        bool vehicleTarget;
    };
    const Case cases[] = {
        {"jeep body", true, 6.0f, 1, true},
        {"jeep body out of reach", true, 0.2f, 0, false},
        {"ground beside the jeep", false, 6.0f, 1, false},
        {"no reach", true, 0.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.world = parkedJeepWorld();
        const Vec3 body = app.world.jeepPointToWorld(Vec3{0.0, 1.0, -1.2});
        const Vec3 ground{body.x + 8.0, app.world.groundHeight(body.x + 8.0, body.z), body.z};
        app.world.playerPosition = Vec3{(c.aimAtJeep ? body.x : ground.x) + 1.0, ground.y, body.z + 2.5};
        lookAt(app, c.aimAtJeep ? body : ground);
        // The pick meets the terrain as drawn: one frame lays the near ground down.
        app.draw();
        const World before = app.world;
        const PlacementCandidates found = app.placementCandidates(c.reach);
        EXPECT_EQ(found.candidates.size(), c.candidates);
        EXPECT_EQ(found.automaticVehicleTarget, c.vehicleTarget);
        if (!found.candidates.empty()) {
            EXPECT_EQ(found.candidates[0].hitJeep, c.vehicleTarget);
            EXPECT_TRUE(found.candidates[0].hitSurface);
        }
        EXPECT_TRUE(app.world == before);
    }
}

TEST(PlacementCandidates, WorldWithoutJeepOffersNoVehicleTarget)
{
    App& app = loadedApp();
    app.world = openGroundWorld();
    const Vec3 feet = app.world.playerPosition;
    lookAt(app, Vec3{feet.x, feet.y, feet.z - 2.0});
    app.draw();
    const PlacementCandidates found = app.placementCandidates(6.0f);
    ASSERT_EQ(found.candidates.size(), 1u);
    EXPECT_FALSE(found.automaticVehicleTarget);
    EXPECT_EQ(found.candidates[0].partId, 0);
}

}  // namespace
}  // namespace korvale
