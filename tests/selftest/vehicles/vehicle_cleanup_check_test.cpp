/*
 * Tests the checkpoint text, the session token and the box test behind the vehicle cleanup check,
 * then runs the check in full. The checkpoint is written to a temporary directory and read with
 * the server's own reader, so writer and reader have to agree on the format. The full runs cover a
 * passing world with a loopback server, a bus without its driver seat, and a server that cannot
 * bind.
 */
#include "selftest/vehicles/vehicle_cleanup_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "net/protocol/random_hex.h"
#include "net/server/checkpoint_files.h"
#include "save/save_text_writer.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(SteeringCheckpoint, ReadsBackThroughTheServersReader)
{
    World world;
    world.campEnabled = false;
    world.jeepPresent = false;
    // A container name puts a quote and a backslash into the save text beside its line feeds.
    Storage crate;
    crate.id = 1;
    crate.minCorner = Vec3{20.0, 0.0, 20.0};
    crate.maxCorner = Vec3{20.25, 0.25, 20.25};
    crate.contents.width = 1;
    crate.contents.height = 1;
    crate.contents.cellCount = 1;
    crate.name = "Tom's \"best\" crate \\ spare";
    world.storages.push_back(crate);
    // Id 1 is taken by the crate above, so the next id has to be past it.
    world.nextStorageId = 2;
    std::string message;
    const std::string worldText = serializeWorld(world, message);
    ASSERT_FALSE(worldText.empty()) << message;
    // These three assertions make sure the text really contains the characters that need care;
    // without them the round trip could pass and prove nothing about escaping.
    ASSERT_NE(worldText.find('\n'), std::string::npos);
    ASSERT_NE(worldText.find('"'), std::string::npos);
    ASSERT_NE(worldText.find('\\'), std::string::npos);
    const std::string token = net::randomHexNonce();

    test::TempDir directory;
    // The file must carry the name the reader looks for, or it would not be found as the current
    // checkpoint.
    test::plant(directory.path / net::checkpointFileName, steeringCheckpointText(worldText, token));
    World read;
    net::Roster roster;
    int32_t nextCharacter = 0;
    // Starts as true so that the false expected below can only come from the reader, which must
    // report that no fallback was used.
    bool usedPrevious = true;
    ASSERT_TRUE(net::readCheckpoint(directory.path, read, roster, nextCharacter, usedPrevious, message)) << message;
    EXPECT_FALSE(usedPrevious);
    EXPECT_EQ(nextCharacter, 2);
    // Ends the test unless there is exactly one entry, because begin() is dereferenced next.
    ASSERT_EQ(roster.size(), 1u);
    const net::PlayerState& entry = roster.begin()->second;
    EXPECT_EQ(roster.begin()->first, 1);
    EXPECT_EQ(entry.name, "Steering test");
    EXPECT_EQ(entry.identityToken, token);
    EXPECT_FALSE(entry.banned);
    // Serializing the world that was read and comparing the texts covers everything the save
    // holds, the crate name included.
    EXPECT_EQ(serializeWorld(read, message), worldText);

    const std::string quoted = steeringCheckpointText("a \"b\" \\c", token);
    EXPECT_NE(quoted.find("\"a \\\"b\\\" \\\\c\""), std::string::npos) << quoted;
    // rfind with position 0 can match only at the start, so this is a prefix test for the header
    // lines.
    EXPECT_EQ(quoted.rfind("KORVALE_SERVER 2\n2 1\n", 0), 0u);
}

TEST(SteeringCheckpoint, EveryRunDrawsItsOwnToken)
{
    const std::string first = net::randomHexNonce();
    const std::string second = net::randomHexNonce();
    EXPECT_NE(first, second);
    for (const std::string& token : {first, second}) {
        EXPECT_EQ(token.size(), 64u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    }
}

// The size is the full extent, so the limits from the centre are 2, 1 and 0.5 along the box's own
// axes. In the turned box the first axis points along -z: an offset of 1.9 in z is inside, while
// 0.6 in x exceeds 0.5 and is outside.
TEST(PointInsideBox, StrictlyWithinHalfTheSizeOnEveryAxis)
{
    const std::array<Vec3, 3> turned{Vec3{0.0, 0.0, -1.0}, Vec3{0.0, 1.0, 0.0}, Vec3{1.0, 0.0, 0.0}};
    const std::array<Vec3, 3> world{Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}, Vec3{0.0, 0.0, 1.0}};
    struct Case {
        const char* name;
        Vec3 point;
        // Held by reference, so the two axis arrays must outlive the table.
        const std::array<Vec3, 3>& axes;
        bool inside;
    };
    const Vec3 size{4.0, 2.0, 1.0};
    const Case cases[] = {
        {"centre", {10.0, 5.0, 10.0}, world, true},
        {"just inside along x", {11.99, 5.0, 10.0}, world, true},
        {"on the face is outside", {12.0, 5.0, 10.0}, world, false},
        {"beyond along y", {10.0, 6.5, 10.0}, world, false},
        {"turned box: long side along z", {10.0, 5.0, 11.9}, turned, true},
        {"turned box: short side along x", {10.6, 5.0, 10.0}, turned, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pointInsideBox(c.point, Vec3{10.0, 5.0, 10.0}, c.axes, size), c.inside);
    }
}

TEST(VehicleCleanupCheck, RebuildsWiresAndSendsTheRouteToALoopbackServer)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_TRUE(runVehicleCleanupCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 34) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 0) << text;
    EXPECT_EQ(countOf(text, "PASS: Third-person camera remains outside bus solids through rollover poses\n"), 5);
    EXPECT_NE(text.find("Vehicle cleanup App checks=34; failures=0\n"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / "steering-bearing-nodes.png"));
    // The check connects a client and seats the player on its way, so the App must be offline,
    // disconnected and unseated again once it returns.
    EXPECT_FALSE(app.online);
    EXPECT_FALSE(app.client.isConnected());
    EXPECT_FALSE(app.world.isPlayerSeated());
}

TEST(VehicleCleanupCheck, BrokenWorldsAndServersFailTheirOwnChecks)
{
    {
        SCOPED_TRACE("driver seat removed");
        App& app = playingApp(320, 200);
        VehicleCleanupCheckHooks hooks;
        hooks.staged = [](World& world) {
            // Only seats with a positive assemblyId are erased. Wiring then has no seat to connect
            // to, but placing the tire on the new bearing does not depend on one and must still
            // pass.
            std::erase_if(world.parts, [](const Part& part) {
                return part.kind == kindValue(PartKind::DriverSeat) && part.assemblyId > 0;
            });
        };
        std::ostringstream report;
        EXPECT_FALSE(runVehicleCleanupCheck(app, report, hooks));
        const std::string text = report.str();
        EXPECT_NE(text.find("FAIL: Ordinary connection-tool controls wire the new bearing to its seat\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("PASS: Placed front tire belongs to the new steering bearing\n"), std::string::npos)
            << text;
    }
    {
        SCOPED_TRACE("server cannot bind");
        App& app = playingApp(320, 200);
        VehicleCleanupCheckHooks hooks;
        // This address is reserved for documentation and belongs to no local interface, so the
        // bind fails and the server cannot start.
        hooks.bindAddress = "192.0.2.1";
        std::ostringstream report;
        EXPECT_FALSE(runVehicleCleanupCheck(app, report, hooks));
        const std::string text = report.str();
        EXPECT_EQ(countOf(text, "FAIL"), 1) << text;
        EXPECT_NE(text.find("FAIL: Isolated steering server starts\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("App steering client connects"), std::string::npos) << text;
        // The failed start is itself a check, and the three that need a running server are
        // skipped: 34 - 3 = 31, with one failure.
        EXPECT_NE(text.find("Vehicle cleanup App checks=31; failures=1\n"), std::string::npos) << text;
        EXPECT_FALSE(app.client.isConnected());
    }
}

}  // namespace
}  // namespace korvale
