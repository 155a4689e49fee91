/*
 * Takes a game server through start, ticking, autosave, recovery from checkpoints, listing,
 * accepting connections, seat handling and stop. Where time matters, the server gets a FakeClock
 * that run moves, so a ten-second interval passes without sleeping. Tests reach through
 * server.state() to arrange rosters, timers and connections by hand and to read what the server
 * did with them. takeLog empties the log as it returns it, so an expected text covers just what
 * was logged since the call before. A world directory belongs to one running server at a time,
 * which is why restarts on the same directory first stop or destroy the earlier server.
 */
#include "net/server/game_server.h"

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/server/checkpoint_files.h"
#include "net/server/game_server_impl.h"
#include "tests/net/server/server_harness.h"
#include "tests/net/server/server_rig.h"
#include "tests/support/seat_worlds.h"
#include "tests/support/temp_dir.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;
using korvale::test::TempDir;

using test::FakeClock;

using test::loopbackConfig;

// Steps the server and its clock together.
void run(GameServer& server, FakeClock& clock, float elapsed)
{
    // The clock moves before the update so that the update already sees the new time. Deadlines
    // read from the clock and timers fed with elapsed then advance by the same amount.
    clock.advance(elapsed);
    server.update(elapsed);
}

using test::loopbackSocket;

// A roster entry that differs from others only by id, name and token, with the remaining state
// captured from a default World.
PlayerState rostered(int32_t id, const std::string& name)
{
    PlayerState r;
    r.characterId = id;
    r.name = name;
    // The token is the id's digit repeated 64 times, so id 6 gives 64 sixes. It stays a digit, and
    // distinct per id, for ids 0 to 9.
    r.identityToken = std::string(64, static_cast<char>('0' + id));
    r.captureFrom(World{});
    return r;
}

TEST(GameServer, StartsTicksAutosavesAndStopsWithAFinalSave)
{
    TempDir dir;
    const fs::path world = dir.path / "world";
    FakeClock clock;
    GameServer server = GameServer::create(loopbackConfig(world), clock.function());
    EXPECT_EQ(server.port(), 0);
    // Preset so that the empty string expected below proves that a successful start clears the
    // text.
    std::string error = "stale";
    ASSERT_TRUE(server.start(error)) << error;
    EXPECT_EQ(error, "");
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(server.takeLog(), "Dedicated server ready on 127.0.0.1:" + std::to_string(server.port()));
    EXPECT_EQ(server.takeLog(), "");
    EXPECT_TRUE(fs::exists(world / checkpointFileName));
    GameServer::Impl& s = server.state();
    EXPECT_EQ(s.config.serverId.size(), 32u);
    EXPECT_FALSE(s.worldChanged);

    // Elapsed time is clamped to 0.25 s and at most 15 ticks run per update.
    run(server, clock, 0.5f);
    // Half a second goes in, 0.25 s of it is simulated as 15 ticks of 1/60 s, and the cut-off 0.25
    // s is counted in droppedSeconds. Uptime grows by the simulated part only.
    EXPECT_EQ(s.totalTicks, 15u);
    EXPECT_EQ(s.droppedSeconds, 0.25);
    EXPECT_EQ(s.uptime, 0.25);
    EXPECT_LT(s.tickAccumulator, 1e-6f);
    run(server, clock, 0.25f);
    EXPECT_EQ(s.totalTicks, 30u);
    EXPECT_EQ(s.timingRings[0].count, 30u);

    // Negative, NaN and absurdly large steps are ignored whole, not clamped: a clamped 2e7 would
    // add 15 ticks and raise droppedSeconds. update is called directly so that the clock stays
    // where it was.
    for (const float bad : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 2e7f}) {
        server.update(bad);
    }
    EXPECT_EQ(s.totalTicks, 30u);
    EXPECT_EQ(s.uptime, 0.5);
    EXPECT_EQ(s.droppedSeconds, 0.25);

    // Frames at 120 Hz give 60 ticks a second; the rate is measured over whole seconds
    // of the clock, and the last full window saw only these frames.
    const uint64_t before = s.totalTicks;
    // 240 frames of 1/120 s make 2 s, so 120 ticks are due. The tolerance of one covers a tick
    // that float rounding moves across the end of the loop.
    for (int frame = 0; frame < 240; ++frame) {
        run(server, clock, 1.0f / 120.0f);
    }
    EXPECT_NEAR(static_cast<double>(s.totalTicks - before), 120.0, 1.0);
    EXPECT_NEAR(s.ticksPerSecond, 60.0f, 1.0f);

    // Autosave comes once the world changed and the interval has run.
    s.worldChanged = true;
    // The timer starts from zero here, so 39 steps reach 9.75 s and must not save, while the 40th
    // reaches 10 s and must. Steps of 0.25 add up exactly in binary, so the boundary does not
    // drift.
    s.autosaveTimer = 0.0f;
    for (int step = 0; step < 39; ++step) {
        run(server, clock, 0.25f);
    }
    EXPECT_TRUE(s.worldChanged);
    EXPECT_EQ(server.takeLog(), "");
    // Changed just before the step that saves, so the 6 opening the second line of the checkpoint
    // shows that the file holds the state of that moment and not the one written at start.
    s.nextCharacterId = 6;
    run(server, clock, 0.25f);
    EXPECT_FALSE(s.worldChanged);
    EXPECT_EQ(s.autosaveTimer, 0.0f);
    EXPECT_EQ(server.takeLog(), "Shared world and player inventories saved.");
    EXPECT_EQ(korvale::test::readFile(world / checkpointFileName).rfind("KORVALE_SERVER 2\n6 0\n", 0), 0u);

    // The final save of stop holds the character added since.
    s.roster.emplace(6, rostered(6, "Ann"));
    s.nextCharacterId = 7;
    s.worldChanged = true;
    // The state stays readable through s after stop. The final save logs nothing when it succeeds,
    // unlike an autosave, so the log must be empty.
    server.stop();
    EXPECT_EQ(s.listeningSocket, -1);
    EXPECT_EQ(server.takeLog(), "");

    // The lock is free again and the checkpoint brings the roster back.
    GameServer again = GameServer::create(loopbackConfig(world), clock.function());
    ASSERT_TRUE(again.start(error)) << error;
    EXPECT_EQ(again.state().nextCharacterId, 7);
    ASSERT_EQ(again.state().roster.count(6), 1u);
    EXPECT_EQ(again.state().roster.at(6).name, "Ann");
    EXPECT_EQ(again.state().config.serverId, s.config.serverId);
}

// A new camp world gets its vehicle stock and weapons crate before its first checkpoint,
// and a restart does not stock it twice.
TEST(GameServer, NewCampWorldStartsWithItsVehicleStock)
{
    TempDir dir;
    ServerConfig config = loopbackConfig(dir.path / "world");
    config.experimentalCamp = true;
    std::string error;
    std::size_t builds = 0;
    {
        GameServer server = GameServer::create(config);
        ASSERT_TRUE(server.start(error)) << error;
        EXPECT_TRUE(server.world().initialStockAdded);
        // The count is taken from the first run instead of being written here, so the stock can
        // change without breaking the test. The check against zero keeps the later comparison from
        // passing on two empty worlds.
        builds = server.world().assemblies.size();
        EXPECT_GT(builds, 0u);
        server.stop();
    }
    GameServer again = GameServer::create(config);
    ASSERT_TRUE(again.start(error)) << error;
    EXPECT_EQ(again.world().assemblies.size(), builds);
    again.stop();
}

TEST(GameServer, StopUnseatsEveryCharacter)
{
    TempDir dir;
    GameServer server = GameServer::create(loopbackConfig(dir.path / "world"));
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    server.takeLog();
    GameServer::Impl& s = server.state();
    s.world = busSeatWorld(8.0, false, 0.0);
    PlayerState seated = rostered(1, "Sat");
    seated.captureFrom(s.world);
    // Guards the setup: if the bus world did not seat its player, the checks after stop would pass
    // without anything having been unseated.
    ASSERT_TRUE(seated.passenger);
    s.roster.emplace(1, seated);
    s.roster.emplace(2, rostered(2, "Fo"));
    // Copied before stop, so the comparison below shows that a character who was not seated comes
    // through with no field changed.
    const PlayerState walking = s.roster.at(2);
    s.nextCharacterId = 3;
    s.worldChanged = true;
    server.stop();
    EXPECT_FALSE(s.roster.at(1).passenger);
    EXPECT_EQ(s.roster.at(1).seatPart, 0);
    EXPECT_EQ(s.roster.at(1).platform, busrig::bus);  // on the bus floor beside the seat
    EXPECT_TRUE(s.roster.at(2) == walking);
    EXPECT_FALSE(s.worldChanged);
    EXPECT_EQ(server.takeLog(), "");
}

TEST(GameServer, FailedAutosaveIsReportedAndRetriedAnIntervalLater)
{
    TempDir dir;
    const fs::path world = dir.path / "world";
    FakeClock clock;
    GameServer server = GameServer::create(loopbackConfig(world), clock.function());
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    server.takeLog();
    // The link goes in after start because start writes a checkpoint itself. Its target does not
    // exist, so the later check that "elsewhere" is still absent proves that the save did not
    // write through the link.
    fs::create_symlink(dir.path / "elsewhere", world / pendingCheckpointFileName);
    GameServer::Impl& s = server.state();
    s.worldChanged = true;
    for (int step = 0; step < 40; ++step) {
        run(server, clock, 0.25f);
    }
    EXPECT_EQ(server.takeLog(), "Autosave failed: Linked files/directories cannot be used for server management.");
    EXPECT_TRUE(s.worldChanged);
    // A failed save keeps worldChanged set but restarts the timer. Without the restart every
    // following update would try again and log the same failure; with it, the next attempt comes
    // 10 s later, after the link is gone.
    EXPECT_EQ(s.autosaveTimer, 0.0f);
    EXPECT_FALSE(fs::exists(dir.path / "elsewhere"));
    fs::remove(world / pendingCheckpointFileName);
    for (int step = 0; step < 40; ++step) {
        run(server, clock, 0.25f);
    }
    EXPECT_EQ(server.takeLog(), "Shared world and player inventories saved.");
}

TEST(GameServer, StartRefusals)
{
    struct Case {
        const char* name;
        void (*change)(ServerConfig&);
        const char* sentence;
    };
    const Case cases[] = {
        {"one player", [](ServerConfig& c) { c.maxPlayers = 1; }, "Invalid server configuration."},
        {"autosave too often", [](ServerConfig& c) { c.autosaveSeconds = 9; }, "Invalid server configuration."},
        {"short day", [](ServerConfig& c) { c.dayLengthMinutes = 9.5f; }, "Invalid server configuration."},
        {"night share not finite", [](ServerConfig& c) { c.nightShare = std::nanf(""); },
         "Invalid server configuration."},
        {"password with a tab", [](ServerConfig& c) { c.password = "a\tb"; }, "Invalid server configuration."},
        {"host name", [](ServerConfig& c) { c.bindAddress = "example.org"; },
         "Bind address must be an IPv4 address."},
    };
    // Each case spoils one field of a config that otherwise starts. The world directory must not
    // even exist afterwards, which means the config is checked before anything is created on disk.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ServerConfig config = loopbackConfig(dir.path / "world");
        c.change(config);
        GameServer server = GameServer::create(config);
        std::string error;
        EXPECT_FALSE(server.start(error));
        EXPECT_EQ(error, c.sentence);
        EXPECT_EQ(server.state().listeningSocket, -1);
        EXPECT_FALSE(fs::exists(dir.path / "world"));
    }

    // The second half is about exclusive use: one server started twice, then two servers on one
    // directory. The loser must end up holding neither a socket nor the lock.
    TempDir dir;
    GameServer first = GameServer::create(loopbackConfig(dir.path / "world"));
    std::string error;
    ASSERT_TRUE(first.start(error)) << error;
    EXPECT_FALSE(first.start(error));
    EXPECT_EQ(error, "Server is already running.");
    GameServer second = GameServer::create(loopbackConfig(dir.path / "world"));
    EXPECT_FALSE(second.start(error));
    EXPECT_EQ(error, "Could not exclusively open the world directory. It may already be in use by another server.");
    EXPECT_EQ(second.state().listeningSocket, -1);
    EXPECT_FALSE(second.state().worldLock.isHeld());
    second.update(0.25f);  // a stopped server does nothing
    EXPECT_EQ(second.state().uptime, 0.0);
}

TEST(GameServer, ConfiguredRulesReplaceTheWorldsAfterABackup)
{
    TempDir dir;
    const fs::path world = dir.path / "world";
    std::string error;
    {
        // Nothing calls stop on this server. Leaving the block has to release the world directory,
        // or the second start below would be refused as already in use.
        GameServer server = GameServer::create(loopbackConfig(world));
        ASSERT_TRUE(server.start(error)) << error;
    }
    // The checkpoint's bytes before the new rules apply. The backup must equal them exactly, so it
    // has to be taken before start writes the changed world.
    const std::string saved = korvale::test::readFile(world / checkpointFileName);
    ServerConfig config = loopbackConfig(world);
    config.rulesFromConfigFile = true;
    config.dayLengthMinutes = 30.0f;
    config.thirstEnabled = false;
    GameServer server = GameServer::create(config);
    ASSERT_TRUE(server.start(error)) << error;
    EXPECT_EQ(server.world().dayMinutes, 30.0f);
    EXPECT_FALSE(server.world().thirstEnabled);
    int backups = 0;
    for (const auto& entry : fs::directory_iterator(world)) {
        // rfind with position 0 matches only at the beginning of the name, so this is a prefix
        // test. Whatever follows the prefix is left open.
        if (entry.path().filename().string().rfind("checkpoint.before-settings-", 0) == 0) {
            ++backups;
            EXPECT_EQ(korvale::test::readFile(entry.path()), saved);
        }
    }
    EXPECT_EQ(backups, 1);
    EXPECT_FALSE(server.listing().thirstEnabled);
    EXPECT_EQ(server.listing().dayLengthMinutes, 30.0f);
}

TEST(GameServer, ListingDescribesTheServer)
{
    TempDir dir;
    ServerConfig config = loopbackConfig(dir.path / "world");
    config.name = "Dune camp";
    config.description = "Slow days";
    config.password = "secret";
    config.maxPlayers = 3;
    GameServer server = GameServer::create(config);
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    const ServerListing l = server.listing();
    EXPECT_EQ(l.id, server.state().config.serverId);
    EXPECT_EQ(l.name, "Dune camp");
    EXPECT_EQ(l.description, "Slow days");
    EXPECT_EQ(l.version, "0.7.43");
    EXPECT_EQ(l.campLabel, "Wasteland");
    EXPECT_FALSE(l.experimentalCamp);
    // Compared with the running server and not with a constant, since port() is 0 until start has
    // opened the socket.
    EXPECT_EQ(l.port, server.port());
    EXPECT_EQ(l.protocol, 40);
    EXPECT_EQ(l.players, 0);
    EXPECT_EQ(l.maxPlayers, 3);
    EXPECT_TRUE(l.passwordRequired);
    EXPECT_EQ(l.pingMs, -1);
    EXPECT_TRUE(l.online && l.statusKnown);
    EXPECT_EQ(l.host, "");
}

TEST(GameServer, ReleaseCharacterOnlyWithItsLastConnection)
{
    TempDir dir;
    GameServer server = GameServer::create(loopbackConfig(dir.path / "world"));
    GameServer::Impl& s = server.state();
    PlayerState ann = rostered(4, "Ann");
    // Every field that release must reset is first given a value other than its resting one;
    // otherwise the checks further down could not tell a reset from a field nobody touched.
    ann.inputMoveX = 1.0f;
    ann.inputThirdAxis = -0.5f;
    ann.inputFlags = {true, true, true};
    ann.sleepingBed = 3;
    ann.carriedLampSlot = 2;
    ann.fuelSelection.portPart = 11;
    s.roster.emplace(4, ann);
    s.connections.resize(2);
    s.connections[0].characterId = 4;
    s.connections[1].characterId = 4;

    // Two connections share character 4. The first release only clears its own connection's
    // characterId; input, bed and lamp stay, because the other connection is still playing the
    // character.
    server.releaseCharacter(s.connections[0]);
    EXPECT_EQ(s.connections[0].characterId, 0);
    EXPECT_TRUE(s.roster.at(4) == ann);
    EXPECT_EQ(server.takeLog(), "");
    EXPECT_FALSE(s.worldChanged);
    EXPECT_EQ(server.connectedPlayerCount(), 1);

    server.releaseCharacter(s.connections[1]);
    // The entry stays in the roster after the last connection goes. Input, bed, lamp and fuel
    // selection are reset while the position is kept, so the character can return where it left.
    const PlayerState& released = s.roster.at(4);
    EXPECT_EQ(released.inputMoveX, 0.0f);
    EXPECT_EQ(released.inputThirdAxis, 0.0f);
    EXPECT_EQ(released.inputFlags, (std::array<bool, 3>{}));
    EXPECT_EQ(released.sleepingBed, -1);
    EXPECT_EQ(released.carriedLampSlot, -1);
    EXPECT_TRUE(released.fuelSelection == FuelConnectionSelection{});
    EXPECT_EQ(released.position, ann.position);
    EXPECT_EQ(server.takeLog(), "Ann disconnected.");
    EXPECT_TRUE(s.worldChanged);
    EXPECT_EQ(server.connectedPlayerCount(), 0);

    // A character no longer rostered only has the seat list rebuilt.
    s.worldChanged = false;
    // A leftover entry for character 9, who is not in the roster. The rebuild drops it, but with
    // no character to change, nothing is logged and no save is asked for.
    s.world.seatOccupants.push_back(SeatOccupancy{9, 1, 1, true, 72.0f, 0});
    s.connections[0].characterId = 9;
    server.releaseCharacter(s.connections[0]);
    EXPECT_TRUE(s.world.seatOccupants.empty());
    EXPECT_FALSE(s.worldChanged);
    EXPECT_EQ(server.takeLog(), "");
}

TEST(GameServer, SeatOccupancyListsSeatedConnectedCharacters)
{
    TempDir dir;
    GameServer server = GameServer::create(loopbackConfig(dir.path / "world"));
    GameServer::Impl& s = server.state();
    PlayerState driver = rostered(2, "Di");
    driver.driver = true;
    driver.seatVehicle = 5;
    driver.seatPart = 8;
    PlayerState rider = rostered(3, "Ri");
    rider.passenger = true;
    rider.seatVehicle = 5;
    rider.seatPart = 9;
    rider.seatSlot = 1;
    // Seated as driver but given no connection below, so the list must leave this character out.
    // Character 5 is the opposite case, connected but on foot.
    PlayerState away = rostered(4, "Aw");
    away.driver = true;
    s.roster = {{2, driver}, {3, rider}, {4, away}, {5, rostered(5, "Fo")}};
    s.connections.resize(3);
    s.connections[0].characterId = 3;
    s.connections[1].characterId = 2;
    s.connections[2].characterId = 5;
    server.refreshSeatOccupancy();
    // Sorted by character id although the connections are in the order 3, 2, 5. The fourth value
    // tells driver from passenger, and the last is the seat slot, 1 for the rider.
    const std::vector<SeatOccupancy> expected{{2, 5, 8, true, 72.0f, 0}, {3, 5, 9, false, 72.0f, 1}};
    EXPECT_EQ(s.world.seatOccupants, expected);
}

TEST(GameServer, AcceptsOnLoopbackAndDropsSilentHandshakes)
{
    TempDir dir;
    FakeClock clock;
    GameServer server = GameServer::create(loopbackConfig(dir.path / "world"), clock.function());
    std::string error;
    ASSERT_TRUE(server.start(error)) << error;
    std::vector<int> clients;
    for (int i = 0; i < 33; ++i) {
        clients.push_back(loopbackSocket(server.port()));
    }
    GameServer::Impl& s = server.state();
    // At most 8 accepts an update; the 33rd waiting handshake is closed at once.
    run(server, clock, 0.01f);
    EXPECT_EQ(s.connections.size(), 8u);
    // The first update took 8, and three more bring 16, 24 and 32. The fourth of these steps
    // reaches the 33rd client, which finds 32 handshakes already waiting.
    for (int step = 0; step < 4; ++step) {
        run(server, clock, 0.01f);
    }
    EXPECT_EQ(s.connections.size(), 32u);
    char byte = 0;
    EXPECT_EQ(::recv(clients[32], &byte, 1, 0), 0);  // closed without a frame

    // Connections were accepted between 0.01 and 0.04 s on the clock, which now reads 0.05. After
    // 39 steps it reads 9.80, so even the oldest has waited only 9.79 s. One more step makes it
    // 10.05, and the youngest is past 10 s too, so all 32 go in the same update.
    for (int step = 0; step < 39; ++step) {
        run(server, clock, 0.25f);
    }
    EXPECT_EQ(s.connections.size(), 32u);
    run(server, clock, 0.25f);  // more than 10 s without a hello
    EXPECT_TRUE(s.connections.empty());
    for (const int fd : clients) {
        ::close(fd);
    }
}

TEST(GameServer, StartFallsBackToThePreviousCheckpointAndLogsIt)
{
    TempDir dir;
    const fs::path world = dir.path / "world";
    std::string error;
    {
        GameServer server = GameServer::create(loopbackConfig(world));
        ASSERT_TRUE(server.start(error)) << error;
        server.state().roster.emplace(1, rostered(1, "Ann"));
        server.state().nextCharacterId = 2;
        ASSERT_TRUE(server.saveNow(error)) << error;
        // The two saves differ in this number: the current checkpoint ends up with 3 and the
        // previous one with 2. No further save may follow in this block, as it would push the 3
        // into the previous file.
        server.state().nextCharacterId = 3;
        ASSERT_TRUE(server.saveNow(error)) << error;
    }
    const std::string full = korvale::test::readFile(world / checkpointFileName);
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before
    // the next server reads the file. A third of the content remains, which cannot be read as a
    // whole checkpoint.
    std::ofstream(world / checkpointFileName, std::ios::binary | std::ios::trunc) << full.substr(0, full.size() / 3);
    GameServer server = GameServer::create(loopbackConfig(world));
    ASSERT_TRUE(server.start(error)) << error;
    // 2 and not 3 shows that the older file was loaded, and Ann in the roster shows that it was
    // loaded completely.
    EXPECT_EQ(server.state().nextCharacterId, 2);
    EXPECT_EQ(server.state().roster.size(), 1u);
    const std::string log = korvale::test::readFile(world / "diagnostics" / "server.log");
    // Exactly one line, although two servers have started on this directory: an ordinary start
    // adds nothing to this file, the fallback does.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
    EXPECT_NE(log.find("checkpoint.previous.kvs"), std::string::npos);
}

}  // namespace
}  // namespace korvale::net

namespace korvale::net {
namespace {

TEST(GameServer, WaitsOnlyAsLongAsItsNextOwnWork)
{
    struct Case {
        const char* name;
        std::function<void(ServerConfig&)> configure;
        std::function<void(ServerRig&)> arrange;
        double atLeast;  // seconds
        double atMost;
    };
    // The wait is what remains on the nearest timer. An autosave timer at 7 s of 10 leaves 3 s,
    // and a listing timer at 0.25 s leaves at most 0.75 s. With a connection, or with pausing
    // turned off, ticks are due and the wait cannot exceed one tick step.
    const Case cases[] = {
        {"idle and paused: nothing of its own for long", {}, {}, 60.0, 3600.0},
        {"a connection: the next tick", {}, [](ServerRig& r) { r.addCharacter(1, "Ann", true); }, 0.0,
         serverTickStep},
        {"running unwatched: the next tick", [](ServerConfig& c) { c.pauseWhenEmpty = false; }, {}, 0.0,
         serverTickStep},
        // Set after the updates, which would hand the listing to the directory.
        {"listed: the next listing", {},
         [](ServerRig& r) {
             r.state().config.publicListing = true;
             r.state().listingTimer = 0.25f;
         },
         0.7, 0.75},
        {"a change to save: the autosave", {},
         [](ServerRig& r) {
             r.state().worldChanged = true;
             r.state().autosaveTimer = 7.0f;
         },
         2.9, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerRig rig(true, false, c.configure);
        rig.tick();
        rig.tick(30);  // half a second
        // An empty std::function throws when called, so cases without an arrangement skip the
        // call.
        if (c.arrange) {
            c.arrange(rig);
        }
        const double due = rig.server.secondsUntilDue();
        EXPECT_GE(due, c.atLeast);
        EXPECT_LE(due, c.atMost);
    }
    GameServer stopped = GameServer::create(ServerConfig{});
    // A server that was never started answers zero, not a long wait.
    EXPECT_EQ(stopped.secondsUntilDue(), 0.0);
}

}  // namespace
}  // namespace korvale::net
