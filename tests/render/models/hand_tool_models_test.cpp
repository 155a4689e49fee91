#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "render/models/hand_tool_models.h"
#include "tests/render/models/catalogue_checks.h"

namespace korvale {
namespace {

using testing::catalogueFaults;
using testing::extentOf;

struct ToolCase {
    const char* name;
    std::function<MeshBuilder()> build;
    std::size_t vertices;
};

const ToolCase tools[] = {
    {"hammer", buildHammerMesh, 528},
    {"scrap axe", buildScrapAxeMesh, 300},
    {"hand saw", buildHandSawMesh, 654},
    {"assembly tool", buildAssemblyToolMesh, 1668},
};

TEST(HandToolModels, BudgetsSoundListsAndRepeatable)
{
    for (const ToolCase& tool : tools) {
        SCOPED_TRACE(tool.name);
        const MeshBuilder mesh = tool.build();
        EXPECT_EQ(mesh.vertices.size(), tool.vertices);
        EXPECT_EQ(catalogueFaults(mesh), "");
        EXPECT_EQ(tool.build().vertices, mesh.vertices);
    }
}

TEST(HandToolModels, HammerHeadCrossesTheHandleEnd)
{
    const MeshBuilder hammer = buildHammerMesh();
    const testing::Extent all = extentOf(hammer);
    // The head reaches z = -0.28; the round striking face bulges 4 mm past it.
    EXPECT_NEAR(extentOf(hammer, 32, 64).min.z, -0.28, 1e-6);
    EXPECT_NEAR(all.min.z, -0.284, 1e-6);
    EXPECT_NEAR(all.max.z, 0.21, 1e-6);
    EXPECT_NEAR(all.min.y, 0.013, 1e-6);
    EXPECT_NEAR(all.max.y, 0.143, 1e-6);
    // Triangles 32..63 are the head, 64..111 the striking face along +x.
    const testing::Extent head = extentOf(hammer, 32, 64);
    EXPECT_NEAR(head.min.x, -0.15, 1e-6);
    EXPECT_NEAR(head.max.x, 0.15, 1e-6);
    EXPECT_NEAR(extentOf(hammer, 64, 112).max.x, 0.2, 1e-6);
    // The claws reach back along -x, rising a little.
    const testing::Extent claws = extentOf(hammer, 112, 176);
    EXPECT_LT(claws.min.x, -0.2);
    EXPECT_GT(claws.max.y, 0.1);
}

TEST(HandToolModels, SawBladeAndTeethFaceDown)
{
    const MeshBuilder saw = buildHandSawMesh();
    // Blade (2 triangles) then 24 teeth, all single faces at y 0.043.
    for (std::size_t k = 0; k < 3 * 26; ++k) {
        EXPECT_FLOAT_EQ(saw.vertices[k].position.y, 0.043f);
        EXPECT_FLOAT_EQ(saw.vertices[k].normal.y, -1.0f);
    }
    // Each tooth starts on the blade's +x edge.
    for (int i = 0; i < 24; ++i) {
        const Vector3 p = saw.vertices[3 * (2 + i)].position;
        EXPECT_NEAR(p.x, 0.12 - 0.05 * (p.z + 0.39) / 0.63, 1e-6);
    }
}

}  // namespace
}  // namespace korvale
