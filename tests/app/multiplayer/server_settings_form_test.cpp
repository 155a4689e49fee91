/*
 * Covers the form for creating or editing a hosted server and the import of a world as a new one.
 * The form keeps its numbers as typed text; checking turns them into settings, and saving writes a
 * profile through the hosting manager and refreshes the list. The tests call these App methods
 * directly and draw nothing. They look at the notice, the current screen, the selection and the
 * files written. In the refused cases, the form must stay open with what the user typed.
 */
#include "app/multiplayer/server_settings_form.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <sys/stat.h>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "app/multiplayer/import_form.h"
#include "app/screens/world_settings_panel.h"
#include "net/protocol/wire_text.h"
#include "save/save_text_writer.h"
#include "tests/app/multiplayer/hosted_servers_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/world.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using hostingtest::createServer;

constexpr const char* savedNotice = "Server settings saved. Select Start when ready.";

// There are two refusals. Text that is empty or holds anything but digits is not valid, which
// rules out signs and blanks; digits outside the limits get the range message. Leading zeros are
// fine, so "0080" is 80, and both limits are themselves accepted.
TEST(ParseFormNumber, AcceptsDigitsInRangeAndNamesTheFieldOtherwise)
{
    struct Case {
        const char* text;
        uint64_t minimum, maximum;
        const char* field;
        uint64_t value;          // when accepted
        const char* refusal;     // nullptr = accepted
    };
    // The last entry is larger than uint64_t can hold and must be reported as out of range, not
    // wrap round to some smaller number that might pass.
    const Case cases[] = {
        {"0080", 1, 65535, "port", 80, nullptr},
        {"4294967295", 0, 4294967295u, "seed", 4294967295u, nullptr},
        {"86400", 10, 86400, "autosave interval", 86400, nullptr},
        {"0", 0, 4294967295u, "seed", 0, nullptr},
        {"", 0, 4294967295u, "seed", 0, "Enter a valid seed."},
        {"12a", 1, 65535, "port", 0, "Enter a valid port."},
        {"-1", 1, 65535, "port", 0, "Enter a valid port."},
        {" 8", 1, 65535, "port", 0, "Enter a valid port."},
        {"+8", 1, 65535, "port", 0, "Enter a valid port."},
        {"0", 1, 65535, "port", 0, "port must be 1 to 65535."},
        {"4294967296", 0, 4294967295u, "seed", 0, "seed must be 0 to 4294967295."},
        {"9", 10, 86400, "autosave interval", 0, "autosave interval must be 10 to 86400."},
        {"99999999999999999999999", 0, 4294967295u, "seed", 0, "seed must be 0 to 4294967295."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.refusal == nullptr) {
            EXPECT_EQ(parseFormNumber(c.text, c.minimum, c.maximum, c.field), c.value);
            continue;
        }
        try {
            // Returning at all is the failure here. An exception of another type is not caught and
            // fails the test too.
            parseFormNumber(c.text, c.minimum, c.maximum, c.field);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& refused) {
            EXPECT_STREQ(refused.what(), c.refusal);
        }
    }
}

// Builds an App without opening a window. The temporary folder is declared before the App, so it
// is destroyed after it and the App never outlives its files.
class ServerForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
    }
    test::TempDir data;
    std::unique_ptr<App> app;
};

// The first problem found gives the message, in the order seed, port, autosave and then the rest
// of the configuration. In the first case both seed and port are empty, and only the seed is
// named.
TEST_F(ServerForm, ChecksSeedThenPortThenAutosaveThenTheConfiguration)
{
    struct Case {
        const char* name;
        std::string seed, port, autosave, serverName, bind;
        const char* message;
    };
    const Case cases[] = {
        {"seed and port empty", "", "", "300", "Mesa", "0.0.0.0", "Enter a valid seed."},
        {"port empty", "5", "", "300", "Mesa", "0.0.0.0", "Enter a valid port."},
        {"port 0", "5", "0", "300", "Mesa", "0.0.0.0", "port must be 1 to 65535."},
        {"seed too large", "4294967296", "80", "300", "Mesa", "0.0.0.0", "seed must be 0 to 4294967295."},
        {"autosave 9", "5", "80", "9", "Mesa", "0.0.0.0", "autosave interval must be 10 to 86400."},
        {"no name", "5", "80", "300", "", "0.0.0.0", "Server name must contain 1 to 80 printable characters."},
        {"bad bind", "5", "80", "300", "Mesa", "ten", "Bind address must be an IPv4 address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->serverFormSettings = net::ServerSettings{};
        app->serverFormSettings.name = c.serverName;
        app->serverFormSettings.config.bindAddress = c.bind;
        // A refused form must leave the settings as they were, even when some numbers were good:
        // in the "bad bind" case seed 5 and port 80 are valid but must not be copied.
        const net::ServerSettings before = app->serverFormSettings;
        app->serverSeedText = c.seed;
        app->serverPortText = c.port;
        app->serverAutosaveText = c.autosave;
        std::string message;
        EXPECT_FALSE(app->validateServerForm(message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(app->serverFormSettings, before);
    }

    app->serverFormSettings = net::ServerSettings{};
    app->serverSeedText = "4294967295";
    app->serverPortText = "0080";
    app->serverAutosaveText = "86400";
    // Starts with leftover text to show that success clears the message.
    std::string message = "stale";
    ASSERT_TRUE(app->validateServerForm(message));
    EXPECT_TRUE(message.empty());
    EXPECT_EQ(app->serverFormSettings.config.seed, 4294967295u);
    EXPECT_EQ(app->serverFormSettings.config.port, 80);
    EXPECT_EQ(app->serverFormSettings.config.autosaveSeconds, 86400u);
    // The field keeps what was typed; only the settings hold the parsed 80.
    EXPECT_EQ(app->serverPortText, "0080");
}

TEST_F(ServerForm, OpensForANewServerWithAClockSeedAndForTheSelectedOne)
{
    // Runs twice with an edited name, so a second opening has to start from the defaults and not
    // from the last edit.
    for (int i = 0; i < 2; ++i) {
        app->serverFormSettings.name = "Edited";
        app->openServerSettingsForm(true);
        EXPECT_EQ(app->screen, App::Screen::ServerSettingsForm);
        // The seed comes from the clock and cannot be predicted, so only its limit is checked, and
        // that the text field shows the same number.
        EXPECT_LT(app->serverFormSettings.config.seed, 1000000u);
        EXPECT_EQ(app->serverSeedText, std::to_string(app->serverFormSettings.config.seed));
        EXPECT_EQ(app->serverFormSettings.name, "Desert server");
        EXPECT_EQ(app->serverPortText, "27840");
        EXPECT_EQ(app->serverAutosaveText, "300");
        EXPECT_TRUE(app->serverFormEditedId.empty());
        EXPECT_EQ(app->focusedFieldId, worldNameFieldId);
        EXPECT_EQ(app->serverFormTab, 0);
    }

    // No listed server matches: reset, but the screen stays.
    app->screen = App::Screen::HostServer;
    app->serverFormTab = 2;
    app->serverFormSettings.name = "Edited";
    // An id that matches no server resets the settings but does not open the form, so the user
    // stays on the list.
    app->selectedHostedId = "missing";
    app->openServerSettingsForm(false);
    EXPECT_EQ(app->screen, App::Screen::HostServer);
    EXPECT_EQ(app->serverFormSettings, net::ServerSettings{});

    const ManagedServer server = createServer(*app, "Mesa", 31001);
    app->refreshHostedServers();
    // The selected id was "missing" until the refresh. The form now opens on Mesa, so the refresh
    // must have moved the selection to a listed server.
    app->openServerSettingsForm(false);
    EXPECT_EQ(app->screen, App::Screen::ServerSettingsForm);
    EXPECT_EQ(app->serverFormEditedId, server.id);
    EXPECT_EQ(app->serverFormSettings.name, "Mesa");
    EXPECT_EQ(app->serverPortText, "31001");
    // The new profile has no saved world yet.
    EXPECT_FALSE(app->serverFormHasWorld);
}

TEST_F(ServerForm, CreatingSelectsTheNewServerAndWritesAPrivateConfig)
{
    const ManagedServer first = createServer(*app, "Alpha");
    app->refreshHostedServers();
    app->openServerSettingsForm(true);
    app->serverFormSettings.name = "Zulu";
    app->serverFormSettings.config.password = "secret";
    ASSERT_TRUE(app->saveServerSettings()) << app->notice;
    EXPECT_EQ(app->screen, App::Screen::HostServer);
    EXPECT_EQ(app->notice, savedNotice);
    ASSERT_EQ(app->hostedServers.size(), 2u);
    EXPECT_NE(app->selectedHostedId, first.id);
    // The list is in name order, so Zulu comes after Alpha, and the selection must have moved to
    // it.
    EXPECT_EQ(app->hostedServers[1].id, app->selectedHostedId);
    struct stat info {};
    // The config holds the server's password, so only the owner may read or write the file: mode
    // 0600.
    ASSERT_EQ(::stat(app->hostedServers[1].configPath.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
}

TEST_F(ServerForm, AFailedCreationKeepsTheFormTheScreenAndTheSelection)
{
    const ManagedServer first = createServer(*app, "Alpha");
    app->refreshHostedServers();
    app->openServerSettingsForm(true);
    app->serverFormSettings.name = "Zulu";
    app->serverPortText = "0090";
    // The servers folder replaced by a file: no profile can be made.
    fs::rename(app->hostingManager.serversRoot, data.path / "moved");
    // A plain file where the folder should be makes the creation fail after the form's own checks
    // have passed, which is the case tested here.
    test::plant(app->hostingManager.serversRoot, "not a folder");
    EXPECT_FALSE(app->saveServerSettings());
    EXPECT_FALSE(app->notice.empty());
    EXPECT_NE(app->notice, savedNotice);
    EXPECT_EQ(app->screen, App::Screen::ServerSettingsForm);
    EXPECT_EQ(app->selectedHostedId, first.id);
    EXPECT_EQ(app->serverFormSettings.name, "Zulu");
    // The checks succeeded before the creation failed, so the settings already hold 90 while the
    // field still shows "0090".
    EXPECT_EQ(app->serverFormSettings.config.port, 90);
    EXPECT_EQ(app->serverPortText, "0090");
}

TEST_F(ServerForm, SavingAServerWithAWorldKeepsItsSeedAndCamp)
{
    const ManagedServer server = createServer(*app, "Mesa");
    // A checkpoint in the world folder is what makes the form treat the server as having a world.
    // The seed is set to the server's own, so the two agree before the form is opened.
    World world;
    world.seed = server.settings.config.seed;
    std::string message;
    test::plant(server.worldDirectory / "checkpoint.kvs",
                "KORVALE_SERVER 1\n1 0\n" + net::quotedText(serializeWorld(world, message)) + "\n");
    app->refreshHostedServers();
    app->openServerSettingsForm(false);
    ASSERT_TRUE(app->serverFormHasWorld);
    // Changes two values that are fixed once a world exists and one that is not. Saving must
    // succeed, keep the old seed and camp setting and take the new heat.
    app->serverSeedText = "42";
    app->serverFormSettings.config.experimentalCamp = false;
    app->serverFormSettings.config.heatSeverity = 0;
    ASSERT_TRUE(app->saveServerSettings()) << app->notice;

    // Loads the profile from disk again, so the result does not depend on what the form or list
    // still holds in memory.
    ManagedServer saved;
    std::string error;
    ASSERT_TRUE(app->hostingManager.loadServer(server.id, saved, error)) << error;
    EXPECT_EQ(saved.settings.config.seed, server.settings.config.seed);
    EXPECT_TRUE(saved.settings.config.experimentalCamp);
    EXPECT_EQ(saved.settings.config.heatSeverity, 0);

    // The seed field still has to hold a number.
    app->openServerSettingsForm(false);
    // The typed seed is discarded for a server with a world, but it is still checked first, so an
    // empty field stops the save.
    app->serverSeedText = "";
    EXPECT_FALSE(app->saveServerSettings());
    EXPECT_EQ(app->notice, "Enter a valid seed.");
}

TEST_F(ServerForm, ImportingSelectsTheNewServerWithTheRightNotice)
{
    createServer(*app, "Alpha");
    app->refreshHostedServers();

    // The saved player carries items, and a server world starts without that player. The import
    // therefore has to report that the items were put in chests.
    World carrying;
    carrying.playerPosition = Vec3{40.0, 0.0, -20.0};
    ItemRecord boards;
    boards.kind = 1;
    boards.count = 3;
    ASSERT_TRUE(carrying.pack.addItems(boards));
    std::string message;
    const std::string save = serializeWorld(carrying, message);
    ASSERT_FALSE(save.empty()) << message;
    test::plant(data.path / "journey.sav", save);

    app->screen = App::Screen::ImportServer;
    app->importPathText = (data.path / "journey.sav").string();
    app->importNameText = "Zulu journey";
    ASSERT_TRUE(app->importHostedWorld()) << app->notice;
    // The first copy keeps the default port, which no other server uses.
    const int port = net::ServerConfig{}.port;
    EXPECT_EQ(app->notice, "World imported. Carried items and clothing are in recovery chests near the saved "
                           "character position.");
    EXPECT_EQ(app->screen, App::Screen::HostServer);
    ASSERT_EQ(app->hostedServers.size(), 2u);
    // Name order puts "Zulu journey" after Alpha, so the imported server is at index 1 and has to
    // be the selected one.
    EXPECT_EQ(app->hostedServers[1].id, app->selectedHostedId);
    EXPECT_EQ(app->hostedServers[1].settings.name, "Zulu journey");

    // A dedicated server's folder on that port too: the copy takes the next and says so.
    const fs::path source = data.path / "source";
    fs::create_directories(source / "world");
    test::plant(source / "world" / "checkpoint.kvs",
                "KORVALE_SERVER 1\n1 0\n" + net::quotedText(serializeWorld(World{}, message)) + "\n");
    // The source keeps the default port, which the first import has already taken. The copy has to
    // move to port + 1 and mention both numbers in its notice.
    net::ServerSettings settings;
    settings.name = "Source";
    settings.config.worldDirectory = source / "world";
    ASSERT_TRUE(net::saveServerConfig(source / "server.cfg", settings, message)) << message;
    app->screen = App::Screen::ImportServer;
    app->importPathText = source.string();
    app->importNameText = "Beta copy";
    ASSERT_TRUE(app->importHostedWorld()) << app->notice;
    EXPECT_EQ(app->notice, "Server world imported. Select Settings or Start. It uses port " +
                               std::to_string(port + 1) + ", since port " + std::to_string(port) + " is taken.");
    ASSERT_EQ(app->hostedServers.size(), 3u);
    // "Beta copy" sorts between Alpha and "Zulu journey", so index 1 now names a different server
    // than after the first import.
    EXPECT_EQ(app->hostedServers[1].settings.name, "Beta copy");
    EXPECT_EQ(app->hostedServers[1].id, app->selectedHostedId);

    // A refusal keeps the form and the selection.
    const std::string selected = app->selectedHostedId;
    app->screen = App::Screen::ImportServer;
    app->importPathText = (data.path / "missing.sav").string();
    app->importNameText = "Nothing";
    EXPECT_FALSE(app->importHostedWorld());
    EXPECT_FALSE(app->notice.empty());
    EXPECT_EQ(app->screen, App::Screen::ImportServer);
    EXPECT_EQ(app->importNameText, "Nothing");
    EXPECT_EQ(app->selectedHostedId, selected);
    EXPECT_EQ(app->hostedServers.size(), 3u);
}

}  // namespace
}  // namespace korvale
