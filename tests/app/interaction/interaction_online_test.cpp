#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/app.h"
#include "app/interaction/commands.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/net/server/server_harness.h"
#include "tests/support/prop_worlds.h"
#include "tests/support/records.h"
#include "world/building_layout.h"
#include "world/item_kind.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;

// The loaded App joined to a real server over loopback. The server's World is the
// one changed; the App sees the result only in the snapshots it takes in.
class InteractionOnline : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &cameratest::loadedApp();
        app->notice.clear();
        app->refreshSuspended = true;
        std::string message;
        ASSERT_TRUE(app->client.connect("127.0.0.1", harness.server.port(), app->joinName, "", "", message))
            << message;
        app->joinEndpoint = "127.0.0.1:" + std::to_string(harness.server.port());
        app->online = true;
        app->awaitingFirstSnapshot = true;
        ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; })) << app->notice;
    }
    void TearDown() override
    {
        app->leaveServer();
        app->notice.clear();
    }
    bool pumpUntil(const std::function<bool()>& done, int frames = 400)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            harness.step(0.01f);
            app->updateMultiplayer(0.016f);
        }
        return done();
    }
    net::PlayerState& player() { return harness.state().roster.at(app->client.characterId()); }
    // A part of the kind 2 m ahead of the server's player, free-standing, once the App
    // has it too; the App's view is turned onto it.
    int32_t partAhead(int32_t kind)
    {
        World& w = harness.server.world();
        const int32_t id = w.nextPartId++;
        w.parts.push_back(test::partOf(id, kind, 0, player().position + Vec3{0.0, targetHeight, -2.0}));
        notePartListChanged(w);
        EXPECT_TRUE(pumpUntil([&] { return app->world.findPart(id) != nullptr; }));
        lookAt(*app, app->world.partWorldPosition(*app->world.findPart(id)));
        return id;
    }
    // Parks the jeep with every component 3 m to the server player's right.
    void parkJeepBeside()
    {
        World& w = harness.server.world();
        w.jeepPresent = true;
        w.jeepComponentMask = maxJeepComponentMask;
        const Vec3 at = player().position + Vec3{3.0, 0.0, 0.0};
        w.jeepPosition = Vec3{at.x, w.groundHeight(at.x, at.z), at.z};
        EXPECT_TRUE(pumpUntil([this] { return app->world.jeepPresent; }));
    }
    // Waits for a notice from the server.
    std::string awaitNotice()
    {
        app->notice.clear();
        pumpUntil([this] { return !app->notice.empty(); });
        return app->notice;
    }

    net::test::ServerHarness harness;
    App* app = nullptr;
};

TEST_F(InteractionOnline, LightsAreSwitchedByTheServer)
{
    const int32_t lamp = partAhead(kindValue(PartKind::HangingCampLamp));
    const bool before = (app->world.findPart(lamp)->flags & 1u) != 0;
    EXPECT_TRUE(app->toggleAimedLight());
    EXPECT_EQ((app->world.findPart(lamp)->flags & 1u) != 0, before);  // nothing changes here
    ASSERT_TRUE(pumpUntil([&] { return ((app->world.findPart(lamp)->flags & 1u) != 0) != before; }))
        << app->notice;

    // The jeep's headlights from beside it: only its driver may, says the server.
    World& w = harness.server.world();
    parkJeepBeside();
    app->notice.clear();
    app->toggleHeadlights();
    EXPECT_EQ(awaitNotice(), "Use the jeep driver's seat to operate headlights.");
    EXPECT_FALSE(w.jeepHeadlights);
}

TEST_F(InteractionOnline, SeatsAreTakenAndLeftOnTheServer)
{
    const int32_t seat = partAhead(kindValue(PartKind::DriverSeat));
    ASSERT_TRUE(app->sendCommand(takeSeatPartCommand(seat)));
    EXPECT_EQ(awaitNotice(), "Attach the seat to a vehicle first.");

    parkJeepBeside();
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
    player().hotbar[0] = test::itemOf(wrenchItemKind);
    const int32_t plank = partAhead(kindValue(PartKind::WeatheredPlank));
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
    player().hotbar[0] = test::itemOf(wrenchItemKind);
    EXPECT_TRUE(app->useAimedProp(false));
    EXPECT_FALSE(app->world.isResourceRemoved(fuelStationBarrelId));
    ASSERT_TRUE(pumpUntil([&] { return app->world.isResourceRemoved(fuelStationBarrelId); })) << app->notice;
}

}  // namespace
}  // namespace korvale
