/*
 * Checks what a host can do to a character (kick, ban, unban, delete) and the figures the server
 * reports about itself. Host actions are followed through four places: the roster in memory, the
 * checkpoint on disk read back by savedRoster, the 'E' frames sent to the player, and the log.
 * Bans and deletions must reach the disk, while a kick must not write at all. The metrics tests
 * put known numbers straight into timing rings, counters and connections, so each reported figure
 * can be worked out by hand.
 */
#include "net/server/host_actions.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "net/server/checkpoint_files.h"
#include "net/server/game_server.h"
#include "net/server/game_server_impl.h"
#include "net/protocol/wire_messages.h"
#include "tests/net/server/server_rig.h"

namespace korvale::net {
namespace {

namespace fs = std::filesystem;

// The roster as the checkpoint on disk holds it.
Roster savedRoster(ServerRig& rig)
{
    // readCheckpoint fills all of these, but only the roster is of interest here; the others exist
    // to receive its results.
    World world;
    Roster roster;
    int32_t next = 0;
    bool usedPrevious = false;
    std::string message;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(readCheckpoint(rig.state().config.worldDirectory, world, roster, next, usedPrevious, message))
        << message;
    return roster;
}

TEST(HostActions, RefusalsLeaveTheRosterAsItWas)
{
    struct Case {
        const char* name;
        int32_t id;
        uint32_t action;
        const char* sentence;
    };
    const Case cases[] = {
        {"unknown character", 9, hostBan, "Character no longer exists."},
        {"delete while connected", 1, hostDelete, "Disconnect the character before deleting it."},
        {"kick while offline", 2, hostKick, "Character is already offline."},
        {"unknown action", 2, 4, "Unknown administrative action."},
        {"unknown action while connected", 1, 7, "Unknown administrative action."},
    };
    // One rig serves all the cases. That works because a refusal may change nothing, and the
    // comparison with the roster copied here would show a case that did.
    ServerRig rig;
    rig.addCharacter(1, "Ann", true);
    rig.addCharacter(2, "Bob", false);
    const Roster before = rig.state().roster;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error = "stale";
        EXPECT_FALSE(rig.server.applyHostAction(c.id, c.action, error));
        EXPECT_EQ(error, c.sentence);
        EXPECT_TRUE(rig.state().roster == before);
        EXPECT_EQ(rig.server.connectedPlayerCount(), 1);
        EXPECT_EQ(rig.server.takeLog(), "");
    }
}

TEST(HostActions, KickDisconnectsWithoutSavingAndThenTheCharacterIsOffline)
{
    ServerRig rig;
    rig.addCharacter(1, "Ann", true);
    // Read from disk before the kick. The same content afterwards shows that kicking leaves the
    // checkpoint alone.
    const Roster saved = savedRoster(rig);
    std::string error = "stale";
    ASSERT_TRUE(rig.server.applyHostAction(1, hostKick, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(rig.received(1, 'E'), std::vector<std::string>{"Disconnected by the host."});
    EXPECT_EQ(rig.server.connectedPlayerCount(), 0);
    EXPECT_EQ(rig.state().roster.count(1), 1u);
    EXPECT_TRUE(savedRoster(rig) == saved);
    // The disconnect and the action that caused it, in order.
    EXPECT_EQ(rig.server.takeLog(), "Ann disconnected.\nHost action: Ann kicked.");

    // Kicking only drops the connection. The character is still in the roster, so the second try
    // is refused as offline and not as unknown.
    EXPECT_FALSE(rig.server.applyHostAction(1, hostKick, error));
    EXPECT_EQ(error, "Character is already offline.");
}

TEST(HostActions, BanAndUnbanAreSavedAndABanDisconnects)
{
    ServerRig rig;
    rig.addCharacter(1, "Ann", true);
    rig.addCharacter(2, "Bob", false);
    std::string error;
    ASSERT_TRUE(rig.server.applyHostAction(1, hostBan, error)) << error;
    EXPECT_TRUE(rig.player(1).banned);
    // Memory and disk are checked separately, since a ban held only in memory would be lost at the
    // next start.
    EXPECT_TRUE(savedRoster(rig).at(1).banned);
    EXPECT_EQ(rig.received(1, 'E'), std::vector<std::string>{"This character was banned by the host."});
    EXPECT_EQ(rig.server.connectedPlayerCount(), 0);
    EXPECT_EQ(rig.server.takeLog(), "Ann disconnected.\nHost action: Ann banned.");

    // An offline character is banned too; its next hello is refused.
    ASSERT_TRUE(rig.server.applyHostAction(2, hostBan, error)) << error;
    EXPECT_TRUE(savedRoster(rig).at(2).banned);

    ASSERT_TRUE(rig.server.applyHostAction(1, hostUnban, error)) << error;
    EXPECT_FALSE(rig.player(1).banned);
    EXPECT_FALSE(savedRoster(rig).at(1).banned);
    // Lifting Ann's ban writes the whole roster again, and Bob's ban must survive that.
    EXPECT_TRUE(savedRoster(rig).at(2).banned);
    EXPECT_EQ(rig.server.takeLog(), "Host action: Bob banned.\nHost action: Ann unbanned.");
}

TEST(HostActions, DeleteRemovesAnOfflineCharacterWithItsInventory)
{
    ServerRig rig;
    rig.addCharacter(1, "Ann", true);
    rig.addCharacter(2, "Bob", false);
    std::string error;
    // The kick is needed first, as a connected character cannot be deleted.
    ASSERT_TRUE(rig.server.applyHostAction(1, hostKick, error)) << error;
    ASSERT_TRUE(rig.server.applyHostAction(1, hostDelete, error)) << error;
    EXPECT_EQ(rig.state().roster.count(1), 0u);
    EXPECT_EQ(savedRoster(rig).count(1), 0u);
    EXPECT_EQ(savedRoster(rig).count(2), 1u);
    EXPECT_EQ(rig.server.takeLog(),
              "Ann disconnected.\nHost action: Ann kicked.\nHost action: Ann deleted (carried inventory removed).");
    EXPECT_FALSE(rig.server.applyHostAction(1, hostUnban, error));
    EXPECT_EQ(error, "Character no longer exists.");
}

TEST(HostActions, AFailedSaveLeavesTheCharacterUnbannedAndConnected)
{
    ServerRig rig;
    rig.addCharacter(1, "Ann", true);
    const Roster before = rig.state().roster;
    // A directory in the pending checkpoint's place makes every save fail.
    fs::create_directory(rig.state().config.worldDirectory / pendingCheckpointFileName);
    std::string error;
    // The save has to come before the disconnect. In the other order a failed save would already
    // have thrown Ann out, and the connection count and the absent 'E' frame below would show it.
    EXPECT_FALSE(rig.server.applyHostAction(1, hostBan, error));
    EXPECT_NE(error, "");
    EXPECT_TRUE(rig.state().roster == before);
    EXPECT_EQ(rig.server.connectedPlayerCount(), 1);
    EXPECT_TRUE(rig.received(1, 'E').empty());
    EXPECT_EQ(rig.server.takeLog(), "");
}

TEST(ServerMetrics, EmptyRingsReadZeroAndTheTickPercentileIsRanked)
{
    ServerRig rig;
    ServerMetrics fresh = rig.server.performanceSummary();
    EXPECT_TRUE(fresh.stats_available);
    // These four do not rest at their defaults in a running server with a world. They are set back
    // by hand so that one comparison covers all the remaining fields.
    fresh.stats_available = false;
    fresh.parts = 0;
    fresh.drops = 0;
    fresh.nearby_drops = 0;
    EXPECT_TRUE(fresh == ServerMetrics{});

    struct Case {
        int ones;
        double high;
        float p95;
        float peak;
    };
    // The expected values fit a rank of 0.95 times the sample count, rounded up. 240 samples give
    // rank 228 and 20 give rank 19, both still a 1.0; 19 samples give 18.05, rounded up to 19,
    // which is the single 50.
    for (const Case c : {Case{239, 50.0, 1.0f, 50.0f}, Case{19, 50.0, 1.0f, 50.0f}, Case{18, 50.0, 50.0f, 50.0f}}) {
        SCOPED_TRACE(c.ones);
        // A new ring for each case, so samples from the case before do not count.
        rig.state().timingRings[0] = TimingRing{};
        for (int i = 0; i < c.ones; ++i) {
            rig.state().timingRings[0].record(1.0);
        }
        rig.state().timingRings[0].record(c.high);
        const ServerMetrics m = rig.server.performanceSummary();
        EXPECT_EQ(m.tick_p95_ms, c.p95);
        EXPECT_EQ(m.tick_peak_ms, c.peak);
        EXPECT_FLOAT_EQ(m.tick_mean_ms, static_cast<float>((c.ones + c.high) / (c.ones + 1)));
    }
}

TEST(ServerMetrics, MetricsBodyCarriesTwentyFourValuesAndReadsBack)
{
    ServerRig rig;
    rig.addCharacter(1, "Ann", true);
    GameServer::Impl& s = rig.state();
    for (std::size_t ring = 0; ring < serverTimingRings; ++ring) {
        // Each ring gets a different value, so swapped fields would show. The added third has no
        // finite binary or decimal form, so the body must carry enough digits to restore the same
        // float.
        s.timingRings[ring].record(0.125 * static_cast<double>(ring + 1) + 1.0 / 3.0);
    }
    rig.tick(3);
    // Set after the ticks, which update these figures themselves.
    s.droppedSeconds = 0.75;
    s.ticksPerSecond = 59.5f;
    ServerMetrics m = rig.server.performanceSummary();
    m.wall_interval_ms = 49.25f;
    EXPECT_EQ(m.on_foot_players, 1u);
    const std::string body = writeMetrics(m);
    std::size_t blanks = 0;
    for (const char c : body) {
        blanks += c == ' ' ? 1 : 0;
    }
    // 24 values with one blank between neighbours give 23 blanks.
    EXPECT_EQ(blanks, 23u);
    EXPECT_EQ(body.rfind("2 ", 0), 0u);
    ServerMetrics back;
    // Set beforehand so that the final comparison does not depend on readMetrics setting it.
    back.stats_available = true;
    ASSERT_TRUE(readMetrics(body, back));
    EXPECT_TRUE(back == m);
}

TEST(ServerMetrics, NearbyDropsCountAroundTheJoinedCharacters)
{
    ServerRig rig;
    World& w = rig.world();
    // 191 and 193 lie on either side of the limit. Seen from the origin, 0, 150 and 191 count and
    // the other two do not.
    for (const double x : {0.0, 150.0, 191.0, 193.0, 400.0}) {
        LooseItem item;
        item.id = w.nextLooseItemId++;
        item.position = Vec3{x, 0.0, 0.0};
        w.looseItems.push_back(item);
    }
    w.playerPosition = Vec3{0.0, 0.0, 0.0};
    EXPECT_EQ(rig.server.performanceSummary().nearby_drops, 3u);
    // From here the listed positions replace playerPosition. The item at 400 is 100 m from the new
    // one, the item at 193 about 230 m, so one counts; had the origin still counted, there would
    // be four.
    w.activePlayerPositionsInUse = true;
    w.activePlayerPositions = {Vec3{400.0, 0.0, 100.0}};
    EXPECT_EQ(rig.server.performanceSummary().nearby_drops, 1u);
    EXPECT_EQ(rig.server.performanceSummary().drops, 5u);
}

TEST(ServerMetrics, RosterSummaryShowsRecentLatencyOnly)
{
    ServerRig rig;
    PlayerState& ann = rig.addCharacter(1, "Ann", true);
    ann.health = 55.0f;
    ann.banned = false;
    rig.addCharacter(2, "Bob", true);
    PlayerState& cy = rig.addCharacter(3, "Cy", false);
    cy.banned = true;
    const double now = *rig.now;
    // Ann answered a probe 1 s ago, so her latency is shown. Bob's answer is 6 s old: he still
    // counts as connected, but his 30 ms is withheld and -1 reported, the same value as for the
    // offline Cy.
    rig.state().connections[0].lastProbeAnswer = now - 1.0;
    rig.state().connections[0].probeLatency = 42.5f;
    rig.state().connections[1].lastProbeAnswer = now - 6.0;
    rig.state().connections[1].probeLatency = 30.0f;

    const std::vector<RosterSummaryEntry> roster = rig.server.rosterSummary();
    ASSERT_EQ(roster.size(), 3u);
    EXPECT_EQ(roster[0].characterId, 1);
    EXPECT_TRUE(roster[0].connected);
    EXPECT_EQ(roster[0].latencyMs, 42.5f);
    EXPECT_EQ(roster[0].health, 55.0f);
    EXPECT_EQ(roster[0].pack, ann.pack);
    EXPECT_TRUE(roster[1].connected);
    EXPECT_EQ(roster[1].latencyMs, -1.0f);
    EXPECT_FALSE(roster[2].connected);
    EXPECT_TRUE(roster[2].banned);
    EXPECT_EQ(roster[2].latencyMs, -1.0f);
    EXPECT_EQ(roster[2].name, "Cy");
}

TEST(ServerMetrics, DashboardSampleAveragesTicksSinceTheLastSample)
{
    ServerRig rig;
    GameServer::Impl& s = rig.state();
    rig.tick(4);
    // Overwrites the measured time after the four ticks, so the mean is 10 ms over 4 ticks, 2.5
    // ms.
    s.totalTickMilliseconds = 10.0;
    s.closedBytesReceived = 100;
    s.closedBytesSent = 250;
    const DashboardSample first = rig.server.dashboardSample();
    EXPECT_EQ(first.tickMs, 2.5);
    EXPECT_EQ(first.bytesReceived, 100.0);
    EXPECT_EQ(first.bytesSent, 250.0);
    EXPECT_DOUBLE_EQ(first.time, s.uptime);
    EXPECT_EQ(first.connectedPlayers, 0);
    // No tick has run since the first sample, so the mean must come out as 0 and not as a division
    // by zero.
    const DashboardSample second = rig.server.dashboardSample();
    EXPECT_EQ(second.tickMs, 0.0);
    EXPECT_EQ(second.cpuPercent, 0.0);
    EXPECT_EQ(second.residentBytes, 0.0);
}

}  // namespace
}  // namespace korvale::net
