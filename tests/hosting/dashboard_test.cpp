/*
 * Checks what the hosting manager makes of the files a managed server leaves for it, and what it
 * leaves for the server. Admin text is parsed into a ServerDashboard, either directly or by way of
 * dashboard.txt in the server's control folder; the log is read from its end; and character
 * actions are put into admin.request. The session token ties these together: the text and the
 * answers in admin.done count only if they carry the session named in status.txt. The tests plant
 * those files themselves and mostly build on the state left by the step before.
 */
#include "hosting/dashboard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "hosting/hosting_manager.h"
#include "net/protocol/wire_text.h"
#include "net/server/admin_text.h"
#include "save/save_text_writer.h"
#include "tests/hosting/hosting_fixture.h"
#include "world/world.h"

namespace korvale::test {
namespace {

using Dashboard = HostingFixture;

// Session tokens have 64 characters; one of 65 is refused below.
const std::string session(64, 'a');

std::string defaultSaveText()
{
    std::string message;
    return serializeWorld(World{}, message);
}

// A player line as the server writes it, with the given fields.
std::string playerLine(const std::string& id, const std::string& name, const std::string& ping = "12.5",
                       const std::string& save = defaultSaveText())
{
    // The id and the ping are passed as text, so that a case can put in "nan" or "inf". The name
    // and the save go through quotedText, as both may contain blanks or quotes.
    return id + " " + net::quotedText(name) + " 1 0 " + ping + " " + net::quotedText(save) + "\n";
}

// The counts are taken as given and not derived from any lines, so a case can declare 3 players
// and supply 2.
std::string header(const std::string& token, int players, int samples, int version = 1)
{
    return "KORVALE_ADMIN " + std::to_string(version) + " " + token + " " + std::to_string(players) + " " +
           std::to_string(samples) + "\n";
}

// The readings differ from one another, so two fields swapped while writing or parsing would be
// noticed. The fractions used are exact in binary and do not suffer from conversion to text and
// back.
net::RosterSummaryEntry rosterEntry(int32_t id, const std::string& name)
{
    net::RosterSummaryEntry entry;
    entry.characterId = id;
    entry.name = name;
    entry.connected = true;
    entry.latencyMs = 42.25f;
    entry.health = 61.5f;
    entry.hunger = 70.0f;
    entry.thirst = 33.0f;
    entry.bodyTemperature = 38.5f;
    entry.heatStress = 12.0f;
    entry.position = Vec3{120.5, 3.25, -40.0};
    ItemRecord board;
    board.kind = 1;
    board.count = 3;
    board.condition = 100.0f;
    EXPECT_TRUE(entry.pack.addItems(board));
    entry.hotbar[4] = board;
    // The hotbar holds 1 where the pack holds 3, so a parser that filled one from the other would
    // fail the comparison.
    entry.hotbar[4].count = 1;
    entry.body.clothing[1] = 31;  // a torso garment
    entry.body.clothingCondition[1] = 55.0f;
    return entry;
}

TEST_F(Dashboard, ParsesWhatTheServerWritesBackIntoTheSameFields)
{
    const std::vector<net::RosterSummaryEntry> roster = {rosterEntry(3, "Ada"), rosterEntry(9, "Quoted \"Bo\"")};
    // Two samples share the time 10.0 and one value is negative; both are legal and have to
    // survive the round trip in their order.
    const std::vector<net::DashboardSample> history = {{10.0, 120.0, 2048.5, 0.25, -3.5, 2e9, 1},
                                                       {10.0, 0.0, 1.0, 0.5, 3.5, 1e9, 2},
                                                       {11.0, 1.5, 2.5, 0.125, 99.0, 5e8, 0}};
    const std::string text = net::writeAdminText(roster, history, session);

    ServerDashboard dashboard;
    // A successful parse has to clear an older message, which is checked further down.
    dashboard.message = "old";
    std::string token;
    ASSERT_TRUE(HostingManager::parseAdminText(text, dashboard, token));
    EXPECT_EQ(token, session);
    EXPECT_TRUE(dashboard.valid);
    EXPECT_EQ(dashboard.message, "");
    ASSERT_EQ(dashboard.players.size(), 2u);
    const DashboardPlayer& ada = dashboard.players[0];
    EXPECT_EQ(ada.characterId, 3);
    EXPECT_EQ(ada.name, "Ada");
    EXPECT_EQ(dashboard.players[1].name, "Quoted \"Bo\"");
    EXPECT_TRUE(ada.online);
    EXPECT_FALSE(ada.banned);
    EXPECT_FLOAT_EQ(ada.ping, 42.25f);
    EXPECT_FLOAT_EQ(ada.health, 61.5f);
    // The roster's hunger, thirst and heatStress arrive as food, water and exposure.
    EXPECT_FLOAT_EQ(ada.food, 70.0f);
    EXPECT_FLOAT_EQ(ada.water, 33.0f);
    EXPECT_FLOAT_EQ(ada.bodyTemperature, 38.5f);
    EXPECT_FLOAT_EQ(ada.exposure, 12.0f);
    EXPECT_EQ(ada.position, (Vec3{120.5, 3.25, -40.0}));
    EXPECT_EQ(ada.inventory, roster[0].pack);
    EXPECT_EQ(ada.hotbar, roster[0].hotbar);
    EXPECT_EQ(ada.character, roster[0].body);
    EXPECT_EQ(dashboard.samples, history);
}

TEST_F(Dashboard, RefusesAMalformedTextWholeAndChangesNoOutput)
{
    // A player line that is accepted as it stands, so the cases using it fail because of what
    // surrounds it.
    const std::string one = playerLine("1", "Ada");
    const std::string sample = "5 1 1 1 1 1 1\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // One deviation per case. The case with 20 declared players has a text of 87 bytes: 86 for the
    // header and 1 for the "x". 87 / 32 is 2, so the count is far beyond what the length allows.
    const Case cases[] = {
        {"version 2", header(session, 0, 0, 2)},
        {"65-character token", header(std::string(65, 'a'), 0, 0)},
        {"other word", "KORVALE_ADMIM 1 " + session + " 0 0\n"},
        {"3 declared, 2 present", header(session, 3, 0) + one + playerLine("2", "Bo")},
        {"item after the last sample", header(session, 0, 1) + sample + "x\n"},
        {"repeated id", header(session, 2, 0) + one + playerLine("1", "Bo")},
        {"id 0", header(session, 1, 0) + playerLine("0", "Ada")},
        {"empty name", header(session, 1, 0) + playerLine("1", "")},
        {"25-byte name", header(session, 1, 0) + playerLine("1", std::string(25, 'n'))},
        {"ping not finite", header(session, 1, 0) + playerLine("1", "Ada", "nan")},
        {"ping infinite", header(session, 1, 0) + playerLine("1", "Ada", "inf")},
        {"save text refused", header(session, 1, 0) + playerLine("1", "Ada", "1", "not a save")},
        {"negative memory", header(session, 0, 1) + "5 1 1 1 1 -1 1\n"},
        {"negative received", header(session, 0, 1) + "5 -1 1 1 1 1 1\n"},
        {"negative players", header(session, 0, 1) + "5 1 1 1 1 1 -1\n"},
        {"time going back", header(session, 0, 2) + "5 1 1 1 1 1 1\n4 1 1 1 1 1 1\n"},
        {"players over length / 32", header(session, 20, 0) + "x"},
        {"3602 samples", header(session, 0, 3602)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerDashboard dashboard;
        // Both outputs are preset, so a parser that stored the token or reset the dashboard before
        // finding the fault would be caught.
        dashboard.message = "untouched";
        std::string token = "kept";
        EXPECT_FALSE(HostingManager::parseAdminText(c.text, dashboard, token));
        EXPECT_EQ(dashboard.message, "untouched");
        EXPECT_EQ(token, "kept");
    }

    struct Accepted {
        const char* name;
        std::string text;
        std::size_t samples;
    };
    // Times 0 to 3600 make 3601 samples, a count that must be accepted, whereas 3602 is refused
    // above.
    std::string hour = header(session, 0, 3601);
    for (int i = 0; i < 3601; ++i) {
        hour += std::to_string(i) + " 0 0 0 0 0 0\n";
    }
    // The counterparts to the refused cases: cpu may be negative although memory may not, times
    // may repeat but not go back, and blanks may follow the last sample where other text may not.
    const Accepted accepted[] = {
        {"negative cpu", header(session, 0, 1) + "5 1 1 1 -7 1 1\n", 1},
        {"equal times", header(session, 0, 2) + "5 1 1 1 1 1 1\n5 1 1 1 1 1 1\n", 2},
        {"trailing blanks and newlines", header(session, 0, 1) + sample + "  \n\n ", 1},
        {"3601 samples", hour, 3601},
    };
    for (const Accepted& c : accepted) {
        SCOPED_TRACE(c.name);
        ServerDashboard dashboard;
        std::string token;
        ASSERT_TRUE(HostingManager::parseAdminText(c.text, dashboard, token));
        EXPECT_EQ(dashboard.samples.size(), c.samples);
    }
}

TEST_F(Dashboard, LogTailIsCutAfterTheFirstLineBreak)
{
    const ManagedServer server = create();
    // A missing log gives a sentence and not an empty text, even with a limit of 0. An existing
    // log read with limit 0 gives an empty text, as checked below.
    EXPECT_EQ(manager.readServerLog(server.id, 65536), "No server log yet.");
    EXPECT_EQ(manager.readServerLog(server.id, 0), "No server log yet.");
    EXPECT_EQ(manager.readServerLog("no.such", 65536), "Invalid managed server identifier.");
    const fs::path log = server.profileDirectory / "server.log";

    // 60 + 1 + 39 = 100 bytes, well below the limit. The text is returned whole, because the first
    // line is dropped only when the beginning was cut off.
    const std::string small = std::string(60, 's') + "\n" + std::string(39, 't');
    plant(log, small);
    EXPECT_EQ(manager.readServerLog(server.id, 65536), small);
    EXPECT_EQ(manager.readServerLog(server.id, 0), "");

    // 70000 bytes: the last 65536 bytes, starting after the first newline inside them.
    std::string big = std::string(70000 - 65536 + 10, 'a') + "\n" + std::string(65536 - 11, 'b');
    ASSERT_EQ(big.size(), 70000u);
    // The last 65536 bytes start at 4464 and their first newline is at 4474, so the tail begins at
    // 4475. This second newline, at 69900, makes sure that the cut follows the first one and not
    // the last.
    big[big.size() - 100] = '\n';
    plant(log, big);
    const std::string tail = manager.readServerLog(server.id, 65536);
    // Compared inside EXPECT_TRUE so that a failure prints the size instead of two texts of 65
    // thousand characters.
    EXPECT_TRUE(tail == big.substr(70000 - 65536 + 11)) << tail.size();

    // Cut exactly at the start of a line: that whole first line still goes.
    std::string exact = std::string(99, 'x') + "\n" + "first\n" + std::string(65530, 'y');
    // 100 + 6 + 65530 bytes: the last 65536 start exactly at "first". The reader drops that line
    // too, since a cut at a line start is not treated differently from one in mid-line, and the
    // 65530 remain.
    plant(log, exact);
    EXPECT_TRUE(manager.readServerLog(server.id, 65536) == std::string(65530, 'y'));
    // A limit above 65536 still reads 65536 at most.
    EXPECT_TRUE(manager.readServerLog(server.id, 1 << 20) == std::string(65530, 'y'));

    fs::remove(log);
    // The old log is removed first, as a symlink cannot be created over an existing file. The link
    // is refused even though it points into the same profile folder.
    fs::create_symlink(server.profileDirectory / "server.cfg", log);
    EXPECT_EQ(manager.readServerLog(server.id, 65536),
              "Linked or special paths are not supported: " + log.string());
}

TEST_F(Dashboard, ReadsTheCurrentSessionOnlyAndMarksAStoppedServerOffline)
{
    const ManagedServer server = create();
    ServerDashboard dashboard = manager.readDashboard(server.id);
    EXPECT_FALSE(dashboard.valid);
    EXPECT_EQ(dashboard.message, "Start the server to collect player and performance data.");
    EXPECT_EQ(manager.readDashboard("").message, "Invalid managed server identifier.");

    LiveChild process;
    // The session given here has to match the one in dashboard.txt, or the text is not shown.
    plantRunning(server, process.pid, session);
    const std::string text =
        net::writeAdminText({rosterEntry(4, "Ada")}, {{7.0, 1.0, 2.0, 0.5, 3.0, 4.0, 1}}, session);
    plant(control(server) / "dashboard.txt", text);
    dashboard = manager.readDashboard(server.id);
    ASSERT_TRUE(dashboard.valid) << dashboard.message;
    EXPECT_EQ(dashboard.message, "");
    ASSERT_EQ(dashboard.players.size(), 1u);
    EXPECT_TRUE(dashboard.players[0].online);
    EXPECT_FLOAT_EQ(dashboard.players[0].ping, 42.25f);

    // An answer of the current session: "ok" changes nothing, "error" shows its sentence.
    plant(control(server) / "admin.done", session + " r1 ok\n\"\"\n");
    EXPECT_EQ(manager.readDashboard(server.id).message, "");
    plant(control(server) / "admin.done", session + " r2 error\n\"Character no longer exists.\"\n");
    EXPECT_EQ(manager.readDashboard(server.id).message, "Character no longer exists.");
    // An answer from another session is ignored, so an old error does not appear against the
    // current server.
    plant(control(server) / "admin.done", std::string(64, 'b') + " r2 error\n\"Old.\"\n");
    EXPECT_EQ(manager.readDashboard(server.id).message, "");

    // status.txt of another session: nothing of the text is shown.
    plantRunning(server, process.pid, std::string(64, 'c'));
    dashboard = manager.readDashboard(server.id);
    // status.txt now names another session than dashboard.txt, so players and samples stay empty,
    // and the earlier roster is not shown as if it were current.
    EXPECT_EQ(dashboard, (ServerDashboard{{}, {}, false, "Waiting for current server data."}));

    // The server has stopped: the last roster stays, offline, without pings.
    plant(control(server) / "status.txt", "session=" + session + "\nstate=stopped\n");
    fs::remove(control(server) / "process.txt");
    dashboard = manager.readDashboard(server.id);
    ASSERT_TRUE(dashboard.valid);
    EXPECT_EQ(dashboard.message, "Last recorded session. Start the server for live data and actions.");
    ASSERT_EQ(dashboard.players.size(), 1u);
    EXPECT_FALSE(dashboard.players[0].online);
    // -1 marks a ping that is not known, as 0 could be taken for a real reading.
    EXPECT_EQ(dashboard.players[0].ping, -1.0f);
    EXPECT_EQ(dashboard.samples.size(), 1u);
    // A failed action's answer takes precedence over the last-session sentence.
    plant(control(server) / "admin.done", session + " r3 error\n\"Character no longer exists.\"\n");
    // The answer carries the session of the last run, so it still counts after the server has
    // stopped.
    EXPECT_EQ(manager.readDashboard(server.id).message, "Character no longer exists.");
}

TEST_F(Dashboard, ATextLargerThan64MiBIsNotReadAtAll)
{
    const ManagedServer server = create();
    // The server was never started in this test, so its control folder is made here before files
    // are planted in it.
    fs::create_directories(control(server));
    // A stopped server with a matching session would have its last text shown, so the size is the
    // one thing left to refuse.
    plant(control(server) / "status.txt", "session=" + session + "\nstate=stopped\n");
    const std::string text = header(session, 0, 0);
    // Valid text padded with trailing blanks that a parse would accept.
    plant(control(server) / "dashboard.txt", text + std::string(65u * 1024u * 1024u - text.size(), ' '));
    const ServerDashboard dashboard = manager.readDashboard(server.id);
    EXPECT_FALSE(dashboard.valid);
    EXPECT_EQ(dashboard.message, "Waiting for current server data.");
    // The same text within the bound is read.
    plant(control(server) / "dashboard.txt", text + std::string(1024, ' '));
    // The same header with 1024 blanks is accepted, which shows that the padding is not what made
    // the large text fail.
    EXPECT_TRUE(manager.readDashboard(server.id).valid);
}

TEST_F(Dashboard, CharacterActionsAreQueuedOnlyForARunningServerInOrder)
{
    const ManagedServer server = create();
    std::string error = "unchanged";
    EXPECT_FALSE(manager.submitCharacterAction("", 1, 0, error));
    EXPECT_EQ(error, "Invalid managed server identifier.");
    // Both the id 0 and the action 4 are invalid, yet the sentence is about the stopped server:
    // that check comes before the arguments are looked at.
    EXPECT_FALSE(manager.submitCharacterAction(server.id, 0, 4, error));
    EXPECT_EQ(error, "Start the server before managing characters.");

    LiveChild process;
    plantRunning(server, process.pid, session);
    // One wrong argument at a time: character 0 with the valid action 0, then character 7 with the
    // action 4, which is out of range.
    for (const auto& [id, action] : {std::pair<int32_t, uint32_t>{0, 0}, {7, 4}}) {
        EXPECT_FALSE(manager.submitCharacterAction(server.id, id, action, error));
        EXPECT_EQ(error, "Invalid character action.");
    }
    {
        // The lock lives in its own block, so it is released at the closing brace and the
        // submission after it can succeed.
        net::ServerLock held;
        ASSERT_TRUE(held.acquire(control(server) / "admin-queue"));
        EXPECT_FALSE(manager.submitCharacterAction(server.id, 7, 0, error));
        EXPECT_EQ(error, "Another character action is being submitted.");
    }
    error = "unchanged";
    ASSERT_TRUE(manager.submitCharacterAction(server.id, 7, 0, error));
    // As on the other paths, success does not touch the error text; the return value decides.
    EXPECT_EQ(error, "unchanged");
    const std::string request = readFile(control(server) / "admin.request");
    // Asserted, together with the three blanks, because the positions below are counted from both
    // ends of the line.
    ASSERT_EQ(request.back(), '\n');
    ASSERT_EQ(std::count(request.begin(), request.end(), ' '), 3);
    // 64 characters of the session and one blank make 65.
    EXPECT_EQ(request.substr(0, 65), session + " ");
    // The action comes before the character, so " 0 7" is action 0 for character 7. These 5 bytes
    // with the newline and the 65 in front leave the request id in between.
    EXPECT_EQ(request.substr(request.size() - 5), " 0 7\n");
    const std::string id = request.substr(65, request.size() - 65 - 5);
    EXPECT_TRUE(isValidServerId(id)) << id;

    EXPECT_FALSE(manager.submitCharacterAction(server.id, 8, 1, error));
    EXPECT_EQ(error, "Wait for the previous character action to finish.");
    // The waiting request is not overwritten; a second one is refused until the first is gone.
    EXPECT_EQ(readFile(control(server) / "admin.request"), request);

    // Removed by hand, in place of a server that has taken the request, so that the next refusal
    // cannot come from a waiting one.
    fs::remove(control(server) / "admin.request");
    // The process still runs but status.txt has no session line. Without a token the request could
    // not be tied to a session, so it is refused and no file is written.
    plant(control(server) / "status.txt", "pid=" + std::to_string(process.pid) + "\nstate=running\n");
    EXPECT_FALSE(manager.submitCharacterAction(server.id, 8, 1, error));
    EXPECT_EQ(error, "Server management session is unavailable.");
    EXPECT_FALSE(fs::exists(control(server) / "admin.request"));
}

}  // namespace
}  // namespace korvale::test
