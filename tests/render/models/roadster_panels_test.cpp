/*
 * Builds the roadster's panels and fittings one at a time and compares vertices with known
 * dimensions. Each part has its own origin, so where two parts must meet, the tests add the part's
 * offset to reach the common body frame. Runs of triangles and single vertices are picked by their
 * place in the order of appending, which makes the numbers depend on how many triangles each piece
 * takes. Positive z points to the rear.
 */
#include "render/models/roadster_panels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/models/roadster_fittings.h"
#include "tests/render/models/roadster_mesh_checks.h"

namespace korvale {
namespace {

using testing::Bounds;
using testing::meanFaceNormal;
using testing::triangleBounds;

// Wraps a function that appends to a mesh, so that a test can get a fresh mesh holding that one
// part in a single expression.
template <typename Build>
MeshBuilder built(Build build)
{
    MeshBuilder mesh;
    build(mesh);
    return mesh;
}

TEST(RoadsterPanels, SurfacesFaceOutward)
{
    struct Case { const char* name; MeshBuilder mesh; std::size_t first, last; Vector3 facing; };
    const MeshBuilder bonnet = built(addRoadsterBonnet);
    const MeshBuilder lid = built(addRoadsterBootLid);
    const MeshBuilder tail = built(addRoadsterTailPanel);
    // The runs are half-open and follow each other within a part: the tail's face takes 352
    // triangles, then the strip's top and underside 176 each, 704 in all.
    const Case cases[] = {
        {"bonnet skin", bonnet, 0, 448, {0, 1, 0}},       {"left bonnet flange", bonnet, 448, 480, {-1, 0, 0}},
        {"right bonnet flange", bonnet, 480, 512, {1, 0, 0}}, {"boot lid", lid, 0, 512, {0, 1, 0}},
        {"tail face", tail, 0, 352, {0, 0, 1}},           {"tail strip", tail, 352, 528, {0, 1, 0}},
        {"tail strip underside", tail, 528, 704, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 n = meanFaceNormal(c.mesh, c.first, c.last);
        EXPECT_GT(n.x * c.facing.x + n.y * c.facing.y + n.z * c.facing.z, 0.5f);
    }
}

TEST(RoadsterPanels, BonnetFallsToTheNoseWithHangingFlanges)
{
    const MeshBuilder mesh = built(addRoadsterBonnet);
    int centre = 0;
    for (std::size_t i = 0; i < 448 * 3; ++i) {
        const Vector3 p = mesh.vertices[i].position;
        // The centreline drops from 0.04 at the rear edge to -0.009 at the nose, a fall of 0.049
        // over the bonnet's length.
        if (p.x == 0.0f && p.z == 0.576f) {
            EXPECT_NEAR(p.y, 0.04f, 1e-6f);
            ++centre;
        }
        if (p.x == 0.0f && p.z == -0.576f) {
            EXPECT_NEAR(p.y, -0.009f, 1e-6f);
            ++centre;
        }
    }
    EXPECT_GT(centre, 0);
    const Bounds flanges = triangleBounds(mesh, 448, 512);
    EXPECT_NEAR(flanges.max.y, 0.015f, 1e-6f);   // the skin's edge at the rear
    // The skin's edge falls by the same 0.049 as the centreline, from 0.015 to -0.034, and the
    // flange hangs 0.025 below that.
    EXPECT_NEAR(flanges.min.y, -0.059f, 1e-6f);  // 0.025 below its edge at the nose
    EXPECT_NEAR(flanges.max.x, 0.458f, 1e-6f);
}

TEST(RoadsterPanels, BootLidAndTailStripMeetAtTheLidEdge)
{
    const MeshBuilder lid = built(addRoadsterBootLid);
    int corners = 0;
    for (const MeshVertex& v : lid.vertices) {
        const Vector3 p = v.position;
        if (std::fabs(p.x) == 0.533f && std::fabs(p.z - 0.546f) < 1e-6f) {
            // The lid's origin is at height 0.7 and z = 1.1 in the body frame, so a corner stored
            // at y = -0.04, z = 0.546 lies at 0.66 and 1.646.
            EXPECT_NEAR(p.y + 0.7f, 0.66f, 1e-6f);
            EXPECT_NEAR(p.z + 1.1f, 1.646f, 1e-6f);
            ++corners;
        }
        if (p.x == 0.0f && std::fabs(p.z - 0.546f) < 1e-6f) {
            EXPECT_NEAR(p.y + 0.7f, 0.685f, 1e-6f);
        }
    }
    EXPECT_GT(corners, 0);

    // The strip's first row, body frame, across x; read at |x| = 0.533 between its columns.
    const MeshBuilder tail = built(addRoadsterTailPanel);
    // These hold the columns nearest to x = 0.533 on either side. The starting values of -1 and 2
    // lie outside the panel, whose half width is 0.665, so a real column replaces them.
    float below = -1, belowH = 0, above = 2, aboveH = 0;
    for (std::size_t i = 352 * 3; i < 528 * 3; ++i) {
        const Vector3 p = tail.vertices[i].position;
        // The panel's origin is at z = 1.655 and the wanted row at 1.649, so this keeps vertices
        // with a local z of -0.006.
        if (std::fabs(p.z + 1.655f - 1.649f) > 1e-6f) {
            continue;
        }
        const float h = p.y + 0.46f;
        if (p.x == 0.0f) {
            EXPECT_NEAR(h, 0.685f, 1e-6f);
        }
        if (p.x <= 0.533f && p.x > below) {
            below = p.x;
            belowH = h;
        }
        if (p.x >= 0.533f && p.x < above) {
            above = p.x;
            aboveH = h;
        }
    }
    // A column exactly at 0.533 would fill both sides and make the division below zero by zero, so
    // the two must differ.
    ASSERT_LT(below, above);
    // Interpolates linearly between the two columns, as the flat triangles do. The wider tolerance
    // leaves room for the small gap between such a chord and a curved top line.
    EXPECT_NEAR(belowH + (0.533f - below) / (above - below) * (aboveH - belowH), 0.66f, 2e-4f);
}

TEST(RoadsterPanels, TailFaceTopLineBulgesRearward)
{
    const MeshBuilder tail = built(addRoadsterTailPanel);
    const Bounds face = triangleBounds(tail, 0, 352);
    // In the body frame this top is at 0.46 + 0.222 = 0.682, and the rearmost point below at 1.655
    // + 0.06 = 1.715.
    EXPECT_NEAR(face.max.y, 0.222f, 1e-6f);
    EXPECT_NEAR(face.max.z, 0.06f, 1e-6f);
    EXPECT_NEAR(face.max.x, 0.665f, 1e-6f);
}

TEST(RoadsterFittings, WindscreenFrameAndGlass)
{
    const MeshBuilder screen = built(addRoadsterWindscreen);
    // Each frame tube's first start-cap triangle begins at its start point and its
    // first end-cap triangle at its end point (8 segments, 32 triangles a tube).
    auto frameEnd = [&](int tube, bool end) {
        // The glass takes the first two triangles, hence the 2. Vertex 6 opens a tube's third
        // triangle and vertex 9 its fourth, so tube 3 starts at vertex (2 + 96) * 3 + 6 = 300 and
        // ends at 303.
        return screen.vertices[(2 + 32 * std::size_t(tube)) * 3 + (end ? 9 : 6)].position;
    };
    // The base tube runs from right to left and the top one from left to right, so the
    // subtractions are in opposite order to give positive widths.
    EXPECT_NEAR(frameEnd(3, false).x - frameEnd(3, true).x, 1.18f, 1e-6f);  // the base
    EXPECT_NEAR(frameEnd(1, true).x - frameEnd(1, false).x, 1.14f, 1e-6f);  // the top
    EXPECT_EQ(frameEnd(1, false).y, 0.245f);
    EXPECT_EQ(frameEnd(3, true).y, -0.245f);
    for (std::size_t i = 0; i < 6; ++i) {
        const Vector3 p = screen.vertices[i].position;
        // The glass lies in one sloping plane, from z = -0.04 at its lower edge to about 0.0857 at
        // y = 0.245.
        EXPECT_NEAR(p.z, -0.04f + 0.25663f * (p.y + 0.245f), 5e-6f);  // the slope is given to 5 places
        EXPECT_EQ(screen.vertices[i].materialKind, 24.0f);
    }
}

TEST(RoadsterFittings, DashboardDepthsAndIgnitionLeads)
{
    const MeshBuilder dash = built(addRoadsterDashboard);
    const Bounds panel = triangleBounds(dash, 0, 44);
    EXPECT_NEAR(panel.min.z, 0.026f, 1e-6f);
    EXPECT_NEAR(panel.max.z, 0.078f, 1e-6f);
    const Bounds knobs = triangleBounds(dash, 144, 240);
    // The knobs begin 0.006 beyond the panel's rearmost surface and are 0.017 deep.
    EXPECT_NEAR(knobs.min.z, 0.084f, 1e-6f);
    EXPECT_NEAR(knobs.max.z, 0.101f, 1e-6f);

    const MeshBuilder engine = built(addRoadsterEngine);
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        // Block, rocker cover, filler and bellhousing take 184 triangles; each
        // cylinder then a branch (32) and two leads (20 each).
        const std::size_t secondLead = 184 + 72 * k + 52;
        // As with the windscreen tubes, the vertex at offset 9 is the tube's end point. The
        // expected values do not depend on k, so the second leads of the four cylinders must run
        // together at one point.
        const Vector3 end = engine.vertices[secondLead * 3 + 9].position;
        EXPECT_EQ(end.x, 0.18f);
        EXPECT_EQ(end.y, 0.12f);
        EXPECT_EQ(end.z, 0.11f);
        EXPECT_EQ(engine.vertices[secondLead * 3].materialKind, 22.0f);
    }
}

}  // namespace
}  // namespace korvale
