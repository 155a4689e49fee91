/*
 * Plays the hosting list screen through a window: servers are created on disk, the App rereads its
 * list, mouse presses land at layout points, and the outcome is read from App fields or from
 * pixels of the drawn frame. Layout points are scaled to window pixels by the App's ui, so the
 * coordinates here follow the 1440 wide layout. Drawing also handles input and corrects state, so
 * a change made by a test shows only after another frame. Deletion goes further: a press in the
 * dialog begins it and updateHosting finishes it. The last test does this with a real server
 * process.
 */
#include "app/multiplayer/hosting_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>

#include "app/core/app.h"
#include "app/multiplayer/hosting_updates.h"
#include "app/multiplayer/import_form.h"
#include "gfx/text.h"
#include "gfx/window.h"
#include "tests/app/multiplayer/hosted_servers_fixture.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/build_paths.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using hostingtest::createServer;
using uitest::colourDistance;
using uitest::moveMouse;
using uitest::near;
using uitest::setButton;
using uitest::Shot;
using uitest::UiWindow;

// Draws the host server screen directly, not through the App's screen dispatch. After a press has
// changed app->screen, draw() therefore still shows the list, and a test that needs another screen
// must draw that one itself.
class HostingScreen : public UiWindow {
protected:
    void SetUp() override
    {
        UiWindow::SetUp();
        // The pointer rests in the corner, away from the points clicked or sampled below, so
        // hovering does not colour a compared pixel.
        moveMouse(2.0f, 2.0f);
        app->screen = App::Screen::HostServer;
    }
    Image draw()
    {
        return frame([&] { app->drawHostServerScreen(); });
    }
    // For tests that need what a frame does to the App and not its picture.
    void step() { const Shot shot(draw()); }
    // A left press at the layout point for one frame, then one frame released.
    void click(float x, float y)
    {
        clickWith(x, y, [this] { return draw(); });
        moveMouse(2.0f, 2.0f);
    }
    // Window pixels in the layout rectangle brighter than the dark screens (text, bars).
    int brightPixels(const Shot& shot, float x, float y, float width, float height) const
    {
        // Both corners are converted, so the rectangle grows and shrinks with the window and the
        // counts are in window pixels, not layout units.
        const Vector2 from = app->ui.toScreen(x, y);
        const Vector2 to = app->ui.toScreen(x + width, y + height);
        int count = 0;
        for (int py = static_cast<int>(from.y); py < static_cast<int>(to.y); ++py) {
            for (int px = static_cast<int>(from.x); px < static_cast<int>(to.x); ++px) {
                // A rectangle reaching past the image counts just the part inside it.
                if (px < 0 || py < 0 || px >= shot.image.width || py >= shot.image.height) {
                    continue;
                }
                // Red alone decides: cream or white text passes 120, while a pure green or blue
                // pixel would not count.
                if (shot.at(static_cast<float>(px), static_cast<float>(py)).r > 120) {
                    ++count;
                }
            }
        }
        return count;
    }
    void makeServers(int count)
    {
        // Names start at 1 and list indexes at 0. The list is reread once at the end, because
        // creating a server on disk does not by itself put it into hostedServers.
        for (int i = 1; i <= count; ++i) {
            createServer(*app, "S" + std::to_string(i));
        }
        app->refreshHostedServers();
    }
};

constexpr float rowX = 200.0f;
// Layout y of a press on row i of the visible page, not of the whole list: row 0 is at 296, row 1
// at 360 and row 5, the last of a page, at 296 + 320 = 616.
float rowY(int i)
{
    return 296.0f + 64.0f * static_cast<float>(i);
}

TEST_F(HostingScreen, PagesHoldSixRowsAndClampBeyondTheLast)
{
    makeServers(6);
    click(418.0f, 684.0f);  // ">" is disabled with six servers
    EXPECT_EQ(app->hostedListPage, 0);
    // The sixth row is still on the first page, so row 5 is list index 5.
    click(rowX, rowY(5));
    EXPECT_EQ(app->selectedHostedId, app->hostedServers[5].id);

    createServer(*app, "S7");
    app->refreshHostedServers();
    // Seven servers need two pages, so the same press that did nothing before now turns the page.
    click(418.0f, 684.0f);
    EXPECT_EQ(app->hostedListPage, 1);
    // On page 1 the list index is 6 * 1 + 0 = 6.
    click(rowX, rowY(0));
    EXPECT_EQ(app->selectedHostedId, app->hostedServers[6].id);
    // A press on the empty place of row 1 would mean index 7, past the end; the selection has to
    // stay at 6.
    click(rowX, rowY(1));  // the second page shows one row
    EXPECT_EQ(app->selectedHostedId, app->hostedServers[6].id);
    click(120.0f, 684.0f);  // "<"
    EXPECT_EQ(app->hostedListPage, 0);

    // The page is written past the end by hand. Drawing alone brings it back, from 9 to 1, the
    // last page of seven servers.
    app->hostedListPage = 9;
    step();
    EXPECT_EQ(app->hostedListPage, 1);
}

TEST_F(HostingScreen, TheSelectionMovesToTheFirstAndThePreviewGoesWithTheLast)
{
    makeServers(3);
    // The last row is chosen so that falling back to the first is a visible change.
    click(rowX, rowY(2));
    ASSERT_EQ(app->selectedHostedId, app->hostedServers[2].id);
    const Shot listed(draw());
    // The directory vanishes behind the App's back; the refresh has to notice that the selected id
    // is no longer listed and choose again.
    fs::remove_all(app->hostedServers[2].profileDirectory);
    app->refreshHostedServers();
    EXPECT_EQ(app->selectedHostedId, app->hostedServers[0].id);

    // The loop only touches the disk. The list being walked must not change until the refresh
    // after it.
    for (const ManagedServer& server : app->hostedServers) {
        fs::remove_all(server.profileDirectory);
    }
    app->refreshHostedServers();
    EXPECT_TRUE(app->selectedHostedId.empty());
    const Shot empty(draw());
    // The preview panel is gone: its area reads as the backdrop beside it.
    EXPECT_GE(colourDistance(pixel(listed, 1000.0f, 690.0f), pixel(listed, 1390.0f, 760.0f)), 3);
    // The check on the listed frame shows that panel and backdrop differ by at least 3 at these
    // two points; without it, this one could pass with a panel never drawn.
    EXPECT_LE(colourDistance(pixel(empty, 1000.0f, 690.0f), pixel(empty, 1390.0f, 760.0f)), 1);
    EXPECT_GT(brightPixels(empty, 95.0f, 283.0f, 260.0f, 30.0f), 50);  // "No server worlds yet."
    click(792.0f, 661.0f);  // where SELECT WORLD was
    EXPECT_FALSE(app->managementOpen);
}

TEST_F(HostingScreen, OnlyARunningStatusDrawsTheRunningBar)
{
    makeServers(2);
    // The states are set after makeServers, since its refresh could replace them. The row bars are
    // drawn from this map.
    app->hostedStatuses[app->hostedServers[0].id].state = ManagedServerState::Running;
    // A server with no status entry at all must also draw as not running.
    app->hostedStatuses.erase(app->hostedServers[1].id);
    const Shot shot(draw());
    // The pixel at x 93 lies in the bar at the row's left edge. The limits, 12 for a match and 40
    // for a difference, leave a gap so that slight blending does not decide the result.
    EXPECT_TRUE(near(pixel(shot, 93.0f, rowY(0)), hostingRunning, 12));
    EXPECT_GT(colourDistance(pixel(shot, 93.0f, rowY(1)), hostingRunning), 40);
    EXPECT_EQ(hostingStateLabel(static_cast<ManagedServerState>(9)), "STOPPED");
}

TEST_F(HostingScreen, ClickingTheSelectedRowPollsAgainAndEmptiesLogAndDashboard)
{
    makeServers(1);
    // The refresh has already selected the only server. These three marks stand for an earlier
    // visit and must be gone after pressing the same row again.
    app->selectedHostedStatus.message = "stale";
    app->serverLogText = "log";
    app->hostedDashboard.valid = true;
    click(rowX, rowY(0));
    EXPECT_NE(app->selectedHostedStatus.message, "stale");
    EXPECT_TRUE(app->serverLogText.empty());
    EXPECT_EQ(app->hostedDashboard, ServerDashboard{});
}

TEST_F(HostingScreen, FittedTextsHideAddressesAndEndInDots)
{
    // Eighty wide letters cannot fit into 328 units at size 22, so the text has to be cut.
    const std::string fitted = app->fitHostingText(std::string(80, 'W'), 328.0f, 22.0f);
    ASSERT_GE(fitted.size(), 4u);
    EXPECT_EQ(fitted.substr(fitted.size() - 3), "...");
    // Measured with the same font, size and letter spacing of 0.5, dots included, so the cut text
    // as a whole stays within the limit.
    EXPECT_LE(MeasureTextEx(app->ui.font, fitted.c_str(), 22.0f, 0.5f).x, 328.0f);
    // No letter fits into 4 units, and the dots are then returned alone instead of an empty text.
    EXPECT_EQ(app->fitHostingText("Wide", 4.0f, 22.0f), "...");
    EXPECT_EQ(app->fitHostingText("Mesa", 328.0f, 22.0f), "Mesa");
    // At 900 units nothing is cut for length, so the address can be missing only because it was
    // hidden.
    EXPECT_EQ(app->fitHostingText("Port 10.1.2.3:4000 busy", 900.0f, 22.0f).find("10.1.2.3"), std::string::npos);

    net::ServerConfig config;
    // A limit of 0 is shown as Unlimited, and heat values outside the range take the nearest end:
    // -1 reads OFF and 9 reads HARSH.
    config.maxPlayers = 0;
    config.heatSeverity = -1;
    ManagedServerStatus status;
    status.players = 3;
    // The 3 comes from the status and the limit from the config.
    EXPECT_EQ(hostedPreviewLines(config, status)[3], "Players 3 / Unlimited     Private server");
    EXPECT_EQ(hostedPreviewLines(config, status)[1], "Heat OFF     Experimental camp ON");
    config.heatSeverity = 9;
    config.maxPlayers = 4;
    config.publicListing = true;
    EXPECT_EQ(hostedPreviewLines(config, status)[1], "Heat HARSH     Experimental camp ON");
    EXPECT_EQ(hostedPreviewLines(config, status)[3], "Players 3 / 4     Public listing");
    // None of these values is set in the test: they are the defaults of ServerConfig, and changing
    // a default changes this line.
    EXPECT_EQ(hostedPreviewLines(config, status)[0], "Seed 1977     Cycle 48 min / Night 50%");
}

TEST(HostingSlide, TheViewsMeetHalfWayAtHalfTime)
{
    struct Case { double progress; bool toManagement; float list; float management; };
    // The views stay exactly one layout width of 1440 apart: list -720 goes with management 720.
    // Progress outside 0 to 1 is held at the nearer end, so -3 counts as 0 and 7 as 1. Only the
    // ends and the middle are fixed here, which leaves the easing between them free.
    const Case cases[] = {
        {0.0, true, 0.0f, 1440.0f},   {0.5, true, -720.0f, 720.0f},  {1.0, true, -1440.0f, 0.0f},
        {0.0, false, -1440.0f, 0.0f}, {0.5, false, -720.0f, 720.0f}, {1.0, false, 0.0f, 1440.0f},
        {-3.0, true, 0.0f, 1440.0f},  {7.0, false, 0.0f, 1440.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        const HostingSlideShifts shifts = hostingSlideShifts(c.progress, c.toManagement);
        EXPECT_FLOAT_EQ(shifts.list, c.list);
        EXPECT_FLOAT_EQ(shifts.management, c.management);
    }
}

TEST_F(HostingScreen, DuringTheSlideNoWidgetTakesAClickAndTheViewsAreOffset)
{
    makeServers(2);
    // Row 0 is selected first, so that a press getting through to row 1 would show.
    app->selectedHostedId = app->hostedServers[0].id;
    // A slide held at its start (the window clock cannot be stopped, so the start lies
    // ahead of it): on the way to the management view the list still lies in place,
    // yet a click on its second row selects nothing.
    app->managementOpen = true;
    // A start in the future makes the elapsed time negative, which counts as progress 0 and keeps
    // the slide unfinished however slowly the test runs.
    app->hostingSlideStart = GetTime() + 1000.0;
    click(rowX + 20.0f, rowY(1));
    EXPECT_EQ(app->selectedHostedId, app->hostedServers[0].id);
    EXPECT_TRUE(app->managementOpen);
    // The block on input lasts for the drawing only; left up, it would reach whatever is drawn
    // next.
    EXPECT_FALSE(app->hostingInputBlocked);

    // Drawn there, the list matches the still list and the management view's title
    // block stands a screen to the right, out of sight.
    app->managementOpen = false;
    // A negative start means that no slide is running, so the view chosen by managementOpen stands
    // in place.
    app->hostingSlideStart = -1.0;
    const Shot still(draw());
    app->managementOpen = true;
    app->hostingSlideStart = GetTime() + 1000.0;
    const Shot held(draw());
    EXPECT_TRUE(near(pixel(held, 1194.0f, 661.0f), pixel(still, 1194.0f, 661.0f), 6));  // DELETE SERVER
    // Arrived, the management view replaces the list.
    app->hostingSlideStart = -1.0;
    const Shot arrived(draw());
    // Uses the same point and the same limit of 6 as the match above, so one pixel tells list from
    // management view.
    EXPECT_GT(colourDistance(pixel(arrived, 1194.0f, 661.0f), pixel(still, 1194.0f, 661.0f)), 6);
}

TEST_F(HostingScreen, AWaitingDeletionHasItsOwnTitleAndNoButtons)
{
    makeServers(1);
    app->openHostedServerDeletionDialog();
    // The title starts at x 75. The area just right of where DELETE SERVER ends stays dark while
    // confirming and holds letters of the longer title while waiting.
    const float titleEnd = 75.0f + MeasureTextEx(app->ui.titleFont, "DELETE SERVER", 65.0f, 0.5f).x;
    const Shot confirming(draw());
    EXPECT_EQ(brightPixels(confirming, titleEnd + 10.0f, 100.0f, 200.0f, 60.0f), 0);

    // Set by hand with no deletion begun, and drawing does not run the hosting update, so the
    // dialog stays waiting for as long as the test needs.
    app->pendingDeletionId = app->selectedHostedId;
    const Shot waiting(draw());
    EXPECT_GT(brightPixels(waiting, titleEnd + 10.0f, 100.0f, 200.0f, 60.0f), 50);
    // No buttons: the button faces are gone and CANCEL's place takes no click.
    EXPECT_GE(colourDistance(pixel(confirming, 800.0f, 670.0f), pixel(waiting, 800.0f, 670.0f)), 3);
    click(970.0f, 650.0f);
    EXPECT_TRUE(app->deletionDialogOpen);

    app->pendingDeletionId.clear();
    // The same press closes the dialog once nothing is pending, which proves that the earlier one
    // did hit CANCEL's place.
    click(970.0f, 650.0f);
    EXPECT_FALSE(app->deletionDialogOpen);
}

TEST_F(HostingScreen, ImportBackKeepsTheTextsAndImportWorldResetsThem)
{
    click(375.0f, 755.0f);  // IMPORT WORLD
    EXPECT_EQ(app->screen, App::Screen::ImportServer);
    // The path field has the focus on entry, so the typed text goes there without a press.
    EXPECT_EQ(app->focusedFieldId, importPathFieldId);
    EXPECT_EQ(app->importNameText, "Imported desert");
    uitest::typeText("/tmp/x.sav");
    Shot(frame([&] { app->drawImportForm(); }));
    EXPECT_EQ(app->importPathText, "/tmp/x.sav");

    // click() would draw the list screen during the press, so BACK is pressed by hand around a
    // frame of the import form.
    const Vector2 back = app->ui.toScreen(545.0f, 765.0f);
    moveMouse(back.x, back.y);
    setButton(MOUSE_BUTTON_LEFT, true);
    Shot(frame([&] { app->drawImportForm(); }));
    setButton(MOUSE_BUTTON_LEFT, false);
    moveMouse(2.0f, 2.0f);
    // The release is seen by the list screen, the one now showing, before the next press.
    step();
    EXPECT_EQ(app->screen, App::Screen::HostServer);
    EXPECT_EQ(app->importPathText, "/tmp/x.sav");

    click(375.0f, 755.0f);
    EXPECT_TRUE(app->importPathText.empty());
    EXPECT_EQ(app->importNameText, "Imported desert");
}

// A server whose server.cfg does not load is listed as needing attention; the player
// deletes it from the screen through the same confirmation, named as the list names it.
TEST_F(HostingScreen, AServerNeedingAttentionIsDeletedFromTheScreen)
{
    const ManagedServer broken = createServer(*app, "Mesa");
    const ManagedServer kept = createServer(*app, "Basin");
    test::plant(broken.configPath, "format=1\n");
    app->refreshHostedServers();
    ASSERT_EQ(app->hostedServers.size(), 2u);
    // The order of a broken server against a sound one is not assumed; its row is looked up.
    const int row = app->hostedServers[0].id == broken.id ? 0 : 1;
    click(rowX, rowY(row));
    ASSERT_EQ(app->selectedHostedId, broken.id);
    ASSERT_EQ(app->selectedHostedStatus.state, ManagedServerState::Error);

    click(1194.0f, 661.0f);  // DELETE SERVER
    ASSERT_TRUE(app->deletionDialogOpen);
    // The name lives in the config that did not load, so the id stands in for it.
    EXPECT_EQ(app->deletionDialogName, broken.id);
    click(460.0f, 650.0f);  // DELETE PERMANENTLY
    ASSERT_EQ(app->pendingDeletionId, broken.id) << app->notice;
    // One short frame is enough: a deletion begun from the dialog is looked at on the next update
    // and does not wait for the regular tick.
    app->updateHosting(0.016f);
    EXPECT_TRUE(app->pendingDeletionId.empty());
    EXPECT_FALSE(app->deletionDialogOpen);
    EXPECT_EQ(app->notice, hostedDeletionDoneNotice);
    EXPECT_FALSE(fs::exists(broken.profileDirectory));
    ASSERT_EQ(app->hostedServers.size(), 1u);
    EXPECT_EQ(app->hostedServers[0].id, kept.id);
    EXPECT_TRUE(fs::exists(kept.configPath));
}

#ifdef KORVALE_HAS_SERVER_PROGRAM
TEST_F(HostingScreen, DeletingARunningServerStopsItFirst)
{
    // The App starts the server program found beside its data, so it has to be there before
    // startServer.
    fs::copy_file(korvale::test::serverProgram(), data.path / "korvale_server");
    net::ServerSettings settings;
    settings.name = "Mesa";
    // Port 0 lets the system pick a free one, so test runs side by side do not collide.
    settings.config.port = 0;
    settings.config.bindAddress = "127.0.0.1";
    // An hour is far longer than the test, so no timed autosave falls into the stop.
    settings.config.autosaveSeconds = 3600;
    ManagedServer server;
    std::string message;
    ASSERT_TRUE(app->hostingManager.createServer(settings, server, message)) << message;
    ASSERT_TRUE(app->hostingManager.startServer(server.id, message)) << message;
    // Read now, because the deletion removes the directory holding this file and the pid is needed
    // for the clean-up below.
    const pid_t pid = static_cast<pid_t>(readProcessFile(server.profileDirectory / "control" / "process.txt").pid);
    // One deadline of 60 seconds covers both waits, the start and the deletion.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (app->hostingManager.pollServerStatus(server.id).state != ManagedServerState::Running &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    app->refreshHostedServers();
    ASSERT_EQ(app->selectedHostedStatus.state, ManagedServerState::Running);

    click(1194.0f, 661.0f);  // DELETE SERVER
    ASSERT_TRUE(app->deletionDialogOpen);
    click(460.0f, 650.0f);  // DELETE PERMANENTLY
    ASSERT_EQ(app->pendingDeletionId, server.id) << app->notice;
    while (!app->pendingDeletionId.empty() && std::chrono::steady_clock::now() < until) {
        app->updateHosting(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // If the deletion did not finish in time, the server is killed so that it does not outlive the
    // test.
    if (!app->pendingDeletionId.empty()) {
        ::kill(pid, SIGKILL);
    }
    EXPECT_EQ(app->notice, hostedDeletionDoneNotice);
    EXPECT_TRUE(app->hostedServers.empty());
    EXPECT_FALSE(fs::exists(server.profileDirectory));
    // An id that no longer exists polls as Error, not as Stopped.
    EXPECT_EQ(app->hostingManager.pollServerStatus(server.id).state, ManagedServerState::Error);
}
#endif

}  // namespace
}  // namespace korvale
