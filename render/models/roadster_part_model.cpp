/*
 * Maps a part kind to the function that builds its geometry and, on request, uploads the result as
 * a model. buildRoadsterPartMesh fills an empty MeshBuilder through one of the add functions,
 * while the soft top goes to its own builder at fold 0. buildRoadsterPartModel makes the same
 * split before turning the triangle list into a model.
 */
#include "render/models/roadster_part_model.h"

#include "render/models/roadster_body.h"
#include "render/models/roadster_body_tub.h"
#include "render/models/roadster_fittings.h"
#include "render/models/roadster_panels.h"
#include "render/models/roadster_soft_top.h"
#include "render/models/roadster_wings.h"
#include "render/models/roadster_wire_wheel.h"
#include "sim/construction/part_kind.h"

namespace korvale {

MeshBuilder buildRoadsterPartMesh(int kind)
{
    if (kind == kindValue(PartKind::RoadsterSoftTop)) {
        return buildRoadsterTopMesh(0.0f);
    }
    MeshBuilder mesh;
    // Worked out for each kind that gets here, but passed on only for the wings, doors and rear
    // quarters, whose left and right kinds share a builder.
    const float side = roadsterSideSign(kind);
    // The case labels call kindValue, so it has to stay constexpr.
    switch (kind) {
    case kindValue(PartKind::RoadsterFloor):
        addRoadsterBodyTub(mesh);
        break;
    case kindValue(PartKind::RoadsterBonnet):
        addRoadsterBonnet(mesh);
        break;
    case kindValue(PartKind::RoadsterRightFrontWing):
    case kindValue(PartKind::RoadsterLeftFrontWing):
        addRoadsterFrontWing(mesh, side);
        break;
    case kindValue(PartKind::RoadsterDoor):
    case kindValue(PartKind::RoadsterLeftDoor):
        addRoadsterDoor(mesh, side);
        break;
    case kindValue(PartKind::RoadsterRightRearQuarter):
    case kindValue(PartKind::RoadsterLeftRearQuarter):
        addRoadsterRearQuarter(mesh, side);
        break;
    case kindValue(PartKind::RoadsterBootLid):
        addRoadsterBootLid(mesh);
        break;
    case kindValue(PartKind::RoadsterTailPanel):
        addRoadsterTailPanel(mesh);
        break;
    case kindValue(PartKind::RoadsterWindshield):
        addRoadsterWindscreen(mesh);
        break;
    case kindValue(PartKind::RoadsterDashboard):
        addRoadsterDashboard(mesh);
        break;
    case kindValue(PartKind::RoadsterEngine1275):
        addRoadsterEngine(mesh);
        break;
    case kindValue(PartKind::SpokedRoadWheel):
        addRoadsterWireWheel(mesh);
        break;
    // An unmatched kind leaves the builder empty, and that empty list is the result.
    default:
        break;
    }
    return mesh;
}

Model buildRoadsterPartModel(int kind)
{
    if (kind == kindValue(PartKind::RoadsterSoftTop)) {
        return buildRoadsterTopModel(0.0f);
    }
    return buildRoadsterPartMesh(kind).toModel(false);
}

}  // namespace korvale
