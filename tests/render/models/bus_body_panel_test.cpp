/*
 * Checks the sheet-metal panels built by addBodyPanel and the rust holes that bodyPanelHoles
 * derives from a seed and a rust level. The holes live in the panel's own u and v parameters,
 * which the vertices carry as uv, so the tests can take a finished mesh and ask holeDistance and
 * rustValue about the same points. They cover when holes open, how the mesh is cut around them,
 * that size and placement do not shift them, and that a panel without holes is a closed shell.
 */
#include "render/models/bus_body_panel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::triangleCount;
using testing::triangleFaults;
using testing::windingNumber;

constexpr uint32_t backColor = packColor(166, 164, 143);

// By default u runs along -z and v upwards, so the front faces +x. The sheet is 0.02 thick.
MeshBuilder panel(uint32_t seed, float rust, Vector3 centre = {0, 0, 0}, Vector3 axisU = {0, 0, -1},
                  float width = 0.8f, float height = 0.6f)
{
    MeshBuilder mesh;
    addBodyPanel(mesh, busPaint, backColor, centre, axisU, {0, 1}, width, height, 0.02f, seed, rust);
    return mesh;
}

bool hasKind(const MeshBuilder& mesh, float kind)
{
    for (const MeshVertex& v : mesh.vertices) {
        if (v.materialKind == kind) {
            return true;
        }
    }
    return false;
}

// Seed 0 stays whole even at rust 0.95, while another seed stays whole just below 0.43, the level
// at which the next test finds a hole. Of the 368 triangles, 80 are front and 80 back, as counted
// further down, which leaves 208 for the borders.
TEST(BusBodyPanel, SoundMetalIsTheBareSampleGridWithoutRust)
{
    struct Case { uint32_t seed; float rust; };
    const Case cases[] = {{0, 0.0f}, {0, 0.95f}, {12345, 0.0f}, {12345, 0.4299f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seed);
        SCOPED_TRACE(c.rust);
        EXPECT_TRUE(bodyPanelHoles(c.seed, c.rust).empty());
        const MeshBuilder mesh = panel(c.seed, c.rust);
        EXPECT_EQ(triangleCount(mesh), 368u);
        EXPECT_FALSE(hasKind(mesh, 25.0f));
        for (const MeshVertex& v : mesh.vertices) {
            ASSERT_EQ(v.extra, 0.0f);
            ASSERT_EQ(v.materialKind, 20.0f);
        }
        EXPECT_EQ(triangleFaults(mesh), "");
        EXPECT_EQ(normalFaults(mesh), "");
    }
}

TEST(BusBodyPanel, HolesOpenAndWidenWithTheRustStage)
{
    for (const uint32_t seed : {1u, 77u, 0xdeadbeefu}) {
        SCOPED_TRACE(seed);
        const std::vector<CorrosionHole> one = bodyPanelHoles(seed, 0.43f);
        // Stops the test on a wrong count, since the lines below index the hole.
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0].radiusU, 0.065f);
        EXPECT_EQ(one[0].radiusV, 0.07f);
        EXPECT_EQ(one[0].centreV, 0.06f);
        EXPECT_GE(one[0].centreU, 0.15f);
        EXPECT_LE(one[0].centreU, 0.85f);
        EXPECT_GE(one[0].phase, 0.0f);
        EXPECT_LE(one[0].phase, 6.0f);

        const std::vector<CorrosionHole> two = bodyPanelHoles(seed, 0.72f);
        ASSERT_EQ(two.size(), 2u);
        // The same draws place the first hole; only its width grows.
        EXPECT_EQ(two[0].centreU, one[0].centreU);
        EXPECT_EQ(two[0].phase, one[0].phase);
        EXPECT_EQ(two[0].radiusU, 0.12f);
        EXPECT_EQ(two[0].radiusV, 0.07f);
        EXPECT_EQ(two[1].centreU, 0.86f);
        EXPECT_EQ(two[1].centreV, 0.12f);
        EXPECT_EQ(two[1].radiusU, 0.065f);
        EXPECT_EQ(two[1].radiusV, 0.12f);

        const MeshBuilder mesh = panel(seed, 0.72f);
        EXPECT_GT(triangleCount(mesh), 368u);
        EXPECT_TRUE(hasKind(mesh, 25.0f));
        // Sample points inside a hole are dropped; only the rim crossings, cut
        // linearly between sample points, may sit a little inside the outline.
        int crossings = 0;
        for (const MeshVertex& v : mesh.vertices) {
            // A sample point equals its nearest multiple of 1/32 in u and 1/20 in v exactly. For
            // example u = 0.51 rounds to 16/32 = 0.5, which differs, so that vertex is a rim
            // crossing.
            const bool samplePoint = std::round(v.uv.x * 32.0f) / 32.0f == v.uv.x &&
                                     std::round(v.uv.y * 20.0f) / 20.0f == v.uv.y;
            if (samplePoint) {
                // The distance is negative inside a hole and zero on its outline.
                ASSERT_GE(holeDistance(two, v.uv.x, v.uv.y), 0.0f);
            } else {
                ++crossings;
            }
        }
        EXPECT_GT(crossings, 0);
        // Every vertex carries the rust value of its own parameter point.
        for (const MeshVertex& v : mesh.vertices) {
            // Exact equality holds only if the mesh evaluates the same function at the uv it
            // stores.
            ASSERT_EQ(v.extra, rustValue(two, v.uv.x, v.uv.y));
        }
    }
    // The hole's place follows the seed.
    EXPECT_NE(bodyPanelHoles(1, 0.5f)[0].centreU, bodyPanelHoles(2, 0.5f)[0].centreU);
}

// The two panels differ in centre, direction and size but share seed and rust. Comparing by index
// also requires the vertices to come out in the same order.
TEST(BusBodyPanel, PanelsOfOneFinishHoldTheirHolesAtTheSameParameters)
{
    const MeshBuilder small = panel(4242, 0.8f, {1, 2, 3}, {0, 0, 1}, 0.3f, 0.4f);
    const MeshBuilder large = panel(4242, 0.8f, {-5, 0, 0}, {1, 0, 0}, 2.5f, 1.05f);
    ASSERT_EQ(small.vertices.size(), large.vertices.size());
    for (std::size_t i = 0; i < small.vertices.size(); ++i) {
        ASSERT_EQ(small.vertices[i].uv.x, large.vertices[i].uv.x);
        ASSERT_EQ(small.vertices[i].uv.y, large.vertices[i].uv.y);
        ASSERT_EQ(small.vertices[i].extra, large.vertices[i].extra);
        ASSERT_EQ(small.vertices[i].materialKind, large.vertices[i].materialKind);
    }
    const MeshBuilder again = panel(4242, 0.8f, {1, 2, 3}, {0, 0, 1}, 0.3f, 0.4f);
    // Building the same panel again must give the same vertices, so nothing may carry over between
    // calls.
    EXPECT_TRUE(again.vertices == small.vertices);
}

// The front normal is u × v: (0, 0, -1) × (0, 1, 0) gives +x, and reversing u gives -x.
TEST(BusBodyPanel, FrontFacesUCrossVAndTheBackLiesTheThicknessBehind)
{
    struct Case { Vector3 axisU; float normalX; };
    const Case cases[] = {{{0, 0, -1}, 1.0f}, {{0, 0, 1}, -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalX);
        const Vector3 centre{0.5f, 1.0f, 2.0f};
        const MeshBuilder mesh = panel(0, 0, centre, c.axisU);
        int fronts = 0;
        int backs = 0;
        for (const MeshVertex& v : mesh.vertices) {
            // Colour and normal together pick out the two faces, so the border triangles, which
            // face other ways, are not counted.
            if (v.color == busPaint && v.normal.x == c.normalX) {
                ASSERT_FLOAT_EQ(v.position.x, centre.x);
                ++fronts;
            } else if (v.color == backColor && v.normal.x == -c.normalX) {
                // For the +x case the front lies at x = 0.5 and the back at 0.48.
                ASSERT_FLOAT_EQ(v.position.x, centre.x - 0.02f * c.normalX);
                ++backs;
            }
        }
        EXPECT_EQ(fronts, 80 * 3);
        EXPECT_EQ(backs, 80 * 3);
        // A closed, outward-wound shell: the winding number is 1 inside the sheet
        // and 0 beside it.
        EXPECT_NEAR(windingNumber(mesh, {centre.x - 0.01 * c.normalX, centre.y, centre.z}), 1.0, 1e-6);
        EXPECT_NEAR(windingNumber(mesh, {centre.x + 0.01 * c.normalX, centre.y, centre.z}), 0.0, 1e-6);
    }
}

// Where a hole reaches the lower edge, the border must end on the rim, with no band left hanging
// across the opening.
TEST(BusBodyPanel, LowerBorderStopsAtTheHoleRims)
{
    const uint32_t seed = 99;
    const std::vector<CorrosionHole> holes = bodyPanelHoles(seed, 0.75f);
    const MeshBuilder mesh = panel(seed, 0.75f);
    auto d = [&](float u) { return holeDistance(holes, u, 0.0f); };
    // Triangles lying wholly on v = 0 are the lower border's bands, two per segment
    // of 1/32.
    std::size_t bandTriangles = 0;
    int rimEnds = 0;
    for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
        // The mesh has no index list, so triangle t owns vertices 3t to 3t + 2.
        const MeshVertex* v = &mesh.vertices[3 * t];
        if (v[0].uv.y != 0 || v[1].uv.y != 0 || v[2].uv.y != 0) {
            continue;
        }
        ++bandTriangles;
        for (int k = 0; k < 3; ++k) {
            const float u = v[k].uv.x;
            const float grid = u * 32.0f;
            // Scaling by 32 is exact in floating point, so a grid point can be recognised without
            // a tolerance.
            if (grid == std::floor(grid)) {
                EXPECT_GE(d(u), 0.0f);
                continue;
            }
            // Off the grid: the end moved to the crossing of its segment, on the rim.
            const float p = std::floor(grid) / 32.0f;
            const float q = (std::floor(grid) + 1.0f) / 32.0f;
            const float dp = d(p);
            const float dq = d(q);
            // One end of the segment must be inside a hole and the other outside. This also keeps
            // dp - dq below from being zero.
            ASSERT_TRUE((dp < 0) != (dq < 0));
            // Linear crossing: with dp = 0.3 and dq = -0.1 the end lies three quarters of the way
            // from p to q.
            EXPECT_NEAR(u, p + dp / (dp - dq) * (q - p), 1e-6f);
            EXPECT_EQ(v[k].materialKind, 25.0f);
            ++rimEnds;
        }
    }
    // No band lies on a segment wholly inside a hole.
    std::size_t open = 0;
    for (int k = 0; k < 32; ++k) {
        const float p = static_cast<float>(k) / 32.0f;
        const float q = static_cast<float>(k + 1) / 32.0f;
        // A segment with one end outside still has its band, only shortened, so it counts in full.
        if (!(d(p) < 0 && d(q) < 0)) {
            ++open;
        }
    }
    // Makes sure that a hole really swallows a whole segment, otherwise the count below would
    // prove little.
    EXPECT_LT(open, 32u);
    EXPECT_EQ(bandTriangles, 2 * open);
    // A band is two triangles sharing a diagonal, so the two corners at a moved end are used three
    // times. Four such ends give 12.
    EXPECT_GE(rimEnds, 4 * 3);
}

}  // namespace
}  // namespace korvale
