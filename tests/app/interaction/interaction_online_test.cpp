#include <gtest/gtest.h>

#include "app/core/app.h"
#include "app/interaction/commands.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/app/interaction/online_interaction.h"
#include "tests/support/prop_worlds.h"
#include "tests/support/records.h"
#include "world/building_layout.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;

// The loaded App joined to a real server over loopback.
using InteractionOnline = test::LoadedAppJoined;

TEST_F(InteractionOnline, LightsAreSwitchedByTheServer)
{
    const int32_t lamp = partAhead(PartKind::HangingCampLamp);
    const bool before = (app->world.findPart(lamp)->flags & 1u) != 0;
    EXPECT_TRUE(app->toggleAimedLight());
    EXPECT_EQ((app->world.findPart(lamp)->flags & 1u) != 0, before);  // nothing changes here
    ASSERT_TRUE(pumpUntil([&] { return ((app->world.findPart(lamp)->flags & 1u) != 0) != before; }))
        << app->notice;

    // The jeep's headlights from beside it: only its driver may, says the server.
    World& w = harness.server.world();
    EXPECT_TRUE(parkJeepBeside());
    app->notice.clear();
    app->toggleHeadlights();
    EXPECT_EQ(awaitNotice(), "Use the jeep driver's seat to operate headlights.");
    EXPECT_FALSE(w.jeepHeadlights);
}

TEST_F(InteractionOnline, SeatsAreTakenAndLeftOnTheServer)
{
    const int32_t seat = partAhead(PartKind::DriverSeat);
    ASSERT_TRUE(app->sendCommand(takeSeatPartCommand(seat)));
    EXPECT_EQ(awaitNotice(), "Attach the seat to a vehicle first.");

    EXPECT_TRUE(parkJeepBeside());
    ASSERT_TRUE(app->sendCommand(takeJeepSeatCommand(0)));
    ASSERT_TRUE(pumpUntil([this] { return app->world.inDriverSeat; })) << app->notice;
    ASSERT_TRUE(app->sendCommand(leaveSeatCommand()));
    ASSERT_TRUE(pumpUntil([this] { return !app->world.isPlayerSeated(); })) << app->notice;
}

TEST_F(InteractionOnline, RecoveringAPartAndNothing)
{
    // X at nothing still sends the recover command; the server answers.
    lookAt(*app, app->world.playerPosition + Vec3{0.0, targetHeight, -2.0});
    app->recoverAimed();
    EXPECT_EQ(awaitNotice(), "That part no longer exists.");

    // A plank with the wrench carried comes back into the held slots.
    player().hotbar = Hotbar{};
    player().hotbar[0] = test::itemOf(kindValue(ItemKind::Wrench));
    const int32_t plank = partAhead(PartKind::WeatheredPlank);
    app->recoverAimed();
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(plank) == nullptr; })) << app->notice;
    EXPECT_EQ(harness.server.world().findPart(plank), nullptr);
    EXPECT_EQ(app->world.hotbar[4].kind, itemKindForPart(kindValue(PartKind::WeatheredPlank)));
}

TEST_F(InteractionOnline, OpeningsAndPropsChangeInTheNextSnapshot)
{
    // A door of a build beside the player: sent, opened by the server, seen here.
    World& w = harness.server.world();
    const int32_t build = w.nextAssemblyId;
    // The door faces +x, where the player stands.
    test::addBuild(w, build, player().position + Vec3{-3.3, 0.0, 0.0});
    const int32_t door = w.nextPartId++;
    w.parts.push_back(test::partOf(door, kindValue(PartKind::RoadsterDoor), build, Vec3{0.0, 0.6, 0.0}));
    notePartListChanged(w);
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(door) != nullptr; }));
    lookAt(*app, app->world.partWorldPosition(*app->world.findPart(door)));
    EXPECT_TRUE(app->toggleAimedOpening(false));
    EXPECT_FALSE(app->world.findPart(door)->isOpen());
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(door)->isOpen(); })) << app->notice;
    EXPECT_TRUE(w.findPart(door)->isOpen());

    // A barrel at the fuel station taken whole.
    const World beside = besidePropWorld(fuelStationBarrelId);
    ASSERT_EQ(w.seed, beside.seed);
    // The station as that world generates it.
    w.contentRevision = beside.contentRevision;
    w.generation = beside.generation;
    player().position = beside.playerPosition;
    ASSERT_TRUE(pumpUntil([&] {
        return app->world.contentRevision == beside.contentRevision && app->world.generation == beside.generation;
    }));
    app->world.playerPosition = beside.playerPosition;  // the App keeps its own player's place
    bool found = false;
    for (const WorldProp& prop : app->world.propsNear(5.0f, app->world.playerPosition)) {
        if (prop.id == fuelStationBarrelId) {
            lookAt(*app, prop.position);
            found = true;
        }
    }
    ASSERT_TRUE(found);
    player().hotbar = Hotbar{};
    app->notice.clear();
    EXPECT_TRUE(app->useAimedProp(false));
    EXPECT_EQ(awaitNotice(), "Carry a usable wrench to release the barrel.");
    player().hotbar[0] = test::itemOf(kindValue(ItemKind::Wrench));
    EXPECT_TRUE(app->useAimedProp(false));
    EXPECT_FALSE(app->world.isResourceRemoved(fuelStationBarrelId));
    ASSERT_TRUE(pumpUntil([&] { return app->world.isResourceRemoved(fuelStationBarrelId); })) << app->notice;
}

}  // namespace
}  // namespace korvale
