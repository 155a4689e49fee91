/*
 * Builds three parts by appending hand-placed boxes, tubes and polylines to the caller's
 * MeshBuilder, keeping nothing between calls. Colours and kinds come from the shared roadster
 * shades, and the coordinates are written directly in each part's own frame. Boxes are given as
 * centre and full size, so a face lies half a size from the centre. The pieces do not depend on
 * the order in which they are appended, but the header's triangle totals follow from the segment
 * counts.
 */
#include "render/models/roadster_fittings.h"

#include "render/models/roadster_body.h"

namespace korvale {

void addRoadsterWindscreen(MeshBuilder& mesh)
{
    // Only the two upper corners carry glass; the pane itself is left open.
    for (const float s : {-1.0f, 1.0f}) {
        mesh.addTriangle(roadsterScreenGlass.color, roadsterScreenGlass.kind, {0.555f * s, 0.225f, 0.0806173f},
                         {0.552f * s, 0.115f, 0.0523878f}, {0.44f * s, 0.225f, 0.0806173f});
    }
    // The fifth point repeats the first, because the polyline joins consecutive points and would
    // otherwise leave the bottom side open. The corners lie in the glass plane: at y = 0.245, z =
    // -0.04 + 0.25663 * 0.49 = 0.08575.
    const Vector3 frame[5] = {{-0.59f, -0.245f, -0.04f},
                              {-0.57f, 0.245f, 0.08575f},
                              {0.57f, 0.245f, 0.08575f},
                              {0.59f, -0.245f, -0.04f},
                              {-0.59f, -0.245f, -0.04f}};
    addRoadsterPolyline(mesh, roadsterChrome, 8, frame, 5, 0.012f);
    // Both wipers parked toward +x, 16 mm ahead of the glass.
    addRoadsterTube(mesh, roadsterChassisBlack, 5, {-0.3f, -0.22f, -0.0495842f}, {-0.11f, -0.14f, -0.0290536f},
                    0.004f);
    addRoadsterTube(mesh, roadsterChassisBlack, 5, {0.3f, -0.22f, -0.0495842f}, {0.49f, -0.14f, -0.0290536f},
                    0.004f);
    addRoadsterTube(mesh, roadsterChrome, 6, {0, 0.235f, 0.0901837f}, {0, 0.15f, 0.12f}, 0.006f);
    mesh.addBox(roadsterChassisBlack.color, roadsterChassisBlack.kind, {0, 0.15f, 0.1325f}, {0.14f, 0.05f, 0.025f},
                roadsterIdentity());
}

void addRoadsterDashboard(MeshBuilder& mesh)
{
    const Matrix id = roadsterIdentity();
    mesh.addBevelledBox(roadsterDashPanel.color, roadsterDashPanel.kind, {0, 0.005f, 0.052f}, {1.15f, 0.31f, 0.052f},
                        0.01f, id);
    addRoadsterTube(mesh, roadsterTrimBlack, 8, {-0.57f, 0.16f, 0.061f}, {0.57f, 0.16f, 0.061f}, 0.01f);
    mesh.addBevelledBox(roadsterDashPanel.color, roadsterDashPanel.kind, {-0.31f, -0.07f, 0.09f},
                        {0.09f, 0.07f, 0.04f}, 0.007f, id);
    // The layers step forward so that no two faces coincide: the panel's face is at 0.052 + 0.026
    // = 0.078, this box ends at 0.0885, and the chrome one spans 0.089 to 0.097.
    mesh.addBox(roadsterDashPanel.color, roadsterDashPanel.kind, {0.4f, 0.03f, 0.084f}, {0.24f, 0.08f, 0.009f}, id);
    mesh.addBox(roadsterChrome.color, roadsterChrome.kind, {0.4f, 0.04f, 0.093f}, {0.05f, 0.012f, 0.008f}, id);
    for (const float x : {-0.49f, 0.04f, 0.22f}) {
        addRoadsterTube(mesh, roadsterChrome, 8, {x, -0.065f, 0.084f}, {x, -0.065f, 0.101f}, 0.012f);
    }
}

void addRoadsterEngine(MeshBuilder& mesh)
{
    const Matrix id = roadsterIdentity();
    mesh.addBevelledBox(roadsterEnginePaint.color, roadsterEnginePaint.kind, {0, -0.035f, -0.035f},
                        {0.28f, 0.3f, 0.46f}, 0.022f, id);
    mesh.addBevelledBox(roadsterEnginePaint.color, roadsterEnginePaint.kind, {0, 0.16f, -0.035f},
                        {0.18f, 0.07f, 0.45f}, 0.025f, id);
    addRoadsterTube(mesh, roadsterChrome, 12, {0, 0.195f, 0.1f}, {0, 0.22f, 0.1f}, 0.026f);
    addRoadsterTube(mesh, roadsterEngineAncillary, 12, {0, -0.07f, 0.19f}, {0, -0.07f, 0.345f}, 0.09f, 0.058f);
    // Four stations 105 mm apart, at z = -0.19, -0.085, 0.02 and 0.125, each with a pipe on the -x
    // side and a lead on the +x side.
    for (int k = 0; k < 4; ++k) {
        const float z = -0.19f + 0.105f * static_cast<float>(k);
        addRoadsterTube(mesh, roadsterEngineAncillary, 8, {-0.13f, 0.065f, z}, {-0.2f, -0.02f, z + 0.015f}, 0.019f);
        // Every lead runs to the distributor cap at one point.
        const Vector3 lead[3] = {{0.12f, 0.12f, z}, {0.18f, 0.16f, z}, {0.18f, 0.12f, 0.11f}};
        addRoadsterPolyline(mesh, roadsterRubber, 5, lead, 3, 0.0035f);
    }
    for (const float z : {-0.11f, 0.08f}) {
        addRoadsterTube(mesh, roadsterChrome, 10, {0.12f, 0.05f, z}, {0.22f, 0.05f, z}, 0.031f);
        addRoadsterTube(mesh, roadsterChrome, 10, {0.18f, 0.04f, z}, {0.18f, 0.14f, z}, 0.031f, 0.023f);
    }
    // Starts 5 mm inside the block, whose front face is at -0.035 - 0.23 = -0.265, so no gap shows
    // at the joint.
    addRoadsterTube(mesh, roadsterEngineAncillary, 12, {0, -0.015f, -0.26f}, {0, -0.015f, -0.3f}, 0.065f);
    addRoadsterTube(mesh, roadsterEngineAncillary, 12, {-0.13f, -0.02f, -0.24f}, {-0.13f, -0.02f, -0.27f}, 0.045f);
    addRoadsterTube(mesh, roadsterRubber, 4, {0, -0.015f, -0.302f}, {-0.13f, -0.02f, -0.272f}, 0.005f);
    addRoadsterTube(mesh, roadsterRubber, 4, {-0.13f, -0.02f, -0.272f}, {0, -0.015f, -0.302f}, 0.005f);
}

}  // namespace korvale
