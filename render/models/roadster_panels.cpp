/*
 * Generates panels by sampling formulas over regular grids, then adds trim as tubes and boxes.
 * gridStep turns a grid index into a fraction from 0 to 1, which the lambdas map to a position in
 * the panel's own frame. Where two pieces meet, they either call the same function or repeat the
 * same constants, so a change to a width or a curve has to be carried to the formulas on both
 * sides of the edge.
 */
#include "render/models/roadster_panels.h"

#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/roadster_body.h"

// Every grid corner is evaluated from the shared profile lines, so the panels meet
// their neighbours exactly: the bonnet's rear edge on the scuttle line and its sides
// on the wing top line, the boot lid on the deck fall, the tail strip from the lid's
// rear edge.

namespace korvale {

namespace {

float gridStep(int i, int n)
{
    // Converts before dividing, since integer division would give 0 for every index below n.
    return static_cast<float>(i) / static_cast<float>(n);
}

float bonnetX(int i)
{
    return (gridStep(i, 14) - 0.5f) * 0.916f;
}

float bonnetZ(int j)
{
    return (gridStep(j, 16) - 0.5f) * 1.152f;
}

// Crown of 25 mm across, front edge 49 mm below the rear edge.
float bonnetY(float x, int j)
{
    // r runs from -1 to 1 across the width, so the crown vanishes at the sides. On the centre line
    // y goes from -0.009 at the front (j = 0) to 0.04 at the rear (j = 16).
    const float r = x / 0.458f;
    return 0.025f * (1.0f - r * r) + 0.015f - 0.049f * (1.0f - gridStep(j, 16));
}

}  // namespace

void addRoadsterBonnet(MeshBuilder& mesh)
{
    addRoadsterGrid(mesh, roadsterPaint, 14, 16, true, [](int i, int j) {
        const float x = bonnetX(i);
        return Vector3{x, bonnetY(x, j), bonnetZ(j)};
    });
    for (const float s : {-1.0f, 1.0f}) {
        const float x = 0.458f * s;
        // Here i walks along the bonnet, so it is the row passed to bonnetY and bonnetZ; at j = 0
        // the flange lies on the skin's side edge, and at j = 1 it is 25 mm below. The two flanges
        // face opposite ways, hence a winding flag that depends on s.
        addRoadsterGrid(mesh, roadsterBonnetFlange, 16, 1, s < 0, [x](int i, int j) {
            return Vector3{x, bonnetY(x, i) - 0.025f * static_cast<float>(j), bonnetZ(i)};
        });
    }
    addRoadsterTube(mesh, roadsterChrome, 6, {0, 0.012f, -0.565f}, {0, 0.04f, 0.565f}, 0.004f);
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addBox(roadsterChassisBlack.color, roadsterChassisBlack.kind, {0.26f * s, -0.033f, 0.52f},
                    {0.09f, 0.02f, 0.06f}, roadsterIdentity());
    }
}

void addRoadsterDoor(MeshBuilder& mesh, float s)
{
    // The skin stands 22 mm out at its top and bottom edges and 31 mm at mid-height, where the
    // sine peaks. Multiplying x by s mirrors the door, so the winding flag has to change with it.
    addRoadsterGrid(mesh, roadsterPaint, 16, 8, s > 0, [s](int i, int j) {
        const float v = gridStep(j, 8);
        return Vector3{s * (0.022f + 0.009f * std::sin(detail::pi * v)), (v - 0.5f) * 0.5f,
                       (gridStep(i, 16) - 0.5f) * 0.89f};
    });
    mesh.addBevelledBox(roadsterTrimBlack.color, roadsterTrimBlack.kind, {-0.019f * s, -0.006f, 0},
                        {0.018f, 0.4f, 0.78f}, 0.006f, roadsterIdentity());
    const Vector3 pull[4] = {{-0.032f * s, 0.03f, -0.09f},
                             {-0.052f * s, 0.04f, -0.06f},
                             {-0.052f * s, 0.04f, 0.09f},
                             {-0.032f * s, 0.03f, 0.12f}};
    addRoadsterPolyline(mesh, roadsterChrome, 6, pull, 4, 0.008f);
    mesh.addBox(roadsterChrome.color, roadsterChrome.kind, {0.041f * s, 0.145f, 0.29f}, {0.016f, 0.025f, 0.112f},
                roadsterIdentity());
    addRoadsterTube(mesh, roadsterRubber, 8, {0, 0.252f, -0.442f}, {0, 0.252f, 0.442f}, 0.013f);
    addRoadsterTube(mesh, roadsterChrome, 6, {0.035f * s, 0.091f, -0.44f}, {0.035f * s, 0.078f, 0.44f}, 0.004f);
}

void addRoadsterBootLid(MeshBuilder& mesh)
{
    addRoadsterGrid(mesh, roadsterPaint, 16, 16, true, [](int i, int j) {
        const float x = (gridStep(i, 16) - 0.5f) * 1.066f;
        const float z = 0.844f * gridStep(j, 16) - 0.298f;
        const float r = x / 0.533f;
        // roadsterDeckFall takes a body z and gives a body height, so the lid's origin is added
        // going in and taken off coming out. The rear edge, z = 0.546, is sampled at body z 1.646.
        return Vector3{x, 0.025f * (1.0f - r * r) + roadsterDeckFall(z + 1.1f) - 0.7f, z};
    });
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addBevelledBox(roadsterChrome.color, roadsterChrome.kind, {0.3f * s, 0.024f, -0.263f},
                            {0.08f, 0.014f, 0.04f}, 0.004f, roadsterIdentity());
    }
    mesh.addBox(roadsterChrome.color, roadsterChrome.kind, {0, -0.028f, 0.525f}, {0.08f, 0.022f, 0.027f},
                roadsterIdentity());
}

float roadsterBootLidEdgeHeight(float x)
{
    const float ax = std::fabs(x);
    // Both branches give 0.66 at 0.533, so there is no step at the lid's corner; beyond it the
    // line falls to 0.648 at the tail's edge, x = 0.665. The 0.66 has to match roadsterDeckFall at
    // the lid's rear edge.
    if (ax <= 0.533f) {
        const float r = x / 0.533f;
        return 0.66f + 0.025f * (1.0f - r * r);
    }
    return 0.66f - (ax - 0.533f) * 0.012f / 0.132f;
}

void addRoadsterTailPanel(MeshBuilder& mesh)
{
    auto across = [](int i) { return (gridStep(i, 22) - 0.5f) * 1.33f; };
    // The face bulges rearward in the middle and tucks its lower part forward.
    addRoadsterGrid(mesh, roadsterPaint, 22, 8, false, [across](int i, int j) {
        const float x = across(i);
        const float a = x / 0.665f;
        const float v = gridStep(j, 8);
        const float bottom = -0.25f + 0.025f * (1.0f - std::fabs(a));
        const float top = 0.21f + 0.012f * (1.0f - a * a);
        const float tuck = 1.0f - v;
        return Vector3{x, bottom + v * (top - bottom), 0.025f + 0.035f * (1.0f - a * a * a * a) - 0.055f * tuck * tuck};
    });
    // Captures by value, since the returned lambda outlives the call that made it. At q = 1 the
    // strip meets the top of the face: on the centre line h is 0.682 - 0.46 = 0.222 and z is 1.715
    // - 1.655 = 0.06, the face's own values at v = 1.
    auto strip = [across](float drop) {
        return [across, drop](int i, int j) {
            const float x = across(i);
            const float a = x / 0.665f;
            const float q = gridStep(j, 4);
            const float from = roadsterBootLidEdgeHeight(x);
            const float h = from + q * (0.67f + 0.012f * (1.0f - a * a) - from);
            const float z = 1.649f + q * (1.68f + 0.035f * (1.0f - a * a * a * a) - 1.649f);
            return Vector3{x, h - 0.46f - drop, z - 1.655f};
        };
    };
    addRoadsterGrid(mesh, roadsterPaint, 22, 4, true, strip(0.0f));
    // The same strip 12 mm lower and wound the other way, so that it shows from below.
    addRoadsterGrid(mesh, roadsterDarkSteel, 22, 4, false, strip(0.012f));
    for (const float s : {-1.0f, 1.0f}) {
        const float x = 0.567f * s;
        // The lens axes lie almost 60 mm behind this body's axis, so the lenses stand out of it;
        // their y ranges leave 10 to 15 mm between them.
        addRoadsterTube(mesh, roadsterChrome, 14, {x, -0.19f, 0.046f}, {x, 0.18f, 0.046f}, 0.053f, 0.04f);
        addRoadsterTube(mesh, roadsterTailLens, 12, {x, -0.035f, 0.105f}, {x, 0.075f, 0.105f}, 0.032f, 0.031f);
        addRoadsterTube(mesh, roadsterIndicatorLens, 12, {x, 0.09f, 0.103f}, {x, 0.16f, 0.103f}, 0.029f, 0.025f);
        addRoadsterTube(mesh, roadsterWhiteLens, 12, {x, -0.145f, 0.104f}, {x, -0.045f, 0.104f}, 0.029f, 0.03f);
        addRoadsterTube(mesh, roadsterChrome, 12, {0.43f * s, -0.05f, 0.07f}, {0.43f * s, -0.05f, 0.083f}, 0.025f);
    }
    mesh.addBox(roadsterNumberPlate.color, roadsterNumberPlate.kind, {0, -0.13f, 0.073f}, {0.4f, 0.09f, 0.012f},
                roadsterIdentity());
    mesh.addBox(roadsterChrome.color, roadsterChrome.kind, {0, 0.11f, 0.075f}, {0.065f, 0.035f, 0.015f},
                roadsterIdentity());
}

}  // namespace korvale
