/*
 * Tests the walking and waiting helpers in two layers. The first feeds walkWithin, walkDistance,
 * cycleUntil and pickupPropagated with lambdas and hand-built worlds, so exact cycle counts can be
 * checked without a network. The second runs pumpNetwork and pumpFrames on LoopbackGame, where
 * pumpCycle moves a real server, the App and a second client along together. pump.cycles is the
 * counter those tests assert on, so it has to be zeroed after any cycles spent joining or waiting.
 */
#include "selftest/support/network_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <cmath>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "net/client/game_client.h"
#include "net/protocol/snapshot.h"
#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"
#include "world/world.h"

namespace korvale {
namespace {

// A walker on a line towards +x at a fixed pace per cycle, recording what it was sent.
struct FakeWalk {
    // The tests start this below zero, because the target sits at x = 0 and the walk goes towards
    // +x.
    double x = 0.0;
    double pace = 0.0;  // metres per cycle while the last input walked
    // Carries the input over to cycle(), which moves the walker only if the last input walked; the
    // standing cycles at the end therefore leave x alone.
    float lastForward = 0.0f;
    int32_t walking = 0;
    int32_t standing = 0;
    int32_t cycles = 0;
    // The lambdas hold this object's address, so the FakeWalk has to stay alive and in place for
    // as long as the returned steps are used.
    WalkSteps steps()
    {
        WalkSteps s;
        s.walkerPosition = [this] { return Vec3{x, 0.0, 0.0}; };
        s.standingYaw = [] { return 0.25f; };
        s.sendInput = [this](float forward, float yaw) {
            lastForward = forward;
            if (forward == 1.0f) {
                ++walking;
                // acos(0) is pi/2, so the expected yaw is about -1.5708, far enough from the
                // standing yaw of 0.25 that the two cannot be mixed up.
                EXPECT_NEAR(yaw, -std::acos(0.0), 1e-6);  // facing +x
            } else {
                ++standing;
                EXPECT_EQ(yaw, 0.25f);
            }
        };
        s.cycle = [this] {
            ++cycles;
            if (lastForward == 1.0f) {
                x += pace;
            }
        };
        return s;
    }
};

TEST(WalkWithin, StopsAtArrivalOrAtTheInputLimitAndAlwaysStands)
{
    struct Case {
        const char* name;
        double start;  // metres short of the target along x
        double pace;
        bool arrived;
        int32_t walking;
    };
    // From 100 m short, a pace p arrives after ceil((100 - 1.1) / p) inputs.
    const Case cases[] = {
        {"already within", 1.0, 1.0, true, 0},
        {"exactly 1.1 m short walks", 1.1, 0.5, true, 1},
        {"one step", 1.5, 1.0, true, 1},
        {"arrives with input 479", 100.0, 98.9 / 478.5, true, 479},
        {"arrives only with input 480", 100.0, 98.9 / 479.5, false, 480},
        {"never arrives", 100.0, 0.0, false, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWalk walk;
        walk.x = -c.start;
        walk.pace = c.pace;
        // The target lies 5 m above the walker, so no row could arrive if height counted towards
        // the distance.
        EXPECT_EQ(walkWithin(walk.steps(), Vec3{0.0, 5.0, 0.0}), c.arrived);
        EXPECT_EQ(walk.walking, c.walking);
        // Standing inputs follow a walk that gave up as well as one that arrived.
        EXPECT_EQ(walk.standing, standingCycles);
        EXPECT_EQ(walk.cycles, c.walking + standingCycles);
    }
}

TEST(WalkDistance, CountsOnlyTheGround)
{
    // The ground offsets are 3 and 4, giving 5; the 49 m of height is dropped.
    EXPECT_FLOAT_EQ(walkDistance(Vec3{1.0, -40.0, 2.0}, Vec3{4.0, 9.0, 6.0}), 5.0f);
}

TEST(CycleUntil, ChecksBeforeEachCycleAndOnceAfter)
{
    struct Case {
        const char* name;
        int32_t trueFrom;  // cycles after which done holds; -1 never
        int32_t cycles;
        bool answer;
    };
    // In the third row done turns true with the very last cycle allowed, so only the check after
    // the loop can see it. The last row shows that the limit ends a wait that would otherwise
    // never finish.
    const Case cases[] = {
        {"already done", 0, 0, true},
        {"after five", 5, 5, true},
        {"after the last", pickupCycleLimit, pickupCycleLimit, true},
        {"never", -1, pickupCycleLimit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t cycles = 0;
        // Both lambdas share the counter by reference, so the condition sees each cycle as soon as
        // it has run.
        const bool answer = cycleUntil([&] { return c.trueFrom >= 0 && cycles >= c.trueFrom; }, [&] { ++cycles; },
                                       pickupCycleLimit);
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(cycles, c.cycles);
    }
}

ItemRecord planks(int32_t count)
{
    ItemRecord item;
    item.kind = kindValue(ItemKind::WeatheredPlank);
    item.count = count;
    return item;
}

TEST(PickupPropagated, OnePlankCarriedAndTheLooseItemGone)
{
    struct Case {
        const char* name;
        int32_t carried;
        std::vector<int32_t> looseIds;
        bool answer;
    };
    // The picked-up item has id 7. A list of 3 and 9 is therefore fine, while a list holding 7
    // fails even with one plank carried. The carried count must be exactly one: 0 and 2 both fail.
    const Case cases[] = {
        {"propagated, empty list", 1, {}, true},
        {"propagated, other items", 1, {3, 9}, true},
        {"still lying on the second side", 1, {7}, false},
        {"nothing carried", 0, {}, false},
        {"two planks carried", 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World first;
        // Hotbar and pack are both emptied so that nothing a new World starts with can add to the
        // plank count.
        first.hotbar = Hotbar{};
        first.pack = InventoryGrid{};
        if (c.carried > 0) {
            first.hotbar[4] = planks(c.carried);
        }
        World second;
        for (const int32_t id : c.looseIds) {
            LooseItem loose;
            loose.id = id;
            loose.item = planks(1);
            second.looseItems.push_back(loose);
        }
        EXPECT_EQ(pickupPropagated(first, second, 7), c.answer);
    }
}

// A server on 127.0.0.1 (port 0), the program's App joined as the first client and a bare
// second client, all pumped by hand.
class LoopbackGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        net::ServerConfig config;
        config.bindAddress = "127.0.0.1";
        config.port = 0;
        config.publicListing = false;
        config.experimentalCamp = false;
        config.worldDirectory = dir.path / "world";
        server = net::GameServer::create(config);
        std::string message;
        ASSERT_TRUE(server.start(message)) << message;
        ASSERT_TRUE(app.client.connect("127.0.0.1", server.port(), "Walker", "", "", message)) << message;
        app.online = true;
        // Has to be set before the first cycle: the wait below ends when the flag clears, and if
        // it were false from the start the App's half of the wait would hold at once.
        app.awaitingFirstSnapshot = true;
        ASSERT_TRUE(second.connect("127.0.0.1", server.port(), "Second", "", "", message)) << message;
        // Both sides need a snapshot before a test reads a player position. The 600 cycles bound
        // the wait, so a join that fails ends the test instead of hanging it.
        ASSERT_TRUE(cycleUntil([this] { return !app.awaitingFirstSnapshot && pump.snapshotTaken; },
                               [this] { pumpCycle(pump); }, 600));
        pump.cycles = 0;
    }
    void TearDown() override
    {
        // gtest runs this even after a failed ASSERT in SetUp, so these calls can meet a client
        // that never connected. The App outlives the fixture and must not take its connection into
        // the next test.
        app.leaveServer();
        second.disconnect();
        server.stop();
    }

    // Members are destroyed in reverse order, so the directory outlives the server that keeps its
    // world there.
    test::TempDir dir;
    App& app = selftesttest::playingApp();
    net::GameServer server;
    net::GameClient second;
    World secondWorld;
    std::vector<net::RemotePlayer> secondRemotes;
    // Declared last because it is built from the members above, which must exist first.
    LoopbackPump pump{server, app, second, secondWorld, secondRemotes};
};

TEST_F(LoopbackGame, AWalkerAlreadyThereAnswersAtOnceAndStillStands)
{
    for (const bool secondWalks : {false, true}) {
        SCOPED_TRACE(secondWalks);
        pump.cycles = 0;
        const Vec3 feet = secondWalks ? secondWorld.playerPosition : app.world.playerPosition;
        // The target is hypot(0.5, 0.5), about 0.71 m away and inside the 1.1 m limit, so only the
        // standing cycles are counted.
        EXPECT_TRUE(pumpNetwork(pump, secondWalks, Vec3{feet.x + 0.5, feet.y, feet.z - 0.5}));
        EXPECT_EQ(pump.cycles, standingCycles);
    }
}

TEST_F(LoopbackGame, AFarTargetGivesUpAfterTheInputLimitWhileTheWalkerMoves)
{
    const Vec3 start = app.world.playerPosition;
    const auto began = std::chrono::steady_clock::now();
    // Covering 400 m in 480 inputs would take more than 0.83 m per cycle, which keeps the target
    // out of reach.
    EXPECT_FALSE(pumpNetwork(pump, false, Vec3{start.x, start.y, start.z - 400.0}));
    EXPECT_EQ(pump.cycles, walkInputLimit + standingCycles);
    // The inputs reached the server: the player walked towards -z.
    EXPECT_LT(app.world.playerPosition.z, start.z - 2.0);
    std::cout << "walk of " << pump.cycles << " cycles took "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() << " s\n";
}

TEST_F(LoopbackGame, PumpFramesStopsBeforeItsFirstCycleWhenThePickupPropagated)
{
    // Both worlds judged as the fixture would see them after the pickup.
    World carried = app.world;
    carried.hotbar = Hotbar{};
    carried.pack = InventoryGrid{};
    carried.hotbar[4] = planks(1);
    World emptied = secondWorld;
    emptied.looseItems.clear();
    EXPECT_TRUE(pumpFrames(pump, carried, emptied, 42));
    EXPECT_EQ(pump.cycles, 0);

    // The pump updates the App's and the second client's worlds, not these copies, so the answer
    // stays false and the wait runs to its limit.
    carried.hotbar[4] = planks(2);
    EXPECT_FALSE(pumpFrames(pump, carried, emptied, 42));
    EXPECT_EQ(pump.cycles, pickupCycleLimit);
}

TEST_F(LoopbackGame, PumpFramesWaitsForThePickupToReachBothSides)
{
    // The server hands the App's character one plank and the loose item goes: the
    // snapshots have to carry both before the answer is true.
    World& served = server.world();
    LooseItem loose;
    loose.id = served.nextLooseItemId++;
    loose.item = planks(1);
    const Vec3 spot = app.world.playerPosition + Vec3{1.0, 0.0, 0.0};
    loose.position = Vec3{spot.x, served.groundHeight(spot.x, spot.z) + 0.2, spot.z};
    served.looseItems.push_back(loose);
    // The second client must have seen the item before it is removed. Otherwise its absence there
    // would already satisfy half of the condition, and the test would not show that the removal
    // travelled.
    ASSERT_TRUE(cycleUntil(
        [&] {
            for (const LooseItem& item : secondWorld.looseItems) {
                if (item.id == loose.id) {
                    return true;
                }
            }
            return false;
        },
        [this] { pumpCycle(pump); }, 120));
    pump.cycles = 0;

    served.looseItems.clear();
    net::PlayerState& walker = server.state().roster.at(app.client.characterId());
    walker.hotbar = Hotbar{};
    walker.pack = InventoryGrid{};
    walker.hotbar[4] = planks(1);
    EXPECT_TRUE(pumpFrames(pump, app.world, secondWorld, loose.id));
    // At the first check the clients still hold the old state, so at least one cycle has to run;
    // staying under the limit shows that the condition ended the wait.
    EXPECT_GT(pump.cycles, 0);
    EXPECT_LT(pump.cycles, pickupCycleLimit);
}

}  // namespace
}  // namespace korvale
