#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "hosting/checkpoint_inspection.h"
#include "hosting/hosting_manager.h"
#include "tests/hosting/real_server_fixture.h"

// Starts, joins and ends a real hosted server over and over, ending each run at a
// random moment: killed while starting, killed while running or saving, or saved and
// stopped. After every run the profile must load, its files parse, its checkpoint be
// whole, no process be left over, and the next start work; a confirmed stop keeps every
// character. KORVALE_SOAK_SEED repeats a run; the seed is printed either way.

namespace korvale::test {
namespace {

using HostingSoak = RealServerFixture;

enum class Ending { KillWhileStarting, KillWhileRunning, KillWhileSaving, SaveAndStop };

TEST_F(HostingSoak, EveryEndingLeavesALoadableProfileAndAWholeCheckpoint)
{
    const char* given = std::getenv("KORVALE_SOAK_SEED");
    const unsigned seed = given != nullptr ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                           : std::random_device{}();
    std::printf("hosting soak seed %u\n", seed);
    RecordProperty("seed", std::to_string(seed));
    std::mt19937 random(seed);
    installServer();
    const ManagedServer server = createLocal("sesame");

    std::string keptIdentity;  // a character whose run ended with a confirmed stop
    int32_t keptId = 0;
    bool reachedRunning = false;  // a running server has written its world's first checkpoint
    for (int round = 0; round < 10; ++round) {
        const auto ending = static_cast<Ending>(random() % 4);
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " ending " +
                     std::to_string(static_cast<int>(ending)));
        ASSERT_EQ(start(server), "");
        const pid_t pid = recordedPid(server);
        if (ending == Ending::KillWhileStarting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
            ::kill(pid, SIGKILL);
        } else {
            const ManagedServerStatus running = waitFor(server, ManagedServerState::Running);
            ASSERT_EQ(running.state, ManagedServerState::Running) << running.message;
            reachedRunning = true;
            net::GameClient client;
            std::string message;
            ASSERT_TRUE(joinServer(client, running.port, "Soak", "sesame", keptIdentity, message)) << message;
            if (keptId != 0) {
                EXPECT_EQ(client.characterId(), keptId) << "a confirmed stop lost a character";
            }
            const std::string identity = client.identityToken();
            const int32_t characterId = client.characterId();
            const auto until = Clock::now() + std::chrono::milliseconds(random() % 800);
            while (Clock::now() < until) {
                updateClient(client);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            client.disconnect();
            if (ending == Ending::KillWhileRunning) {
                ::kill(pid, SIGKILL);
            } else {
                std::string error;
                ASSERT_TRUE(manager.requestSaveAndStop(server.id, error)) << error;
                if (ending == Ending::KillWhileSaving) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 150));
                    ::kill(pid, SIGKILL);
                } else {
                    const ManagedServerStatus stopped = waitFor(server, ManagedServerState::Stopped);
                    ASSERT_EQ(stopped.state, ManagedServerState::Stopped) << stopped.message;
                    EXPECT_NE(readFile(control(server) / "stop.done").find(" ok\n"), std::string::npos);
                    keptIdentity = identity;
                    keptId = characterId;
                }
            }
        }
        const ManagedServerStatus ended = waitForState(server.id, [](const ManagedServerStatus& s) {
            return s.state == ManagedServerState::Stopped || s.state == ManagedServerState::Error;
        });
        ASSERT_TRUE(ended.state == ManagedServerState::Stopped || ended.state == ManagedServerState::Error)
            << ended.message;
        EXPECT_TRUE(eventually([&] { return !fs::exists("/proc/" + std::to_string(pid)); }))
            << "the ended server was left as a zombie";

        ManagedServer loaded;
        std::string error;
        ASSERT_TRUE(manager.loadServer(server.id, loaded, error)) << error;
        EXPECT_NO_THROW(HostingManager::parseStatusFile(control(server) / "status.txt"));
        EXPECT_NO_THROW(readProcessFile(control(server) / "process.txt"));
        if (loaded.hasCheckpoint) {
            net::ServerSettings settings = loaded.settings;
            EXPECT_TRUE(inspectServerCheckpoint(loaded.worldDirectory / "checkpoint.kvs", settings, error))
                << error;
        } else {
            // A server killed while starting may die before it made its world.
            EXPECT_FALSE(reachedRunning) << "no checkpoint after a run";
        }
        started.clear();
    }
}

}  // namespace
}  // namespace korvale::test
