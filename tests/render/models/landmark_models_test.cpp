#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/models/landmark_models.h"
#include "tests/render/models/catalogue_checks.h"

namespace korvale {
namespace {

using testing::extentOf;

// True when b holds a's vertices in a's order with other runs between.
bool holdsInOrder(const std::vector<MeshVertex>& b, const std::vector<MeshVertex>& a)
{
    // One pass that takes the earliest match for each vertex of a, which is enough: a later match
    // could never leave more of b to search. An empty a is held by anything.
    std::size_t k = 0;
    for (const MeshVertex& v : b) {
        if (k < a.size() && v == a[k]) {
            ++k;
        }
    }
    return k == a.size();
}

TEST(LandmarkModels, Budgets)
{
    struct Case {
        const char* name;
        MeshBuilder mesh;
        std::size_t vertices;
    };
    const Case cases[] = {
        {"furnished diner", buildDinerMesh(0), 11832}, {"diner", buildDinerMesh(1), 10200},
        {"shed with pipes", buildJunkyardShedMesh(0), 7296}, {"shed", buildJunkyardShedMesh(1), 5856},
        {"gas station proxy", buildLandmarkProxyMesh(0), 372}, {"diner proxy", buildLandmarkProxyMesh(1), 168},
        {"water tower proxy", buildLandmarkProxyMesh(2), 576}, {"junkyard proxy", buildLandmarkProxyMesh(3), 132},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mesh.vertices.size(), c.vertices);
        EXPECT_EQ(testing::catalogueFaults(c.mesh), "");
    }
    EXPECT_TRUE(buildLandmarkProxyMesh(4).vertices.empty());
}

TEST(LandmarkModels, VariantsDifferOnlyByTheirFurnishings)
{
    const MeshBuilder furnished = buildDinerMesh(0);
    const MeshBuilder plain = buildDinerMesh(1);
    EXPECT_EQ(furnished.vertices.size() - plain.vertices.size(), 1632u);
    EXPECT_TRUE(holdsInOrder(furnished.vertices, plain.vertices));
    const MeshBuilder piled = buildJunkyardShedMesh(0);
    const MeshBuilder shed = buildJunkyardShedMesh(1);
    // Twelve ten-segment pipes.
    EXPECT_EQ(piled.vertices.size() - shed.vertices.size(), 12u * 40 * 3);
    EXPECT_TRUE(holdsInOrder(piled.vertices, shed.vertices));
}

TEST(LandmarkModels, ProxiesSitWithinTheirFullModels)
{
    // Height is left out; only the x and z footprint is compared.
    const testing::Extent diner = extentOf(buildDinerMesh(1), 0, 32);  // the foundation
    const testing::Extent proxy = extentOf(buildLandmarkProxyMesh(1), 0, 32);
    EXPECT_NEAR(proxy.size().x, 16, 1e-5);
    EXPECT_NEAR(proxy.size().z, 10, 1e-5);
    EXPECT_GE(proxy.min.x, diner.min.x);
    EXPECT_LE(proxy.max.x, diner.max.x);
    EXPECT_GE(proxy.min.z, diner.min.z);
    EXPECT_LE(proxy.max.z, diner.max.z);
    // Midway between the roof ribs' ends, (-6.3 + 4.3) / 2, so the proxy is centred on the shed
    // along z.
    EXPECT_NEAR(extentOf(buildLandmarkProxyMesh(3)).centre().z, -1, 1e-5);
    // The shed's roof ribs run from z = -6.3 to 4.3 over walls from -6 to 4.
    const testing::Extent shed = extentOf(buildJunkyardShedMesh(1));
    EXPECT_NEAR(shed.min.z, -6.3, 1e-5);
    EXPECT_NEAR(shed.max.z, 4.3, 1e-5);
    EXPECT_NEAR(shed.min.x, -9.026, 1e-4);
}

}  // namespace
}  // namespace korvale
