#include <gtest/gtest.h>

#include <cmath>

#include "render/models/scenery_models.h"
#include "tests/render/models/catalogue_checks.h"

namespace korvale {
namespace {

using testing::catalogueFaults;
using testing::extentOf;

TEST(SceneryModels, Budgets)
{
    struct Case {
        const char* name;
        MeshBuilder mesh;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"fire pit", buildFirePitMesh(0), 2352},    {"flame", buildFirePitMesh(1), 30},
        {"detailed tree", buildDeadTreeMesh(1, 0), 3156}, {"simple tree", buildDeadTreeMesh(0, 0), 1296},
        {"detailed stump", buildDeadTreeMesh(1, 1), 924},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh.vertices.size(), c.vertices);
        EXPECT_EQ(catalogueFaults(c.mesh), "");
    }
}

TEST(SceneryModels, PitStonesKeepTheirAxesRoundTheRing)
{
    const MeshBuilder pit = buildFirePitMesh(0);
    // Each stone is a 32-triangle slab: unturned, its box is 0.32 by 0.30 wherever it sits.
    for (int k = 0; k < 14; ++k) {
        SCOPED_TRACE(k);
        const testing::Extent stone = extentOf(pit, 32 * k, 32 * (k + 1));
        EXPECT_NEAR(stone.size().x, 0.32, 1e-5);
        EXPECT_NEAR(stone.size().z, 0.30, 1e-5);
        EXPECT_NEAR(std::hypot(stone.centre().x, stone.centre().z), 0.77, 1e-5);
    }
}

TEST(SceneryModels, FlameSheetsStandThroughTheCentre)
{
    const MeshBuilder flame = buildFirePitMesh(1);
    const testing::Extent all = extentOf(flame);
    EXPECT_NEAR(all.min.y, 0.17, 1e-6);
    EXPECT_NEAR(all.max.y, 1.13, 1e-6);
    for (const MeshVertex& v : flame.vertices) {
        EXPECT_EQ(v.materialKind, 8.0f);
        EXPECT_NEAR(std::hypot(v.position.x, v.position.z), 0.52, 1e-5);
        EXPECT_NEAR(v.normal.y, 0.0, 1e-6);
    }
}

TEST(SceneryModels, StumpStopsAtItsPaleCut)
{
    const MeshBuilder stump = buildDeadTreeMesh(1, 1);
    // No upper trunk, leader or branches: nothing reaches half a metre.
    EXPECT_LT(extentOf(stump).max.y, 0.5);
    // The last tube is the cut face in the lighter colour; its end cap's centre
    // (the last tube's final cap starts with it) is at y 0.365.
    const std::size_t cut = testing::triangleCount(stump) - 44;
    for (std::size_t k = 3 * cut; k < stump.vertices.size(); ++k) {
        ASSERT_EQ(stump.vertices[k].color, packColor(166, 137, 89));
    }
    EXPECT_NEAR(stump.vertices[3 * (cut + 3)].position.y, 0.365, 1e-6);
    EXPECT_EQ(stump.vertices[3 * (cut - 1)].color, packColor(104, 88, 66));
    EXPECT_GT(extentOf(buildDeadTreeMesh(1, 0)).max.y, 3.3);
}

TEST(SceneryModels, DetailedAndSimpleTreesShareTheirLimbs)
{
    const MeshBuilder detailed = buildDeadTreeMesh(1, 0);
    const MeshBuilder simple = buildDeadTreeMesh(0, 0);
    // Tube i of n segments starts its start cap at triangle 4 n i + 2 (centre first).
    const auto capCentre = [](const MeshBuilder& m, std::size_t firstTriangle) {
        return testing::toPoint(m.vertices[3 * (firstTriangle + 2)].position);
    };
    // Trunk, five roots, upper trunk and leader come first in both.
    for (std::size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(testing::near(capCentre(detailed, 44 * i), capCentre(simple, 24 * i), 1e-6));
    }
    // Branch i begins after the detailed tree's two extra twigs per earlier branch.
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const std::size_t d = 8 * 44 + i * (2 * 44 + 28 + 24);
        const std::size_t s = 8 * 24 + i * (2 * 24);
        EXPECT_TRUE(testing::near(capCentre(detailed, d), capCentre(simple, s), 1e-6));
        EXPECT_TRUE(testing::near(capCentre(detailed, d + 44), capCentre(simple, s + 24), 1e-6));
    }
}

}  // namespace
}  // namespace korvale
