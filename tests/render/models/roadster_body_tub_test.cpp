/*
 * Picks the roadster's body tub apart by triangle number and checks where its surfaces lie and
 * which way they face. addRoadsterBodyTub appends its components in a fixed order, so a component
 * is found by its first triangle and its length; geometry inserted or resized earlier in the tub
 * shifts the numbers that follow. Negative z is the front of the car, and negative x is its left.
 * The tub has its own origin, 0.4 below which lies the zero height of the body lines.
 */
#include "render/models/roadster_body_tub.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/models/roadster_body.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::centroidOf;
using testing::meanFaceNormal;
using testing::triangleBounds;

// Triangle runs of the tub's components, in the order they are appended.
constexpr std::size_t pedalsFirst = 988;
// The scuttle's upper surface takes 400 triangles from here, up to 3220, where its underside
// begins.
constexpr std::size_t scuttleTopFirst = 2820;
constexpr std::size_t slatsFirst = 4620;

MeshBuilder tub()
{
    MeshBuilder mesh;
    addRoadsterBodyTub(mesh);
    return mesh;
}

TEST(RoadsterBodyTub, ExtentsAreTheTunnelAndTheOverriders)
{
    const MeshBuilder mesh = tub();
    const Bounds all = triangleBounds(mesh, 0, mesh.vertices.size() / 3);
    EXPECT_NEAR(all.min.y, -0.29f, 1e-6f);   // the tunnel's underside
    EXPECT_NEAR(all.min.z, -1.812f, 1e-6f);  // front overriders' leading faces
    EXPECT_NEAR(all.max.z, 1.785f, 1e-6f);   // rear overriders' trailing faces
    // The tub's extent must be equal on both sides of the centreline.
    EXPECT_NEAR(all.min.x, -all.max.x, 1e-6f);
}

TEST(RoadsterBodyTub, SurfacesFaceTheCockpitOrOutward)
{
    struct Case { const char* name; std::size_t first, last; Vector3 facing; };
    // Ranges exclude their last triangle, so 732 to 812 and 812 to 892 are neighbours without
    // overlap. A sheet's two sides have separate entries because their opposite normals would
    // cancel in one mean.
    const Case cases[] = {
        {"dash bulkhead", 732, 812, {0, 0, 1}},       {"dash bulkhead front", 812, 892, {0, 0, -1}},
        {"left footwell", 892, 940, {1, 0, 0}},        {"right footwell", 940, 988, {-1, 0, 0}},
        {"rear deck", 1132, 1388, {0, 1, 0}},          {"rear deck underside", 1388, 1644, {0, -1, 0}},
        {"rear deck front edge", 1644, 1676, {0, 0, -1}}, {"rear bulkhead", 1676, 2076, {0, 0, -1}},
        {"rear bulkhead back", 2076, 2476, {0, 0, 1}}, {"left cheek", 2476, 2604, {1, 0, 0}},
        {"right cheek", 2604, 2732, {-1, 0, 0}},       {"scuttle", 2820, 3220, {0, 1, 0}},
        {"scuttle underside", 3220, 3620, {0, -1, 0}}, {"scuttle front edge", 3620, 3660, {0, 0, -1}},
        {"scuttle rear edge", 3660, 3700, {0, 0, 1}},  {"scuttle left edge", 3700, 3720, {-1, 0, 0}},
        {"scuttle right edge", 3720, 3740, {1, 0, 0}}, {"nose", 3904, 4192, {0, 0, -1}},
        {"left grille side", 4192, 4384, {0, 0, -1}},  {"right grille side", 4384, 4576, {0, 0, -1}},
    };
    const MeshBuilder mesh = tub();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 n = meanFaceNormal(mesh, c.first, c.last);
        // The mean normal has unit length, so a dot product above 0.5 keeps it within 60 degrees
        // of the expected axis. That allows for curved panels but rejects reversed winding, which
        // gives a negative value.
        EXPECT_GT(n.x * c.facing.x + n.y * c.facing.y + n.z * c.facing.z, 0.5f);
    }
}

TEST(RoadsterBodyTub, ScuttleRunsFromTheScuttleLineToTheCowlLine)
{
    const MeshBuilder mesh = tub();
    int front = 0;
    int rear = 0;
    for (std::size_t i = scuttleTopFirst * 3; i < (scuttleTopFirst + 400) * 3; ++i) {
        const Vector3 p = mesh.vertices[i].position;
        // Mesh heights are relative to the tub's origin, while the two line functions work in body
        // heights. The crown at body height 0.74 is therefore stored as y = 0.34.
        const float body = p.y + 0.4f;
        if (p.z == -0.511f) {
            ++front;
            EXPECT_NEAR(body, roadsterScuttleLine(p.x), 1e-6f);
        } else if (std::fabs(p.z - (-0.345f)) < 1e-6f) {
            ++rear;
            EXPECT_NEAR(body, roadsterCowlLine(p.x), 1e-6f);
        }
        if (p.x == 0.0f && p.z == -0.511f) {
            EXPECT_NEAR(body, 0.74f, 1e-6f);
        }
        if (p.x == 0.0f && std::fabs(p.z - (-0.345f)) < 1e-6f) {
            EXPECT_NEAR(body, 0.825f, 1e-6f);
        }
        if (std::fabs(p.x) == 0.61f) {  // the two lines meet at the scuttle's ends
            EXPECT_NEAR(body, 0.7294141f, 2e-5f);
        }
    }
    // The height checks run just for vertices found on the two edges, so without these counts the
    // test could pass with no edge vertex at all.
    EXPECT_GT(front, 0);
    EXPECT_GT(rear, 0);
}

TEST(RoadsterBodyTub, GrilleSlatsShortenOnlyAtTheEnds)
{
    struct Case { int k; float length; float tolerance; };
    const Case cases[] = {{0, 0.226f, 1e-6f}, {-17, 0.16f, 2e-4f}, {17, 0.16f, 2e-4f}, {8, 0.226f, 1e-3f}};
    const MeshBuilder mesh = tub();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        // Slats are numbered from -17 to 17 and take 20 triangles each. Slat 0 is the eighteenth
        // and starts at 4620 + 20 * 17 = 4960.
        const std::size_t first = slatsFirst + 20 * static_cast<std::size_t>(c.k + 17);
        const Bounds slat = triangleBounds(mesh, first, first + 20);
        EXPECT_NEAR(slat.max.y - slat.min.y, c.length, c.tolerance);
        // The slats stand 0.024 apart, which puts the outermost ones at x = 0.408 on either side.
        EXPECT_NEAR((slat.min.x + slat.max.x) / 2, 0.024f * float(c.k), 1e-6f);
        if (c.k == 0) {
            EXPECT_NEAR(slat.min.y, -0.098f, 1e-6f);
            EXPECT_NEAR(slat.max.y, 0.128f, 1e-6f);
        }
    }
}

TEST(RoadsterBodyTub, PedalsAreLeftOfTheCentreline)
{
    const MeshBuilder mesh = tub();
    const float centres[3] = {-0.4f, -0.3f, -0.2f};
    for (int k = 0; k < 3; ++k) {
        // Each pedal takes 44 triangles, so the third starts at 988 + 88 = 1076 and the run of
        // three ends 132 after the first.
        const std::size_t first = pedalsFirst + 44 * static_cast<std::size_t>(k);
        EXPECT_NEAR(centroidOf(mesh, first, first + 44).x, centres[k], 1e-5f);
        EXPECT_EQ(mesh.vertices[first * 3].color, packColor(35, 35, 31));
        EXPECT_EQ(mesh.vertices[first * 3].materialKind, 22.0f);
    }
    const Bounds pedals = triangleBounds(mesh, pedalsFirst, pedalsFirst + 132);
    EXPECT_LT(pedals.max.x, 0.0f);
}

}  // namespace
}  // namespace korvale
