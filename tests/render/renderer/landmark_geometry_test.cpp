// The landmark geometry of the set-up: the eight-sided prism, the station's roof and
// ladder, the water tower's staves and rungs, the pads, the far site models and the
// unit cubes, all checked on the CPU lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "render/renderer/landmark_geometry.h"
#include "tests/render/mesh/mesh_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::toPoint;
using testing::windingNumber;

// Builds each landmark mesh in memory and checks it by measurement instead of against a stored
// vertex list. boundsOf gives the extent of a whole mesh, while trianglesOf picks the triangles of
// one colour out of a merged mesh so that a single kind of piece can be examined. clusterMeans
// then turns the heights of such triangles into one height per rung. Vertex lists are read as
// plain triples, three vertices to a triangle. The tests share no state and can run in any order.
struct Bounds {
    // The limits start inside out, so the first vertex replaces both of them. A mesh without
    // vertices keeps them inverted, which is why the pad and far tests assert that the list is not
    // empty before measuring.
    Vector3 min{1e9f, 1e9f, 1e9f};
    Vector3 max{-1e9f, -1e9f, -1e9f};
};

Bounds boundsOf(const MeshBuilder& mesh)
{
    Bounds b;
    for (const MeshVertex& v : mesh.vertices) {
        b.min = {std::fmin(b.min.x, v.position.x), std::fmin(b.min.y, v.position.y), std::fmin(b.min.z, v.position.z)};
        b.max = {std::fmax(b.max.x, v.position.x), std::fmax(b.max.y, v.position.y), std::fmax(b.max.z, v.position.z)};
    }
    return b;
}

// Triangles of one colour, as their three corners.
struct Triangle {
    Vector3 a, b, c;
    Vector3 min() const
    {
        return {std::fmin(a.x, std::fmin(b.x, c.x)), std::fmin(a.y, std::fmin(b.y, c.y)),
                std::fmin(a.z, std::fmin(b.z, c.z))};
    }
    Vector3 max() const
    {
        return {std::fmax(a.x, std::fmax(b.x, c.x)), std::fmax(a.y, std::fmax(b.y, c.y)),
                std::fmax(a.z, std::fmax(b.z, c.z))};
    }
    Vector3 centroid() const
    {
        return {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
    }
};

// Only the first corner's colour is compared, so a triangle has to be of one colour to be sorted
// correctly.
std::vector<Triangle> trianglesOf(const MeshBuilder& mesh, uint32_t color)
{
    std::vector<Triangle> out;
    // Adding 2 to the index instead of subtracting from the size keeps an empty list from wrapping
    // round. With 7 vertices the loop visits 0 and 3 and leaves the odd one out.
    for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3) {
        if (mesh.vertices[i].color == color) {
            out.push_back({mesh.vertices[i].position, mesh.vertices[i + 1].position, mesh.vertices[i + 2].position});
        }
    }
    return out;
}

// Means of the runs of sorted values that lie within gap of their neighbour.
std::vector<float> clusterMeans(std::vector<float> values, float gap)
{
    std::sort(values.begin(), values.end());
    std::vector<float> means;
    float sum = 0;
    int count = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The gap is measured to the previous value, not to the start of the run, so a run may
        // grow wider than gap. With gap 0.1 the heights 0.29, 0.31 and 0.64 split once, giving
        // means of 0.30 and 0.64. At i = 0 count is still 0, which keeps values[i - 1] from being
        // read.
        if (count > 0 && values[i] - values[i - 1] > gap) {
            means.push_back(sum / static_cast<float>(count));
            sum = 0;
            count = 0;
        }
        sum += values[i];
        ++count;
    }
    // No wider gap follows the last run, so it is closed here. Empty input has no run and returns
    // an empty list.
    if (count > 0) {
        means.push_back(sum / static_cast<float>(count));
    }
    return means;
}

TEST(OctagonPrism, EightSideQuadsAndTwoFansAroundAClosedOutwardSolid)
{
    MeshBuilder prism;
    addOctagonPrism(prism, packColor(1, 2, 3), 1, 2.0f, -1.0f, 0.3f, 0.5f, 0.6f, 0.2f, 0.1f, 0.9f);
    // Eight side quads make 16 triangles and two caps of eight make another 16, hence 32.
    ASSERT_EQ(prism.vertices.size(), 32u * 3u);
    EXPECT_EQ(normalFaults(prism), "");
    // A closed surface with outward triangles winds once around a point inside it and not at all
    // around one outside. Both points lie on the prism's axis, at heights 0.5 and 1.5, and the top
    // is at 0.9.
    EXPECT_NEAR(windingNumber(prism, {2.0, 0.5, -1.0}), 1.0, 1e-6);
    EXPECT_NEAR(windingNumber(prism, {2.0, 1.5, -1.0}), 0.0, 1e-6);

    int sides = 0, up = 0, down = 0;
    for (std::size_t i = 0; i < prism.vertices.size(); i += 3) {
        const Vector3 n = prism.vertices[i].normal;
        // A slanted triangle falls into none of the three groups, so the totals below also show
        // that no face is tilted.
        if (std::fabs(n.y) < 1e-6f) {
            ++sides;
        } else if (n.y > 0.999f) {
            ++up;
        } else if (n.y < -0.999f) {
            ++down;
        }
    }
    EXPECT_EQ(sides, 16);  // eight quads
    EXPECT_EQ(up, 8);
    EXPECT_EQ(down, 8);

    // The outline's corners are exactly the eight given points.
    std::set<std::pair<long, long>> corners;
    for (const MeshVertex& v : prism.vertices) {
        // The caps' centre vertices lie on the axis and are not part of the outline.
        if (v.position.x != 2.0f || v.position.z != -1.0f) {
            // Offsets are rounded to thousandths, so that float error in 2.6 - 2.0 still gives 600
            // and equal corners merge in the set.
            corners.insert({std::lround((v.position.x - 2.0f) * 1000), std::lround((v.position.z + 1.0f) * 1000)});
        }
    }
    const std::set<std::pair<long, long>> expected = {{-300, -500}, {300, -500}, {600, -200}, {600, 200},
                                                      {300, 500},   {-300, 500}, {-600, 200}, {-600, -200}};
    EXPECT_EQ(corners, expected);
}

TEST(StationMesh, CorrugatedRoofOf84RidgesAndABackLadderOf11Rungs)
{
    const MeshBuilder station = buildStationMesh();
    EXPECT_EQ(normalFaults(station), "");

    int roofTriangles = 0;
    for (const Triangle& t : trianglesOf(station, packColor(130, 136, 121))) {
        // Other pieces may share the roof's colour, so the height band from 3.75 to 3.80 narrows
        // the choice to the corrugated sheet.
        if (t.min().y >= 3.749f && t.max().y <= 3.801f) {
            ++roofTriangles;
        }
    }
    // Each of the 84 ridges has two slopes, which makes 168 strips of two triangles.
    EXPECT_EQ(roofTriangles, 2 * 168);

    // Rungs: side strips that run the ladder's width at the back wall.
    std::vector<float> rungHeights;
    int rungSides = 0;
    for (const Triangle& t : trianglesOf(station, packColor(53, 56, 50))) {
        const bool atLadder = t.min().x > 6.4f && t.max().x < 7.1f && std::fabs(t.centroid().z + 16.3f) < 0.03f;
        // A rung's side triangle is long in x and nearly flat in y. This leaves out triangles of
        // the same colour that are short across or tall.
        if (atLadder && t.max().x - t.min().x > 0.5f && t.max().y - t.min().y < 0.05f) {
            ++rungSides;
            rungHeights.push_back(t.centroid().y);
        }
    }
    // Sixteen long triangles a rung is what eight side quads give.
    EXPECT_EQ(rungSides, 11 * 16);
    const std::vector<float> heights = clusterMeans(rungHeights, 0.1f);
    // Eleven rungs from 0.3 to 3.7 are 0.34 apart on average, well over the clustering gap of 0.1,
    // so neighbouring rungs cannot merge.
    ASSERT_EQ(heights.size(), 11u);
    EXPECT_NEAR(heights.front(), 0.3f, 0.005f);
    EXPECT_NEAR(heights.back(), 3.7f, 0.005f);

    // The shop stands behind z = -4.6, the canopy and its sign posts before it.
    const Bounds b = boundsOf(station);
    EXPECT_NEAR(b.min.z, -16.35f, 0.01f);
    EXPECT_NEAR(b.max.y, 6.04f + 0.001f, 0.01f);
    EXPECT_NEAR(b.min.x, -10.8f - 0.2f, 0.15f);  // the leaning board
}

TEST(WaterTowerMesh, ThirtyTwoStavesAroundTheTankAndThirtyTwoLadderRungs)
{
    const MeshBuilder tower = buildWaterTowerMesh();
    EXPECT_EQ(normalFaults(tower), "");

    std::set<long> staveAngles;
    for (const Triangle& t : trianglesOf(tower, packColor(166, 150, 118))) {
        // Height alone separates the long staves from shorter pieces in the same colour.
        if (t.max().y - t.min().y > 2.8f) {
            const Vector3 c = t.centroid();
            EXPECT_NEAR(std::hypot(c.x, c.z), 3.412f, 0.02f);
            // The angle becomes a count of 11.25 degree steps from -16 to 16, and the mask folds
            // it into 0 to 31: -1 becomes 31, and both -16 and 16 become 16. A set of 32 therefore
            // means that no position around the tank is bare.
            staveAngles.insert(std::lround(std::atan2(c.z, c.x) / (3.14159265f / 16.0f)) & 31);
        }
    }
    EXPECT_EQ(staveAngles.size(), 32u);

    std::vector<float> rungHeights;
    for (const Triangle& t : trianglesOf(tower, packColor(128, 123, 103))) {
        // This ladder's rungs run along z, so length is measured there and x fixes the place.
        if (t.max().z - t.min().z > 0.5f && t.max().z - t.min().z < 0.7f && std::fabs(t.centroid().x - 3.56f) < 0.03f) {
            rungHeights.push_back(t.centroid().y);
        }
    }
    const std::vector<float> heights = clusterMeans(rungHeights, 0.1f);
    // From 0.45 to 10.06 there are 31 steps of 0.31 on average.
    ASSERT_EQ(heights.size(), 32u);
    EXPECT_NEAR(heights.front(), 0.45f, 0.005f);
    EXPECT_NEAR(heights.back(), 10.06f, 0.005f);

    const Bounds b = boundsOf(tower);
    EXPECT_NEAR(b.max.y, 11.32f, 0.001f);
    EXPECT_NEAR(b.min.y, 0.0f, 0.001f);
}

TEST(SitePads, UnderTheFourLandmarksOnlyFromAMetreDownToTheGround)
{
    struct Case {
        int kind;
        Vector3 min, max;
    };
    const Case cases[] = {
        {0, {-8.25f, -1.1f, -16.25f}, {8.25f, 0.0f, -4.75f}},
        {1, {-8.25f, -1.1f, -5.2f}, {8.25f, 0.0f, 5.2f}},
        {2, {-3.43f, -1.1f, -3.43f}, {3.43f, 0.0f, 3.43f}},
        {3, {-7.2f, -1.1f, -6.2f}, {7.2f, 0.0f, 4.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder pad = buildSitePadMesh(c.kind);
        ASSERT_FALSE(pad.vertices.empty());
        const Bounds b = boundsOf(pad);
        for (const auto& [got, want] : {std::pair{b.min, c.min}, std::pair{b.max, c.max}}) {
            EXPECT_NEAR(got.x, want.x, 1e-4f);
            EXPECT_NEAR(got.y, want.y, 1e-4f);
            EXPECT_NEAR(got.z, want.z, 1e-4f);
        }
        for (const MeshVertex& v : pad.vertices) {
            EXPECT_EQ(v.color, packColor(120, 113, 93));
        }
    }
    // The tower's pad is four footings, each a closed prism.
    const MeshBuilder footings = buildSitePadMesh(2);
    EXPECT_EQ(footings.vertices.size(), 4u * 32u * 3u);
    // The first point lies inside one corner footing; the second, midway between the four, must be
    // open.
    EXPECT_NEAR(windingNumber(footings, {3.0, -0.5, -3.0}), 1.0, 1e-6);
    EXPECT_NEAR(windingNumber(footings, {0.0, -0.5, 0.0}), 0.0, 1e-6);
    for (const int kind : {-1, 4, 14}) {
        EXPECT_TRUE(buildSitePadMesh(kind).vertices.empty()) << kind;
    }
}

TEST(SiteFarMeshes, BlocksAndFramesByKindAndNothingForTheKindsWithoutOne)
{
    struct Case {
        int kind;
        float maxX;  // widest reach across
        float maxY;  // highest point
        // Kinds 4 and 7 have round pieces with few sides and get 0.05; the others are held to a
        // centimetre.
        float tolerance;
    };
    const Case cases[] = {
        {4, 5.0f, 3.1f, 0.05f},           // ten-sided tank reaches x = 5, posts 3.1 high
        {5, 5.4f, 4.9f, 0.01f},           // eaves of the gable roof; chimney top
        {6, 7.25f, 3.6f + 0.79f, 0.01f},  // plinth; sign top
        {7, 5.0f, 3.2f, 0.05f},           // arches of thin three-sided tubes
        {8, 7.25f, 3.25f, 0.01f},         // plinth; flat roof
        {11, 12.25f, 5.9f, 0.01f},        // plinth; billboard
        {12, 7.25f, 3.99f, 0.01f},
        {13, 8.25f, 3.99f, 0.01f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const MeshBuilder far = buildSiteFarMesh(c.kind);
        ASSERT_FALSE(far.vertices.empty());
        EXPECT_EQ(normalFaults(far), "");
        const Bounds b = boundsOf(far);
        EXPECT_NEAR(b.max.x, c.maxX, c.tolerance);
        EXPECT_NEAR(b.max.y, c.maxY, c.tolerance);
    }
    for (const int kind : {0, 3, 9, 10, 14}) {
        EXPECT_TRUE(buildSiteFarMesh(kind).vertices.empty()) << kind;
    }
    // Front panels face the street (+z) in their panel colour.
    int panel = 0;
    // The range loop keeps the temporary mesh alive until it ends, because it binds to a member of
    // it.
    for (const MeshVertex& v : buildSiteFarMesh(5).vertices) {
        if (v.color == packColor(83, 104, 100)) {
            EXPECT_NEAR(v.position.z, 4.12f, 1e-5f);
            EXPECT_GT(v.normal.z, 0.999f);
            ++panel;
        }
    }
    // Six vertices are the two triangles of a single quad.
    EXPECT_EQ(panel, 6);
}

TEST(UnitBoxes, MetreCubesInTimberAndRoofMetal)
{
    for (const bool roof : {false, true}) {
        const MeshBuilder cube = buildUnitBoxMesh(roof);
        // Six faces of two triangles, with no vertex shared between them.
        ASSERT_EQ(cube.vertices.size(), 36u);
        const Bounds b = boundsOf(cube);
        EXPECT_FLOAT_EQ(b.min.x, -0.5f);
        EXPECT_FLOAT_EQ(b.max.y, 0.5f);
        EXPECT_EQ(cube.vertices[0].color, roof ? packColor(101, 118, 112) : packColor(119, 91, 60));
        EXPECT_EQ(cube.vertices[0].materialKind, roof ? 3.0f : 2.0f);
        EXPECT_NEAR(windingNumber(cube, {0, 0, 0}), 1.0, 1e-6);
    }
}

}  // namespace
}  // namespace korvale
