#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/core/app.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "tests/app/interaction/aim_scene.h"
#include "tests/net/server/server_harness.h"
#include "tests/support/body_worlds.h"
#include "tests/support/records.h"
#include "world/jeep_components.h"

namespace korvale {
namespace {

using aimtest::targetHeight;
using cameratest::lookAt;

constexpr int32_t shotgun = 76;

// The loaded App joined to a real server over loopback; what the server applies comes
// back in the snapshots, what it refuses as the notice.
class UseInputOnline : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = &cameratest::loadedApp();
        app->notice.clear();
        app->refreshSuspended = true;
        join();
    }
    void TearDown() override
    {
        app->leaveServer();
        app->notice.clear();
        app->chatOpen = false;
        app->postureRequest = PostureRequest{};
    }
    void join()
    {
        std::string message;
        ASSERT_TRUE(app->client.connect("127.0.0.1", harness.server.port(), app->joinName, "", "", message))
            << message;
        app->joinEndpoint = "127.0.0.1:" + std::to_string(harness.server.port());
        app->online = true;
        app->awaitingFirstSnapshot = true;
        ASSERT_TRUE(pumpUntil([this] { return !app->awaitingFirstSnapshot; })) << app->notice;
    }
    // Frames of both sides, each sending the App's input as its frame would.
    bool pumpUntil(const std::function<bool()>& done, int frames = 400)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) {
                return true;
            }
            harness.step(0.01f);
            app->sendPlayerInput(PlayerInput{});
            app->updateMultiplayer(0.016f);
        }
        return done();
    }
    net::PlayerState& player() { return harness.state().roster.at(app->client.characterId()); }
    World& server() { return harness.server.world(); }

    // A part of the kind ahead of the server's player (at height y above the feet), once
    // the App has it too; the view is turned onto it.
    int32_t partAhead(PartKind kind, double y = targetHeight)
    {
        World& w = server();
        const int32_t id = w.nextPartId++;
        Vec3 at = player().position + Vec3{0.0, y, -2.0};
        w.parts.push_back(test::partOf(id, kindValue(kind), 0, at));
        notePartListChanged(w);
        EXPECT_TRUE(pumpUntil([&] { return app->world.findPart(id) != nullptr; }));
        lookAt(*app, app->world.partWorldPosition(*app->world.findPart(id)));
        return id;
    }
    std::string awaitNotice()
    {
        app->notice.clear();
        pumpUntil([this] { return !app->notice.empty(); });
        return app->notice;
    }

    net::test::ServerHarness harness;
    App* app = nullptr;
};

TEST_F(UseInputOnline, TheDriversControlsAndTheRadarGoToTheServer)
{
    const int32_t radar = partAhead(PartKind::RadarScreen);
    EXPECT_EQ(app->cycleRadarChannel(), 1);
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(radar)->flags == 2u; })) << app->notice;

    World& w = server();
    w.jeepPresent = true;
    w.jeepComponentMask = maxJeepComponentMask;
    const Vec3 beside = player().position + Vec3{3.0, 0.0, 0.0};
    w.jeepPosition = Vec3{beside.x, w.groundHeight(beside.x, beside.z), beside.z};
    ASSERT_TRUE(pumpUntil([this] { return app->world.jeepPresent; }));
    // On foot the driver's keys send nothing.
    app->notice.clear();
    app->useIgnition();
    EXPECT_EQ(app->notice, "");
    ClientCommand seat;
    seat.type = commandNumber(CommandType::TakeJeepSeat);
    ASSERT_TRUE(app->sendCommand(seat));
    ASSERT_TRUE(pumpUntil([this] { return app->world.inDriverSeat; })) << app->notice;

    const bool braked = w.isParkingBrakeSet(0);
    app->toggleParkingBrake();
    ASSERT_TRUE(pumpUntil([&] { return app->world.isParkingBrakeSet(0) != braked; })) << app->notice;
    // Without a battery the server refuses and says why.
    app->useIgnition();
    EXPECT_NE(awaitNotice(), "");
    app->soundHorn();
    EXPECT_EQ(awaitNotice(), "Horn needs electrical power.");

    // E leaves the seat through the server.
    app->interact();
    ASSERT_TRUE(pumpUntil([this] { return !app->world.isPlayerSeated(); })) << app->notice;

    // Two seconds of V with no build aimed ask the server to right the jeep, which
    // stands on its wheels already.
    lookAt(*app, app->world.playerPosition + Vec3{0.0, 8.0, -2.0});
    app->notice.clear();
    app->rightOverturnedVehicle(true, 1.5f);
    EXPECT_EQ(app->notice, "");
    app->rightOverturnedVehicle(true, 0.5f);
    EXPECT_EQ(app->rightingHold, 0.0f);
    EXPECT_EQ(awaitNotice(), "The jeep is already upright.");
}

TEST_F(UseInputOnline, WeaponsAreReportedAgainAfterRejoining)
{
    ItemRecord gun;
    gun.kind = shotgun;
    gun.count = 1;
    player().hotbar[4] = gun;
    ASSERT_TRUE(pumpUntil([this] { return app->world.hotbar[4].kind == shotgun; }));
    app->selectedHotbarSlot = 4;
    app->syncWeaponState(false);
    EXPECT_EQ(app->weaponSelectionMemo, 4);
    EXPECT_EQ(app->sentLanternSlot, -1);
    ASSERT_TRUE(pumpUntil([this] { return app->world.character.combat.hotbarSlot == 4; })) << app->notice;

    // The refusal of an empty shotgun comes back as the notice.
    EXPECT_TRUE(app->useWeapon(0, false));
    EXPECT_EQ(awaitNotice(), "Shotgun is empty. Reload with 12-gauge shells.");

    app->leaveServer();
    app->syncWeaponState(false);
    EXPECT_EQ(app->sentLanternSlot, -2);
    join();
    player().hotbar[4] = gun;
    ASSERT_TRUE(pumpUntil([this] { return app->world.hotbar[4].kind == shotgun; }));
    app->weaponSentTime = -10.0;  // long enough ago for the server to have answered
    app->syncWeaponState(false);
    EXPECT_EQ(app->sentLanternSlot, -1);
    EXPECT_EQ(app->sentLanternCharacter, app->client.characterId());
    ASSERT_TRUE(pumpUntil([this] { return app->world.character.combat.hotbarSlot == 4; })) << app->notice;
}

TEST_F(UseInputOnline, PostureSleepAndChatTravel)
{
    app->postureRequest = PostureRequest{};
    ASSERT_TRUE(app->changePosture(1));
    EXPECT_TRUE(app->postureRequest.pending);
    ASSERT_TRUE(pumpUntil([this] {
        return app->world.character.posture == Posture::Crouching && !app->postureRequest.pending;
    })) << app->notice;
    ASSERT_TRUE(app->changePosture(0));
    ASSERT_TRUE(pumpUntil([this] { return app->world.character.posture == Posture::Standing; }));

    app->chatOpen = true;
    app->chatDraft = "hello camp";
    app->focusedFieldId = 77;
    app->notice.clear();
    app->sendChat(true);
    EXPECT_FALSE(app->chatOpen);
    EXPECT_EQ(app->notice, "");

    // A bedroll on the ground ahead: the player waits for everyone, and every prompt says so.
    World& w = server();
    const Vec3 feet = player().position;
    const int32_t bed = w.nextPartId++;
    w.parts.push_back(test::partOf(bed, kindValue(PartKind::Bedroll), 0,
                                   Vec3{feet.x, w.groundHeight(feet.x, feet.z - 1.5) + 0.05, feet.z - 1.5}));
    notePartListChanged(w);
    ASSERT_TRUE(pumpUntil([&] { return app->world.findPart(bed) != nullptr; }));
    lookAt(*app, app->world.partWorldPosition(*app->world.findPart(bed)));
    w.timeOfDay = 23.0f;
    app->sleepUntilMorning();
    EXPECT_EQ(app->notice, "Waiting for everyone to sleep. Space to wake.");
    ASSERT_TRUE(pumpUntil([this] { return app->world.sleepingBed >= 0; })) << app->notice;
    EXPECT_EQ(app->interactionPrompt(2), "Waiting for everyone to sleep | Space Wake");
}

TEST_F(UseInputOnline, AClosedCompartmentSendsNothing)
{
    // The bus of the compartment world laid out here; the view on the box's back.
    World shape = compartmentWorld();
    Assembly& bus = shape.assemblies.front();
    bus.position = app->world.playerPosition + Vec3{1.5, 0.0, 0.0};
    app->world.assemblies = shape.assemblies;
    app->world.parts = shape.parts;
    app->world.nextPartId = shape.nextPartId;
    notePartListChanged(app->world);
    lookAt(*app, app->world.partWorldPosition(*app->world.findPart(compartment::box)));
    ASSERT_EQ(app->pickAimed(4.0f).partId, compartment::box);
    ASSERT_FALSE(app->world.isCompartmentOpen(compartment::box));
    app->pendingStoragePart = 0;
    app->interact();
    EXPECT_EQ(app->notice, "Open the compartment door first.");
    EXPECT_EQ(app->pendingStoragePart, 0);
    EXPECT_EQ(app->interactionPrompt(2), "OPEN THE COMPARTMENT DOOR");
}

}  // namespace
}  // namespace korvale
