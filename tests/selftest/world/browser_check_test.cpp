/*
 * Pins the fixture server list entry by entry, then drives the browser check through an App in
 * three ways: a full pass, one failure provoked by a hook, and an early stop on a profiles file
 * that does not load. The runs use the App's own profiles path, so each test first writes or
 * removes that file. Whatever the outcome, the check must leave it as found: the same bytes, or
 * still absent.
 */
#include "selftest/world/browser_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "hosting/connection_profiles.h"
#include "hosting/connection_profiles_file.h"
#include "tests/selftest/selftest_app.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using selftesttest::countOf;
using selftesttest::playingApp;

// Binary mode keeps line endings untranslated, so comparing two results compares the files
// exactly. A file that cannot be opened gives an empty string, not an error, so a caller must know
// that the file exists.
std::string fileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(BrowserFixtureListings, NineteenServersByTheirRules)
{
    const std::vector<net::ServerListing> listings = browserFixtureListings();
    // A fatal assertion, because the loop below indexes 19 entries without a bounds check.
    ASSERT_EQ(listings.size(), 19u);
    int passwords = 0;
    for (int i = 0; i < 19; ++i) {
        SCOPED_TRACE(i);
        const net::ServerListing& listing = listings[static_cast<std::size_t>(i)];
        EXPECT_EQ(listing.id, "browser-fixture-" + std::to_string(i));
        EXPECT_EQ(listing.host, "192.0.2." + std::to_string(i + 10));
        EXPECT_EQ(listing.port, 27840);
        EXPECT_EQ(listing.passwordRequired, i % 3 == 0);
        EXPECT_EQ(listing.players, i % 4);
        // Entries 0, 5, 10 and 15 have a maximum of 0 even where players are present: entry 15 has
        // 3 players and a maximum of 0. Code showing the list has to cope with that combination.
        EXPECT_EQ(listing.maxPlayers, i % 5 == 0 ? 0 : 4);
        EXPECT_EQ(listing.pingMs, 24 + 7 * i);
        EXPECT_EQ(listing.experimentalCamp, i % 2 == 0);
        EXPECT_EQ(listing.campLabel, i % 2 == 0 ? "Experimental camp" : "Survival");
        EXPECT_EQ(listing.version, "0.7.43");
        EXPECT_EQ(listing.protocol, 40);
        EXPECT_TRUE(listing.online && listing.statusKnown);
        passwords += listing.passwordRequired ? 1 : 0;
    }
    // The multiples of three from 0 to 18 are 0, 3, 6, 9, 12, 15 and 18.
    EXPECT_EQ(passwords, 7);
    EXPECT_EQ(listings[0].name, "Last Light / Evening builders");
    EXPECT_EQ(listings[1].name, "Dust & Diesel");
    EXPECT_EQ(listings[2].name, "The Long Road");
    EXPECT_EQ(listings[18].name, "Desert workshop 18");
}

// The player's own profiles file comes back byte for byte, and the window its size.
TEST(BrowserCheck, PassesAndPutsThePlayersProfilesBack)
{
    App& app = playingApp(640, 400);
    const fs::path path = app.multiplayerProfilesPath();
    ConnectionProfiles known;
    ASSERT_FALSE(known.rememberServer("Home base", "203.0.113.7:27840", "", "").empty());
    std::string message;
    // The file is produced by the program's own writer, so the run starts from profiles in the
    // format the program itself saves.
    ASSERT_TRUE(writeConnectionProfiles(known, path, message)) << message;
    const std::string before = fileBytes(path);

    std::ostringstream report;
    EXPECT_TRUE(runBrowserCheck(app, report));
    const std::string text = report.str();
    EXPECT_EQ(countOf(text, "PASS: "), 34) << text;
    EXPECT_EQ(countOf(text, "FAIL: "), 0) << text;
    EXPECT_NE(text.find("0.7.18 browser App checks=34; failures=0\n"), std::string::npos);
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_EQ(GetScreenWidth(), 640);
    EXPECT_EQ(GetScreenHeight(), 400);
    fs::remove(path);
}

// A hook that shows the endpoint again after the switch: the concealment check must see it.
TEST(BrowserCheck, EndpointShownAfterTheSwitchFailsAndNoProfilesAreLeft)
{
    App& app = playingApp(640, 400);
    const fs::path path = app.multiplayerProfilesPath();
    // Starting without a file gives the last expectation its meaning: a file found there
    // afterwards can only have been left by the run.
    fs::remove(path);
    BrowserCheckHooks hooks;
    hooks.afterConcealingSwitch = [](App& shown) { shown.addressShown = true; };
    std::ostringstream report;
    EXPECT_FALSE(runBrowserCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_NE(text.find("FAIL: Changing tabs conceals direct endpoint again\n"), std::string::npos) << text;
    // All 34 checks are still counted, so a failed check does not cut the run short.
    EXPECT_NE(text.find("0.7.18 browser App checks=34; failures=1\n"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(path));
}

TEST(BrowserCheck, UnreadableProfilesEndTheRunWithoutSummary)
{
    App& app = playingApp(640, 400);
    const fs::path path = app.multiplayerProfilesPath();
    {
        // The surrounding braces end the stream's life, which flushes and closes the file before
        // it is read back and before the run opens it.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "KORVALE_CONNECTIONS 99\nEND\n";
    }
    const std::string before = fileBytes(path);
    std::ostringstream report;
    EXPECT_FALSE(runBrowserCheck(app, report));
    // Equality with the whole report, not a search in it, shows that no other check ran and no
    // summary followed.
    EXPECT_EQ(report.str(), "FAIL: Browser profile fixture loads\n");
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    // The early exit must leave the App as usable as a full run does, with refreshing not left
    // suspended.
    EXPECT_FALSE(app.refreshSuspended);
    fs::remove(path);
}

}  // namespace
}  // namespace korvale
