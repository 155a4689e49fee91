/*
 * Checks where the browser's settings files lie and how loadDirectorySetting gets directoryUrl
 * from one of them. Each case plants a file, loads it into a new App and expects either the
 * address in the file or the built-in default. The last test changes the file between two visits
 * to the multiplayer screen to show that an App keeps the address it read first.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/core/app.h"
#include "net/protocol/server_config.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

class BrowserSettings : public uitest::UiWindow {};

TEST_F(BrowserSettings, PathsLieBesideTheSaveRoot)
{
    EXPECT_EQ(app->serverBrowserConfigPath(), data.path / "server-browser.cfg");
    EXPECT_EQ(app->multiplayerProfilesPath(), data.path / "multiplayer-profiles.cfg");
}

// A valid file holds the word, the version 1 and an address, separated by any whitespace. The
// address is a bare word or a quoted string in which a backslash makes the next character literal,
// so \k reads as k and \" as a quote. Text after the address is ignored.
TEST_F(BrowserSettings, OnlyAVersionOneFileWithAnHttpsAddressIsTaken)
{
    const std::string fallback = net::defaultDirectoryUrl;
    struct Case { const char* name; const char* file; std::string url; };
    const Case cases[] = {
        {"quoted", "KORVALE_BROWSER 1 \"https://d.example/korvale/directory.php\"\n",
         "https://d.example/korvale/directory.php"},
        {"escaped quote", "KORVALE_BROWSER 1 \"https://d.example/a\\\"b/korvale/directory.php\"\n",
         "https://d.example/a\"b/korvale/directory.php"},
        {"escape makes any byte literal", "KORVALE_BROWSER 1 \"https://d.example/\\korvale/directory.php\"",
         "https://d.example/korvale/directory.php"},
        {"plain word, spread over lines", "KORVALE_BROWSER\n1\n  https://d.example/x.php  trailing words\n",
         "https://d.example/x.php"},
        // A backslash is read as itself, and no directory address may hold one.
        {"escaped backslash", "KORVALE_BROWSER 1 \"https://d.example/a\\\\b/korvale/directory.php\"\n", fallback},
        {"version 2", "KORVALE_BROWSER 2 \"https://d.example/korvale/directory.php\"\n", fallback},
        {"plain http", "KORVALE_BROWSER 1 \"http://d.example/korvale/directory.php\"\n", fallback},
        {"other word", "KORVALE_BROWSE 1 \"https://d.example/korvale/directory.php\"\n", fallback},
        {"version not a number", "KORVALE_BROWSER one \"https://d.example/korvale/directory.php\"\n", fallback},
        {"unclosed quote", "KORVALE_BROWSER 1 \"https://d.example/korvale/directory.php\n", fallback},
        {"no url", "KORVALE_BROWSER 1\n", fallback},
        {"empty", "", fallback},
        {"binary", "\x01\xff\xfe KORVALE", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is read once per App, so reusing one would test only the first file.
        App fresh(data.path / "saves", data.path.string() + "/");
        test::plant(fresh.serverBrowserConfigPath(), c.file);
        fresh.loadDirectorySetting();
        // The flag is set for refused files too, so a bad file counts as loaded with the default.
        EXPECT_TRUE(fresh.directorySettingLoaded);
        EXPECT_EQ(fresh.directoryUrl, c.url);
    }
    // The other save root moves the config path into a directory where no file was planted; the
    // last case's file still lies in data.path.
    App missing(data.path / "elsewhere" / "saves", data.path.string() + "/");
    missing.loadDirectorySetting();
    EXPECT_EQ(missing.directoryUrl, fallback);
}

TEST_F(BrowserSettings, TwoVisitsReadTheFileOnce)
{
    app->refreshSuspended = true;  // no network
    test::plant(app->serverBrowserConfigPath(), "KORVALE_BROWSER 1 \"https://one.example/korvale/directory.php\"\n");
    app->setScreen(App::Screen::Multiplayer);
    EXPECT_EQ(app->directoryUrl, "https://one.example/korvale/directory.php");
    test::plant(app->serverBrowserConfigPath(), "KORVALE_BROWSER 1 \"https://two.example/korvale/directory.php\"\n");
    app->setScreen(App::Screen::MainMenu);
    app->setScreen(App::Screen::Multiplayer);
    // Even a direct call must not read the changed file.
    app->loadDirectorySetting();
    EXPECT_EQ(app->directoryUrl, "https://one.example/korvale/directory.php");
}

}  // namespace
}  // namespace korvale
