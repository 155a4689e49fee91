#include "render/models/roadster_wire_wheel.h"

#include <cmath>

#include "render/mesh/mesh_math.h"
#include "render/models/roadster_body.h"

namespace korvale {

namespace {

// Spokes leave the hub tangentially, alternately ahead of and behind their hub
// angle in pairs, and alternate between the inner and the outer row.
void addSpokes(MeshBuilder& mesh)
{
    for (int i = 0; i < 60; ++i) {
        const float a = static_cast<float>(i) * detail::twoPi / 60.0f;
        const float d = (i & 2) == 0 ? 0.24f * detail::pi : -0.24f * detail::pi;
        const bool inner = (i % 2) == 0;
        const float xHub = inner ? -0.029f : 0.049f;
        const float xRim = inner ? -0.039f : 0.041f;
        const Vector3 hub{xHub, 0.039f * std::cos(a), 0.039f * std::sin(a)};
        const Vector3 rim{xRim, 0.167f * std::cos(a + d), 0.167f * std::sin(a + d)};
        mesh.addTube(roadsterChrome.color, roadsterChrome.kind, 4, false, false, hub, rim, 0.00165f, -1.0f);
    }
}

// Two blocks every 10 degrees, their local y radial and local z tangential, the
// outer faces at radius 0.281 just inside the tyre crown.
void addTread(MeshBuilder& mesh)
{
    for (int k = 0; k < 36; ++k) {
        const float theta = static_cast<float>(2 * k) * detail::pi / 36.0f;
        const float c = std::cos(theta);
        const float s = std::sin(theta);
        Matrix turn = roadsterIdentity();
        turn.m5 = c;
        turn.m9 = -s;
        turn.m6 = s;
        turn.m10 = c;
        for (const float x : {-0.024f, 0.024f}) {
            mesh.addBox(roadsterTread.color, roadsterTread.kind, {x, 0.279f * c, 0.279f * s}, {0.031f, 0.004f, 0.02f},
                        turn);
        }
    }
}

}  // namespace

void addRoadsterWireWheel(MeshBuilder& mesh)
{
    mesh.addTorus(roadsterRubber.color, roadsterRubber.kind, 36, 10, 0.0f, 0.0f, 0.222f, 0.0591f, 0.067f);
    mesh.addTorus(roadsterChrome.color, roadsterChrome.kind, 36, 5, -0.048f, 0.0f, 0.172f, 0.013f, 0.009f);
    mesh.addTorus(roadsterChrome.color, roadsterChrome.kind, 36, 5, 0.048f, 0.0f, 0.172f, 0.013f, 0.009f);
    addSpokes(mesh);
    addRoadsterTube(mesh, roadsterChrome, 16, {-0.049f, 0, 0}, {0.057f, 0, 0}, 0.042f);
    addRoadsterTube(mesh, roadsterChrome, 6, {0.063f, 0, 0}, {0.073f, -0.072f, -0.022f}, 0.011f, 0.007f);
    addRoadsterTube(mesh, roadsterChrome, 6, {0.063f, 0, 0}, {0.073f, 0.072f, 0.022f}, 0.011f, 0.007f);
    addRoadsterTube(mesh, roadsterChrome, 12, {0.055f, 0, 0}, {0.076f, 0, 0}, 0.026f);
    addTread(mesh);
}

}  // namespace korvale
