/*
 * Lets the player join two fuel ports with a hose, add supports on the way, and cut hoses again.
 * The first port picked is kept in fuelHoseTool as the source, clicks on vehicle surfaces extend
 * its route, and a second matching port completes the hose; a sourcePart below zero means nothing
 * is selected. Offline the World is changed directly. Online each step goes out as its own
 * command, while the local route is kept alongside for undo and display of the selection.
 */
#include "app/interaction/fuel_hose_tool.h"

// The connection mode's frame runs in a fixed order: the placement state is cleared,
// R and the right button change or drop the selection, the link sub-tool takes over
// when the hose is not the current sub-tool, then the online expiry and a vanished
// source end the selection before the port under the aim is looked up and the keys
// act on it. The World always receives a fill hose's supports from the filler towards
// the tank and a fuel line's from the tank outlet towards the engine, whichever end
// was chosen first.

#include <algorithm>
#include <cmath>

#include "app/core/app.h"
#include "app/interaction/interaction_vectors.h"
#include "app/interaction/mechanical_links.h"
#include "gfx/collision.h"
#include "gfx/input.h"
#include "gfx/window.h"
#include "net/protocol/client_command.h"
#include "sim/vehicles/mechanical_link.h"

namespace korvale {

namespace {

constexpr double selectionLifetime = 45.0;  // seconds online without progress
constexpr float sampleRadius = 0.045f;      // metres
constexpr double sampleSpacing = 0.06;      // metres

}  // namespace

// Port type 0 alone is ambiguous, so typeOne turns it into 1, the tank outlet: type 0 with the
// flag gives 1, type 2 with the flag stays 2. Compare and send this result, not the raw portType.
int32_t effectivePortType(const AimedFuelPort& port)
{
    return port.typeOne && port.portType == 0 ? 1 : port.portType;
}

std::string fuelPortName(int32_t type)
{
    switch (type) {
    case 1:
        return "TANK OUTLET";
    case 2:
        return "TANK FILL OPENING";
    case 3:
        return "FILLER HOSE CONNECTOR";
    default:
        return "ENGINE INLET";
    }
}

// Tests the aim ray against small spheres strung along one hose. The search record carries its
// best hit from call to call, so calling this for each hose leaves the nearest one, and the
// caller's starting bestDistance limits the range.
void nearestHoseSample(const std::vector<Vec3>& path, int32_t id, int32_t kind, HoseSampleSearch& search)
{
    const Ray ray{{0.0f, 0.0f, 0.0f},
                  {static_cast<float>(search.rayDirection.x), static_cast<float>(search.rayDirection.y),
                   static_cast<float>(search.rayDirection.z)}};
    // Written as i + 1 < size because size() - 1 would wrap around on an empty path.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vec3& a = path[i];
        const Vec3& b = path[i + 1];
        // Rounding up keeps samples at most 0.06 m apart, so spheres of 0.045 m radius overlap
        // without gaps. A 0.15 m segment gives n = 3 and four samples 0.05 m apart. The minimum of
        // 1 avoids dividing by zero when both ends coincide.
        const int32_t n = std::max(1, static_cast<int32_t>(std::ceil(length(b - a) / sampleSpacing)));
        for (int32_t j = 0; j <= n; ++j) {
            const Vec3 s = a + (b - a) * (static_cast<double>(j) / n);
            // Single precision relative to the ray origin keeps far-off hoses exact.
            const Vec3 local = s - search.rayOrigin;
            const Vector3 centre{static_cast<float>(local.x), static_cast<float>(local.y),
                                 static_cast<float>(local.z)};
            const RayCollision hit = GetRayCollisionSphere(ray, centre, sampleRadius);
            if (hit.hit && hit.distance >= 0.0f && hit.distance < search.bestDistance) {
                search.bestDistance = hit.distance;
                search.bestId = id;
                search.bestKind = kind;
                search.bestPoint = s;
            }
        }
    }
}

void App::updateFuelHoseTool()
{
    placement = PlacementState{};
    // R steps from fuel hose to driver link to drive link and back to fuel hose. Each step drops
    // the selections of both sub-tools, and the new sub-tool already runs in this frame.
    if (IsKeyPressed(KEY_R)) {
        if (fuelHoseTool.active) {
            fuelHoseTool.active = false;
            linkMode = mechanicalDriverLink;
        } else if (linkMode != mechanicalDriverLink) {
            fuelHoseTool.active = true;
        } else {
            linkMode = mechanicalDriveLink;
        }
        linkSource = 0;
        cancelFuelHoseTool();
    }
    if (IsMouseButtonPressed(MOUSE_BUTTON_RIGHT)) {
        linkSource = 0;
        cancelFuelHoseTool();
        return;
    }
    if (!fuelHoseTool.active) {
        updateMechanicalLinkTool(*this);
        return;
    }
    // selectTime is renewed when a source is picked and when a support is added, so the limit
    // counts from the last such step. Offline selections do not expire.
    if (online && fuelHoseTool.sourcePart >= 0 && GetTime() - fuelHoseTool.selectTime > selectionLifetime) {
        cancelFuelHoseTool();
        showNotice("Fuel selection expired. Select a connection point again.");
    }
    // The source part can disappear between frames, so its port is looked up again before any key
    // can act on it.
    if (fuelHoseTool.sourcePart >= 0
        && !world
                .fluidPortPosition(typedPortId(static_cast<FluidPortType>(fuelHoseTool.sourceType),
                                               fuelHoseTool.sourcePart))
                .valid) {
        cancelFuelHoseTool();
    }
    const AimedFuelPort hit = pickFuelPort();

    if (IsKeyPressed(KEY_BACKSPACE) && fuelHoseTool.sourcePart >= 0 && !fuelHoseTool.route.empty()) {
        fuelHoseTool.route.pop_back();
        // The connect command carries no supports, so each addition and each undo has to be sent
        // when it happens.
        if (online) {
            ClientCommand undo;
            undo.type = 66;
            sendCommand(undo);
        }
    }

    if (IsMouseButtonPressed(MOUSE_BUTTON_LEFT)) {
        // With no source yet, a click on nothing also goes to connectFuelHose, which then shows
        // the hint.
        if (hit.partId >= 0 || fuelHoseTool.sourcePart < 0) {
            connectFuelHose(hit);
            // Arming lets one drag do the work of two clicks: press on the first port, release on
            // the second. Clicks that place supports do not arm it.
            fuelHoseTool.armed = fuelHoseTool.sourcePart >= 0;
        } else {
            const ViewCamera camera = aimCamera();
            const Vec3 direction = unitOrZero(camera.target - camera.position);
            // The pick is measured from the camera, so the distance between camera and eye is
            // added to the 8 m: a camera 3 m behind the eye reaches 11 m.
            const float reach =
                static_cast<float>(length(camera.position - renderer.characterEyePoint(world, options.headBob)))
                + 8.0f;
            int32_t partId = 0;
            const AimHit surface = renderer.pickAimTarget(world, true, nullptr, &partId, reach, camera.position,
                                                          direction, -1, nullptr, nullptr);
            std::string message;
            // On success the support is already in the route, which is why the branch for a
            // different vehicle has to take it out again.
            if (surface.hit && partId > 0
                && world.addHoseSupport(fuelHoseTool.route, partId, message, surface.point)) {
                const FluidPort source = world.fluidPortPosition(
                    typedPortId(static_cast<FluidPortType>(fuelHoseTool.sourceType), fuelHoseTool.sourcePart));
                const Part* part = world.findPart(partId);
                // A vehicle id of 0 is not enough to prove that the part belongs to the jeep, so
                // onJeep must be set as well.
                const bool sameBuild = part != nullptr && part->assemblyId == source.vehicle
                                       && (source.vehicle != 0 || part->onJeep);
                if (sameBuild) {
                    // Sent only after the vehicle check, so a support that was taken back locally
                    // never reaches the server.
                    if (online) {
                        ClientCommand support;
                        support.type = 65;
                        support.a0 = partId;
                        support.pointA = surface.point;
                        sendCommand(support);
                    }
                    fuelHoseTool.selectTime = GetTime();
                    showNotice("Hose support added. Backspace undoes the last support.");
                } else {
                    fuelHoseTool.route.pop_back();
                    showNotice("Choose a surface on this vehicle.");
                }
            } else if (!message.empty()) {
                showNotice(message);
            } else {
                showNotice("Aim at a vehicle surface or the destination port.");
            }
        }
    }

    if (IsMouseButtonReleased(MOUSE_BUTTON_LEFT) && fuelHoseTool.armed) {
        fuelHoseTool.armed = false;
        // Part and type are both compared because one tank can have an outlet and a fill opening;
        // dragging between ports of the same part is not the same as releasing on the source.
        const bool isSource =
            hit.partId == fuelHoseTool.sourcePart && effectivePortType(hit) == fuelHoseTool.sourceType;
        if (hit.partId >= 0 && !isSource) {
            connectFuelHose(hit);
        }
    }

    if (IsKeyPressed(KEY_X)) {
        // A port under the aim takes precedence; the hoses themselves are searched only when there
        // is none.
        if (hit.partId >= 0) {
            disconnectFuelHose(hit);
            return;
        }
        const ViewCamera camera = aimCamera();
        HoseSampleSearch search;
        search.rayOrigin = camera.position;
        search.rayDirection = unitOrZero(camera.target - camera.position);
        const AimHit surface = renderer.pickAimTarget(world, true, nullptr, nullptr, 8.0f, search.rayOrigin,
                                                      search.rayDirection, -1, nullptr, nullptr);
        // A surface in front hides hoses behind it. The extra 0.04 m still reaches a hose lying on
        // that surface: with a surface at 2 m, hits nearer than 2.04 m count.
        search.bestDistance = surface.hit ? surface.distance + 0.04f : 8.0f;
        for (const FuelLine& line : world.fuelLines) {
            // A fuel line is identified by its engine part and a fill hose by its filler part, so
            // bestKind must stay with bestId for the cut to address the right list.
            nearestHoseSample(world.fuelLinePath(line), line.enginePart, hoseOfFuelLine, search);
        }
        for (const FillHose& hose : world.fillHoses) {
            nearestHoseSample(world.fillHosePath(hose), hose.fillerPart, hoseOfFillHose, search);
        }
        if (search.bestId < 0) {
            return;
        }
        if (online) {
            ClientCommand cut;
            cut.type = 69;
            cut.a0 = search.bestId;
            cut.flag = search.bestKind == hoseOfFillHose;
            cut.pointA = search.bestPoint;
            sendCommand(cut);
        } else {
            std::string ignored;  // a hose found by its own end always lets go
            if (search.bestKind == hoseOfFillHose) {
                // The flag says which end the id names: true for the filler here, and false below
                // because the id is the engine, not the tank outlet.
                world.disconnectFillHose(search.bestId, true, ignored);
            } else {
                world.disconnectFuelLine(search.bestId, false, ignored);
            }
        }
        cancelFuelHoseTool();
        showNotice("Fuel hose disconnected.");
    }
}

// Called once per chosen port, from a press or from the end of a drag. The first call stores the
// source and the next one tries to complete the hose.
void App::connectFuelHose(const AimedFuelPort& hit)
{
    if (hit.partId < 0) {
        showNotice("Aim at a tank outlet, tank fill opening, engine inlet or filler connector.");
        return;
    }
    const int32_t t = effectivePortType(hit);
    FuelHoseTool& tool = fuelHoseTool;
    if (tool.sourcePart < 0) {
        tool.sourcePart = hit.partId;
        tool.sourceType = t;
        tool.sourceIsTankOutlet = t == 1;
        tool.selectTime = GetTime();
        if (online) {
            ClientCommand select;
            select.type = 62;
            select.a0 = hit.partId;
            select.a4 = t;
            select.flag = t == 1;
            sendCommand(select);
        }
        showNotice(fuelPortName(t) + " selected. Choose its matching destination or add hose supports.");
        return;
    }
    // Picking the source again changes nothing and keeps the selection and its supports.
    if (hit.partId == tool.sourcePart && t == tool.sourceType) {
        return;
    }
    bool fillHose = false;
    bool reversed = false;
    int32_t first = 0;   // filler, or tank of a fuel line
    int32_t second = 0;  // tank of a fill hose, or engine
    // Puts the pair into the order the World expects, whichever was picked first. Engine 12
    // followed by tank outlet 7 gives first = 7, second = 12 and reversed = true.
    if (tool.sourceType == 2 && t == 3) {
        fillHose = true;
        first = hit.partId;
        second = tool.sourcePart;
        reversed = true;
    } else if (tool.sourceType == 3 && t == 2) {
        fillHose = true;
        first = tool.sourcePart;
        second = hit.partId;
    } else if (tool.sourceType == 0 && t == 1) {
        first = hit.partId;
        second = tool.sourcePart;
        reversed = true;
    } else if (tool.sourceType == 1 && t == 0) {
        first = tool.sourcePart;
        second = hit.partId;
    } else {
        // The source stays selected after a mismatch, so the player can go on to a matching port.
        showNotice("Connect filler to tank fill opening, or tank outlet to engine inlet.");
        return;
    }
    if (online) {
        ClientCommand connect;
        connect.type = fillHose ? 70 : 60;
        connect.a0 = first;
        connect.a1 = second;
        sendCommand(connect);
        cancelFuelHoseTool();
        return;
    }
    // A copy is reversed, leaving the tool's route in the order it was placed. If the connection
    // is refused, the selection remains and Backspace still removes the newest support.
    std::vector<HosePoint> supports = tool.route;
    if (reversed) {
        std::reverse(supports.begin(), supports.end());
    }
    std::string message;
    const bool connected = fillHose ? world.connectFillHose(first, second, message, supports)
                                    : world.connectFuelLine(first, second, message, supports);
    if (!connected) {
        showNotice(message);
        return;
    }
    cancelFuelHoseTool();
    showNotice(fillHose ? "Filler hose connected." : "Fuel hose connected.");
}

void App::disconnectFuelHose(const AimedFuelPort& hit)
{
    if (hit.partId < 0) {
        return;
    }
    const int32_t t = effectivePortType(hit);
    if (online) {
        ClientCommand cut;
        cut.type = 61;
        cut.a0 = hit.partId;
        cut.a4 = t;
        cut.flag = t == 1;
        sendCommand(cut);
    } else {
        std::string message;
        // Types 2 and 3 are the two ends of a fill hose, the others those of a fuel line. The flag
        // tells the World whether the part is the filler or, for a fuel line, the tank outlet.
        const bool done = t == 2 || t == 3 ? world.disconnectFillHose(hit.partId, t == 3, message)
                                           : world.disconnectFuelLine(hit.partId, t == 1, message);
        showNotice(done ? "Fuel hose disconnected." : message);
    }
    // Cutting at a port ends any selection in progress, even when the World refused the cut.
    cancelFuelHoseTool();
}

}  // namespace korvale
