/*
 * Checks the wire wheel by reading its components back from fixed triangle runs in one mesh. The
 * axle lies along x, so radii and angles are measured in the y and z plane. The tests cover the
 * lacing and thickness of the spokes, the outer radii of tyre and tread, and the balance of the
 * parts around the axle. All of them depend on the append order given by the constants.
 */
#include "render/models/roadster_wire_wheel.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::centroidOf;

// Triangle runs of the wheel's components, in the order they are appended.
constexpr std::size_t tyreEnd = 720;
constexpr std::size_t spokesFirst = 1440;
// Sixty spokes of eight triangles fill the 480 between 1440 and 1920.
constexpr std::size_t hubFirst = 1920;
constexpr std::size_t earsFirst = 1984;
constexpr std::size_t bossFirst = 2032;
// Seventy-two blocks of twelve triangles follow, which ends the mesh at 2080 + 864 = 2944.
constexpr std::size_t treadFirst = 2080;

MeshBuilder wheel()
{
    MeshBuilder mesh;
    addRoadsterWireWheel(mesh);
    return mesh;
}

float radial(Vector3 p)
{
    return std::sqrt(p.y * p.y + p.z * p.z);
}

// Mean of a spoke's vertices at its hub end (v = 0) or its rim end (v = 1).
Vector3 spokeEnd(const MeshBuilder& mesh, int spoke, float v)
{
    double x = 0, y = 0, z = 0;
    int count = 0;
    const std::size_t first = (spokesFirst + 8 * static_cast<std::size_t>(spoke)) * 3;
    for (std::size_t i = first; i < first + 24; ++i) {
        // Exact comparison is meant here: v is used as a label for the two ends, and a vertex with
        // a value in between would be left out of both means.
        if (mesh.vertices[i].uv.y == v) {
            x += mesh.vertices[i].position.x;
            y += mesh.vertices[i].position.y;
            z += mesh.vertices[i].position.z;
            ++count;
        }
    }
    // If no vertex matched, this would divide zero by zero, and the resulting NaN fails the
    // tolerance checks that use it.
    return {float(x / count), float(y / count), float(z / count)};
}

TEST(RoadsterWireWheel, SpokesAreLacedTangentiallyWithoutCaps)
{
    const MeshBuilder mesh = wheel();
    struct Case { int spoke; Vector3 hub, rim; };
    // For spoke 0 the hub end lies at angle 0 and the rim end at atan2(0.1143, 0.1217), about 43.2
    // degrees, which is the 0.24 pi turn tested below. Spoke 1 starts about 6 degrees further
    // round, a sixtieth of a circle.
    const Case cases[] = {
        {0, {-0.029f, 0.039f, 0.0f}, {-0.039f, 0.1217f, 0.1143f}},
        {1, {0.049f, 0.0388f, 0.0041f}, {0.041f, 0.1091f, 0.1264f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoke);
        const Vector3 hub = spokeEnd(mesh, c.spoke, 0.0f);
        const Vector3 rim = spokeEnd(mesh, c.spoke, 1.0f);
        EXPECT_NEAR(hub.x, c.hub.x, 1e-4f);
        EXPECT_NEAR(hub.y, c.hub.y, 1e-4f);
        EXPECT_NEAR(hub.z, c.hub.z, 1e-4f);
        EXPECT_NEAR(rim.x, c.rim.x, 1e-4f);
        EXPECT_NEAR(rim.y, c.rim.y, 1e-4f);
        EXPECT_NEAR(rim.z, c.rim.z, 1e-4f);
    }
    // Offsets run +, +, -, -: spoke 2 lands behind its hub angle, spoke 4 ahead again.
    for (const int spoke : {2, 3, 4}) {
        SCOPED_TRACE(spoke);
        const Vector3 hub = spokeEnd(mesh, spoke, 0.0f);
        const Vector3 rim = spokeEnd(mesh, spoke, 1.0f);
        // A plain difference of angles works only while neither end crosses the jump of atan2 at
        // plus or minus pi. These low-numbered spokes stay clear of it; others would need the
        // difference wrapped.
        const float turn = std::atan2(rim.z, rim.y) - std::atan2(hub.z, hub.y);
        EXPECT_NEAR(std::fabs(turn), 0.24f * 3.14159265f, 1e-3f);
        EXPECT_EQ(turn < 0, spoke == 2 || spoke == 3);
    }
    // Sixty spokes of eight triangles, every vertex on a spoke's skin: no cap centres.
    for (int spoke = 0; spoke < 60; ++spoke) {
        const Vector3 hub = spokeEnd(mesh, spoke, 0.0f);
        const Vector3 rim = spokeEnd(mesh, spoke, 1.0f);
        const std::size_t first = (spokesFirst + 8 * static_cast<std::size_t>(spoke)) * 3;
        for (std::size_t i = first; i < first + 24; ++i) {
            const Vector3 p = mesh.vertices[i].position;
            const Vector3 centre = mesh.vertices[i].uv.y == 0.0f ? hub : rim;
            const float dx = p.x - centre.x, dy = p.y - centre.y, dz = p.z - centre.z;
            // Each vertex must lie one spoke radius from the centre of its own end. The centre
            // vertex of a cap would be at distance 0 and fail.
            ASSERT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 0.00165f, 1e-5f) << "spoke " << spoke;
        }
    }
    EXPECT_GT(radial(spokeEnd(mesh, 59, 1.0f)), 0.166f);
    EXPECT_EQ(mesh.vertices.size(), 2944u * 3);
}

TEST(RoadsterWireWheel, TyreAndTreadReachTheirRadii)
{
    const MeshBuilder mesh = wheel();
    float tyre = 0;
    for (std::size_t i = 0; i < tyreEnd * 3; ++i) {
        tyre = std::fmax(tyre, radial(mesh.vertices[i].position));
    }
    EXPECT_NEAR(tyre, 0.2811f, 1e-5f);
    // Each block's outer face, measured along its own radial direction.
    for (int block = 0; block < 72; ++block) {
        // Blocks come in pairs that share an angle, and the integer division groups them. Block 5
        // gives 2 * 2 = 4, so 4 pi / 36, or 20 degrees.
        const float theta = float(2 * (block / 2)) * 3.14159265f / 36.0f;
        float reach = 0;
        const std::size_t first = (treadFirst + 12 * static_cast<std::size_t>(block)) * 3;
        for (std::size_t i = first; i < first + 36; ++i) {
            const Vector3 p = mesh.vertices[i].position;
            // Projects onto the block's own direction because the corners of a flat face lie
            // further from the axle than the face itself, so a plain radius would read too high.
            reach = std::fmax(reach, p.y * std::cos(theta) + p.z * std::sin(theta));
        }
        ASSERT_NEAR(reach, 0.281f, 1e-5f) << "block " << block;
    }
}

TEST(RoadsterWireWheel, OnlyTheSpinnerEarsLieOffTheAxle)
{
    const MeshBuilder mesh = wheel();
    struct Run { const char* name; std::size_t first, last; };
    // These runs are spread evenly round the axle, so their centroids must sit on it. The ears are
    // left out and checked below.
    const Run centred[] = {{"tyre and beads", 0, spokesFirst}, {"spokes", spokesFirst, hubFirst},
                           {"hub", hubFirst, earsFirst},        {"boss", bossFirst, treadFirst},
                           {"tread", treadFirst, 2944}};
    for (const Run& run : centred) {
        SCOPED_TRACE(run.name);
        const Vector3 c = centroidOf(mesh, run.first, run.last);
        EXPECT_LT(std::fabs(c.y), 1e-4f);
        EXPECT_LT(std::fabs(c.z), 1e-4f);
    }
    // The two ears have 24 triangles each and must lie on opposite sides of the axle, the first
    // toward negative y and z.
    const Vector3 first = centroidOf(mesh, earsFirst, earsFirst + 24);
    const Vector3 second = centroidOf(mesh, earsFirst + 24, bossFirst);
    EXPECT_LT(first.y, -0.01f);
    EXPECT_LT(first.z, -0.001f);
    EXPECT_GT(second.y, 0.01f);
    EXPECT_GT(second.z, 0.001f);
}

}  // namespace
}  // namespace korvale
