#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/wait.h>

#include "hosting/checkpoint_inspection.h"
#include "hosting/client_address.h"
#include "hosting/hosting_manager.h"
#include "net/client/game_client.h"
#include "net/protocol/client_command.h"
#include "net/protocol/command_type.h"
#include "tests/hosting/real_server_fixture.h"
#include "world/world.h"

// The hosting operations against the real dedicated server with players joined
// through the real client connection.

namespace korvale::test {
namespace {

class HostedServer : public RealServerFixture {
protected:
    HostedServer()
    {
        installServer();
        fs::create_directories(app / "licenses");
        plant(app / "licenses" / "korvale.txt", "licence text");
    }

    ManagedServerStatus startRunning(const ManagedServer& server)
    {
        EXPECT_EQ(start(server), "");
        const ManagedServerStatus status = waitFor(server, ManagedServerState::Running);
        EXPECT_EQ(status.state, ManagedServerState::Running)
            << status.message << "\n"
            << readFile(server.profileDirectory / "server.log");
        return status;
    }

    // The dashboard once the predicate holds for it (the server rewrites it each second).
    template <typename Predicate>
    ServerDashboard dashboardWhen(const ManagedServer& server, Predicate predicate)
    {
        ServerDashboard dashboard;
        eventually([&] {
            dashboard = manager.readDashboard(server.id);
            return predicate(dashboard);
        });
        return dashboard;
    }

    static const DashboardPlayer* playerOf(const ServerDashboard& dashboard, int32_t id)
    {
        for (const DashboardPlayer& player : dashboard.players) {
            if (player.characterId == id) {
                return &player;
            }
        }
        return nullptr;
    }

    // Queues the action and waits until the server has consumed the request.
    void act(const ManagedServer& server, int32_t characterId, CharacterAction action)
    {
        std::string error;
        ASSERT_TRUE(manager.submitCharacterAction(server.id, characterId, static_cast<uint32_t>(action), error))
            << error;
        ASSERT_TRUE(eventually([&] { return !fs::exists(control(server) / "admin.request"); }));
        ASSERT_TRUE(eventually([&] { return fs::exists(control(server) / "admin.done"); }));
    }

    // Save & Stop, then waits for the stopped state; true when stop.done said ok. The
    // server takes the request away when it sees it and reports running ("saving")
    // through its final save, so a poll reads stopping only while the request lies
    // there; from the request to the end only running and stopping may show.
    bool saveAndStop(const ManagedServer& server)
    {
        std::string error;
        EXPECT_TRUE(manager.requestSaveAndStop(server.id, error)) << error;
        const ManagedServerStatus first = manager.pollServerStatus(server.id);
        // Only the server removes the request: still there now, it was there for the poll.
        if (fs::exists(control(server) / "stop.request")) {
            EXPECT_EQ(first.state, ManagedServerState::Stopping) << first.message;
        }
        const ManagedServerStatus stopped = waitForState(server.id, [](const ManagedServerStatus& s) {
            return s.state != ManagedServerState::Running && s.state != ManagedServerState::Stopping;
        });
        EXPECT_EQ(stopped.state, ManagedServerState::Stopped) << stopped.message;
        const std::string done = readFile(control(server) / "stop.done");
        return done.find(" ok\n") != std::string::npos;
    }

    // A loose item of the kind lies within a few metres of the point.
    static bool droppedNear(const World& world, int32_t kind, const Vec3& point)
    {
        for (const LooseItem& loose : world.looseItems) {
            const double dx = loose.position.x - point.x;
            const double dz = loose.position.z - point.z;
            if (loose.item.kind == kind && dx * dx + dz * dz < 16.0) {
                return true;
            }
        }
        return false;
    }

    // The acting player's World as the joined client last received it.
    static World latestWorld(net::GameClient& client)
    {
        World world;
        std::vector<net::RemotePlayer> others;
        eventually([&] {
            updateClient(client);
            return client.hasSnapshot();
        });
        client.takeSnapshot(world, others);
        return world;
    }
};

TEST_F(HostedServer, KicksBansUnbansAndDeletesCharacters)
{
    const ManagedServer server = createLocal("sesame");
    const uint16_t port = startRunning(server).port;
    net::GameClient ada;
    net::GameClient bo;
    std::string message;
    ASSERT_TRUE(joinServer(ada, port, "Ada", "sesame", "", message)) << message;
    ASSERT_TRUE(joinServer(bo, port, "Bo", "sesame", "", message)) << message;
    const int32_t adaId = ada.characterId();
    const int32_t boId = bo.characterId();
    const std::string adaIdentity = ada.identityToken();
    bo.disconnect();
    ServerDashboard dashboard = dashboardWhen(server, [&](const ServerDashboard& d) {
        return d.players.size() == 2 && playerOf(d, adaId) != nullptr && playerOf(d, adaId)->online &&
               playerOf(d, boId) != nullptr && !playerOf(d, boId)->online;
    });
    ASSERT_EQ(dashboard.players.size(), 2u) << dashboard.message;
    EXPECT_TRUE(dashboard.valid);
    EXPECT_EQ(playerOf(dashboard, adaId)->name, "Ada");

    act(server, adaId, CharacterAction::Kick);
    EXPECT_TRUE(eventually([&] {
        updateClient(ada);
        return !ada.isConnected();
    })) << "the kicked player stayed";

    act(server, adaId, CharacterAction::Ban);
    EXPECT_TRUE(dashboardWhen(server, [&](const ServerDashboard& d) {
                    return playerOf(d, adaId) != nullptr && playerOf(d, adaId)->banned;
                }).valid);
    net::GameClient again;
    EXPECT_FALSE(joinServer(again, port, "Ada", "sesame", adaIdentity, message)) << "a banned player rejoined";

    act(server, adaId, CharacterAction::Unban);
    net::GameClient back;
    ASSERT_TRUE(joinServer(back, port, "Ada", "sesame", adaIdentity, message)) << message;
    EXPECT_EQ(back.characterId(), adaId);

    act(server, boId, CharacterAction::Delete);
    dashboard = dashboardWhen(server, [&](const ServerDashboard& d) { return playerOf(d, boId) == nullptr; });
    EXPECT_EQ(playerOf(dashboard, boId), nullptr);
    EXPECT_NE(playerOf(dashboard, adaId), nullptr);

    // A refusal of the server reaches the dashboard's message.
    act(server, 999, CharacterAction::Kick);
    dashboard = dashboardWhen(server, [](const ServerDashboard& d) { return !d.message.empty(); });
    EXPECT_NE(dashboard.message, "");
    back.disconnect();
    EXPECT_TRUE(saveAndStop(server));
}

TEST_F(HostedServer, SaveStopExportImportAndRejoinKeepTheCharacter)
{
    const ManagedServer server = createLocal("sesame");
    uint16_t port = startRunning(server).port;
    net::GameClient client;
    std::string message;
    ASSERT_TRUE(joinServer(client, port, "Ada", "sesame", "", message)) << message;
    const int32_t characterId = client.characterId();
    const std::string identity = client.identityToken();

    // Drop the held wrench beside the player: a change only a confirmed save keeps.
    World seen = latestWorld(client);
    ASSERT_GT(seen.hotbar[0].count, 0);
    const int32_t latestWorldWrenchKind = seen.hotbar[0].kind;
    const Vec3 dropPoint = seen.playerPosition;
    ASSERT_FALSE(droppedNear(seen, latestWorldWrenchKind, dropPoint)) << "a wrench lay there already";
    ClientCommand drop;
    drop.type = commandNumber(CommandType::DropItem);
    drop.a5 = 2;
    drop.a0 = 0;
    drop.a3 = 1;
    drop.pointA = Vec3{seen.playerPosition.x + 0.8, seen.playerPosition.y + 0.3, seen.playerPosition.z};
    ASSERT_TRUE(client.sendCommand(drop));
    ASSERT_TRUE(eventually([&] {
        updateClient(client);
        World world;
        std::vector<net::RemotePlayer> others;
        if (client.takeSnapshot(world, others)) {
            seen = world;
        }
        return seen.hotbar[0].count == 0;
    })) << client.popMessage();
    const int32_t wrenchKind = latestWorldWrenchKind;

    // Export while running: the package is built from the server's snapshot.
    std::string error;
    ASSERT_TRUE(manager.startExport(server.id, error)) << error;
    ExportProgress exported;
    ASSERT_TRUE(eventually([&] {
        updateClient(client);
        exported = manager.finishExport(server.id);
        return !exported.waiting;
    }));
    ASSERT_TRUE(exported.done) << exported.message;
    net::ServerSettings inspected;
    ASSERT_TRUE(inspectServerCheckpoint(exported.exportPath / "world" / "checkpoint.kvs", inspected, error))
        << error;

    client.disconnect();
    ASSERT_TRUE(saveAndStop(server));
    EXPECT_TRUE(fs::exists(server.worldDirectory / "checkpoint.kvs"));

    // The package's script runs its server from any working directory.
    const fs::path packageControl = folder() / "package-control";
    const std::string command = "cd / && " + (exported.exportPath / "Start-Server.sh").string() +
                                " --control-dir " + packageControl.string() + " > " +
                                (folder() / "package.log").string() + " 2>&1 & echo $! > " +
                                (folder() / "package.pid").string();
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(eventually([&] {
        return HostingManager::parseStatusFile(packageControl / "status.txt").state == "running";
    })) << readFile(folder() / "package.log");
    const pid_t packagePid = static_cast<pid_t>(std::stol(readFile(folder() / "package.pid")));
    ::kill(packagePid, SIGTERM);
    EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(packagePid)); }));

    // After the confirmed stop the same server starts again with everything in place.
    port = startRunning(server).port;
    net::GameClient again;
    ASSERT_TRUE(joinServer(again, port, "Ada", "sesame", identity, message)) << message;
    EXPECT_EQ(again.characterId(), characterId);
    World restarted = latestWorld(again);
    EXPECT_EQ(restarted.hotbar, seen.hotbar);
    EXPECT_EQ(restarted.pack, seen.pack);
    EXPECT_TRUE(droppedNear(restarted, wrenchKind, dropPoint)) << "the dropped wrench was lost";
    again.disconnect();
    ASSERT_TRUE(saveAndStop(server));

    // A stopped server's export becomes a new hosted server; the character comes back whole.
    ASSERT_TRUE(manager.startExport(server.id, error)) << error;
    const ExportProgress stoppedExport = manager.finishExport(server.id);
    ASSERT_TRUE(stoppedExport.done) << stoppedExport.message;
    net::ServerSettings form;
    form.name = "Imported";
    ManagedServer imported;
    ASSERT_TRUE(manager.importWorld(stoppedExport.exportPath.string(), form, imported, error)) << error;
    port = startRunning(imported).port;
    net::GameClient returning;
    ASSERT_TRUE(joinServer(returning, port, "Ada", "sesame", identity, message)) << message;
    EXPECT_EQ(returning.characterId(), characterId);
    const World world = latestWorld(returning);
    EXPECT_EQ(world.hotbar, seen.hotbar);
    EXPECT_EQ(world.pack, seen.pack);
    EXPECT_TRUE(droppedNear(world, wrenchKind, dropPoint)) << "the dropped wrench was lost";
    returning.disconnect();

    // The running snapshot's package holds the same character too.
    ManagedServer fromSnapshot;
    ASSERT_TRUE(manager.importWorld(exported.exportPath.string(), form, fromSnapshot, error)) << error;
    std::string roster = readFile(fromSnapshot.worldDirectory / "checkpoint.kvs");
    EXPECT_NE(roster.find(identity), std::string::npos);

    // Both go: the running one after its confirmed stop.
    for (const ManagedServer* gone :
         {&server, static_cast<const ManagedServer*>(&imported), static_cast<const ManagedServer*>(&fromSnapshot)}) {
        ASSERT_TRUE(manager.beginDeletion(gone->id, error)) << error;
        DeletionProgress progress;
        ASSERT_TRUE(eventually([&] {
            progress = manager.finishDeletion(gone->id);
            return !progress.waiting;
        }));
        EXPECT_TRUE(progress.deleted) << progress.message;
        EXPECT_FALSE(fs::exists(gone->profileDirectory));
    }
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a zombie or a live child was left";
    started.clear();
}

}  // namespace
}  // namespace korvale::test
