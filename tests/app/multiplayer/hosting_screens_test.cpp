/*
 * Checks the hosting screens as the App's own frame draws them, with the screen chosen by
 * app->screen and the notice laid over it. Most checks compare counts: ink, title or changed
 * pixels in a layout rectangle, taken from two frames that differ in one piece of App state. That
 * state is written directly, so no server has to run. The last test leaves pixels aside and saves
 * the settings form, looking at refusals, file mode and content.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/stat.h>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "tests/app/core/app_frame_fixture.h"
#include "tests/app/core/screen_pixels.h"
#include "tests/app/multiplayer/hosted_servers_fixture.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using hostingtest::createServer;
using uitest::AppFrames;
using uitest::Shot;

// A file that cannot be opened gives an empty string, which then fails the caller's search for its
// text.
std::string readAll(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostingScreens : public AppFrames {
protected:
    // The rightmost window column in the layout rectangle holding ink; -1 none.
    int inkRightEdge(const Shot& shot, Rectangle layout) const
    {
        int right = -1;
        const Vector2 from = app->ui.toScreen(layout.x, layout.y);
        const Vector2 to = app->ui.toScreen(layout.x + layout.width, layout.y + layout.height);
        // Columns run from left to right and each hit overwrites the last, so the value left at
        // the end is the rightmost column.
        for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) {
            for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py) {
                // The background is the nearly opaque panel colour blended over the window's clear
                // colour. Ink is whatever differs from that by more than 30, so light text counts
                // and slight shading does not.
                if (uitest::colourDistance(shot.at(static_cast<float>(px), static_cast<float>(py)),
                                           uitest::blended(Color{15, 26, 26, 247}, uiWindowClear)) > 30) {
                    right = px;
                }
            }
        }
        return right;
    }
    // Title text: cream pixels in the header's title block.
    int titlePixels()
    {
        const Shot shot(draw());
        return uitest::pixelsNear(*app, shot, Rectangle{75.0f, 96.0f, 600.0f, 70.0f}, uiCream, 10);
    }
};

TEST_F(HostingScreens, TheFrameDrawsEachHostingScreen)
{
    createServer(*app, "Mesa");
    // Refreshing selects the new server, which gives the settings and log screens one to show.
    app->refreshHostedServers();
    for (const App::Screen screen : {App::Screen::HostServer, App::Screen::ServerSettingsForm,
                                     App::Screen::ImportServer, App::Screen::ServerLog}) {
        SCOPED_TRACE(static_cast<int>(screen));
        app->screen = screen;
        // The 200 pixels only ask that a title is there, not which one.
        EXPECT_GT(titlePixels(), 200);
    }
    // A screen without a title must count 0; otherwise the cream pixels above could come from
    // something the frame draws on any screen.
    app->screen = uitest::bareScreen;
    EXPECT_EQ(titlePixels(), 0);
}

TEST_F(HostingScreens, ANoticeCoversNoTitleAndNoStatusLine)
{
    createServer(*app, "Mesa");
    app->refreshHostedServers();
    // One screen to draw and the part of it that a notice must leave untouched.
    struct Case {
        const char* name;
        App::Screen screen;
        bool management;
        Rectangle kept;  // layout: the header, or the management view's name, state and status lines
    };
    const Rectangle header{60.0f, 60.0f, 1320.0f, 150.0f};
    const Case cases[] = {
        {"list", App::Screen::HostServer, false, header},
        {"settings", App::Screen::ServerSettingsForm, false, header},
        {"import", App::Screen::ImportServer, false, header},
        {"log", App::Screen::ServerLog, false, header},
        {"management", App::Screen::HostServer, true, Rectangle{55.0f, 45.0f, 960.0f, 135.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->screen = c.screen;
        app->managementOpen = c.management;
        // With no slide running the management view stands at its final place, where its rectangle
        // was measured.
        app->hostingSlideStart = -1.0;
        // Ends the notice of the case before, which would otherwise be in both frames and hide a
        // difference.
        app->noticeTime = 0.0f;
        const Shot plain(draw());
        // A text of 120 wide letters makes the notice large, the hardest case for keeping clear of
        // the titles.
        app->showNotice(std::string(120, 'W'));
        const Shot noticed(draw());
        const Vector2 from = app->ui.toScreen(c.kept.x, c.kept.y);
        const Vector2 to = app->ui.toScreen(c.kept.x + c.kept.width, c.kept.y + c.kept.height);
        // Counts pixels that differ by more than 2 between the frames with and without the notice;
        // smaller differences are taken as rounding.
        int covered = 0;
        for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) {
            for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py) {
                const float x = static_cast<float>(px);
                const float y = static_cast<float>(py);
                covered += uitest::colourDistance(plain.at(x, y), noticed.at(x, y)) > 2 ? 1 : 0;
            }
        }
        EXPECT_EQ(covered, 0);
        // The notice is still drawn.
        int shown = 0;
        // Every second column and row is enough here: a quarter of the pixels is looked at, so
        // 1000 hits stand for roughly 4000 in the window.
        for (int px = 0; px < GetScreenWidth(); px += 2) {
            for (int py = 0; py < GetScreenHeight(); py += 2) {
                const float x = static_cast<float>(px);
                const float y = static_cast<float>(py);
                shown += uitest::colourDistance(plain.at(x, y), noticed.at(x, y)) > 2 ? 1 : 0;
            }
        }
        // Without this a notice that is never drawn would pass the check above.
        EXPECT_GT(shown, 1000);
    }
}

TEST_F(HostingScreens, TheServerLogShowsTheStateBesideItsWayBack)
{
    createServer(*app, "Mesa");
    app->refreshHostedServers();
    app->screen = App::Screen::ServerLog;
    // Starts at x 290, right of the BACK button pressed at x 167, so the button's own ink is not
    // measured.
    const Rectangle label{290.0f, 808.0f, 500.0f, 30.0f};
    // Only the shown state changes between the two frames, so a shift of the right edge comes from
    // the label.
    app->selectedHostedStatus.state = ManagedServerState::Stopped;
    int stopped = 0;
    {
        const Shot shot(draw());
        stopped = inkRightEdge(shot, label);
    }
    app->selectedHostedStatus.state = ManagedServerState::Stopping;
    int stopping = 0;
    {
        const Shot shot(draw());
        stopping = inkRightEdge(shot, label);
    }
    // "STOPPED" against "SAVING & STOPPING".
    EXPECT_GT(stopped, 0);
    // An empty label would give -1, which the check before rules out. The longer text must then
    // reach more than 40 window pixels further right.
    EXPECT_GT(stopping, stopped + 40);
    click(167.0f, 825.0f);  // BACK
    EXPECT_EQ(app->screen, App::Screen::HostServer);
}

TEST_F(HostingScreens, PortAndAddressStayHiddenUntilShownThePasswordAlways)
{
    createServer(*app, "Mesa");
    app->refreshHostedServers();
    // With false the form opens on the selected server; the last test passes true for a new one.
    app->openServerSettingsForm(false);
    app->serverFormTab = 1;
    const Rectangle port{100.0f, 340.0f, 245.0f, 50.0f};
    const Rectangle address{375.0f, 340.0f, 270.0f, 50.0f};
    const Rectangle password{100.0f, 477.0f, 545.0f, 50.0f};
    // A reference into the form itself, so what look() writes is what the next frame draws.
    net::ServerConfig& config = app->serverFormSettings.config;

    // Two connections of the same lengths look alike while hidden.
    auto look = [&](const std::string& portText, const std::string& bind, const std::string& secret) {
        // The port is edited as text beside the config, while address and password are drawn from
        // the config.
        app->serverPortText = portText;
        config.bindAddress = bind;
        config.password = secret;
        const Shot shot(draw());
        return std::array<int, 3>{uitest::inkOver(*app, shot, port), uitest::inkOver(*app, shot, address),
                                  uitest::inkOver(*app, shot, password)};
    };
    // Lengths match in pairs, 5, 15 and 6 characters, but the second set is mostly narrow ones.
    // Drawn as they are, the two would differ in ink; masked, they must be equal.
    const std::array<int, 3> hiddenA = look("27840", "192.168.100.200", "secret");
    const std::array<int, 3> hiddenB = look("11111", "111.111.111.111", "111111");
    EXPECT_GT(hiddenA[0], 0);
    EXPECT_EQ(hiddenA, hiddenB);

    click(372.0f, 701.0f);  // SHOW CONNECTION
    ASSERT_TRUE(app->showJoinAddress);
    const std::array<int, 3> shownA = look("27840", "192.168.100.200", "secret");
    const std::array<int, 3> shownB = look("11111", "111.111.111.111", "111111");
    // Once shown, port and address differ between the sets, which also proves that the ink count
    // can tell them apart.
    EXPECT_NE(shownA[0], shownB[0]);
    EXPECT_NE(shownA[1], shownB[1]);
    EXPECT_EQ(shownA[2], shownB[2]);
    // The password still counts the same as before the press, so the button does not reach it.
    EXPECT_EQ(shownA[2], hiddenA[2]);
}

TEST_F(HostingScreens, TheDirectoryIsHttpsOnlyAndTheSettingsFileIsPrivate)
{
    app->openServerSettingsForm(true);
    app->serverFormSettings.name = "Mesa";
    app->serverFormSettings.config.password = "open sesame";
    app->serverFormSettings.config.publicListing = true;
    // Each address breaks one rule: plain HTTP, a space, a tab, a control character, and a scheme
    // other than HTTPS.
    for (const char* url : {"http://d.example/korvale/directory.php", "https://d.example/a b",
                            "https://d.example/a\tb", "https://d.example/a\x01", "ftp://d.example/x"}) {
        SCOPED_TRACE(url);
        app->serverFormSettings.config.directoryUrl = url;
        // Cleared each time, so the message cannot be left from the address before.
        app->notice.clear();
        EXPECT_FALSE(app->saveServerSettings());
        EXPECT_EQ(app->notice, "Server directory must be a valid HTTPS address.");
        EXPECT_EQ(app->screen, App::Screen::ServerSettingsForm);
        // A refused save must leave no half-made server behind.
        EXPECT_TRUE(app->hostedServers.empty());
    }
    // Nothing but the address changes, so the refusals above were about it alone.
    app->serverFormSettings.config.directoryUrl = "https://d.example/korvale/directory.php";
    ASSERT_TRUE(app->saveServerSettings()) << app->notice;
    ASSERT_EQ(app->hostedServers.size(), 1u);
    const fs::path config = app->hostedServers[0].configPath;
    struct stat info {};
    ASSERT_EQ(::stat(config.c_str(), &info), 0);
    // The mask drops the file type bits; what is left must be read and write for the owner and
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777u, 0600u);
    // The password is stored as typed, which is why the mode above matters.
    EXPECT_NE(readAll(config).find("open sesame"), std::string::npos);
}

}  // namespace
}  // namespace korvale
