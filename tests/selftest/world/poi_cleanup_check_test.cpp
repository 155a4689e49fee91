/*
 * Tests the station helpers on made-up ids and props, then the whole cleanup check with one sheet
 * taken away. The helpers count a station's supplies and sheets by item id, find the height of the
 * pallet under the stack, set a tolerance for draw orientation and decide whether a finish shows
 * perforated corrosion. In the last test a hook removes a sheet once the station is found, and the
 * report must show that loss in two checks without upsetting the others.
 */
#include "selftest/world/poi_cleanup_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "render/renderer/geometry_probes.h"
#include "tests/selftest/selftest_app.h"
#include "world/building_layout.h"
#include "world/points_of_interest.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;

// Three fields: the value 1 in the top four bits, 0x1234567 from bit 12 up, and 3 in the low
// twelve bits.
constexpr uint64_t site = (uint64_t{1} << 60) | (uint64_t{0x1234567} << 12) | 0x003;

uint64_t itemOf(uint64_t siteId, uint32_t serial)
{
    // Swaps the site's top four bits for 2 and its low twelve for the serial, keeping the middle
    // that ties the item to its site. For the site above, serial 2300 (0x8FC) gives
    // 0x20000012345678FC. A serial must stay below 4096, or it would run into the site's bits.
    return (uint64_t{2} << 60) | (siteId & ~((uint64_t{0xf} << 60) | 0xfff)) | serial;
}

WorldItem worldItem(uint64_t id)
{
    WorldItem item;
    item.id = id;
    return item;
}

TEST(StationItems, CountsSuppliesAndSheetsOfTheStationOnly)
{
    std::vector<WorldItem> items;
    // Serials 2300 to 2311 give the twelve supplies.
    for (uint32_t serial = 2300; serial < 2312; ++serial) {
        items.push_back(worldItem(itemOf(site, serial)));
    }
    // Belongs to this site, but its serial counts as neither supply nor sheet.
    items.push_back(worldItem(itemOf(site, 2330)));
    // Adding 1 at bit 12 makes another site. Serial 2301 would be a supply here, so counting by
    // serial alone would give 13.
    items.push_back(worldItem(itemOf(site + (uint64_t{1} << 12), 2301)));
    StationStock stock = countStationStock(items, site);
    // Twelve supplies and no sheets: the supplies hold, the stack does not.
    EXPECT_EQ(stock.supplies, 12);
    EXPECT_EQ(stock.sheets, 0);

    // These six add one supply and three sheets, so two of them must count as neither.
    for (uint32_t serial : {2329u, 2334u, 2335u, 2336u, 2337u, 2338u}) {
        items.push_back(worldItem(itemOf(site, serial)));
    }
    stock = countStationStock(items, site);
    EXPECT_EQ(stock.supplies, 13);
    EXPECT_EQ(stock.sheets, 3);
}

TEST(StationSheets, SupportStartsOnThePalletOrAtZero)
{
    // Two near misses: the shelf has the pallet's serial but the wrong kind, and the other pallet
    // has the right kind but serial 2722. Without a full match the height is 0.
    WorldProp shelf;
    shelf.id = itemOf(site, 2723);
    shelf.kind = shelvingPropKind;
    shelf.position = Vec3{0.0, 50.0, 0.0};
    shelf.size = Vec3{1.0, 2.0, 1.0};
    WorldProp otherPallet = shelf;
    otherPallet.kind = palletPropKind;
    otherPallet.id = itemOf(site, 2722);
    EXPECT_EQ(stackPalletTop({shelf, otherPallet}), 0.0f);

    WorldProp pallet = otherPallet;
    pallet.id = itemOf(site, 2723);
    pallet.position = Vec3{0.0, 412.3, 0.0};
    pallet.size = Vec3{1.2, 0.144, 1.0};
    // The position is the centre, so the top is half the height above it: 412.3 + 0.144 / 2 =
    // 412.372. The sum is made in double and rounded to float once.
    EXPECT_EQ(stackPalletTop({shelf, pallet}), static_cast<float>(412.3 + 0.072));
}

TEST(StationSheets, OrientationToleranceFollowsFloatSpacing)
{
    struct Case {
        double x;
        double tolerance;
    };
    // The tolerance is three float steps at the size of x, but at least 0.00001. At 100 a step is
    // 2^-17, and three make about 0.000023; at 1 three steps are far below the floor. The sign of
    // x does not matter.
    const Case cases[] = {
        {0.0, 0.00001},
        {1.0, 0.00001},
        {-10.0, 0.00001},        // 3 x 2^-20 is below the floor
        {100.0, 3.0 / 131072.0}, // spacing 2^-17
        {1024.0, 3.0 / 8192.0},  // spacing 2^-13
        {-3000.0, 3.0 / 4096.0}, // spacing 2^-12
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_DOUBLE_EQ(orientationTolerance(c.x), c.tolerance);
    }
}

TEST(StationSheets, PerforationNeedsCorrosionBeforeStatistics)
{
    struct Case {
        float corrosion;
        int32_t perforations;
        bool passes;
        bool statisticsTaken;
    };
    // The limit lies above 0.57 and no higher than 0.58. Below it the statistics must not be asked
    // for at all. At 0.9 they are taken, but zero perforations still fail. NaN passes no
    // comparison, so it ends like a low value.
    const Case cases[] = {
        {0.57f, 5, false, false},
        {0.58f, 5, true, true},
        {0.9f, 0, false, true},
        {std::nanf(""), 5, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corrosion);
        Finish finish;
        finish.wearB = c.corrosion;
        bool taken = false;
        // The callback records that it was called, which lets the test tell a refusal before the
        // statistics from one after them.
        const bool passed = showsPerforatedCorrosion(finish, [&] {
            taken = true;
            SheetFinishStats stats;
            stats.perforations = c.perforations;
            return stats;
        });
        EXPECT_EQ(passed, c.passes);
        EXPECT_EQ(taken, c.statisticsTaken);
    }
}

// Counts whole lines that are equal, so a message that is merely the start of a longer line does
// not count.
int countLines(const std::string& text, const std::string& line)
{
    int count = 0;
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);) {
        count += each == line ? 1 : 0;
    }
    return count;
}

// The top sheet taken away: its layer reports only that it is missing, the stack count
// fails, and the rest of the run still reaches its summary with the staged World kept.
TEST(PoiCleanupCheck, RemovedTopSheetFailsItsLayerAndTheStack)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    PoiCleanupCheckHooks hooks;
    hooks.stationFound = [](World& world, const PointOfInterest& station) {
        // Listing the id as a removed resource takes the sheet out of the world. It is the third
        // sheet, which the report numbers as layer 2.
        world.removedResources.insert(itemOf(station.id, 2337));
    };
    EXPECT_FALSE(runPoiCleanupCheck(app, report, hooks));
    const std::string text = report.str();
    EXPECT_EQ(countLines(text, "FAIL: Authored sheet exists for render support check"), 1) << text;
    EXPECT_EQ(countLines(text, "FAIL: Outdoor salvage stack contains three real collectible sheets"), 1) << text;
    // The two sheets left must still pass both the support check and the orientation check.
    EXPECT_EQ(countLines(text, "PASS: Actual rendered sheet remains above its pallet or preceding sheet support"), 2)
        << text;
    EXPECT_EQ(countLines(text, "PASS: Actual sheet draw transform preserves the authored stack orientation"), 2)
        << text;
    EXPECT_EQ(countLines(text, "PASS: Current station showcase saves and reloads"), 1) << text;
    EXPECT_EQ(text.find("Sheet layer 2:"), std::string::npos) << text;
    EXPECT_NE(text.find("\n15 POI application checks, failures=2\n"), std::string::npos) << text;
    EXPECT_EQ(app.world.generation, 4);
    EXPECT_TRUE(app.worldOpen);
    EXPECT_FALSE(app.hudHidden);
}

}  // namespace
}  // namespace korvale
