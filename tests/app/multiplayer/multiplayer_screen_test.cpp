/*
 * Tests the multiplayer screen from its text and geometry helpers up to whole joins. The fixture
 * feeds mouse, key and wheel input to the window and draws frames; the screen handles that input
 * while it draws, so a test acts, draws, and then reads the App's fields or the pixels. The last
 * two tests run a real loopback server and step it by hand between frames, since neither side
 * moves on by itself. Saved servers pass through the profiles file, which the App must reload
 * before they show.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/multiplayer/multiplayer_screen.h"
#include "hosting/connection_profiles_file.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/net/server/server_harness.h"

namespace korvale {
namespace {

using uitest::near;
using uitest::Shot;

TEST(MultiplayerScreenText, ListGeometryAgesAndColumns)
{
    // The argument is the browser tab. Tab 3, Join Dedicated, shows three rows fewer than the
    // others tested here.
    EXPECT_EQ(visibleServerRows(0), 9);
    EXPECT_EQ(visibleServerRows(2), 9);
    EXPECT_EQ(visibleServerRows(3), 6);
    // The greatest scroll is the number of rows that do not fit, and not less than 0: ten rows
    // with nine visible give 1, an empty list gives 0.
    EXPECT_EQ(greatestListScroll(9, 9), 0);
    EXPECT_EQ(greatestListScroll(10, 9), 1);
    EXPECT_EQ(greatestListScroll(0, 9), 0);

    const float track = 757.0f - 253.0f;
    const ScrollThumb full = scrollThumb(9, 9, 0, track);
    EXPECT_FLOAT_EQ(full.top, 244.0f);
    EXPECT_FLOAT_EQ(full.height, track);
    // Ten rows with nine visible: the thumb takes nine tenths of the 504 track, 453.6, and at the
    // last scroll step its lower end must meet the end of the track at 748.
    const ScrollThumb last = scrollThumb(10, 9, 1, track);
    EXPECT_FLOAT_EQ(last.height, track * 9.0f / 10.0f);
    EXPECT_FLOAT_EQ(last.top + last.height, 244.0f + track);
    // In proportion this thumb would be about 4.5 high, too small to grab, so the minimum of 28
    // applies.
    EXPECT_FLOAT_EQ(scrollThumb(1000, 9, 0, track).height, 28.0f);

    struct Age { int64_t seconds; const char* text; };
    // Both sides of each limit are listed. Ages round down, so 3599 seconds are still 59 minutes,
    // and a negative age from a clock that was set back reads as just now.
    const Age ages[] = {{30, "just now"}, {59, "just now"}, {-500, "just now"}, {60, "1m ago"},
                        {3599, "59m ago"}, {3600, "1h ago"}, {86399, "23h ago"}, {86400, "1d ago"},
                        {3 * 86400 + 5, "3d ago"}};
    for (const Age& a : ages) {
        EXPECT_EQ(joinAgeText(a.seconds), a.text) << a.seconds;
    }

    // A fresh listing is not online, so its player count is not shown even though it is set. Once
    // online, a limit of 0 reads as INF.
    net::ServerListing listing;
    listing.players = 3;
    EXPECT_EQ(playersColumnText(listing), "--");
    listing.online = true;
    EXPECT_EQ(playersColumnText(listing), "3 / INF");
    listing.maxPlayers = 8;
    EXPECT_EQ(playersColumnText(listing), "3 / 8");

    // The numbers are the time of the last refresh and the time now. A negative first one means
    // none has happened yet, and a refresh that seems to lie in the future counts as 0 seconds
    // ago.
    EXPECT_EQ(refreshStateText(false, -1.0, 50.0), "Not refreshed");
    EXPECT_EQ(refreshStateText(true, 10.0, 50.0), "Refreshing...");
    EXPECT_EQ(refreshStateText(false, 10.0, 22.4), "Updated 12 sec ago");
    EXPECT_EQ(refreshStateText(false, 10.0, 9.0), "Updated 0 sec ago");
}

class MultiplayerScreen : public uitest::UiWindow {
protected:
    void SetUp() override
    {
        uitest::UiWindow::SetUp();
        app->refreshSuspended = true;  // no directory requests
        app->directorySettingLoaded = true;
        app->screen = App::Screen::Multiplayer;
    }

    Shot draw() { return Shot(frame([&] { app->drawMultiplayerScreen(); })); }

    Vector2 at(float x, float y) const { return app->ui.toScreen(x, y); }

    // One frame with the left button pressed at a layout point, then released.
    void click(float x, float y)
    {
        clickWith(x, y, [this] { return draw(); });
    }

    // The second frame, with the key up, lets the screen see the release, so that the next call
    // counts as a new press.
    void pressKey(int key)
    {
        uitest::setKey(key, true);
        draw();
        uitest::setKey(key, false);
        draw();
    }

    // The pointer moves first because the list scrolls only while the pointer is over it. Negative
    // notches move down the list.
    void wheel(float x, float y, int notches)
    {
        const Vector2 p = at(x, y);
        uitest::moveMouse(p.x, p.y);
        PlayAutomationEvent(uitest::inputEvent(INPUT_MOUSE_WHEEL_MOTION, 0, notches));
        draw();
    }

    // Public rows named A, B, ... (sorted by name as built), online with 3 players.
    void publicRows(int count, bool password = false)
    {
        app->publicRows.clear();
        for (int i = 0; i < count; ++i) {
            BrowserRow row;
            // The last character repeats after six rows, so row 0 and row 6 share a key. A test
            // that selects a row by its key should build no more than six.
            row.key = "public:" + std::string(63, '0') + static_cast<char>('a' + i % 6);
            row.name = std::string(1, static_cast<char>('A' + i));
            row.listing.online = true;
            row.listing.statusKnown = true;
            row.listing.players = 3;
            row.listing.passwordRequired = password;
            row.statusChecked = true;
            app->publicRows.push_back(row);
        }
    }

    // Pixels of the window rectangle of a layout area brighter than the panels.
    int brightPixels(const Shot& shot, Rectangle layout) const
    {
        const Rectangle r = app->ui.toScreen(layout);
        int count = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.y + r.height); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.x + r.width); ++x) {
                const Color c = shot.at(static_cast<float>(x), static_cast<float>(y));
                count += c.r > 150 && c.g > 150 ? 1 : 0;
            }
        }
        return count;
    }
};

TEST_F(MultiplayerScreen, WheelPageKeysAndScrollbarMoveTheListWithinItsRows)
{
    publicRows(9);
    wheel(300.0f, 400.0f, -1);
    EXPECT_EQ(app->listScroll, 0);  // nine rows fit: nothing to scroll
    {
        const Shot shot = draw();
        // The thumb fills the whole track.
        EXPECT_TRUE(near(shot.at(at(723.0f, 250.0f).x, at(723.0f, 250.0f).y), uiMuted, 12));
        EXPECT_TRUE(near(shot.at(at(723.0f, 745.0f).x, at(723.0f, 745.0f).y), uiMuted, 12));
    }

    publicRows(10);
    wheel(300.0f, 400.0f, -1);
    // One notch would move three rows, but ten rows with nine visible leave just one to scroll.
    EXPECT_EQ(app->listScroll, 1);  // three rows per notch, clamped
    wheel(300.0f, 400.0f, 1);
    EXPECT_EQ(app->listScroll, 0);
    wheel(900.0f, 400.0f, -1);  // outside the list
    EXPECT_EQ(app->listScroll, 0);

    publicRows(30);
    pressKey(KEY_PAGE_DOWN);
    EXPECT_EQ(app->listScroll, 9);
    // Field 70 is the address box; -1 below means that no field has the focus.
    app->focusedFieldId = 70;
    pressKey(KEY_PAGE_DOWN);
    EXPECT_EQ(app->listScroll, 9);  // a focused field keeps the keys
    app->focusedFieldId = -1;
    pressKey(KEY_PAGE_UP);
    EXPECT_EQ(app->listScroll, 0);

    // A press low on the track drags the thumb there: the last rows.
    click(723.0f, 745.0f);
    // Thirty rows less the nine visible ones leave 21 as the last position.
    EXPECT_EQ(app->listScroll, 21);
    EXPECT_FALSE(app->scrollbarDragging);  // released on the next frame
}

TEST_F(MultiplayerScreen, SwitchingTabsScrollsToTheTopAndClosesTheForm)
{
    publicRows(30);
    // Sets everything that a tab click has to reset. The first click is on the tab that is already
    // open, so the reset must not depend on the tab changing.
    app->browserTab = 3;
    app->connectionFormOpen = true;
    app->addressShown = true;
    app->focusedFieldId = 73;
    app->listScroll = 4;
    app->recencyOrder = true;
    click(900.0f, 78.0f);  // "JOIN DEDICATED", the current tab
    EXPECT_EQ(app->browserTab, 3);
    EXPECT_EQ(app->listScroll, 0);
    EXPECT_FALSE(app->connectionFormOpen);
    EXPECT_FALSE(app->addressShown);
    EXPECT_EQ(app->focusedFieldId, -1);
    EXPECT_FALSE(app->recencyOrder);
    click(560.0f, 78.0f);  // "HISTORY"
    EXPECT_EQ(app->browserTab, 1);
    // The order by recency belongs to the history tab, so entering it turns the order on and
    // leaving it for the public tab turns it off again.
    EXPECT_TRUE(app->recencyOrder);
    click(400.0f, 78.0f);  // "PUBLIC"
    EXPECT_EQ(app->browserTab, 0);
    EXPECT_FALSE(app->recencyOrder);
}

TEST_F(MultiplayerScreen, BusyKeepsSelectionAndTabsButNotStarsOrCancel)
{
    ConnectionProfiles profiles;
    const std::string key = profiles.rememberServer("Dune", "10.0.0.5:27840", "", "");
    ASSERT_TRUE(profiles.addDedicatedServer(key));
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
    app->loadMultiplayerProfiles();
    app->browserTab = 3;
    // The flag alone makes the screen busy; no check is running behind it.
    app->joinPending = true;
    // The middle of the first row: the list starts at 244 and the click lands 24 below.
    click(300.0f, 244.0f + 24.0f);  // the row
    EXPECT_EQ(app->selectedServerKey, "");
    click(560.0f, 78.0f);  // "HISTORY"
    EXPECT_EQ(app->browserTab, 3);
    click(87.0f, 244.0f + 24.0f);  // the star
    EXPECT_TRUE(app->connectionProfiles.isFavorite(key));
    click(140.0f, 855.0f);  // "CANCEL"
    EXPECT_FALSE(app->joinPending);
    EXPECT_EQ(app->screen, App::Screen::MainMenu);

    app->screen = App::Screen::Multiplayer;
    // The same click as before, now with the screen idle. That it selects the row proves the
    // earlier one was ignored for being busy and did not simply miss.
    click(300.0f, 244.0f + 24.0f);
    EXPECT_EQ(app->selectedServerKey, key);
}

TEST_F(MultiplayerScreen, EscapeAbandonsTheCheckEvenFromTheDirectoryPanel)
{
    // An open panel and a focused field could each take the Escape key for themselves. With a
    // check pending, the key must abandon the check and leave the screen instead.
    app->joinPending = true;
    app->directoryPanelOpen = true;
    app->focusedFieldId = 75;
    uitest::setKey(KEY_ESCAPE, true);
    app->update(0.016f, false);
    uitest::setKey(KEY_ESCAPE, false);
    draw();
    EXPECT_FALSE(app->joinPending);
    EXPECT_EQ(app->screen, App::Screen::MainMenu);
}

TEST_F(MultiplayerScreen, RowsBackdropAndLocksReadBack)
{
    struct Size { int width; int height; };
    // Two sizes, so that the scaling from layout units to pixels is covered as well as the
    // colours.
    for (const Size size : {Size{1280, 720}, Size{1920, 1080}}) {
        SCOPED_TRACE(size.width);
        resize(size.width, size.height);
        uitest::moveMouse(1.0f, 1.0f);
        draw();  // the resized window settles
        publicRows(3, true);
        // Leaves the middle row without a lock, to compare with the locked row above it.
        app->publicRows[1].listing.passwordRequired = false;
        app->selectedServerKey = app->publicRows[0].key;
        app->browserTab = 0;
        const Shot shot = draw();
        // The colour behind a row, built up in drawing order: the window's clear colour, the
        // backdrop over it, then the panel. The row colours are partly transparent, so they must
        // be blended over this before they are compared.
        const Color under =
            uitest::blended(Color{25, 33, 30, 245}, uitest::blended(Color{15, 26, 26, 247}, uiWindowClear));
        const Vector2 selected = at(700.0f, 244.0f + 42.0f);
        EXPECT_TRUE(near(shot.at(selected.x, selected.y), uitest::blended(Color{70, 68, 44, 235}, under), 6));
        EXPECT_TRUE(near(shot.at(selected.x, selected.y), Color{70, 68, 44, 255}, 12));
        // Rows are 57 apart; this is the same spot one row further down.
        const Vector2 plain = at(700.0f, 244.0f + 57.0f + 42.0f);
        EXPECT_TRUE(near(shot.at(plain.x, plain.y), uitest::blended(Color{23, 31, 28, 230}, under), 6));
        const Vector2 corner = at(10.0f, 10.0f);
        EXPECT_TRUE(near(shot.at(corner.x, corner.y), Color{15, 26, 26, 255}, 8));

        // Locks beside the name on the public tab, beside the status column elsewhere.
        EXPECT_GT(brightPixels(shot, Rectangle{114.0f, 244.0f + 11.0f, 17.0f, 22.0f}), 0);
        EXPECT_EQ(brightPixels(shot, Rectangle{114.0f, 244.0f + 57.0f + 11.0f, 17.0f, 22.0f}), 0);
        // On the public tab the place beside the status column must stay dark even for a locked
        // server, or the lock would be drawn twice.
        EXPECT_EQ(brightPixels(shot, Rectangle{201.0f, 244.0f + 11.0f, 17.0f, 22.0f}), 0);
    }
    ConnectionProfiles profiles;
    const std::string key = profiles.rememberServer("Z", "10.0.0.5:27840", "", "");
    ASSERT_TRUE(profiles.setFavorite(key, true));
    std::string message;
    ASSERT_TRUE(writeConnectionProfiles(profiles, app->multiplayerProfilesPath(), message)) << message;
    app->loadMultiplayerProfiles();
    net::ServerListing locked;
    locked.passwordRequired = true;
    // A saved server has no listing of its own, so the favourites tab has to find the password
    // flag in statusMap under the same key.
    app->statusMap[key] = locked;
    app->browserTab = 2;
    const Shot favourites = draw();
    EXPECT_GT(brightPixels(favourites, Rectangle{201.0f, 244.0f + 11.0f, 17.0f, 22.0f}), 0);
    resize(1280, 720);
}

TEST_F(MultiplayerScreen, SkinnedBackdropAndPanelsUseTheAtlas)
{
    useSkin();
    publicRows(0);
    const Shot skinned = draw();
    const Vector2 corner = at(10.0f, 10.0f);
    // Only the dark veil outside the frame, not the flat backdrop.
    EXPECT_TRUE(near(skinned.at(corner.x, corner.y), uitest::blended(Color{9, 14, 14, 215}, uiWindowClear), 6));
}

// Frames of the screen and the session with the loopback server stepping between them,
// until the condition holds; false after 800 frames.
bool pumpUntil(App& app, net::test::ServerHarness& harness, const std::function<bool()>& done,
               const std::function<void()>& drawFrame)
{
    for (int i = 0; i < 800 && !done(); ++i) {
        harness.step(0.01f);
        if (app.screen == App::Screen::Multiplayer) {
            drawFrame();
        }
        app.updateMultiplayer(0.016f);
    }
    return done();
}

TEST_F(MultiplayerScreen, AddedConnectionJoinsAndTheSavedCharacterKeepsItsIdentity)
{
    net::test::ServerHarness harness;
    // The harness picks its port at run time, so the address has to be put together from it.
    const std::string address = "127.0.0.1:" + std::to_string(harness.server.port());
    app->setScreen(App::Screen::Multiplayer);
    click(900.0f, 78.0f);  // "JOIN DEDICATED"
    click(170.0f, 726.0f);  // "ADD"
    ASSERT_TRUE(app->connectionFormOpen);
    ASSERT_EQ(app->focusedFieldId, 73);
    uitest::typeText("Harness");
    draw();
    click(200.0f, 695.0f + 50.0f);  // the address box
    ASSERT_EQ(app->focusedFieldId, 70);
    // The box may already hold an address, and typed text would be added to it.
    app->joinAddress.clear();
    uitest::typeText(address);
    draw();
    click(200.0f, 801.0f);  // "SAVE CONNECTION"
    // The form stays open when saving fails, and the notice then gives the reason.
    ASSERT_FALSE(app->connectionFormOpen) << app->notice;
    const std::string key = app->selectedServerKey;
    ASSERT_FALSE(key.empty());
    ASSERT_EQ(app->joinStatusText(), "");

    // Waits in two steps, because the first snapshot can arrive before the App has taken over the
    // identity the server gave out. Reading the token or the profiles file between the two could
    // find the old identity. An ASSERT in here leaves the lambda and not the test.
    const auto joinSelected = [&] {
        click(1240.0f, 855.0f);  // "JOIN SELECTED"
        // The check may finish within the frames of the click itself, so the App can already be
        // past the pending state.
        ASSERT_TRUE(app->joinPending || app->online) << app->notice;
        ASSERT_TRUE(pumpUntil(*app, harness, [&] { return app->online && !app->awaitingFirstSnapshot; },
                              [&] { draw(); }))
            << app->notice;
        ASSERT_TRUE(pumpUntil(*app, harness, [&] { return app->joinIdentity == app->client.identityToken(); },
                              [&] { draw(); }));
    };
    joinSelected();
    const std::string token = app->client.identityToken();
    ASSERT_EQ(token.size(), 64u);
    ConnectionProfiles stored;
    std::string message;
    // Read back from the file and not from the App's memory, which shows that the join saved the
    // character by itself.
    ASSERT_TRUE(readConnectionProfiles(stored, app->multiplayerProfilesPath(), message)) << message;
    ASSERT_NE(stored.findServer(key), nullptr);
    EXPECT_EQ(stored.findServer(key)->name, "Harness");
    const std::vector<SavedCharacter> characters = stored.charactersFor(key);
    ASSERT_EQ(characters.size(), 1u);
    EXPECT_EQ(characters[0].identity, token);
    // No name was typed in this test, so this is the one the App offers for a new character.
    EXPECT_EQ(characters[0].name, "Wanderer");
    ASSERT_EQ(stored.history.size(), 1u);
    EXPECT_EQ(stored.history[0].key, key);
    EXPECT_EQ(stored.history[0].identity, token);

    app->leaveServer();
    // The server moves only when stepped, so these rounds give it time to handle the departure
    // before the same character returns.
    for (int i = 0; i < 20; ++i) {
        harness.step(0.01f);
    }
    app->setScreen(App::Screen::Multiplayer);
    app->selectSavedServer(key);
    // Selecting a server with a saved character must switch to that character by itself; staying
    // in new-character mode would create a second one.
    EXPECT_FALSE(app->newCharacterMode);
    EXPECT_EQ(app->selectedIdentity, token);
    joinSelected();
    EXPECT_EQ(app->client.identityToken(), token);
    // Still one entry after two joins: the saved identity led back to the same character.
    EXPECT_EQ(harness.state().roster.size(), 1u);
    app->leaveServer();
}

// A character saved for an address whose server has since been replaced by another
// (a new hosted world on the same port) is listed for it. JOIN SELECTED with it, clicked
// as some mice and remote desktops click (press and release inside one frame), starts
// the join, and the join that cannot be made says why in the notice line.
TEST_F(MultiplayerScreen, AnInstantJoinClickWithACharacterTheServerDoesNotKnowSaysWhy)
{
    net::test::ServerHarness harness;
    const std::string address = "127.0.0.1:" + std::to_string(harness.server.port());
    app->setScreen(App::Screen::Multiplayer);
    click(900.0f, 78.0f);   // "JOIN DEDICATED"
    click(170.0f, 726.0f);  // "ADD"
    uitest::typeText("First");
    draw();
    click(200.0f, 695.0f + 50.0f);  // the address box
    app->joinAddress.clear();
    uitest::typeText(address);
    draw();
    click(200.0f, 801.0f);  // "SAVE CONNECTION"
    ASSERT_FALSE(app->connectionFormOpen) << app->notice;
    // The first join creates the character and has the App save its identity, which the second
    // part needs.
    click(1240.0f, 855.0f);  // "JOIN SELECTED" as the new character "Wanderer"
    ASSERT_TRUE(pumpUntil(*app, harness, [&] { return app->online && !app->awaitingFirstSnapshot; },
                          [&] { draw(); }))
        << app->notice;
    ASSERT_TRUE(pumpUntil(*app, harness, [&] { return app->joinIdentity == app->client.identityToken(); },
                          [&] { draw(); }));
    app->leaveServer();
    // The departure is handled before the roster is emptied, so the old character is not still in
    // play when it disappears.
    for (int i = 0; i < 20; ++i) {
        harness.step(0.01f);
    }
    // Another world now answers at the address: it knows no character of the old one.
    harness.state().roster = {};

    // The host's handoff fills in the form; saving it selects the endpoint's connection
    // with its saved character.
    app->setScreen(App::Screen::Multiplayer);
    app->joinAddress = address;
    app->browserTab = 3;
    // Nothing is selected and new-character mode is on, so the server and the character checked
    // after saving must have been found through the address.
    app->selectedServerKey.clear();
    app->selectedIdentity.clear();
    app->newCharacterMode = true;
    app->joinName = "Wanderer";
    app->connectionFormOpen = true;
    app->connectionName = "Hosted server";
    draw();
    click(200.0f, 801.0f);  // "SAVE CONNECTION"
    ASSERT_FALSE(app->connectionFormOpen) << app->notice;
    ASSERT_FALSE(app->newCharacterMode);
    ASSERT_FALSE(app->selectedIdentity.empty());
    ASSERT_EQ(app->joinStatusText(), "");
    // Emptied so that the text found at the end must come from the join that follows.
    app->notice.clear();
    app->noticeTime = 0.0f;

    const Vector2 join = at(1240.0f, 855.0f);  // "JOIN SELECTED"
    uitest::moveMouse(join.x, join.y);
    // No frame is drawn between press and release. A screen that only looked at whether the button
    // is down would miss this click.
    uitest::setButton(MOUSE_BUTTON_LEFT, true);
    uitest::setButton(MOUSE_BUTTON_LEFT, false);
    draw();
    draw();
    EXPECT_TRUE(app->joinPending || app->online);
    // A notice alone is not enough to stop on, since one already appears while the connect is
    // under way and online is set. The refusal has arrived once neither flag is set and the text
    // is still there.
    EXPECT_TRUE(pumpUntil(*app, harness, [&] { return !app->notice.empty() && !app->joinPending && !app->online; },
                          [&] { draw(); }));
    EXPECT_EQ(app->notice, "This server does not recognize the saved player identity. Reset the connection "
                           "identity to join as a new player.");
    // A refused join must leave the player on the server list, where the notice can be read and
    // another character chosen.
    EXPECT_EQ(app->screen, App::Screen::Multiplayer);
}

}  // namespace
}  // namespace korvale
