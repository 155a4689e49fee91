/*
 * Tests how the soft top's mesh moves as the fold fraction runs from 0, raised, to 1, folded. Most
 * checks build the top at some fraction and compare it vertex by vertex with the raised build,
 * which works only because the number and order of vertices stay fixed. Expected positions come
 * from the fold functions, which use body coordinates, so points pass through bodyOf, the fold
 * rule and then modelOf. The final test drives the bow tube builder by itself, including the
 * vertex ranges it records.
 */
#include "render/models/roadster_soft_top.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/models/soft_top_bow_tubes.h"
#include "sim/mechanics/soft_top_fold.h"
#include "tests/render/models/roadster_mesh_checks.h"
#include "world/vec.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::triangleBounds;
using testing::triangleFaults;

// Triangle runs of the top, in the order they are appended.
constexpr std::size_t bowsFirst = 2192;      // three bows of 384
// The start follows from the bows: 2192 + 3 * 384 = 3344.
constexpr std::size_t leftLinksFirst = 3344; // three links of 48, then the left bracket (44)
// The left side takes 144 link triangles and 44 for its bracket, so the right side starts at 3344
// + 188 = 3532 and repeats the same layout.
constexpr std::size_t rightLinksFirst = 3532;
constexpr std::size_t linkTriangles = 144;
constexpr std::size_t bracketTriangles = 44;
constexpr std::size_t railStudsFirst = 4340;  // nine studs of 32
constexpr std::size_t latchesFirst = 4628;    // two latches of 44, last in the list
// The latches end the list at 4628 + 2 * 44 = 4716 triangles, which is 14148 vertices. A component
// that changes size shifts the runs after it, so these constants must be updated together.
constexpr std::size_t vertexCount = 14148;

// Shifts a model point into body coordinates. Widening to double before adding keeps the offsets
// from being rounded to float.
Vec3 bodyOf(Vector3 p)
{
    return {double(p.x), double(p.y) + 0.98, double(p.z) + 0.18};
}

// The inverse of bodyOf. The offset is subtracted in double and the result narrowed last; the
// exact comparisons below depend on that order of rounding.
Vector3 modelOf(const Vec3& q)
{
    return {float(q.x), float(q.y - 0.98), float(q.z - 0.18)};
}

// Has no tolerance on purpose, to prove that a vertex did not move at all or followed exactly the
// same rule. A NaN coordinate makes it false.
bool samePoint(Vector3 a, Vector3 b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// Takes a vertex index, not a triangle index. The brackets are left out: on the left, triangles
// 3344 to 3487 count as links and 3488 onward do not.
bool onSideLink(std::size_t vertex)
{
    const std::size_t t = vertex / 3;
    return (t >= leftLinksFirst && t < leftLinksFirst + linkTriangles) ||
           (t >= rightLinksFirst && t < rightLinksFirst + linkTriangles);
}

TEST(RoadsterSoftTop, EveryFoldKeepsTheLayoutAndSoundTriangles)
{
    const MeshBuilder raised = buildRoadsterTopMesh(0.0f);
    ASSERT_EQ(raised.vertices.size(), vertexCount);
    // Twenty-one fractions in steps of 0.05, both ends included.
    for (int j = 0; j <= 20; ++j) {
        const float f = float(j) / 20.0f;
        SCOPED_TRACE(f);
        const MeshBuilder top = buildRoadsterTopMesh(f);
        ASSERT_EQ(top.vertices.size(), vertexCount);
        EXPECT_EQ(triangleFaults(top, 0.005, 1e-10), "");
        for (std::size_t i = 0; i < vertexCount; ++i) {
            // Folding may change positions but not a vertex's colour, material or u coordinate.
            // Assertions are used so that one shifted run stops the test instead of reporting
            // thousands of vertices.
            ASSERT_EQ(top.vertices[i].color, raised.vertices[i].color) << i;
            ASSERT_EQ(top.vertices[i].materialKind, raised.vertices[i].materialKind) << i;
            ASSERT_EQ(top.vertices[i].uv.x, raised.vertices[i].uv.x) << i;
        }
    }
}

TEST(RoadsterSoftTop, FractionsOutsideTheRangeClampAndRebuildsRepeat)
{
    const MeshBuilder raised = buildRoadsterTopMesh(0.0f);
    const MeshBuilder folded = buildRoadsterTopMesh(1.0f);
    EXPECT_TRUE(buildRoadsterTopMesh(-0.5f).vertices == raised.vertices);
    // NaN fails ordinary range comparisons, so it needs its own check: it must give the raised
    // top, not NaN positions.
    EXPECT_TRUE(buildRoadsterTopMesh(std::numeric_limits<float>::quiet_NaN()).vertices == raised.vertices);
    EXPECT_TRUE(buildRoadsterTopMesh(1.5f).vertices == folded.vertices);
    EXPECT_TRUE(buildRoadsterTopMesh(0.35f).vertices == buildRoadsterTopMesh(0.35f).vertices);
    // Shows that the fraction really has an effect inside the range; a builder that ignored it
    // would pass the repeat check above.
    EXPECT_FALSE(buildRoadsterTopMesh(0.35f).vertices == buildRoadsterTopMesh(0.4f).vertices);
}

TEST(RoadsterSoftTop, RaisedItClosesTheCockpitAndFoldedItPacksLow)
{
    const Bounds raised = triangleBounds(buildRoadsterTopMesh(0.0f), 0, vertexCount / 3);
    const Bounds folded = triangleBounds(buildRoadsterTopMesh(1.0f), 0, vertexCount / 3);
    // Adding 0.98 turns model height into body height, so the raised top must peak between 1.29
    // and 1.32 and the folded one stay below 0.86.
    EXPECT_GT(raised.max.y + 0.98f, 1.29f);
    EXPECT_LT(raised.max.y + 0.98f, 1.32f);
    EXPECT_LT(folded.max.y + 0.98f, 0.86f);
    // Folded, the packet lies behind the seats.
    EXPECT_GT(folded.min.z + 0.18f, 0.2f);
}

TEST(RoadsterSoftTop, OnlyTheSideLinksMoveAcross)
{
    const MeshBuilder raised = buildRoadsterTopMesh(0.0f);
    for (const float f : {0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(f);
        const MeshBuilder top = buildRoadsterTopMesh(f);
        for (std::size_t i = 0; i < vertexCount; ++i) {
            if (!onSideLink(i)) {
                // Folding acts in the y and z plane for everything but the links, so x must match
                // the raised build exactly.
                ASSERT_EQ(top.vertices[i].position.x, raised.vertices[i].position.x) << i;
            }
        }
    }
    // The header's links swing their elbows in toward the centreline.
    const MeshBuilder folded = buildRoadsterTopMesh(1.0f);
    EXPECT_LT(triangleBounds(folded, rightLinksFirst, rightLinksFirst + 48).min.x, 0.15f);
    EXPECT_GT(triangleBounds(folded, leftLinksFirst, leftLinksFirst + 48).max.x, -0.15f);
    // The raised link stays beyond 0.4 from the centreline, which shows that the inward reach
    // measured above comes from folding.
    EXPECT_GT(triangleBounds(raised, rightLinksFirst, rightLinksFirst + 48).min.x, 0.4f);
}

TEST(RoadsterSoftTop, BracketsAndPivotsStayWhileLatchesAndStudsRideTheCloth)
{
    const MeshBuilder raised = buildRoadsterTopMesh(0.0f);
    for (const float f : {0.3f, 0.75f, 1.0f}) {
        SCOPED_TRACE(f);
        const MeshBuilder top = buildRoadsterTopMesh(f);
        for (const std::size_t first : {leftLinksFirst, rightLinksFirst}) {
            // The bracket directly follows its side's three links, for example at 3344 + 144 =
            // 3488 on the left.
            const std::size_t bracket = first + linkTriangles;
            for (std::size_t i = bracket * 3; i < (bracket + bracketTriangles) * 3; ++i) {
                ASSERT_TRUE(samePoint(top.vertices[i].position, raised.vertices[i].position)) << i;
            }
            // Each link's first tube starts its first cap at the link's pivot.
            for (std::size_t m = 0; m < 3; ++m) {
                // Skips two side triangles, or six vertices, to reach the first vertex of the
                // start cap, which is its centre.
                const std::size_t pivot = (first + 48 * m) * 3 + 6;
                EXPECT_TRUE(samePoint(top.vertices[pivot].position, raised.vertices[pivot].position));
                const int32_t side = first == leftLinksFirst ? -1 : 1;
                const Vector3 expected = modelOf(softTopSideLinkage(side, int32_t(m), f)[0]);
                EXPECT_NEAR(top.vertices[pivot].position.x, expected.x, 1e-6f);
                EXPECT_NEAR(top.vertices[pivot].position.y, expected.y, 1e-6f);
                EXPECT_NEAR(top.vertices[pivot].position.z, expected.z, 1e-6f);
            }
        }
        // Latches and rail studs follow the cloth rule, bows their own bow.
        for (const std::size_t t : {latchesFirst, latchesFirst + 87, railStudsFirst, railStudsFirst + 200}) {
            // Offset 87 is the last triangle of the second latch, and 200 falls in the seventh
            // stud, since 200 / 32 is 6. Samples therefore cover more than the first item of a
            // run.
            const std::size_t i = t * 3 + 1;
            const Vector3 expected = modelOf(softTopFabricPoint(f, bodyOf(raised.vertices[i].position)));
            EXPECT_TRUE(samePoint(top.vertices[i].position, expected)) << t;
            // Without this, a fold rule that left the point in place would satisfy the check
            // above.
            EXPECT_FALSE(samePoint(top.vertices[i].position, raised.vertices[i].position)) << t;
        }
        for (std::size_t bow = 0; bow < 3; ++bow) {
            const std::size_t i = (bowsFirst + 384 * bow + 100) * 3;
            const Vector3 expected = modelOf(softTopBowPoint(int32_t(bow), f, bodyOf(raised.vertices[i].position)));
            EXPECT_TRUE(samePoint(top.vertices[i].position, expected)) << bow;
        }
    }
}

TEST(SoftTopBowTubes, RecordsRangesAndMovesOnlyBows)
{
    const uint32_t colour = packColor(92, 96, 89);
    const std::vector<Vector3> single = {{0.1f, 1.2f, 0.0f}};
    const std::vector<Vector3> pair = {{-0.3f, 1.2f, -0.1f}, {0.3f, 1.21f, -0.1f}};
    struct Case { const char* name; std::vector<Vector3> points; int32_t bow; std::size_t added; bool recorded; };
    // Bow numbers from 0 up and the value -2 record a range, while other negative values add the
    // tube without one. A single point makes no tube, yet still records an empty range, here from
    // 3 to 3.
    const Case cases[] = {
        {"one point, bow 0", single, 0, 0, true},
        {"one point, frame chain", single, -2, 0, true},
        {"one point, other negative", single, -1, 0, false},
        {"two points, bow 1", pair, 1, 72, true},
        {"two points, frame chain", pair, -2, 72, true},
        {"two points, other negative", pair, -3, 72, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeshBuilder mesh;
        // Existing geometry and an existing range prove that the tube is appended: its range
        // starts at vertex 3, not 0, and ends at 75 for two points.
        mesh.addTriangle(colour, 21, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});
        std::vector<SoftTopFrameRange> ranges = {{0, 3}};
        addSoftTopBowTubes(mesh, 0.5f, ranges, c.points, colour, 21, c.bow, 0.0075f);
        EXPECT_EQ(mesh.vertices.size(), 3 + c.added);
        ASSERT_EQ(ranges.size(), c.recorded ? 2u : 1u);
        if (c.recorded) {
            EXPECT_EQ(ranges[1], (SoftTopFrameRange{3, 3 + c.added}));
        }
    }

    // A bow's tube lands where the bow carries each raised vertex; normals stay.
    MeshBuilder rest;
    MeshBuilder moved;
    std::vector<SoftTopFrameRange> ranges;
    addSoftTopBowTubes(rest, 0.0f, ranges, pair, colour, 21, 1, 0.0075f);
    addSoftTopBowTubes(moved, 0.5f, ranges, pair, colour, 21, 1, 0.0075f);
    ASSERT_EQ(rest.vertices.size(), moved.vertices.size());
    // The input points are in body coordinates, while the mesh is in model coordinates: height 1.2
    // becomes 0.22.
    EXPECT_NEAR(rest.vertices[6].position.y, 1.2f - 0.98f, 1e-6f);  // the start cap's centre
    for (std::size_t i = 0; i < rest.vertices.size(); ++i) {
        const Vector3 expected = modelOf(softTopBowPoint(1, 0.5f, bodyOf(rest.vertices[i].position)));
        ASSERT_TRUE(samePoint(moved.vertices[i].position, expected)) << i;
        ASSERT_TRUE(samePoint(moved.vertices[i].normal, rest.vertices[i].normal)) << i;
    }
}

}  // namespace
}  // namespace korvale
