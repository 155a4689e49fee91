#include "render/models/roadster_part_model.h"

#include "render/models/roadster_body.h"
#include "render/models/roadster_body_tub.h"
#include "render/models/roadster_fittings.h"
#include "render/models/roadster_panels.h"
#include "render/models/roadster_soft_top.h"
#include "render/models/roadster_wings.h"
#include "render/models/roadster_wire_wheel.h"

namespace korvale {

MeshBuilder buildRoadsterPartMesh(int kind)
{
    if (kind == 98) {
        return buildRoadsterTopMesh(0.0f);
    }
    MeshBuilder mesh;
    const float side = roadsterSideSign(kind);
    switch (kind) {
    case 84:
        addRoadsterBodyTub(mesh);
        break;
    case 85:
        addRoadsterBonnet(mesh);
        break;
    case 86:
    case 95:
        addRoadsterFrontWing(mesh, side);
        break;
    case 87:
    case 97:
        addRoadsterDoor(mesh, side);
        break;
    case 88:
    case 96:
        addRoadsterRearQuarter(mesh, side);
        break;
    case 89:
        addRoadsterBootLid(mesh);
        break;
    case 90:
        addRoadsterTailPanel(mesh);
        break;
    case 91:
        addRoadsterWindscreen(mesh);
        break;
    case 92:
        addRoadsterDashboard(mesh);
        break;
    case 93:
        addRoadsterEngine(mesh);
        break;
    case 94:
        addRoadsterWireWheel(mesh);
        break;
    default:
        break;
    }
    return mesh;
}

Model buildRoadsterPartModel(int kind)
{
    if (kind == 98) {
        return buildRoadsterTopModel(0.0f);
    }
    return buildRoadsterPartMesh(kind).toModel(false);
}

}  // namespace korvale
