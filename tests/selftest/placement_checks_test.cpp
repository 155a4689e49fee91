/*
 * Tests the placement checks, first their measuring rules on plain values and then whole
 * placements through the App. The check functions put an item in the hotbar or use the one there,
 * place it, write PASS or FAIL lines to a TestReport and return the new part's id. In the failure
 * tests a check writes its FAIL line and then throws, so the report is read after the exception is
 * caught. groundApp comes first in each App test because it resets the world and draws the ground.
 */
#include "selftest/support/placement_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "app/core/app.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "tests/selftest/selftest_app.h"
#include "world/item.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::playingApp;
using selftesttest::TestReport;

ItemRecord itemOf(int32_t kind, int32_t count)
{
    ItemRecord item;
    item.kind = kind;
    item.count = count;
    return item;
}

// An item stores its length in sizeX, its width in sizeY and its thickness in sizeZ, which is not
// the axis order of the placed part.
ItemRecord plank(float length, float width, float thickness)
{
    ItemRecord item = itemOf(itemKindForPart(kindValue(PartKind::WeatheredPlank)), 1);
    item.sizeX = length;
    item.sizeY = width;
    item.sizeZ = thickness;
    return item;
}

TEST(FurnitureGap, SixCentimetresAboveAndFourBelowAreTheLimits)
{
    struct Case {
        float gap;
        bool accepted;
    };
    // Both limits are exclusive: 0.06 and -0.04 are already refused. NaN must be refused too,
    // although each ordering comparison with it is false, so a test worded as "outside the limits"
    // would let it through.
    const Case cases[] = {{0.05f, true}, {0.06f, false}, {-0.03f, true}, {-0.04f, false},
                          {-0.2f, false}, {0.0f, true},  {std::nanf(""), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        EXPECT_EQ(furnitureGapAcceptable(c.gap), c.accepted);
    }
    // Base = centre less half the height, against the ground.
    EXPECT_FLOAT_EQ(furnitureGap(Vec3{3.0, 10.75, -2.0}, Vec3{1.0, 1.5, 1.0}, 10.0f), 0.0f);
    // The base is at 10.5 - 0.5 / 2 = 10.25, which is 0.25 above ground at 10. The x and z values
    // have no part in it.
    EXPECT_FLOAT_EQ(furnitureGap(Vec3{3.0, 10.5, -2.0}, Vec3{1.0, 0.5, 1.0}, 10.0f), 0.25f);
}

TEST(MeasuredPartSize, TheStockLiesAlongZ)
{
    const Vec3 size = measuredPartSize(plank(2.0f, 0.375f, 0.125f));
    // Length 2.0 moves to z, width 0.375 to x and thickness 0.125 to y. These values are exact in
    // binary, so they can be compared with plain equality.
    EXPECT_EQ(size.x, 0.375f);
    EXPECT_EQ(size.y, 0.125f);
    EXPECT_EQ(size.z, 2.0f);
    // A kind without measurements keeps the part's default size.
    EXPECT_TRUE(measuredPartSize(itemOf(itemKindForPart(kindValue(PartKind::Hammer)), 1)) == Vec3{});
}

TEST(PlacedAndConsumed, NeedsThePartAndAnEmptySlot)
{
    World world;
    world.hotbar = Hotbar{};
    const int32_t part = appendPart(world, craftingSmokePart(kindValue(PartKind::SalvagedTable), Vec3{0.0, 1.0, 0.0}));
    EXPECT_TRUE(placedAndConsumed(world, part, 4));
    world.hotbar[4] = itemOf(itemKindForPart(kindValue(PartKind::SalvagedTable)), 1);
    EXPECT_FALSE(placedAndConsumed(world, part, 4));  // the part exists, the hand is still full
    // Slot 5 is empty, so the missing part alone makes this false.
    EXPECT_FALSE(placedAndConsumed(world, part + 1, 5));
}

// The App on open ground, a few frames drawn so the ground near the player is streamed.
App& groundApp()
{
    App& app = playingApp();
    app.selectedHotbarSlot = 4;
    app.draw();
    app.draw();
    return app;
}

TEST(CheckFurniturePlacement, StandsOnTheRenderedGround)
{
    App& app = groundApp();
    const Vec3 feet = app.world.playerPosition;
    TestReport out(CheckForm::Older);
    // Read before the check runs, because placing a part uses up this id; it predicts the id the
    // check returns.
    const int32_t expected = app.world.nextPartId;
    const int32_t placed = checkFurniturePlacement(app, out.report, kindValue(PartKind::SalvagedTable),
                                                   static_cast<float>(feet.x + 2.0), static_cast<float>(feet.z - 2.0));
    EXPECT_EQ(placed, expected);
    const std::string text = out.text.str();
    // The search stops at "render_gap_m=" because the number after it is measured from the
    // rendered ground; the closing line is looked for separately.
    EXPECT_NE(text.find("PASS Furniture placement ray reaches the actual rendered ground\n"
                        "PASS Normal build preview accepts the furniture ground placement\n"
                        "PASS Normal confirmation places and consumes the furniture item\n"
                        "Furniture ground contact material=65 render_gap_m="),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("PASS Placed furniture remains within six centimetres of its rendered ground support\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(out.report.checks, 4);
    EXPECT_EQ(out.report.failures, 0);
    // The check has to leave build mode and drop the preview, or the next use of the App would
    // start in the middle of a placement.
    EXPECT_FALSE(app.buildMode);
    EXPECT_FALSE(app.placement.active);
}

TEST(CheckFurniturePlacement, FurnitureStoodOnAPlatformFailsTheGroundGap)
{
    App& app = groundApp();
    const Vec3 feet = app.world.playerPosition;
    const double x = feet.x + 2.0;
    const double z = feet.z - 2.0;
    // Staging hook: a 0.5 m block on the spot, so the pick lands on its top.
    AppendedPart block = craftingSmokePart(kindValue(PartKind::WoodenMbk),
                                           Vec3{x, app.world.groundHeight(x, z) + 0.25, z});
    // The centre is 0.25 m above the ground and the height is 0.5 m, so the block rests on the
    // ground with its top at 0.5 m. A table on top of it has a gap of about 0.5 m, far over the
    // 0.06 m limit.
    block.size = Vec3{2.0, 0.5, 2.0};
    appendPart(app.world, block);
    // The block was added after groundApp had drawn its frames, so one more is drawn with it in
    // place before the check picks the spot.
    app.draw();
    TestReport out(CheckForm::Older);
    EXPECT_THROW(checkFurniturePlacement(app, out.report, kindValue(PartKind::SalvagedTable), static_cast<float>(x),
                                         static_cast<float>(z)),
                 std::runtime_error);
    const std::string text = out.text.str();
    EXPECT_NE(text.find("FAIL Placed furniture remains within six centimetres of its rendered ground support\n"),
              std::string::npos)
        << text;
    // All four checks are counted: the ray, preview and confirmation lines pass on the block too,
    // and only the ground gap fails.
    EXPECT_EQ(out.report.checks, 4);
    EXPECT_EQ(out.report.failures, 1);
}

TEST(CheckGroundPlacement, ABenchPlacedOutsideGivesBackAnEqualRecord)
{
    App& app = groundApp();
    ItemRecord bench = itemOf(itemKindForPart(kindValue(PartKind::BusBench)), 1);
    // The sizes are filled in before placing, because the record read back from the part is
    // compared with this one as a whole.
    bench = itemMeasurements(bench);
    app.world.hotbar[5] = bench;
    // The default form writes "PASS: " with a colon, while CheckForm::Older writes "PASS " without
    // one, so the expected texts differ between tests.
    TestReport out;
    const int32_t placed = checkGroundPlacement(app, out.report, bench, app.world.playerPosition.x + 1.0);
    EXPECT_EQ(out.text.str(), "PASS: Normal ground preview accepts the selected bench or chair\n"
                              "PASS: Actual outside placement retains the selected bench or chair\n");
    // groundApp selected slot 4, so a 5 here shows that the check itself changed the selection.
    EXPECT_EQ(app.selectedHotbarSlot, 5);
    ASSERT_NE(app.world.findPart(placed), nullptr);
    EXPECT_TRUE(itemRecordsEqual(itemFromPart(*app.world.findPart(placed)), bench));
}

TEST(CheckMeasuredPlacement, APlankBecomesOneMeasuredPart)
{
    App& app = groundApp();
    const Vec3 feet = app.world.playerPosition;
    // Half of the 0.125 m thickness is 0.0625 m, so a centre 0.07 m up leaves the plank just clear
    // of the ground.
    const Vec3 at{feet.x + 1.5, app.world.groundHeight(feet.x + 1.5, feet.z) + 0.07, feet.z};
    TestReport out;
    const int32_t placed =
        checkMeasuredPlacement(app, out.report, 0, 0.0f, 0.0f, 0.0f, plank(2.0f, 0.375f, 0.125f), at);
    EXPECT_EQ(out.text.str(), "PASS: App placement creates one measured building part and consumes one stock item\n");
    const Part* part = app.world.findPart(placed);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->size.x, 0.375f);
    EXPECT_EQ(part->size.y, 0.125f);
    EXPECT_EQ(part->size.z, 2.0f);
    // The hotbar starts empty, so this count alone would also hold if nothing had happened; the
    // part found above shows that the plank was really used.
    EXPECT_EQ(app.world.hotbar[4].count, 0);
}

TEST(CheckMeasuredPlacement, APlacementTheWorldRefusesFailsAndStops)
{
    App& app = groundApp();
    const Vec3 feet = app.world.playerPosition;
    TestReport out;
    // Staging hook: a parent part that does not exist.
    EXPECT_THROW(checkMeasuredPlacement(app, out.report, 999999, 0.0f, 0.0f, 0.0f, plank(2.0f, 0.375f, 0.125f),
                                        Vec3{feet.x + 1.5, feet.y + 0.1, feet.z}),
                 std::runtime_error);
    // The whole text is this one line, so the check stopped at the refusal and reported nothing
    // after it.
    EXPECT_EQ(out.text.str(), "FAIL: App placement creates one measured building part and consumes one stock item\n");
    EXPECT_EQ(out.report.failures, 1);
}

}  // namespace
}  // namespace korvale
