#include "render/models/roadster_wings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::triangleBounds;

// Skirts follow the top skins: 768 and 560 triangles in.
constexpr std::size_t wingSkirtFirst = 768;
constexpr std::size_t quarterSkirtFirst = 560;
constexpr std::size_t skirtTriangles = 768;

TEST(RoadsterWings, WingSkirtIsCutByTheCircularArch)
{
    MeshBuilder wing;
    addRoadsterFrontWing(wing, 1.0f);
    int atCentre = 0;
    for (std::size_t i = wingSkirtFirst * 3; i < (wingSkirtFirst + skirtTriangles) * 3; ++i) {
        const Vector3 p = wing.vertices[i].position;
        if (p.x != 0.105f) {  // the bottom row, 0.025 in from the top edge
            continue;
        }
        if (p.z < -0.330f || p.z > 0.328f) {
            ASSERT_EQ(p.y, -0.285f) << p.z;
        } else {
            ASSERT_GT(p.y, -0.285f) << p.z;
        }
        if (p.z == 0.0f) {
            EXPECT_NEAR(p.y, 0.130f, 1e-4f);
            ++atCentre;
        }
    }
    EXPECT_GT(atCentre, 0);
}

TEST(RoadsterWings, QuarterHasASquareArchAndATailPulledInLowDown)
{
    MeshBuilder quarter;
    addRoadsterRearQuarter(quarter, -1.0f);
    int bottom = 0;
    float bottomRear = -1.0f;
    for (std::size_t i = quarterSkirtFirst * 3; i < (quarterSkirtFirst + skirtTriangles) * 3; ++i) {
        const Vector3 p = quarter.vertices[i].position;
        if (p.x != -0.105f) {
            continue;
        }
        ++bottom;
        bottomRear = std::fmax(bottomRear, p.z);
        const bool overArch = p.z > -0.375f && p.z < 0.237f;
        ASSERT_EQ(p.y, overArch ? 0.105f : -0.285f) << p.z;
    }
    EXPECT_GT(bottom, 0);
    // Behind body z 1.70 the tail is pulled forward by 0.035 + 0.06 clamp(2 (0.66 - h)):
    // 0.0908 at the skirt's foot (body height 0.195), about 0.036 at its top; ahead of
    // 1.42 nothing is pulled.
    const Bounds skirt = triangleBounds(quarter, quarterSkirtFirst, quarterSkirtFirst + skirtTriangles);
    EXPECT_NEAR(skirt.max.z, 0.615f - 0.0364f, 2e-4f);
    EXPECT_NEAR(bottomRear, 0.615f - 0.0908f, 1e-5f);
    const Bounds frontRows = triangleBounds(quarter, quarterSkirtFirst, quarterSkirtFirst + 16);
    EXPECT_EQ(frontRows.min.z, -0.615f);
}

}  // namespace
}  // namespace korvale
