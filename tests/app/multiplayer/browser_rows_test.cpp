/*
 * Checks how the server browser chooses, orders and marks its rows. The ordering and tab tests
 * fill an App's publicRows or connection profiles, set the tab and sort fields, and compare the
 * names that buildBrowserRows returns. Another test gives compareBrowserRows pairs of extreme
 * numbers. The header test draws real frames, finds the sort mark by its pixels and clicks the
 * headers, which write the same sortColumn, sortDescending and recencyOrder fields that the row
 * tests set by hand.
 */
#include "app/multiplayer/browser_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "app/dispatch/game_screens.h"
#include "gfx/gfx.h"
#include "tests/app/screens/ui_fixture.h"
#include "tests/support/temp_dir.h"

namespace korvale {
namespace {

using uitest::Shot;

// Members are destroyed in reverse order, so the App goes before the temporary directory its paths
// point into. Keep data declared first.
struct AppOnDisk {
    test::TempDir data;
    std::unique_ptr<App> app;
    AppOnDisk()
    {
        std::filesystem::create_directories(data.path / "saves");
        app = std::make_unique<App>(data.path / "saves", data.path.string() + "/");
        app->screenTable = gameScreens();
    }
};

// The defaults describe a server that has not answered: offline, with -1 for an unknown ping. A
// case spells out only the fields it depends on.
struct RowSpec {
    const char* name;
    int32_t players = 0;
    int32_t ping = -1;
    bool online = false;
    const char* world = "";
    bool password = false;
};

// The address is the same for every row, so only the fields of the spec can tell two rows apart in
// a sort.
BrowserRow publicRow(const RowSpec& spec)
{
    BrowserRow row;
    row.key = std::string("public:") + spec.name;
    row.name = spec.name;
    row.address = "10.1.1.1:27840";
    row.listing.name = spec.name;
    row.listing.players = spec.players;
    row.listing.pingMs = spec.ping;
    row.listing.online = spec.online;
    row.listing.campLabel = spec.world;
    row.listing.passwordRequired = spec.password;
    row.statusChecked = true;
    return row;
}

std::vector<std::string> names(const std::vector<BrowserRow>& rows)
{
    std::vector<std::string> result;
    for (const BrowserRow& row : rows) {
        result.push_back(row.name);
    }
    return result;
}

// The cases fix the column numbers: 0 name, 1 status, 2 world, 3 players, 4 ping. In each case the
// descending list is the exact reverse of the ascending one, so the name tie break turns round
// too: Beta and alpha, both with 5 players, come as alpha, Beta and then as Beta, alpha.
TEST(BrowserRowOrder, EachColumnSortsBothWaysWithNameTieBreaks)
{
    using Names = std::vector<std::string>;
    struct Case {
        const char* name;
        int32_t column;
        std::vector<RowSpec> rows;
        Names ascending;
        Names descending;
    };
    // In the status case both online servers tie, so "Also up" precedes "up" by name although its
    // ping is higher. In the range case INT_MAX and INT_MIN lie further apart than an int32_t can
    // hold, so comparing by subtraction would overflow.
    const Case cases[] = {
        {"ping, unknown last", 4, {{"a", 0, 35}, {"b", 0, -1}, {"c", 0, 120}}, {"a", "c", "b"}, {"b", "c", "a"}},
        {"players tie by name, case-insensitive", 3, {{"Beta", 5}, {"alpha", 5}, {"Gamma", 1}},
         {"Gamma", "alpha", "Beta"}, {"Beta", "alpha", "Gamma"}},
        {"players at the ends of the range", 3, {{"max", INT_MAX}, {"min", INT_MIN}, {"zero", 0}, {"neg", -1}},
         {"min", "neg", "zero", "max"}, {"max", "zero", "neg", "min"}},
        {"status, offline first", 1, {{"up", 0, 20, true}, {"down"}, {"Also up", 0, 40, true}},
         {"down", "Also up", "up"}, {"up", "Also up", "down"}},
        {"world, case-insensitive", 2, {{"x", 0, -1, true, "Wasteland"}, {"y", 0, -1, true, "experimental camp"},
                                        {"z", 0, -1, true, "Experimental camp"}},
         {"y", "z", "x"}, {"x", "z", "y"}},
        {"name, a prefix first", 0, {{"Desert two"}, {"desert"}, {"Canyon"}}, {"Canyon", "desert", "Desert two"},
         {"Desert two", "desert", "Canyon"}},
        {"unknown column sorts by name", 9, {{"b", 9}, {"a", 1}}, {"a", "b"}, {"b", "a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new App for each case keeps the rows of the previous case out of publicRows.
        AppOnDisk disk;
        App& app = *disk.app;
        for (const RowSpec& spec : c.rows) {
            app.publicRows.push_back(publicRow(spec));
        }
        app.sortColumn = c.column;
        app.sortDescending = false;
        EXPECT_EQ(names(app.buildBrowserRows()), c.ascending);
        app.sortDescending = true;
        EXPECT_EQ(names(app.buildBrowserRows()), c.descending);
    }
}

// Sorting needs a strict order: two rows may not both come before each other, and equal rows may
// not come before each other at all. Listings carry numbers from remote servers, so the limits of
// the type are tried in all pairs, including each value against itself.
TEST(BrowserRowOrder, RemoteNumbersAtTheirLimitsAreAStrictOrder)
{
    AppOnDisk disk;
    App& app = *disk.app;
    const int32_t values[] = {INT_MIN, INT_MIN + 1, -1, 0, 1, 999999, INT_MAX};
    for (const int32_t column : {3, 4}) {
        for (const bool descending : {false, true}) {
            SCOPED_TRACE(std::to_string(column) + (descending ? " descending" : " ascending"));
            app.sortColumn = column;
            app.sortDescending = descending;
            for (const int32_t x : values) {
                for (const int32_t y : values) {
                    // One name for all: only the number may order them.
                    const BrowserRow a = publicRow({"same", x, x});
                    // The number fills both players and ping, so the same pair serves columns 3
                    // and 4.
                    const BrowserRow b = publicRow({"same", y, y});
                    const bool ab = compareBrowserRows(app, a, b);
                    const bool ba = compareBrowserRows(app, b, a);
                    EXPECT_FALSE(ab && ba) << x << " " << y;
                    // In the ping column a negative value ranks as 999999. INT_MIN, -1 and 999999
                    // are therefore equal there, while INT_MAX still ranks behind an unknown ping.
                    // The players column compares the raw numbers.
                    const bool equal = column == 4 ? (x < 0 ? 999999 : x) == (y < 0 ? 999999 : y) : x == y;
                    // Together with the check above, this demands that exactly one direction holds
                    // for different values and neither for equal ones.
                    EXPECT_EQ(ab || ba, !equal) << x << " " << y;
                    if (!equal) {
                        const bool xFirst = column == 4 ? (x < 0 ? 999999 : x) < (y < 0 ? 999999 : y) : x < y;
                        // Descending inverts the answer: for 0 and 1 players, a comes first when
                        // ascending (true != false) and not when descending (true != true).
                        EXPECT_EQ(ab, xFirst != descending) << x << " " << y;
                    }
                }
            }
        }
    }
}

constexpr const char* identityA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";

// The tabs as the cases show them: 0 public rows, 1 connection history, 2 favourites, 3 directly
// added servers; the unknown tab 7 lists the same as 3. The server "alpha both" is in three of
// these groups and must appear once in each.
TEST(BrowserRows, EachTabListsItsOwnServers)
{
    AppOnDisk disk;
    App& app = *disk.app;
    ConnectionProfiles& p = app.connectionProfiles;
    const std::string fav = p.rememberServer("zulu favourite", "10.0.0.1", "", "");
    const std::string direct = p.rememberServer("Mike direct", "10.0.0.2:3000", "", "");
    const std::string both = p.rememberServer("alpha both", "10.0.0.3", "", "");
    const std::string old = p.rememberServer("Echo old", "10.0.0.4", "", "");
    const std::string pub = p.rememberServer("Public one", "10.0.0.5", "https://d.example/korvale/directory.php",
                                             "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(p.setFavorite(fav, true));
    ASSERT_TRUE(p.setFavorite(both, true));
    ASSERT_TRUE(p.setFavorite(pub, true));
    ASSERT_TRUE(p.addDedicatedServer(direct));
    ASSERT_TRUE(p.addDedicatedServer(both));
    // The times differ from the order of the calls and from the order of names, so a list by
    // recency (3000, 2000, 1000) can't come out right by accident.
    p.recordConnection(old, "Rider", identityA, 1000);
    p.recordConnection(both, "Rider", identityA, 3000);
    p.recordConnection(direct, "Rider", identityA, 2000);
    // This is the newest entry, so it would head the history list if entries without a saved
    // server got a row.
    p.history.push_back(ConnectionHistoryEntry{"10.9.9.9:27840", 4000, ""});  // no saved server

    net::ServerListing status;
    status.online = true;
    status.statusKnown = true;
    status.pingMs = 80;
    status.passwordRequired = true;
    // Only this server has a status, and it requires a password. It must stay in tabs 1, 2 and 3
    // with showPasswordServers off, since the filter applies to the public tab alone.
    app.statusMap[both] = status;
    app.publicRows = {publicRow({"Open"}), publicRow({"Locked", 0, -1, true, "", true})};

    struct Case { int32_t tab; bool recency; bool passwords; std::vector<std::string> rows; };
    // Recency changes the order on tab 1 only; tabs 2, 3 and 7 have it set and still sort by name.
    const Case cases[] = {
        {0, false, true, {"Locked", "Open"}},
        {0, false, false, {"Open"}},
        {1, true, false, {"alpha both", "Mike direct", "Echo old"}},  // most recent first
        {1, false, false, {"alpha both", "Echo old", "Mike direct"}},
        {2, true, false, {"alpha both", "Public one", "zulu favourite"}},  // passwords never hidden here
        {3, true, false, {"alpha both", "Mike direct"}},
        {7, true, false, {"alpha both", "Mike direct"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tab) + (c.recency ? " recency" : "") + (c.passwords ? " passwords" : ""));
        app.browserTab = c.tab;
        app.recencyOrder = c.recency;
        app.showPasswordServers = c.passwords;
        app.sortColumn = 0;
        app.sortDescending = false;
        EXPECT_EQ(names(app.buildBrowserRows()), c.rows);
    }

    // A row for a saved server joins three sources: the profile, the status map and the history.
    // The address was saved without a port and comes back with 27840. The second server has no
    // status and no history, so its row keeps an empty listing and a zero join time.
    const BrowserRow checked = app.browserRowForServer(*p.findServer(both));
    EXPECT_EQ(checked.key, both);
    EXPECT_EQ(checked.address, "10.0.0.3:27840");
    EXPECT_EQ(checked.listing, status);
    EXPECT_TRUE(checked.statusChecked);
    EXPECT_EQ(checked.lastJoined, 3000);
    const BrowserRow unknown = app.browserRowForServer(*p.findServer(fav));
    EXPECT_EQ(unknown.listing, net::ServerListing{});
    EXPECT_FALSE(unknown.statusChecked);
    EXPECT_EQ(unknown.lastJoined, 0);
}

class ColumnHeader : public uitest::UiWindow {
protected:
    // Rows of the header that hold bright label pixels right of the bare label.
    int markRows(const Shot& shot, const std::string& label, float x) const
    {
        // Skips the header's left padding, the label's own width and a small gap, so that only the
        // sort mark can be counted. The font size and spacing must match those the header is drawn
        // with, or label pixels would be taken for the mark.
        const float start = x + 11.0f + MeasureTextEx(app->ui.font, label.c_str(), 18.0f, 0.5f).x + 2.0f;
        const Rectangle area = app->ui.toScreen(Rectangle{start, 200.0f, 24.0f, 28.0f});
        int rows = 0;
        for (int y = static_cast<int>(area.y); y < static_cast<int>(area.y + area.height); ++y) {
            for (int px = static_cast<int>(area.x); px < static_cast<int>(area.x + area.width); ++px) {
                if (shot.at(static_cast<float>(px), static_cast<float>(y)).r > 150) {
                    ++rows;
                    // One bright pixel is enough for a row. Counting rows and not pixels is what
                    // separates the tall "+" from the flat "-".
                    break;
                }
            }
        }
        return rows;
    }
};

TEST_F(ColumnHeader, MarksTheSortColumnAndClicksSetTheOrder)
{
    resize(1440, 900);
    uitest::moveMouse(5.0f, 5.0f);
    Shot(frame([] {}));  // the resized window settles
    const float pingX = 500.0f;
    const float nameX = 200.0f;
    auto draw = [&] {
        return Shot(frame([&] {
            app->drawBrowserColumnHeader("PING", 4, pingX, 200.0f);
            app->drawBrowserColumnHeader("SERVER NAME", 0, nameX, 250.0f);
        }));
    };
    app->browserTab = 0;
    app->sortColumn = 4;
    app->sortDescending = false;
    {
        Shot shot = draw();
        const int plus = markRows(shot, "PING", pingX);
        EXPECT_GE(plus, 6);  // the upright of "+"
        EXPECT_EQ(markRows(shot, "SERVER NAME", nameX), 0);
        app->sortDescending = true;
        const int minus = markRows(draw(), "PING", pingX);
        EXPECT_GE(minus, 1);
        EXPECT_LE(minus, 3);
    }
    // On the history tab in join order nothing is marked.
    app->browserTab = 1;
    app->recencyOrder = true;
    EXPECT_EQ(markRows(draw(), "PING", pingX), 0);

    // Press and release each get a frame of their own, because the header sees the button only as
    // it is when a frame is drawn.
    auto click = [&](float x) {
        const Vector2 at = app->ui.toScreen(x + 30.0f, 214.0f);
        uitest::moveMouse(at.x, at.y);
        uitest::setButton(MOUSE_BUTTON_LEFT, true);
        draw();
        uitest::setButton(MOUSE_BUTTON_LEFT, false);
        draw();
    };
    struct Step { float x; int32_t column; bool descending; };
    app->sortDescending = false;
    const Step steps[] = {
        {pingX, 4, true},   // the sort column: descending flips, recency ends
        {pingX, 4, false},  // and back to ascending
        {pingX, 4, true},
        {nameX, 0, false},  // another column always starts ascending
    };
    // Each click starts from the state the last one left. The third step leaves descending on, so
    // the fourth shows that a new column resets it.
    for (const Step& s : steps) {
        click(s.x);
        EXPECT_EQ(app->sortColumn, s.column);
        EXPECT_EQ(app->sortDescending, s.descending);
        EXPECT_FALSE(app->recencyOrder);
    }
}

}  // namespace
}  // namespace korvale
