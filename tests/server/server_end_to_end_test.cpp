#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "net/protocol/client_command.h"
#include "net/client/game_client.h"
#include "net/protocol/snapshot.h"
#include "sim/characters/player_input.h"
#include "sim/construction/part_kind.h"
#include "tests/server/server_process.h"
#include "tests/support/temp_dir.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

// Two players on the real program: they walk, take parts out of a camp storage,
// build one, drop a tool; after a SIGTERM and a restart on the same world they rejoin
// with their identity tokens and find everything where they left it.

namespace korvale {
namespace {

namespace fs = std::filesystem;
using net::GameClient;
using net::RemotePlayer;
using test::ManagedServer;
using test::TempDir;

constexpr float frame = 1.0f / 60.0f;
constexpr double positionTolerance = 0.3;  // metres; the last inputs may still move a character a little

std::uint16_t readyPort(const ManagedServer& server)
{
    return static_cast<std::uint16_t>(std::stoi(test::readFile(server.ready)));
}

// A joined client the test steers itself: no input unless told, newest World kept.
struct Player {
    GameClient client;
    std::optional<World> world;
    std::vector<RemotePlayer> others;
    std::string lastMessage;

    void update()
    {
        client.update(frame);
        for (std::string m = client.popMessage(); !m.empty(); m = client.popMessage()) {
            lastMessage = m;
        }
        World fresh;
        if (client.takeSnapshot(fresh, others)) {
            world = std::move(fresh);
        }
    }
    void walk(float yaw, bool moving)
    {
        PlayerInput input;
        input.forward = moving ? 1.0f : 0.0f;
        client.sendInput(input, 0, yaw, 0.0f);
    }
};

// Waits are counted in the server's game time, read from the snapshots, never in wall
// time: a server slowed by the sanitizers or a busy machine runs fewer ticks a second,
// and a step must still get every tick it needs. The wall-clock limit only ends a hang.
constexpr float stepGameSeconds = 10.0f;
constexpr auto hangLimit = std::chrono::seconds(180);

// The game time of the newest World any of the players holds, if one holds a World.
std::optional<float> gameTime(const std::vector<Player*>& players)
{
    std::optional<float> newest;
    for (const Player* p : players) {
        if (p->world && (!newest || p->world->elapsedSeconds > *newest)) {
            newest = p->world->elapsedSeconds;
        }
    }
    return newest;
}

// Runs frames for every player until the predicate holds or the server has run the
// given game time without it (counted from the first World seen).
bool pump(std::vector<Player*> players, const std::function<bool()>& done, float gameSeconds = stepGameSeconds)
{
    const auto hang = test::Clock::now() + hangLimit;
    std::optional<float> start = gameTime(players);
    while (test::Clock::now() < hang) {
        for (Player* p : players) {
            p->update();
        }
        if (done()) {
            return true;
        }
        const std::optional<float> now = gameTime(players);
        if (!start) {
            start = now;
        } else if (now && *now - *start > gameSeconds) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Runs frames for every player, each standing still, until the server has run the given
// game time.
void runFor(std::vector<Player*> players, float gameSeconds)
{
    pump(players, [&] {
        for (Player* p : players) {
            p->walk(0.0f, false);
        }
        return false;
    }, gameSeconds);
}

// Sends the command, then waits for the world to show its effect; the player's last
// message explains a refusal.
bool command(std::vector<Player*> players, Player& actor, const ClientCommand& c,
             const std::function<bool(const World&)>& effect)
{
    if (!actor.client.sendCommand(c)) {
        return false;
    }
    return pump(players, [&] { return actor.world && effect(*actor.world); });
}

double horizontalDistance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

int heldCount(const World& world)
{
    int n = 0;
    for (const ItemRecord& item : world.hotbar) {
        n += item.kind != kindValue(ItemKind::Empty) ? 1 : 0;
    }
    return n;
}

TEST(ServerEndToEnd, WalkBuildPickUpRestartRejoin)
{
    TempDir dir;
    Player ana;
    Player ben;
    std::vector<Player*> both{&ana, &ben};
    std::string anaToken;
    std::string benToken;
    int32_t anaId = 0;
    int32_t benId = 0;
    World anaBefore;
    World benBefore;
    int32_t crateId = 0;
    int32_t placedPartId = 0;

    {
        ManagedServer server(dir.path, {"--camp", "on"});
        ASSERT_TRUE(server.up) << server.process.err();
        const std::uint16_t port = readyPort(server);
        std::string message;
        ASSERT_TRUE(ana.client.connect("127.0.0.1", port, "Ana", "", "", message)) << message;
        ASSERT_TRUE(pump(both, [&] { return ana.world.has_value(); })) << ana.lastMessage;
        ASSERT_TRUE(ben.client.connect("127.0.0.1", port, "Ben", "", "", message)) << message;
        ASSERT_TRUE(pump(both, [&] { return ben.world.has_value(); })) << ben.lastMessage;
        anaToken = ana.client.identityToken();
        benToken = ben.client.identityToken();
        ASSERT_FALSE(anaToken.empty());
        ASSERT_NE(anaToken, benToken);
        anaId = ana.client.characterId();
        benId = ben.client.characterId();

        // Ben walks to the nearest camp storage holding two buildable parts until it is in reach.
        const World& first = *ben.world;
        Vec3 crateCentre;
        for (const Storage& storage : first.storages) {
            int buildable = 0;
            for (const InventoryEntry& entry : storage.contents.entries) {
                buildable += partKindForItem(entry.item.kind) != 99 ? 1 : 0;
            }
            const Vec3 centre = (storage.minCorner + storage.maxCorner) * 0.5;
            if (buildable >= 2 && !storage.onJeep &&
                (crateId == 0 || horizontalDistance(centre, first.playerPosition) <
                                     horizontalDistance(crateCentre, first.playerPosition))) {
                crateId = storage.id;
                crateCentre = centre;
            }
        }
        ASSERT_NE(crateId, 0);
        ASSERT_LT(horizontalDistance(crateCentre, first.playerPosition), 30.0);
        const Vec3 anaStart = ana.world->playerPosition;
        const Vec3 benStart = ben.world->playerPosition;
        const Vec3 toCrate = crateCentre - benStart;
        const float benYaw = static_cast<float>(std::atan2(-toCrate.x, -toCrate.z));
        ASSERT_TRUE(pump(both, [&] {
            ana.walk(1.0f, true);
            ben.walk(benYaw, true);
            return horizontalDistance(ben.world->playerPosition, crateCentre) < 4.0;
        })) << "Ben stuck at " << ben.world->playerPosition.x << ", " << ben.world->playerPosition.z;
        runFor(both, 0.5f);
        EXPECT_GT(horizontalDistance(ana.world->playerPosition, anaStart), 1.0);
        EXPECT_GT(horizontalDistance(ben.world->playerPosition, benStart), 1.0);

        // Ben takes two buildable parts out of the crate into his held slots.
        std::vector<int32_t> buildable;
        for (const Storage& storage : ben.world->storages) {
            if (storage.id != crateId) {
                continue;
            }
            for (const InventoryEntry& entry : storage.contents.entries) {
                if (partKindForItem(entry.item.kind) != 99 && buildable.size() < 2) {
                    buildable.push_back(entry.id);
                }
            }
        }
        ASSERT_EQ(buildable.size(), 2u);
        for (const int32_t entry : buildable) {
            ClientCommand take;
            take.type = commandNumber(CommandType::TransferItems);
            take.a0 = entry;
            take.a1 = crateId;
            take.a2 = -1;
            take.a3 = 1;
            take.a5 = 1;
            take.a6 = 2;
            const int held = heldCount(*ben.world);
            ASSERT_TRUE(command(both, ben, take, [&](const World& w) { return heldCount(w) == held + 1; }))
                << ben.lastMessage;
        }

        // He builds the second one on the ground beside him.
        int slot = -1;
        for (int i = 6; i >= 0 && slot < 0; --i) {
            if (ben.world->hotbar[i].kind != kindValue(ItemKind::Empty)
                && partKindForItem(ben.world->hotbar[i].kind) != noPartKind) {
                slot = i;
            }
        }
        ASSERT_GE(slot, 0);
        ClientCommand place;
        place.type = commandNumber(CommandType::PlaceHeldPart);
        place.a2 = slot;
        const Vec3 feet = ben.world->playerPosition;
        const double x = feet.x + 2.0;
        const double z = feet.z;
        place.placement.position = Vec3{x, terrainHeight(ben.world->seed, ben.world->generation, x, z) + 0.05, z};
        const std::size_t partsBefore = ben.world->parts.size();
        ASSERT_TRUE(command(both, ben, place, [&](const World& w) { return w.parts.size() == partsBefore + 1; }))
            << ben.lastMessage;
        placedPartId = ben.world->parts.back().id;

        // Ana drops her wrench beside her as a loose item.
        ClientCommand drop;
        drop.type = commandNumber(CommandType::DropItem);
        drop.a2 = 0;
        drop.a3 = 1;
        drop.pointA = ana.world->playerPosition + Vec3{1.0, 0.3, 0.0};
        const auto dropped = [](const World& w) { return w.hotbar[0].kind == kindValue(ItemKind::Empty)
                             && !w.looseItems.empty(); };
        ASSERT_TRUE(command(both, ana, drop, dropped)) << ana.lastMessage;

        // Let the dropped wrench settle and both players come to rest, then remember the scene.
        runFor(both, 1.5f);
        anaBefore = *ana.world;
        benBefore = *ben.world;

        EXPECT_EQ(server.process.stop(SIGTERM), 0) << server.process.err();
        EXPECT_NE(server.process.out().find("Server stopped. Shared world and players saved."), std::string::npos);
    }
    ana.client.disconnect();
    ben.client.disconnect();
    fs::remove(dir.path / "ready.port");

    ManagedServer server(dir.path);
    ASSERT_TRUE(server.up) << server.process.err();
    const std::uint16_t port = readyPort(server);
    Player ana2;
    Player ben2;
    std::vector<Player*> again{&ana2, &ben2};
    std::string message;
    ASSERT_TRUE(ben2.client.connect("127.0.0.1", port, "Ben", "", benToken, message)) << message;
    ASSERT_TRUE(ana2.client.connect("127.0.0.1", port, "Ana", "", anaToken, message)) << message;
    ASSERT_TRUE(pump(again, [&] { return ana2.world && ben2.world; }))
        << ana2.lastMessage << " / " << ben2.lastMessage;
    EXPECT_EQ(ana2.client.characterId(), anaId);
    EXPECT_EQ(ben2.client.characterId(), benId);

    struct Case {
        const char* name;
        const World& before;
        const World& after;
    };
    for (const Case& c : {Case{"Ana", anaBefore, *ana2.world}, Case{"Ben", benBefore, *ben2.world}}) {
        SCOPED_TRACE(c.name);
        EXPECT_LT(horizontalDistance(c.after.playerPosition, c.before.playerPosition), positionTolerance);
        EXPECT_NEAR(c.after.playerPosition.y, c.before.playerPosition.y, positionTolerance);
        EXPECT_EQ(c.after.hotbar, c.before.hotbar);
        EXPECT_EQ(c.after.pack, c.before.pack);
    }
    EXPECT_EQ(benBefore.hotbar[0].kind, 4);  // his wrench, besides the part he kept
    EXPECT_EQ(heldCount(benBefore), 2);

    const World& after = *ben2.world;
    const Part* placed = nullptr;
    for (const Part& part : after.parts) {
        if (part.id == placedPartId) {
            placed = &part;
        }
    }
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(*placed, benBefore.parts.back());
    for (const Storage& storage : after.storages) {
        if (storage.id == crateId) {
            for (const Storage& old : benBefore.storages) {
                if (old.id == crateId) {
                    EXPECT_EQ(storage.contents, old.contents);
                }
            }
        }
    }
    ASSERT_EQ(after.looseItems.size(), benBefore.looseItems.size());
    ASSERT_FALSE(after.looseItems.empty());
    EXPECT_EQ(after.looseItems.back().item.kind, 4);
    EXPECT_EQ(after.looseItems.back().item, benBefore.looseItems.back().item);
    EXPECT_LT(horizontalDistance(after.looseItems.back().position, benBefore.looseItems.back().position),
              positionTolerance);

    EXPECT_EQ(server.process.stop(SIGTERM), 0) << server.process.err();
}

}  // namespace
}  // namespace korvale
