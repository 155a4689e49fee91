/*
 * Tests the stock rule and the click conversion on tables of values, then runs the community check
 * with one junkyard item taken away by a hook. The hook acts after the sites are found and before
 * their stock is counted, so the credits page part of the run is unaffected. The report must
 * therefore begin with an unbroken series of passes and contain exactly one failure, and the App
 * must end in play with its window size unchanged.
 */
#include "selftest/world/community_check.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/state/ui.h"
#include "selftest/support/site_items.h"
#include "tests/selftest/selftest_app.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// Kind 3 must match 40 exactly, so both 39 and 41 fail. Kind 1 has a lower limit of 18, and a
// count as high as 66 still passes.
TEST(CommunityStock, JunkyardHoldsExactlyFortyAndDinerAtLeastEighteen)
{
    struct Case {
        int32_t siteKind;
        int32_t count;
        bool bounded;
    };
    const Case cases[] = {
        {3, 39, false}, {3, 40, true}, {3, 41, false}, {1, 17, false}, {1, 18, true}, {1, 66, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.siteKind << " count " << c.count);
        EXPECT_EQ(boundedThematicStock(c.siteKind, c.count), c.bounded);
    }
}

TEST(CommunityClicks, LayoutPointsBecomeTruncatedWindowPixels)
{
    struct Case {
        float scale;
        float offsetX, offsetY;
        float x, y;
        ClickPoint expected;
    };
    const Case cases[] = {
        {1.0f, 0.0f, 0.0f, 396.0f, 771.0f, {396, 771}},
        {0.5f, 0.0f, 0.0f, 396.0f, 771.0f, {198, 385}},   // 385.5 truncated
        {0.75f, 120.0f, 0.0f, 288.0f, 784.0f, {336, 588}},
        {0.5f, 10.75f, 3.9f, 396.0f, 771.0f, {208, 389}},  // 208.75, 389.4 truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.x << "," << c.y);
        Ui ui;
        ui.scale = c.scale;
        ui.offset = Vector2{c.offsetX, c.offsetY};
        EXPECT_EQ(layoutClickPoint(ui, c.x, c.y), c.expected);
    }
}

// Counts only lines that begin with the given text, so the same words further along a line do not
// add to the result.
int countLines(const std::string& text, const std::string& start)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Searching backwards from position 0 can match only at position 0, which makes this a
        // prefix test.
        count += line.rfind(start, 0) == 0 ? 1 : 0;
    }
    return count;
}

// One junkyard stock item taken after the search leaves 39: the bounded-stock check
// fails alone. The Credits half, Escape with a world open included, still passes, and
// the taken table stays unlisted.
TEST(CommunityCheck, JunkyardMissingOneStockItemFailsTheBound)
{
    App& app = playingApp(320, 200);
    const App::Screen screen = app.screen;
    std::ostringstream report;
    CommunityCheckHooks hooks;
    hooks.sitesFound = [](World& world, const PointOfInterest&, const PointOfInterest& junkyard) {
        // The search covers a radius of 26 around the junkyard, but other items may lie there too,
        // so each must also belong to this site's stock.
        for (const WorldItem& item : world.worldItemsNear(26.0f, Vec3{junkyard.x, junkyard.y, junkyard.z})) {
            if (isAuthoredSiteStock(world, item.id, junkyard.id)) {
                world.removedResources.insert(item.id);
                // Stopping after the first match leaves 39 of 40, the nearest count below the
                // rule.
                return;
            }
        }
    };
    EXPECT_FALSE(runCommunityCheck(app, app.saveRoot.parent_path(), report, hooks));
    const std::string text = report.str();
    // A result of 0 means the report starts with this block, so nothing was reported before it.
    EXPECT_EQ(text.rfind("PASS: 0741-main-menu.png\n"
                         "PASS: Main-menu Credits button opens the page\n"
                         "PASS: 0741-credits.png\n"
                         "PASS: Credits Back button returns to main menu\n"
                         "PASS: Credits Escape returns to main even with a loaded world\n"
                         "PASS: 0741-credits-960.png\n"
                         "PASS: Locate real naturally generated diner and junkyard\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(countLines(text, "FAIL: "), 1) << text;
    // Together with the single failure counted above, this shows that the stock bound is the
    // failure and that no other check failed.
    EXPECT_EQ(countLines(text, "FAIL: Destination has bounded thematic stock"), 1) << text;
    EXPECT_EQ(countLines(text, "PASS: Recovered table stays removed"), 2) << text;
    EXPECT_EQ(countLines(text, "PASS: Revision-five content and collected-state save round trip"), 1) << text;
    // Only the failure count is fixed here; the number of checks in front of this text is left
    // open.
    EXPECT_NE(text.find(" POI 0.7.41 application checks, failures=1\n"), std::string::npos) << text;
    EXPECT_EQ(GetScreenWidth(), 320);
    EXPECT_EQ(GetScreenHeight(), 200);
    EXPECT_NE(screen, App::Screen::Credits);
    EXPECT_EQ(app.screen, App::Screen::Playing);
    EXPECT_FALSE(app.hudHidden);
}

}  // namespace
}  // namespace korvale
