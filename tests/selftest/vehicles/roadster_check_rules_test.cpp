/*
 * Pins the pure rules behind the roadster check without starting an App. Model reports with one
 * changed field probe the limits of the mesh rules, and made-up height functions show which site
 * the searches choose and where they sample. The remaining tests follow the parts layout from its
 * table of kinds through entries, offsets and label texts to the boxes that must be readable and
 * must not overlap.
 */
#include "selftest/vehicles/roadster_check_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "render/renderer/geometry_probes.h"
#include "sim/construction/part_kind.h"

namespace korvale {
namespace {

// Baseline that satisfies every model rule tested here. The fields it does not set, such as
// degenerateTriangles and unitNormals, must pass by their defaults, so a new rule on another field
// may need a value here.
RoadsterModelReport passingModels()
{
    RoadsterModelReport models;
    models.models = 15;
    models.triangles = 29506;
    models.wheelTriangles = 2944;
    models.wheelSpokes = 60;
    models.topTriangles = 2000;
    models.foldedTopTriangles = 1500;
    models.foldedTopDistinct = true;
    models.topHeight = {1.30f, 0.85f};
    models.poses = 21;
    models.poseTopologyStable = true;
    return models;
}

TEST(RoadsterModelRules, BoundsAreStrictWhereTheCheckSaysSo)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(RoadsterModelReport&);
        bool budget;
        bool wheel;
        bool top;
    };
    // Triangles must lie strictly between 3000 and 40000, and wheel triangles must exceed 800.
    // Each row changes one field but states the result of all three rules, so a limit applied in
    // the wrong rule shows up as well.
    const Case cases[] = {
        {"passing car", [](RoadsterModelReport&) {}, true, true, true},
        {"3000 triangles", [](RoadsterModelReport& m) { m.triangles = 3000; }, false, true, true},
        {"3001 triangles", [](RoadsterModelReport& m) { m.triangles = 3001; }, true, true, true},
        {"39999 triangles", [](RoadsterModelReport& m) { m.triangles = 39999; }, true, true, true},
        {"40000 triangles", [](RoadsterModelReport& m) { m.triangles = 40000; }, false, true, true},
        {"14 models", [](RoadsterModelReport& m) { m.models = 14; }, false, true, true},
        {"800 wheel triangles", [](RoadsterModelReport& m) { m.wheelTriangles = 800; }, true, false, true},
        {"801 wheel triangles", [](RoadsterModelReport& m) { m.wheelTriangles = 801; }, true, true, true},
        {"59 spokes", [](RoadsterModelReport& m) { m.wheelSpokes = 59; }, true, false, true},
        {"raised top at 1.29 m", [](RoadsterModelReport& m) { m.topHeight[0] = 1.29f; }, true, true, false},
        {"folded top at 0.86 m", [](RoadsterModelReport& m) { m.topHeight[1] = 0.86f; }, true, true, false},
        {"folded top like the raised one", [](RoadsterModelReport& m) { m.foldedTopDistinct = false; }, true, true,
         false},
        {"100 folded triangles", [](RoadsterModelReport& m) { m.foldedTopTriangles = 100; }, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoadsterModelReport models = passingModels();
        c.change(models);
        EXPECT_EQ(roadsterPolygonBudget(models), c.budget);
        EXPECT_EQ(roadsterWireWheel(models), c.wheel);
        EXPECT_EQ(roadsterSoftTopShapes(models), c.top);
    }
}

TEST(RoadsterModelRules, MeshAndAnimationFlagsEachFail)
{
    EXPECT_TRUE(roadsterStaticMeshesClean(passingModels()));
    EXPECT_TRUE(roadsterTopAnimation(passingModels()));
    RoadsterModelReport m = passingModels();
    m.degenerateTriangles = 1;
    EXPECT_FALSE(roadsterStaticMeshesClean(m));
    // Starting again from the baseline keeps the previous defect from causing the next failure, so
    // each flag is shown to fail the rule by itself.
    m = passingModels();
    m.unitNormals = false;
    EXPECT_FALSE(roadsterStaticMeshesClean(m));
    m = passingModels();
    m.poses = 20;
    EXPECT_FALSE(roadsterTopAnimation(m));
    m = passingModels();
    m.poseUploadsMatch = false;
    EXPECT_FALSE(roadsterTopAnimation(m));
    m = passingModels();
    m.poseDegenerate = 1;
    EXPECT_FALSE(roadsterTopAnimation(m));
}

TEST(RoadsterSiteSearch, FlattestWinsAndTheFirstOfEqualSpreadsIsKept)
{
    // Everywhere sloped but two level patches of equal spread; the one visited first
    // (smaller x, then smaller z) must win.
    const auto twoLevelPatches = [](double x, double z) {
        // Both centres lie on the 32 m grid that starts at 3744: 3872 is 4 steps along x and 4032
        // is 9 along z. The 12 m half width covers the tyre contacts as well as the layout patch,
        // which reaches 10 m in x and 8 m in z.
        const bool patchA = std::fabs(x - 3872.0) < 12.0 && std::fabs(z - 4032.0) < 12.0;
        // This patch has the larger x but the smaller z, so a search that ran through z in its
        // outer loop would meet it first and return the wrong site.
        const bool patchB = std::fabs(x - 4000.0) < 12.0 && std::fabs(z - 3808.0) < 12.0;
        if (patchA || patchB) {
            return 5.0f;
        }
        // The slope gives every candidate off the patches a spread above zero, leaving only the
        // two patch centres tied at 0.
        return static_cast<float>(0.1 * x + 0.2 * z);
    };
    const SiteChoice spawn = roadsterSpawnSite(twoLevelPatches);
    EXPECT_EQ(spawn.x, 3872.0);
    EXPECT_EQ(spawn.z, 4032.0);
    EXPECT_EQ(spawn.spread, 0.0);
    const SiteChoice layout = partsLayoutSite(twoLevelPatches);
    EXPECT_EQ(layout.x, 3872.0);
    EXPECT_EQ(layout.z, 4032.0);

    // Flat everywhere: the very first candidate of each grid.
    const auto flat = [](double, double) { return 3.0f; };
    EXPECT_EQ(roadsterSpawnSite(flat).x, 3744.0);
    EXPECT_EQ(roadsterSpawnSite(flat).z, 3744.0);
    EXPECT_EQ(partsLayoutSite(flat).x, 3744.0);
    EXPECT_EQ(partsLayoutSite(flat).z, 3744.0);
}

TEST(RoadsterSiteSearch, SamplesWhereTheTyresAndThePatchAre)
{
    // A set drops repeated points, so its size proves that all 1024 contacts are distinct.
    // Membership is an exact comparison of doubles, which is why the expected corners are written
    // as the same sum of site and offset.
    std::set<std::pair<double, double>> spawnSamples;
    roadsterSpawnSite([&](double x, double z) {
        spawnSamples.insert({x, z});
        return 0.0f;
    });
    // 16 x 16 candidates, four tyre contacts each, z from 3744 to 4224.
    EXPECT_EQ(spawnSamples.size(), 16u * 16u * 4u);
    EXPECT_EQ(spawnSamples.count({3744.0 - 0.59, 3744.0 - 1.016}), 1u);
    EXPECT_EQ(spawnSamples.count({4224.0 + 0.59, 4224.0 + 1.016}), 1u);

    // Calls are counted here, not distinct points: 17 x 17 candidates with 25 samples each make
    // 7225. The extremes show that the patch reaches 10 m to either side in x and 8 m in z, even
    // past the outermost candidates.
    int layoutSamples = 0;
    double lowestX = 1e9;
    double highestZ = -1e9;
    partsLayoutSite([&](double x, double z) {
        ++layoutSamples;
        lowestX = std::min(lowestX, x);
        highestZ = std::max(highestZ, z);
        return 0.0f;
    });
    EXPECT_EQ(layoutSamples, 17 * 17 * 25);
    EXPECT_EQ(lowestX, 3744.0 - 10.0);
    EXPECT_EQ(highestZ, 4256.0 + 8.0);
}

TEST(RoadsterLayout, GroupOffsetsFillTheirColumns)
{
    struct Case {
        int group;
        int o;
        double dx;
        double dz;
    };
    // Group 0 has four columns 2.6 m apart and rows 3.6 m apart. Groups 1 and 2 have three columns
    // 2.4 m apart, with rows 2.4 m and 2.1 m apart. Entry 10 of group 2 is column 1 of row 3: 4.0
    // + 2.4 = 6.4 and 1.8 + 3 * 2.1 = 8.1.
    const Case cases[] = {
        {0, 0, -7.8, -5.4}, {0, 3, 0.0, -5.4}, {0, 4, -7.8, -1.8}, {0, 12, -7.8, 5.4},
        {1, 0, 4.0, -5.4},  {1, 2, 8.8, -5.4}, {1, 3, 4.0, -3.0},  {1, 6, 4.0, -0.6},
        {2, 0, 4.0, 1.8},   {2, 2, 8.8, 1.8},  {2, 3, 4.0, 3.9},   {2, 10, 6.4, 8.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.group << " entry " << c.o);
        const GroundOffset offset = layoutGroupOffset(c.group, c.o);
        EXPECT_NEAR(offset.dx, c.dx, 1e-12);
        EXPECT_NEAR(offset.dz, c.dz, 1e-12);
    }
}

TEST(RoadsterLayout, LabelsNumberEntriesAndCountRepeatedKinds)
{
    // The "1/4" suffix appears only when the kind occurs more than once; a single part gets just
    // its entry number, two spaces and the name.
    EXPECT_EQ(layoutLabelText(14, "Wheel", 1, 4), "14  Wheel 1/4");
    EXPECT_EQ(layoutLabelText(17, "Wheel", 4, 4), "17  Wheel 4/4");
    EXPECT_EQ(layoutLabelText(1, "Body tub / floor", 1, 1), "1  Body tub / floor");
    EXPECT_EQ(layoutLabelText(18, "Bearing", 2, 2), "18  Bearing 2/2");

    EXPECT_EQ(layoutKindLabel(kindValue(PartKind::RoadsterFloor)), "Body tub / floor");
    EXPECT_EQ(layoutKindLabel(kindValue(PartKind::PassengerSeat)), "Passenger");
    EXPECT_EQ(layoutKindLabel(kindValue(PartKind::FuelGauge)), "Fuel gauge");
}

TEST(RoadsterLayout, TableCoversTheFactoryComplementInGroups)
{
    const std::vector<LayoutKind>& kinds = roadsterLayoutKinds();
    // An assertion that ends the test, since front() and back() below need a table that is not
    // empty.
    ASSERT_EQ(kinds.size(), 27u);
    int perGroup[3] = {0, 0, 0};
    std::set<int32_t> seen;
    for (const LayoutKind& row : kinds) {
        // The group is used directly as an index, so a row may only hold 0, 1 or 2.
        ++perGroup[row.group];
        // insert() reports false for a kind already seen, so a kind listed twice fails here and
        // names itself.
        EXPECT_TRUE(seen.insert(row.kind).second) << row.kind;
    }
    EXPECT_EQ(perGroup[0], 13);
    EXPECT_EQ(perGroup[1], 3);
    EXPECT_EQ(perGroup[2], 11);
    EXPECT_EQ(kinds.front().kind, 84);
    EXPECT_EQ(kinds.back().kind, 44);
}

TEST(RoadsterLayout, EntriesFollowStockOrderForOneKind)
{
    std::vector<Part> stock(5);
    const int32_t kinds[] = {94, 20, 94, 5, 94};
    for (int i = 0; i < 5; ++i) {
        stock[static_cast<std::size_t>(i)].id = i + 1;
        stock[static_cast<std::size_t>(i)].kind = kinds[i];
    }
    std::vector<LayoutEntry> layout;
    appendLayoutEntries(layout, stock, 94, 1);
    // No part in the stock has kind 61, so this call must add nothing; the three entries all come
    // from the call before it.
    appendLayoutEntries(layout, stock, 61, 2);
    ASSERT_EQ(layout.size(), 3u);
    EXPECT_EQ(layout[0].part.id, 1);
    EXPECT_EQ(layout[1].part.id, 3);
    EXPECT_EQ(layout[2].part.id, 5);
    for (const LayoutEntry& entry : layout) {
        EXPECT_EQ(entry.group, 1);
        EXPECT_FALSE(entry.label.empty());
        // Appending fills in the part, group and label only. The half extents stay zero and must
        // be set by a later step before they are used.
        EXPECT_EQ(entry.halfX, 0.0);
        EXPECT_EQ(entry.halfZ, 0.0);
    }
}

TEST(RoadsterLayout, LabelsAreReadableOnlyBetweenHeaderFooterAndEdges)
{
    struct Case {
        const char* name;
        float sx;
        float sy;
        int textWidth;
        bool readable;
    };
    // 2560 x 1440; a 100 px text makes a 116 px box, left = sx - 58.
    const Case cases[] = {
        {"middle", 1280.0f, 700.0f, 100, true},
        {"left edge at 5", 63.9f, 700.0f, 100, true},
        {"left edge at 4", 62.0f, 700.0f, 100, false},
        {"right edge at width - 5", 2497.0f, 700.0f, 100, true},
        {"right edge one past", 2498.0f, 700.0f, 100, false},
        {"top at 88", 1280.0f, 88.7f, 100, true},
        {"top at 87", 1280.0f, 87.9f, 100, false},
        {"bottom at height - 58", 1280.0f, 1353.0f, 100, true},
        {"bottom one past", 1280.0f, 1354.0f, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LabelBox box = layoutLabelBox(c.sx, c.sy, c.textWidth, 2560, 1440);
        EXPECT_EQ(box.readable, c.readable);
        EXPECT_EQ(box.width, 116);
    }
    // An odd width shows the rounding: the box is 117 wide, half of it is 58, and left is 42. The
    // top is 200 + 3, again from the truncated coordinate.
    const LabelBox odd = layoutLabelBox(100.9f, 200.5f, 101, 2560, 1440);
    EXPECT_EQ(odd.left, 100 - 58);  // (101 + 16) / 2 rounded down
    EXPECT_EQ(odd.rect.y, 203.0f);
    EXPECT_EQ(odd.rect.height, 25.0f);
    EXPECT_EQ(odd.rect.width, 117.0f);
}

TEST(RoadsterLayout, OnlySharedAreaIsAnOverlap)
{
    // This box covers x from 100 to 150 and y from 100 to 125. Sharing only an edge is no overlap,
    // but a strip one pixel wide is.
    const Rectangle a{100.0f, 100.0f, 50.0f, 25.0f};
    EXPECT_FALSE(labelsOverlap(a, Rectangle{150.0f, 100.0f, 50.0f, 25.0f}));  // touches on the right
    EXPECT_FALSE(labelsOverlap(a, Rectangle{100.0f, 125.0f, 50.0f, 25.0f}));  // touches below
    EXPECT_TRUE(labelsOverlap(a, Rectangle{149.0f, 100.0f, 50.0f, 25.0f}));
    EXPECT_TRUE(labelsOverlap(a, Rectangle{120.0f, 124.0f, 5.0f, 5.0f}));
}

TEST(RoadsterLayout, EnvelopeCornersMustStayStrictlyInside)
{
    // For 2560 x 1440 a corner needs x between 5 and 2555 and y between 90 and 1382, with the
    // limits themselves excluded.
    EXPECT_TRUE(cornerInsideLayoutView(Vector2{5.5f, 90.5f}, 2560, 1440));
    EXPECT_FALSE(cornerInsideLayoutView(Vector2{5.0f, 500.0f}, 2560, 1440));
    EXPECT_FALSE(cornerInsideLayoutView(Vector2{2555.0f, 500.0f}, 2560, 1440));
    EXPECT_FALSE(cornerInsideLayoutView(Vector2{500.0f, 90.0f}, 2560, 1440));
    EXPECT_FALSE(cornerInsideLayoutView(Vector2{500.0f, 1382.0f}, 2560, 1440));
    EXPECT_TRUE(cornerInsideLayoutView(Vector2{500.0f, 1381.9f}, 2560, 1440));
}

}  // namespace
}  // namespace korvale
