#include "render/models/bus_part_model.h"

#include "render/models/bus_bonnet.h"
#include "render/models/bus_compartment.h"
#include "render/models/bus_entry_door.h"
#include "render/models/bus_frames.h"
#include "render/models/bus_roof.h"
#include "render/models/bus_walls.h"
#include "render/models/roadster_part_model.h"
#include "render/models/utility_trailer.h"

namespace korvale {

namespace {

bool isRoadsterKind(int kind) { return (kind >= 84 && kind <= 92) || (kind >= 95 && kind <= 98); }

}  // namespace

MeshBuilder buildBusPartMesh(int kind, uint32_t variant, const Finish& finish)
{
    if (isRoadsterKind(kind)) {
        return buildRoadsterPartMesh(kind);
    }
    if (kind == 37) {
        return buildOpeningPartMesh(kind, (variant & 1u) != 0 ? 1.0f : 0.0f, finish);
    }
    MeshBuilder mesh;
    switch (kind) {
    case 31:
        addConventionalBusFrame(mesh, finish);
        break;
    case 32:
        addBusBonnet(mesh, finish);
        break;
    case 33:
        addBusWindshield(mesh, finish);
        break;
    case 34:
        addBusRoofSection(mesh);
        break;
    case 35:
        addBusWindowPanel(mesh, finish);
        break;
    case 36:
        addBusRearPanel(mesh, finish);
        break;
    case 38:
        addUtilityTrailerBed(mesh);
        break;
    case 39:
        addUtilityTrailerTailgate(mesh);
        break;
    case 41:
        addBusSkirtCompartment(mesh);
        break;
    case 42:
        addBusCompartmentDoor(mesh, finish);
        break;
    case 51:
        addBusWheelArchPanel(mesh);
        break;
    case 79:
        addReferenceBusFrame(mesh, finish);
        break;
    default:
        break;
    }
    return mesh;
}

Model buildBusPartModel(int kind, uint32_t variant, const Finish& finish)
{
    if (isRoadsterKind(kind)) {
        return buildRoadsterPartModel(kind);
    }
    if (kind == 37) {
        return buildOpeningPartModel(kind, (variant & 1u) != 0 ? 1.0f : 0.0f, finish);
    }
    return buildBusPartMesh(kind, variant, finish).toModel(false);
}

}  // namespace korvale
