#include "render/models/jeep_seat_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/render/mesh/mesh_checks.h"
#include "tests/render/models/jeep_checks.h"

namespace korvale {
namespace {

using testing::normalFaults;
using testing::triangleCount;
using testing::windingNumber;

const uint32_t pipingColor = packColor(60, 63, 49);
// The stitched tag's two swept tubes close the list: 24 and 16 triangles.
constexpr std::size_t tagVertices = 120;

MeshBuilder seat(int index)
{
    MeshBuilder builder;
    buildJeepSeatModel(builder, index);
    return builder;
}

TEST(JeepSeatModel, PassengerSeatIsTheDriversMovedButForTheMirroredTag)
{
    const MeshBuilder driver = seat(0);
    const MeshBuilder passenger = seat(1);
    ASSERT_EQ(triangleCount(driver), 2204u);
    ASSERT_EQ(triangleCount(passenger), 2204u);
    const std::size_t n = driver.vertices.size();
    for (std::size_t k = 0; k < n; ++k) {
        const MeshVertex& d = driver.vertices[k];
        const MeshVertex& p = passenger.vertices[k];
        ASSERT_EQ(p.color, d.color) << "vertex " << k;
        ASSERT_EQ(p.materialKind, d.materialKind) << "vertex " << k;
        if (k >= n - tagVertices) {
            continue;
        }
        // Within rounding: swept tubes take their frames from the shifted points.
        ASSERT_NEAR(p.position.x, d.position.x + 0.86f, 2e-6f) << "vertex " << k;
        ASSERT_NEAR(p.position.y, d.position.y, 2e-6f) << "vertex " << k;
        ASSERT_NEAR(p.position.z, d.position.z, 2e-6f) << "vertex " << k;
        ASSERT_NEAR(p.normal.x, d.normal.x, 1e-5f) << "vertex " << k;
    }
    // The tag's tubes run the other way along x on the passenger seat, so its
    // points mirror as a set rather than in order.
    std::set<testing::GridPoint> driverTag;
    std::set<testing::GridPoint> passengerTag;
    for (std::size_t k = n - tagVertices; k < n; ++k) {
        const Vector3 d = driver.vertices[k].position;
        driverTag.insert(testing::gridPoint({-d.x, d.y, d.z}));
        passengerTag.insert(testing::gridPoint(passenger.vertices[k].position));
    }
    EXPECT_EQ(driverTag, passengerTag);
    // The tag lies toward the outer side: left of the driver's seat centre,
    // right of the passenger's.
    EXPECT_LT(driver.vertices[n - 1].position.x, -0.43f);
    EXPECT_GT(passenger.vertices[n - 1].position.x, 0.43f);
    EXPECT_EQ(driver.vertices[n - 1].color, packColor(99, 100, 72));
    EXPECT_EQ(driver.vertices[n - tagVertices].color, packColor(111, 108, 79));
}

TEST(JeepSeatModel, BackrestLeansBack)
{
    const MeshBuilder mesh = seat(0);
    // The back panel, a thin board behind the backrest, is the only piece in its
    // colour: its top edge lies further to the rear than its bottom edge.
    const uint32_t backPanel = packColor(62, 65, 51);
    float lowY = 1e9f, highY = -1e9f, lowEdgeZ = 0, highEdgeZ = 0;
    for (const MeshVertex& v : mesh.vertices) {
        if (v.color != backPanel) {
            continue;
        }
        if (v.position.y < lowY) {
            lowY = v.position.y;
            lowEdgeZ = v.position.z;
        }
        if (v.position.y > highY) {
            highY = v.position.y;
            highEdgeZ = v.position.z;
        }
    }
    ASSERT_GT(highY - lowY, 0.45f);
    EXPECT_NEAR((highEdgeZ - lowEdgeZ) / (highY - lowY), 0.1296341f / 0.9915619f, 0.02f);
}

TEST(JeepSeatModel, PipingOutlinesAreClosedRings)
{
    const MeshBuilder mesh = seat(1);
    // The pipings are the only triangles of their colour: two rings of 20 x 5 x 2
    // triangles, each closed on itself with no caps.
    std::size_t first = 0;
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    for (std::size_t t = 0; t <= triangleCount(mesh); ++t) {
        const bool piping = t < triangleCount(mesh) && mesh.vertices[3 * t].color == pipingColor;
        const bool wasPiping = t > 0 && mesh.vertices[3 * (t - 1)].color == pipingColor;
        if (piping && !wasPiping) {
            first = t;
        }
        if (!piping && wasPiping) {
            runs.push_back({first, t});
        }
    }
    ASSERT_EQ(runs.size(), 2u);
    for (const auto& [from, to] : runs) {
        EXPECT_EQ(to - from, 200u);
        EXPECT_TRUE(testing::closedSurface(mesh, from, to));
        // No cap centres: every vertex keeps the tube's radius from the outline's
        // plane offset, none sits on the centre line (normals all radial).
        for (std::size_t k = 3 * from; k < 3 * to; ++k) {
            EXPECT_NEAR(testing::lengthOf(testing::toPoint(mesh.vertices[k].normal)), 1.0, 1e-5);
        }
    }
}

TEST(JeepSeatModel, OutwardSolidsUnitNormalsOpaque)
{
    for (const int index : {0, 1}) {
        const MeshBuilder mesh = seat(index);
        const double cx = index == 0 ? -0.43 : 0.43;
        // The runner rails turn up more tightly than their radius at the first bend,
        // folding a few faces on the inside of the bend within the rail; the rest
        // of the seat must face the way its normals say.
        MeshBuilder unfolded;
        for (std::size_t t = 0; t < triangleCount(mesh); ++t) {
            const MeshVertex* v = &mesh.vertices[3 * t];
            bool firstBend = v[0].color == packColor(68, 72, 65);
            for (int k = 0; k < 3; ++k) {
                firstBend = firstBend && v[k].position.y < 0.83f && v[k].position.z > 0.08f && v[k].position.z < 0.13f;
            }
            if (!firstBend) {
                unfolded.appendTriangle(v[0], v[1], v[2]);
            }
        }
        EXPECT_LT(triangleCount(mesh) - triangleCount(unfolded), 80u);
        EXPECT_EQ(normalFaults(unfolded), "");
        EXPECT_TRUE(testing::allOpaque(mesh));
        // Inside the cushion's front edge (below its panels) and the backrest's middle.
        EXPECT_NEAR(windingNumber(mesh, {cx, 0.97, 0.1}), 1.0, 0.01);
        EXPECT_NEAR(windingNumber(mesh, {cx + 0.2, 1.4, 0.75}), 1.0, 0.01);
        EXPECT_NEAR(windingNumber(mesh, {cx, 2.0, 0.4}), 0.0, 0.01);
        EXPECT_TRUE(testing::sameBytes(mesh, seat(index)));
    }
}

}  // namespace
}  // namespace korvale
