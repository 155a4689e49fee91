#include <gtest/gtest.h>

#include <cmath>

#include "render/models/site_models.h"
#include "tests/render/models/catalogue_checks.h"
#include "world/points_of_interest.h"

namespace korvale {
namespace {

using testing::extentOf;

TEST(SiteModels, KindsWithAndWithoutAModel)
{
    for (int kind = kindValue(SiteKind::Junkyard); kind <= kindValue(SiteKind::TimberHouse); ++kind) {
        SCOPED_TRACE(kind);
        const MeshBuilder full = buildSiteMesh(kind, 0);
        const bool has = kind >= kindValue(SiteKind::Well) && kind <= kindValue(SiteKind::LongCounterBuilding)
                         && kind != kindValue(SiteKind::Oasis) && kind != kindValue(SiteKind::PalletShack);
        EXPECT_EQ(!full.vertices.empty(), has);
        EXPECT_EQ(testing::catalogueFaults(full), "");
    }
}

TEST(SiteModels, ReducedDetailChangesOnlyThreeKinds)
{
    for (const int kind : {6, 7, 11, 12, 13}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(buildSiteMesh(kind, 1).vertices, buildSiteMesh(kind, 0).vertices);
    }
    // The well's tank loses 12 of its 24 segments, the house its 8 brick lines, the
    // open building its beam, posts, benches and brace.
    const auto lost = [](int kind) {
        return buildSiteMesh(kind, 0).vertices.size() - buildSiteMesh(kind, 1).vertices.size();
    };
    EXPECT_EQ(lost(4), 12u * 4 * 3);
    EXPECT_EQ(lost(5), 8u * 12 * 3);
    EXPECT_EQ(lost(8), (3u * 12 + 2 * (32 + 12) + 24) * 3);
}

TEST(SiteModels, CorrugatedRoofPitches)
{
    EXPECT_EQ(corrugatedRoofPitches(14), 46);
    EXPECT_EQ(corrugatedRoofPitches(24), 80);
    EXPECT_EQ(corrugatedRoofPitches(16), 53);
    // Kind 8 (14 m, no front wall, no plate): floor 12, walls 36, then the pitches.
    const MeshBuilder open = buildSiteMesh(8, 1);
    const std::size_t roof = 48;
    EXPECT_EQ(open.vertices.size(), 3 * (roof + 4 * 46));
    const testing::Extent pitches = extentOf(open, roof, roof + 4 * 46);
    EXPECT_NEAR(pitches.min.x, -7, 1e-5);
    EXPECT_NEAR(pitches.max.x, 6.8, 1e-4);
    EXPECT_NEAR(pitches.max.y, 3.2 + 0.055, 1e-5);
}

TEST(SiteModels, FrontDoorOpeningIsThreeMetresWide)
{
    for (const int kind : {5, 6, 12, 13}) {
        SCOPED_TRACE(kind);
        const MeshBuilder site = buildSiteMesh(kind, 0);
        // Floor and three walls are 4 boxes; the front's two lower panels come next.
        const testing::Extent leftPanel = extentOf(site, 48, 60);
        const std::size_t rightStart = 48 + 8 * 12;
        const testing::Extent rightPanel = extentOf(site, rightStart, rightStart + 12);
        EXPECT_NEAR(rightPanel.min.x - leftPanel.max.x, 3.0, 1e-5);
        // The lintel hangs 0.44 m below the wall top.
        const testing::Extent lintel = extentOf(site, rightStart + 8 * 12, rightStart + 9 * 12);
        const double h = extentOf(site, 12, 24).max.y;
        EXPECT_NEAR(lintel.min.y, h - 0.44, 1e-5);
    }
}

}  // namespace
}  // namespace korvale
