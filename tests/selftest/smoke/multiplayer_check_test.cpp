/*
 * Runs the multiplayer smoke section, which plays a game over loopback through the App, and checks
 * its report, its files and the state it leaves behind. Each test stages the App with recognisable
 * join details, copies the relevant fields into AppFacts, runs the section and compares the App
 * with that copy. One run is expected to succeed completely; the other puts the save root beneath
 * a regular file so that the server cannot start. The copy has to be taken after staging and
 * before the run.
 */
#include "selftest/smoke/multiplayer_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "selftest/support/scene_captures.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// The App state the section must hand back.
struct AppFacts {
    // Held by value, like the other fields, so that changes the section makes to the App cannot
    // reach the facts it is compared with.
    World world;
    bool worldOpen;
    std::string journeyId;
    App::Screen screen;
    std::string joinAddress;
    std::string joinName;
    std::string joinPassword;
    bool online;
    std::string selectedServerKey;  // the join selects the loopback server in these
    std::string selectedRowKey;
    explicit AppFacts(const App& app)
        : world(app.world), worldOpen(app.worldOpen), journeyId(app.journeyId), screen(app.screen),
          joinAddress(app.joinAddress), joinName(app.joinName), joinPassword(app.joinPassword), online(app.online),
          selectedServerKey(app.selectedServerKey), selectedRowKey(app.selectedRowKey)
    {
    }
    // Uses non-fatal expectations, so one run reports each field that differs rather than stopping
    // at the first.
    void expectSame(const App& app) const
    {
        EXPECT_TRUE(app.world == world);
        EXPECT_EQ(app.worldOpen, worldOpen);
        EXPECT_EQ(app.journeyId, journeyId);
        EXPECT_EQ(app.screen, screen);
        EXPECT_EQ(app.joinAddress, joinAddress);
        EXPECT_EQ(app.joinName, joinName);
        EXPECT_EQ(app.joinPassword, joinPassword);
        EXPECT_EQ(app.online, online);
        EXPECT_EQ(app.selectedServerKey, selectedServerKey);
        EXPECT_EQ(app.selectedRowKey, selectedRowKey);
    }
};

App& stagedApp()
{
    App& app = playingApp();
    // The id and the join fields get values that are neither empty nor likely defaults. A section
    // that cleared them instead of restoring them would then fail the comparison.
    app.journeyId = "render-validation";
    app.joinAddress = "10.1.2.3:27840";
    app.joinName = "Former name";
    app.joinPassword = "secret";
    return app;
}

TEST(MultiplayerSmokeCheck, PlaysTheWholeLoopbackGameAndPutsTheAppBack)
{
    App& app = stagedApp();
    const AppFacts before(app);
    std::ostringstream report;
    const auto began = std::chrono::steady_clock::now();
    const bool passed = runMultiplayerSmokeCheck(app, report);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string text = report.str();
    std::cout << text << "multiplayer section took " << seconds << " s\n";
    EXPECT_TRUE(passed);
    EXPECT_EQ(countOf(text, "PASS: "), 27);
    EXPECT_EQ(countOf(text, "FAIL: "), 0);
    // Online placement waits for the snapshot, and the reconnect keeps the character.
    EXPECT_NE(text.find("PASS: Online placement waits for server authority instead of mutating the client world\n"),
              std::string::npos);
    // Searched for as one string, so these four lines must follow one another with nothing between
    // them. The first ends right after its colon and space, which means the save reported no
    // failure text.
    EXPECT_NE(text.find("PASS: Dedicated world and player state save: \n"
                        "PASS: App reconnect restores the same server identity through its profile file\n"
                        "PASS: An online client cannot write a private snapshot of the shared server world\n"
                        "0.6.0 App multiplayer checks=27; failures=0\n"),
              std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(saveRootParent(app) / "060-join-menu.png"));
    EXPECT_TRUE(std::filesystem::is_regular_file(saveRootParent(app) / "060-multiplayer-joined.png"));
    bool checkpoint = false;
    for (const auto& entry : std::filesystem::directory_iterator(saveRootParent(app))) {
        // Calling rfind with position 0 can match only at the start, so this is a prefix test. The
        // rest of the folder's name is left open, and one matching folder holding the checkpoint
        // is enough.
        checkpoint = checkpoint || (entry.path().filename().string().rfind("060-loopback-", 0) == 0 &&
                                    std::filesystem::is_regular_file(entry.path() / "checkpoint.kvs"));
    }
    EXPECT_TRUE(checkpoint);
    before.expectSame(app);
}

TEST(MultiplayerSmokeCheck, AServerThatCannotStartWritesOneLineAndChangesNothing)
{
    App& app = stagedApp();
    test::TempDir dir;
    const std::filesystem::path file = dir.path / "not-a-folder";
    std::ofstream(file) << "x";
    const std::filesystem::path saveRoot = app.saveRoot;
    // The parent of this path is a regular file, so the folder cannot be created.
    app.saveRoot = file / "saves";
    const AppFacts before(app);
    std::ostringstream report;
    EXPECT_FALSE(runMultiplayerSmokeCheck(app, report));
    const std::string text = report.str();
    before.expectSame(app);
    // AppFacts does not cover the save root, so the test restores it itself for whichever test
    // uses the App next.
    app.saveRoot = saveRoot;
    EXPECT_EQ(text.rfind("FAIL: Loopback server starts: ", 0), 0u) << text;
    // A report longer than the bare line must carry some reason after the colon; its wording is
    // left open.
    EXPECT_GT(text.size(), std::string("FAIL: Loopback server starts: \n").size());
    EXPECT_EQ(countOf(text, "\n"), 1);
    // A summary would contain "checks=", so a server that never started must not be followed by
    // one.
    EXPECT_EQ(text.find("checks="), std::string::npos);
}

}  // namespace
}  // namespace korvale
