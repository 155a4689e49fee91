/*
 * Turns a part kind number into its triangle list or an uploaded model. Roadster kinds and the
 * entry door leave early for builders of their own, on the mesh path and again on the model path;
 * the other kinds go through one switch that fills an empty MeshBuilder. The model path ends in
 * the mesh path, so a plain new kind needs only a case in that switch.
 */
#include "render/models/bus_part_model.h"

#include "render/models/bus_bonnet.h"
#include "render/models/bus_compartment.h"
#include "render/models/bus_entry_door.h"
#include "render/models/bus_frames.h"
#include "render/models/bus_roof.h"
#include "render/models/bus_walls.h"
#include "render/models/roadster_part_model.h"
#include "render/models/utility_trailer.h"
#include "sim/construction/part_kind.h"

namespace korvale {

namespace {

// Two ranges, because the kinds between RoadsterDashboard and RoadsterLeftFrontWing must not reach
// the roadster builder. Both tests rely on the enum values keeping their order.
bool isRoadsterKind(int kind)
{
    return (kind >= kindValue(PartKind::RoadsterFloor) && kind <= kindValue(PartKind::RoadsterDashboard))
           || (kind >= kindValue(PartKind::RoadsterLeftFrontWing) && kind <= kindValue(PartKind::RoadsterSoftTop));
}

}  // namespace

MeshBuilder buildBusPartMesh(int kind, uint32_t variant, const Finish& finish)
{
    if (isRoadsterKind(kind)) {
        return buildRoadsterPartMesh(kind);
    }
    // Only bit 0 of variant counts: 3 gives 1.0, the open door, and 2 gives 0.0.
    if (kind == kindValue(PartKind::BusEntryDoor)) {
        return buildOpeningPartMesh(kind, (variant & 1u) != 0 ? 1.0f : 0.0f, finish);
    }
    MeshBuilder mesh;
    switch (kind) {
    case kindValue(PartKind::BusFrame):
        addConventionalBusFrame(mesh, finish);
        break;
    case kindValue(PartKind::BusBonnet):
        addBusBonnet(mesh, finish);
        break;
    case kindValue(PartKind::BusWindshield):
        addBusWindshield(mesh, finish);
        break;
    case kindValue(PartKind::BusRoofSection):
        addBusRoofSection(mesh);
        break;
    case kindValue(PartKind::BusWindowPanel):
        addBusWindowPanel(mesh, finish);
        break;
    case kindValue(PartKind::BusRearPanel):
        addBusRearPanel(mesh, finish);
        break;
    case kindValue(PartKind::TrailerBed):
        addUtilityTrailerBed(mesh);
        break;
    case kindValue(PartKind::TrailerTailgate):
        addUtilityTrailerTailgate(mesh);
        break;
    case kindValue(PartKind::BusSkirtCompartment):
        addBusSkirtCompartment(mesh);
        break;
    case kindValue(PartKind::BusCompartmentDoor):
        addBusCompartmentDoor(mesh, finish);
        break;
    case kindValue(PartKind::BusWheelArch):
        addBusWheelArchPanel(mesh);
        break;
    case kindValue(PartKind::ReferenceBusFrame):
        addReferenceBusFrame(mesh, finish);
        break;
    // An unlisted kind is no error; the builder simply stays empty.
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
    // Needs the same variant test as buildBusPartMesh, or the door's mesh and its model would show
    // different states.
    if (kind == kindValue(PartKind::BusEntryDoor)) {
        return buildOpeningPartModel(kind, (variant & 1u) != 0 ? 1.0f : 0.0f, finish);
    }
    return buildBusPartMesh(kind, variant, finish).toModel(false);
}

}  // namespace korvale
