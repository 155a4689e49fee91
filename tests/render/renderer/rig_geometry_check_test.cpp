// The coyote rig check: shell topology of a closed and a cut surface, and the check
// of the library rigs with its pose sweep leaving the skinned rig at rest.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/renderer/model_library.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_impl.h"
#include "render/renderer/rig_geometry_check.h"
#include "sim/creatures/wildlife.h"
#include "tests/gfx/window_fixture.h"

namespace korvale {
namespace {

// A closed, outward-wound octahedron: six vertices, eight faces.
std::vector<RigFace> octahedron()
{
    // 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z
    return {{0, 2, 4, 19}, {4, 2, 1, 19}, {1, 2, 5, 19}, {5, 2, 0, 19},
            {4, 3, 0, 19}, {1, 3, 4, 19}, {5, 3, 1, 19}, {0, 3, 5, 19}};
}

TEST(RigShell, ClosedShellHasNoOpenEdgesAndACutFaceOpensThree)
{
    struct Case {
        const char* name;
        std::vector<RigFace> faces;
        uint64_t shellFaces;
        int32_t components, boundary, nonmanifold, winding;
    };
    std::vector<RigFace> cut = octahedron();
    cut.erase(cut.begin() + 3);
    std::vector<RigFace> flipped = octahedron();
    std::swap(flipped[0].i1, flipped[0].i2);
    std::vector<RigFace> twoShells = octahedron();
    for (RigFace f : octahedron()) {
        twoShells.push_back({f.i0 + 6, f.i1 + 6, f.i2 + 6, 19});
    }
    std::vector<RigFace> withDetail = octahedron();
    withDetail.push_back({0, 2, 9, 7});  // a detail after the shell is not part of it
    const Case cases[] = {
        {"closed", octahedron(), 8, 1, 0, 0, 0},
        {"one face cut out", cut, 7, 1, 3, 3, 3},
        {"one face wound backwards", flipped, 8, 1, 0, 0, 3},
        {"two shells", twoShells, 16, 2, 0, 0, 0},
        {"shell then details", withDetail, 8, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigGeometryReport report;
        tallyRigShell(report, c.faces, c.shellFaces);
        EXPECT_EQ(report.shellComponents, c.components);
        EXPECT_EQ(report.boundaryEdges, c.boundary);
        EXPECT_EQ(report.nonmanifoldEdges, c.nonmanifold);
        EXPECT_EQ(report.windingErrors, c.winding);
    }
}

class RigGeometry : public gfxtest::WindowTest {};

TEST_F(RigGeometry, LibraryCoyoteIsOneClosedShellThatStaysWeldedThroughTheSweep)
{
    Renderer renderer;
    Renderer::Impl& r = *renderer.impl;
    loadWildlifeRigs(r);
    ASSERT_GT(r.coyoteRig.shellFaceCount, 0u);
    const int32_t posesBefore = r.coyoteRig.poseUpdates;

    const RigGeometryReport report = renderer.rigGeometryCheck();
    EXPECT_EQ(report.poseSamples, 128);
    EXPECT_EQ(report.bones, 13);
    EXPECT_EQ(report.shellComponents, 1);
    EXPECT_EQ(report.boundaryEdges, 0);
    EXPECT_EQ(report.nonmanifoldEdges, 0);
    EXPECT_EQ(report.windingErrors, 0);
    EXPECT_EQ(report.maximumWeldGap, 0.0f);
    EXPECT_EQ(report.maximumUvGap, 0.0f);
    EXPECT_TRUE(report.posedFacesFinite);
    EXPECT_TRUE(report.posedFacesNotDegenerate);
    EXPECT_TRUE(report.geometryFinite);
    EXPECT_TRUE(report.normalsUnit);
    EXPECT_GT(report.detailedTriangles, 0);
    EXPECT_GT(report.preservedTriangles, 0);
    EXPECT_GT(report.flatFaces, report.detailedTriangles / 2);
    EXPECT_GT(report.tan, 0);
    EXPECT_GT(report.cream, 0);
    EXPECT_GE(report.poseSweepMs, 0.0f);
    // The sweep's poses were all different, then the rest pose once more.
    EXPECT_EQ(r.coyoteRig.poseUpdates, posesBefore + 129);
    WildlifeAnimal rest;
    rest.health = 0.0f;
    rest.randomState = 0;
    EXPECT_EQ(r.coyoteRig.lastPoseKey, creaturePoseKey(rest));
}

}  // namespace
}  // namespace korvale
