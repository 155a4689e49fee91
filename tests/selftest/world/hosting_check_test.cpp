/*
 * Tests the hosting run and its small helpers: the test password, the line that hands a server
 * over to a client and the settings for the live dashboard section. The full runs point the App's
 * hosting manager at a chosen directory, which decides whether a server program can be started.
 * One run has none and must skip the live section but still delete its profile. The other, built
 * when a server program is available, throws in the middle and must still clean up.
 */
#include "selftest/world/hosting_check.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/core/app.h"
#include "hosting/hosting_manager.h"
#include "hosting/managed_server.h"
#include "tests/selftest/selftest_app.h"
#include "tests/support/build_paths.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

TEST(HostingCheck, TestPasswordShape)
{
    const std::string first = hostingTestPassword();
    const std::string second = hostingTestPassword();
    for (const std::string& word : {first, second}) {
        // Six lowercase letters, a space at index 6 and six more letters make 13 characters. The
        // ASSERT keeps the loop from running over a word of another length.
        ASSERT_EQ(word.size(), 13u);
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (i == 6) {
                EXPECT_EQ(word[i], ' ') << word;
            } else {
                EXPECT_TRUE(std::islower(static_cast<unsigned char>(word[i]))) << word;
            }
        }
    }
    EXPECT_NE(first, second);
}

TEST(HostingCheck, HandoffLine)
{
    // Each double quote and each backslash in the path gains a backslash in front, so the quoted
    // field can be read back without ending early.
    EXPECT_EQ(hostingHandoffLine(1700000600, "127.0.0.1:28941", "/srv/a \"b\"\\c/server.cfg"),
              "KORVALE_JOIN 1 1700000600 \"127.0.0.1:28941\" \"/srv/a \\\"b\\\"\\\\c/server.cfg\"");
}

TEST(HostingCheck, LiveSectionSettingsKeepTheRulesOnALoopbackFreePort)
{
    ManagedServer entry;
    entry.settings.name = "Friends in the desert";
    entry.settings.config.port = 28941;
    entry.settings.config.hungerEnabled = false;
    entry.settings.config.dayLengthMinutes = 72.0f;
    entry.settings.config.password = "abcdef ghijkl";
    const net::ServerSettings live = liveDashboardSettings(entry);
    // Port 0 asks the system for a free port, so the live section can't collide with a server
    // already on 28941.
    EXPECT_EQ(live.config.port, 0);
    EXPECT_EQ(live.config.bindAddress, "127.0.0.1");
    // Starts from the entry's own settings and changes two fields, so the whole comparison catches
    // any other setting that gets lost, such as the password or the day length.
    net::ServerSettings expected = entry.settings;
    expected.config.port = 0;
    expected.config.bindAddress = "127.0.0.1";
    EXPECT_EQ(live, expected);
}

// Where the check finds korvale_server for the run.
struct ServerProgramScope {
    App& app;
    std::filesystem::path saved;
    // The old directory is saved in the initialiser list, before the body replaces it. The
    // parameter hides the member of the same name, but both refer to the same App.
    ServerProgramScope(App& app, const std::filesystem::path& directory)
        : app(app), saved(app.hostingManager.applicationDirectory)
    {
        app.hostingManager.applicationDirectory = directory;
    }
    // Puts the directory back on every way out of the test, including an early return from a fatal
    // assertion.
    ~ServerProgramScope() { app.hostingManager.applicationDirectory = saved; }
};

// Looks through the manager's current list by display name. The message it fills is dropped, so a
// listing that fails and comes back empty reads as no such profile.
bool profileNamed(App& app, const std::string& name)
{
    std::string message;
    for (const ManagedServer& server : app.hostingManager.listServers(message)) {
        if (server.settings.name == name) {
            return true;
        }
    }
    return false;
}

TEST(HostingCheck, WithoutTheServerProgramTheLiveSectionStopsAndDeletionStillRuns)
{
    App& app = playingApp(320, 200);
    // Held as a named local so that it lasts to the end of the test; a temporary would restore the
    // directory before the run began.
    const ServerProgramScope scope(app, app.saveRoot.parent_path() / "no-server-here");
    app.screen = App::Screen::MainMenu;
    const std::string endpoint = app.joinAddress;
    std::ostringstream report;
    const bool passed = runHostingCheck(app, report);
    const std::string text = report.str();
    EXPECT_FALSE(passed);
    EXPECT_NE(text.find("FAIL: Start isolated dedicated server for dashboard rendering\n"), std::string::npos) << text;
    // The sentence must be missing altogether, neither passed nor failed, which shows that the
    // live section ended at the failed start.
    EXPECT_EQ(text.find("Dashboard fixture server reaches running state"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS: Completed deletion removes files and refreshes the managed server list\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PASS: Client handoff fills connection settings"), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 1) << text;
    EXPECT_NE(text.find("0.7.1 hosting App checks=38; failures=1\n"), std::string::npos) << text;
    EXPECT_EQ(app.screen, App::Screen::MainMenu);
    EXPECT_EQ(app.joinAddress, endpoint);
    EXPECT_FALSE(profileNamed(app, "Friends in the desert"));
}

#ifdef KORVALE_HAS_SERVER_PROGRAM
TEST(HostingCheck, AnExceptionInTheLiveSectionStopsItsServerAndRemovesTheProfile)
{
    App& app = playingApp(320, 200);
    const ServerProgramScope scope(app, std::filesystem::path(korvale::test::serverProgram()).parent_path());
    HostingCheckHooks hooks;
    // Throws once check 34 has been reported, when the server is already running, so both a
    // process and a profile are left to clean up. The exception is reported as a failure of its
    // own, which brings the total to 35.
    hooks.afterCheck = [](int check) {
        if (check == 34) {
            throw std::runtime_error("Dashboard staging broke");
        }
    };
    std::ostringstream report;
    const bool passed = runHostingCheck(app, report, hooks);
    const std::string text = report.str();
    EXPECT_FALSE(passed);
    EXPECT_NE(text.find("PASS: Dashboard fixture server reaches running state\n"
                        "FAIL: Dashboard staging broke\n"
                        "0.7.1 hosting App checks=35; failures=1\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(profileNamed(app, "Friends in the desert"));
    // Nothing is left running: no profile keeps a process record.
    std::error_code ignored;
    // With the error code given, a root that can't be opened yields an end iterator and the loop
    // simply finds nothing, instead of throwing.
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(app.hostingManager.serversRoot, ignored)) {
        EXPECT_NE(entry.path().filename(), "process.txt") << entry.path();
    }
}
#endif

}  // namespace
}  // namespace korvale
