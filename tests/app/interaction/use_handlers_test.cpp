#include <gtest/gtest.h>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/support/hinge_worlds.h"
#include "tests/support/jeep_worlds.h"
#include "tests/support/lighting_worlds.h"
#include "tests/support/prop_worlds.h"
#include "tests/support/records.h"
#include "world/building_layout.h"

namespace korvale {
namespace {

using aimtest::openGroundAt;
using aimtest::targetHeight;
using cameratest::lookAt;

// The App offline on the open ground, notice cleared; a command built and sent here
// would show "Waiting for the server connection.".
App& offlineApp()
{
    return cameratest::offlineApp(openGroundAt(cameratest::openX, cameratest::openZ));
}

constexpr int32_t softTop = 6;

// The roadster of the hinge tests with a folding soft top behind its doors; the
// player stands where hingeWorld leaves it.
World roadsterWithSoftTop()
{
    World world = hingeWorld();
    world.parts.push_back(test::partOf(softTop, kindValue(PartKind::RoadsterSoftTop), hingerig::car, {0.0, 1.1, 0.6}));
    world.nextPartId = softTop + 1;
    notePartListChanged(world);
    return world;
}

// A part of the kind standing alone 2 m ahead of the player, looked at.
int32_t partAhead(App& app, int32_t kind, bool on = false)
{
    const int32_t id = app.world.nextPartId++;
    const Vec3 at = app.world.playerPosition + Vec3{0.0, targetHeight, -2.0};
    app.world.parts.push_back(test::lightPartOf(id, kind, at, on));
    notePartListChanged(app.world);
    lookAt(app, app.world.partWorldPosition(app.world.parts.back()));
    return id;
}

TEST(UseHandlers, HingedPartsTellWhichWayTheyMove)
{
    struct Case {
        int32_t part;
        const char* first;
        const char* second;
    };
    const Case cases[] = {{hingerig::door, "Opening.", "Closing."}, {softTop, "Folding top.", "Raising top."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        App& app = offlineApp();
        app.world = roadsterWithSoftTop();
        const Vec3 target = app.world.partWorldPosition(*app.world.findPart(c.part));
        app.world.playerPosition = Vec3{target.x + 2.5, app.world.playerPosition.y, target.z};
        lookAt(app, target);
        EXPECT_TRUE(app.toggleAimedOpening(false));
        EXPECT_EQ(app.notice, c.first);
        EXPECT_TRUE(app.world.findPart(c.part)->isOpen());
        EXPECT_TRUE(app.toggleAimedOpening(false));
        EXPECT_EQ(app.notice, c.second);
        EXPECT_FALSE(app.world.findPart(c.part)->isOpen());

        // With requireOwnVehicle, a part of no vehicle the player sits in is no target.
        app.notice.clear();
        EXPECT_FALSE(app.toggleAimedOpening(true));
        EXPECT_TRUE(app.notice.empty());
    }
}

TEST(UseHandlers, HeadlightsOfTheBuildStoodOnElseTheNearbyJeep)
{
    App& app = offlineApp();
    app.world = parkedJeepWorld();
    app.world.playerPosition = app.world.jeepPosition + Vec3{3.0, 0.0, 0.0};
    test::addBuild(app.world, 1, app.world.playerPosition + Vec3{0.0, 0.0, 20.0});
    Part lamps = test::partOf(app.world.nextPartId++, kindValue(PartKind::RoadsterFloor), 1, Vec3{});
    app.world.parts.push_back(lamps);

    // Standing on the build: its headlamp part, never the jeep.
    app.world.platformOwner = 1;
    app.toggleHeadlights();
    EXPECT_EQ(app.world.findPart(lamps.id)->flags & 1u, 1u);
    EXPECT_FALSE(app.world.jeepHeadlights);
    EXPECT_EQ(app.notice, "Headlights on");

    // On the ground 3 m from the jeep: the jeep's, both ways.
    app.world.platformOwner = -1;
    lookAt(app, app.world.playerPosition + Vec3{0.0, 0.0, 4.0});
    app.toggleHeadlights();
    EXPECT_TRUE(app.world.jeepHeadlights);
    EXPECT_EQ(app.notice, "Headlights on");
    app.toggleHeadlights();
    EXPECT_FALSE(app.world.jeepHeadlights);
    EXPECT_EQ(app.notice, "Headlights off");

    // 5 m or more away: nothing at all.
    app.notice.clear();
    app.world.playerPosition = app.world.jeepPosition + Vec3{5.0, 0.0, 0.0};
    app.toggleHeadlights();
    EXPECT_FALSE(app.world.jeepHeadlights);
    EXPECT_TRUE(app.notice.empty());
}

TEST(UseHandlers, LightsAndSwitches)
{
    // A lamp is switched in the World; a troffer opens the lighting screen instead,
    // offline and online alike, and nothing is sent.
    App& app = offlineApp();
    const int32_t lamp = partAhead(app, kindValue(PartKind::HangingCampLamp), false);
    EXPECT_TRUE(app.toggleAimedLight());
    EXPECT_EQ(app.notice, "Light on / no fuel or power needed");
    EXPECT_EQ(app.world.findPart(lamp)->flags & 1u, 1u);
    EXPECT_TRUE(app.toggleAimedLight());
    EXPECT_EQ(app.notice, "Light off");

    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        App& troffer = offlineApp();
        const int32_t id = partAhead(troffer, kindValue(PartKind::FluorescentTroffer), true);
        troffer.online = online;
        const World before = troffer.world;
        EXPECT_TRUE(troffer.toggleAimedLight());
        EXPECT_EQ(troffer.screen, App::Screen::BuildingLighting);
        EXPECT_EQ(troffer.lightingTarget.light.partId, id);
        EXPECT_TRUE(troffer.notice.empty());
        EXPECT_TRUE(troffer.world == before);
        troffer.online = false;
    }

    App& none = offlineApp();
    lookAt(none, none.world.playerPosition + Vec3{0.0, targetHeight, -2.0});
    EXPECT_FALSE(none.toggleAimedLight());
}

TEST(UseHandlers, OnlineTheHandlersOnlySend)
{
    // Online without a connection every send is refused with its notice: the World
    // stays as it is and the press still counts as handled.
    App& app = offlineApp();
    app.world = roadsterWithSoftTop();
    const int32_t door = hingerig::door;
    const Vec3 target = app.world.partWorldPosition(*app.world.findPart(door));
    app.world.playerPosition = Vec3{target.x + 2.5, app.world.playerPosition.y, target.z};
    lookAt(app, target);
    app.online = true;
    const World before = app.world;
    EXPECT_TRUE(app.toggleAimedOpening(false));
    EXPECT_EQ(app.notice, "Waiting for the server connection.");
    EXPECT_FALSE(app.world.findPart(door)->isOpen());
    app.notice.clear();
    EXPECT_FALSE(app.craftFirePit());
    EXPECT_EQ(app.notice, "Waiting for the server connection.");
    EXPECT_TRUE(app.world == before);
    app.online = false;
}

TEST(UseHandlers, TheRegisterOpensWithEOnlyAndXOnlySaysSo)
{
    App& app = offlineApp();
    app.world = besidePropWorld(fuelStationRegisterId);
    WorldProp register_;
    for (const WorldProp& prop : app.world.propsNear(5.0f, app.world.playerPosition)) {
        if (prop.id == fuelStationRegisterId) {
            register_ = prop;
        }
    }
    ASSERT_EQ(register_.id, fuelStationRegisterId);
    lookAt(app, register_.position);
    const World before = app.world;
    app.recoverAimed();
    EXPECT_EQ(app.notice, "E opens the register drawer.");
    EXPECT_TRUE(app.world == before);

    EXPECT_TRUE(app.useAimedProp(false));
    EXPECT_EQ(app.screen, App::Screen::Inventory);
    EXPECT_NE(app.openStorageId, 0);
    EXPECT_NE(app.world.findStorage(app.openStorageId), nullptr);
}

}  // namespace
}  // namespace korvale
