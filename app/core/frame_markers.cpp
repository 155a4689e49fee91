/*
 * Draws the markers that guide the player while pouring, running a fuel hose or linking parts, and
 * holds the rules for their colours and sizes. drawToolMarkers first finds what is aimed at, then
 * walks the candidate ports or parts, leaves out those too far away and draws the rest in 3D. The
 * label of the aimed one follows once the 3D mode has ended. The public free functions decide from
 * their arguments and fixed colours, and change nothing in the World.
 */
#include "app/core/frame_markers.h"

#include <cmath>
#include <string>

#include "app/core/app.h"
#include "app/interaction/markers.h"
#include "gfx/draw3d.h"
#include "gfx/rlgl.h"
#include "render/renderer/render_origin.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fuel_line.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/item.h"

// The playing screen's in-world markers. Each marker group sets the render origin to
// the camera and draws every world point as its offset from it, so positions far
// from the world's origin stay exact until that subtraction.

namespace korvale {

namespace {

constexpr Color flowLineColour{169, 179, 145, 210};
constexpr Color fillOpeningColour{150, 210, 240, 255};
constexpr Color fillerConnectorColour{225, 190, 135, 255};
constexpr Color white{255, 255, 255, 255};
constexpr double portRange = 9.0;       // metres from the player, horizontally
constexpr double candidateRange = 8.0;  // metres from the eye

// Subtracts in double and narrows to float afterwards. It reads the shared renderOrigin, so the
// RenderOriginScope of the marker group must already be open.
Vector3 relative(const Vec3& point)
{
    const Vec3 local = point - renderOrigin;
    return Vector3{static_cast<float>(local.x), static_cast<float>(local.y), static_cast<float>(local.z)};
}

// With the origin set to this camera's position, the position comes out as zero. The up vector is
// a direction, so it is converted without the offset.
Camera3D relativeCamera(const WorldCamera& camera)
{
    return Camera3D{relative(camera.position), relative(camera.target),
                    Vector3{static_cast<float>(camera.up.x), static_cast<float>(camera.up.y),
                            static_cast<float>(camera.up.z)},
                    camera.fovy, camera.projection};
}

bool isEngineKind(int32_t kind)
{
    return kind == kindValue(PartKind::GasolineEngine1600) || kind == kindValue(PartKind::DieselEngine5900)
           || kind == kindValue(PartKind::DieselEngine7600) || kind == kindValue(PartKind::RoadsterEngine1275);
}

// The point 3 m along the aim camera's view, or its position for a zero direction.
Vec3 aimPointAhead(const WorldCamera& aim)
{
    // The direction is scaled by 3 / l: a target 2 m away gives a factor of 1.5. The length test
    // keeps a zero direction from dividing by zero.
    const Vec3 d = aim.target - aim.position;
    const double l = length(d);
    return l > 0.0 ? aim.position + d * (3.0 / l) : aim.position;
}

void drawLabel(Ui& ui, const std::string& text, Color colour)
{
    ui.text(text, 530.0f, 695.0f, 21.0f, colour, false);
}

}  // namespace

Color fuelPortColour(int32_t portType)
{
    switch (portType) {
    case 0:
        return uiSage;
    case 1:
        return uiAccent;
    case 2:
        return fillOpeningColour;
    default:
        return fillerConnectorColour;
    }
}

FuelPortMarker fuelPortMarker(int32_t partId, int32_t portType, int32_t sourcePart, int32_t sourceType,
                              int32_t aimedPart, int32_t aimedType)
{
    // Tested before the aim, so the source keeps its look while it is aimed at. Both part and type
    // must match, since a tank has two ports under one part id.
    if (partId == sourcePart && portType == sourceType) {
        return FuelPortMarker{0.105f, white};
    }
    const bool aimed = partId == aimedPart && portType == aimedType;
    return FuelPortMarker{aimed ? 0.09f : 0.065f, fuelPortColour(portType)};
}

Color linkColour(int32_t linkType)
{
    if (linkType <= 0) {
        return uiSage;
    }
    return linkType == 1 ? Color{253, 249, 0, 255} : Color{255, 161, 0, 255};
}

std::vector<FuelPortCandidate> fuelPortCandidates(const World& world)
{
    // The jeep's inlet is listed even in a World without parts. One engine and one tank add three
    // more entries, four in all.
    std::vector<FuelPortCandidate> ports{{0, 0}};
    for (const Part& part : world.parts) {
        if (isEngineKind(part.kind)) {
            ports.push_back({part.id, 0});
        } else if (part.kind == kindValue(PartKind::FuelTank)) {
            ports.push_back({part.id, 1});
            ports.push_back({part.id, 2});
        } else if (part.kind == kindValue(PartKind::RemoteFuelFiller)) {
            ports.push_back({part.id, 3});
        }
    }
    return ports;
}

// The port type picks both the list and the end to compare: types 0 and 1 are the two ends of a
// fuel line, type 2 and the rest the two ends of a fill hose. One match is enough, however many
// lines share the port.
bool fuelPortConnected(const World& world, int32_t partId, int32_t portType)
{
    switch (portType) {
    case 0:
        for (const FuelLine& line : world.fuelLines) {
            if (line.enginePart == partId) {
                return true;
            }
        }
        return false;
    case 1:
        for (const FuelLine& line : world.fuelLines) {
            if (line.tankPart == partId) {
                return true;
            }
        }
        return false;
    case 2:
        for (const FillHose& hose : world.fillHoses) {
            if (hose.tankPart == partId) {
                return true;
            }
        }
        return false;
    default:
        for (const FillHose& hose : world.fillHoses) {
            if (hose.fillerPart == partId) {
                return true;
            }
        }
        return false;
    }
}

void App::drawHeldVesselMarkers(const WorldCamera& camera)
{
    // selectedHotbarSlot must be a valid hotbar index here; it is used without a test.
    const ItemRecord& item = world.hotbar[static_cast<std::size_t>(selectedHotbarSlot)];
    const Color ring = pourPreview.inReach ? uiSage : uiAccent;
    // Must come before relativeCamera, which already subtracts the origin. The scope lasts to the
    // end of the method, so every marker below shares it.
    const RenderOriginScope origin(camera.position);
    BeginMode3D(relativeCamera(camera));
    drawRingMarker(vesselGeometryAtPose(item, heldVesselPart), ring);
    if (vesselTarget.present) {
        const VesselGeometry target = partVesselGeometry(world, vesselTarget.part);
        drawRingMarker(target, ring);
        // The stream from opening to opening needs both geometries valid as well as the reach; the
        // rings are drawn without these tests, in the accent colour when out of reach.
        if (pourPreview.inReach && pourPreview.held.valid && target.valid) {
            DrawCylinderEx(relative(pourPreview.held.opening), relative(target.opening), 0.009f, 0.012f, 6,
                           flowLineColour);
        }
    }
    EndMode3D();
}

// The hose tool takes precedence: while it is active its branch returns, and no mechanical links
// or candidates are drawn.
void App::drawToolMarkers(const WorldCamera& camera)
{
    const WorldCamera aim = aimCamera();
    if (fuelHoseTool.active) {
        const AimedFuelPort aimed = pickFuelPort();
        {
            const RenderOriginScope origin(camera.position);
            BeginMode3D(relativeCamera(camera));
            for (const FuelPortCandidate& port : fuelPortCandidates(world)) {
                const FluidPort at =
                    world.fluidPortPosition(typedPortId(static_cast<FluidPortType>(port.type), port.partId));
                // Height is left out of the distance: a port 6 m along x and 8 m along z is 10 m
                // away and skipped, while one straight overhead is kept.
                if (!at.valid || std::hypot(at.position.x - world.playerPosition.x,
                                            at.position.z - world.playerPosition.z) > portRange) {
                    continue;
                }
                const FuelPortMarker marker = fuelPortMarker(port.partId, port.type, fuelHoseTool.sourcePart,
                                                             fuelHoseTool.sourceType, aimed.partId, aimed.portType);
                DrawSphereEx(relative(at.position), marker.radius, 8, 8, marker.colour);
            }
            // A negative sourcePart means no port is chosen yet. Zero is a real source, the jeep's
            // inlet, so the test must be >= 0; an invalid port then leaves the hose undrawn.
            const FluidPort source = fuelHoseTool.sourcePart >= 0
                                         ? world.fluidPortPosition(typedPortId(
                                               static_cast<FluidPortType>(fuelHoseTool.sourceType), fuelHoseTool.sourcePart))
                                         : FluidPort{};
            if (source.valid) {
                const Vec3 end = aimed.partId >= 0 ? aimed.position : aimPointAhead(aim);
                Vec3 previous = source.position;
                for (const HosePoint& support : fuelHoseTool.route) {
                    const Part* part = world.findPart(support.partId);
                    // A support whose part is gone is passed over with previous unchanged, so the
                    // hose runs straight from the last support found to the next.
                    if (part == nullptr) {
                        continue;
                    }
                    // The offset is stored in the part's own frame and turned into world axes
                    // here, so the support follows the part as it moves and turns.
                    const Vec3 point = world.partWorldPosition(*part) + world.partVectorToWorld(*part, support.offset);
                    DrawCylinderEx(relative(previous), relative(point), 0.018f, 0.018f, 6, uiAccent);
                    DrawSphereEx(relative(point), 0.04f, 6, 6, uiSage);
                    previous = point;
                }
                DrawCylinderEx(relative(previous), relative(end), 0.018f, 0.018f, 6, uiAccent);
            }
            EndMode3D();
        }
        if (aimed.partId >= 0) {
            static const char* const names[] = {"ENGINE INLET", "TANK OUTLET", "TANK FILL OPENING",
                                                "FILLER HOSE CONNECTOR"};
            // Keeps the index inside the four names; a type outside 0 to 3 is labelled, and looked
            // up, as an engine inlet.
            const int32_t type = aimed.portType < 0 || aimed.portType > 3 ? 0 : aimed.portType;
            const Color colour = type >= 2 ? uiCream : type == 1 ? uiAccent : uiSage;
            drawLabel(ui,
                      std::string(names[type]) +
                          (fuelPortConnected(world, aimed.partId, type) ? " / CONNECTED" : " / DISCONNECTED"),
                      colour);
        }
        return;
    }

    const AimedMechanicalPart aimed = aimedMechanicalPart(linkMode);
    // The candidate range is measured from the character's eye, not from the camera being drawn,
    // which may stand elsewhere.
    const Vec3 eye = renderer.characterEyePoint(world, options.headBob);
    {
        const RenderOriginScope origin(camera.position);
        BeginMode3D(relativeCamera(camera));
        // Drawn over the scene.
        rlDrawRenderBatchActive();
        // Batched shapes are drawn with the depth state in force at the flush, so the flush just
        // before this keeps earlier shapes depth tested.
        rlDisableDepthTest();
        for (const MechanicalLink& link : world.mechanicalLinks) {
            const Part* from = world.findPart(link.fromPartId);
            const Part* to = world.findPart(link.toPartId);
            if (from != nullptr && to != nullptr) {
                drawSegmentMarker(linkColour(link.type), world.partWorldPosition(*from), world.partWorldPosition(*to));
            }
        }
        // Here 0 means no source, unlike the hose tool, where 0 is the jeep. A source part that no
        // longer exists draws no line.
        if (const Part* source = linkSource != 0 ? world.findPart(linkSource) : nullptr) {
            drawSegmentMarker(white, world.partWorldPosition(*source),
                              aimed.partId != 0 ? aimed.point : aimPointAhead(aim));
        }
        for (const Part& part : world.parts) {
            if (!isMechanicalCandidate(linkMode, part.kind)) {
                continue;
            }
            const Vec3 position = world.partWorldPosition(part);
            // This range is a full 3D distance, so height counts, unlike the range of the fuel
            // ports.
            if (length(position - eye) > candidateRange) {
                continue;
            }
            const Color colour = part.id == aimed.partId ? white : part.id == linkSource ? uiAccent : uiSage;
            DrawSphereEx(relative(position), 0.11f, 8, 8, colour);
        }
        // Flushes the markers while the depth test is still off; left in the batch, they would be
        // drawn with it on and vanish behind nearer surfaces.
        rlDrawRenderBatchActive();
        rlEnableDepthTest();
        EndMode3D();
    }
    // The aimed part is looked up again and may be missing, in which case no label is drawn.
    if (aimed.partId != 0) {
        if (const Part* part = world.findPart(aimed.partId)) {
            drawLabel(ui, itemDisplayName(itemFromPart(*part)), part->id == linkSource ? uiAccent : uiSage);
        }
    }
}

// Bearings are in both lists, so they can join either kind of link. Every connection type other
// than the drive link falls through to the steering list.
bool isMechanicalCandidate(int32_t connectionType, int32_t partKind)
{
    if (connectionType == mechanicalDriveLink) {
        return partKind == kindValue(PartKind::TrailerAxle) || partKind == kindValue(PartKind::Wheel)
               || partKind == kindValue(PartKind::GasolineEngine1600) || partKind == kindValue(PartKind::Bearing)
               || partKind == kindValue(PartKind::DriveShaft) || partKind == kindValue(PartKind::DieselEngine5900)
               || partKind == kindValue(PartKind::DieselEngine7600)
               || partKind == kindValue(PartKind::RoadsterEngine1275);
    }
    return partKind == kindValue(PartKind::DriverSeat) || partKind == kindValue(PartKind::SteeringAssembly)
           || partKind == kindValue(PartKind::Bearing) || partKind == kindValue(PartKind::Handlebar);
}

}  // namespace korvale
