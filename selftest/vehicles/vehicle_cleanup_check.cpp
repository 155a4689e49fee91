/*
 * Checks steering links, battery charge, seated cameras and a client and server exchange on one
 * staged bus. The stages of run() share state and need their order: staging finds the bus parts,
 * the rebuild yields the new bearing's id, and the route stage leaves the eye point that the
 * blocking stage uses. Ids are kept between stages and parts are looked up again when needed, with
 * 0 for a part that was not found, so a missing part shows up as a failed check. The last stage
 * saves the World into a checkpoint, starts a server from it and sends one steering route through
 * the App's client.
 */
#include "selftest/vehicles/vehicle_cleanup_check.h"

// Works on the App's live state and leaves the staged World behind. No check stops the
// run; only the route through a picked node needs a pick, and the client steps need the
// server. The loopback server and the App's own client run on this thread, each pump
// cycle advancing client, server and client again; the identity token the checkpoint
// holds is drawn from the system's random source for every run, so no fixed credential
// is ever written into the world folder.

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "net/protocol/random_hex.h"
#include "net/protocol/wire_text.h"
#include "net/server/checkpoint_files.h"
#include "net/server/game_server.h"
#include "save/save_text_writer.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/steering_rebuild.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/mechanical_link.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

// The world text goes in twice, once on its own and once at the end of the player's entry. The
// order and spacing of the fields are what the server's loader has to read, so they cannot change
// on this side alone.
std::string steeringCheckpointText(const std::string& worldText, const std::string& identityToken)
{
    std::string text = "KORVALE_SERVER 2\n2 1\n";
    net::appendQuoted(text, worldText);
    text += "\n1 ";
    // This literal has to stay equal to playerName, which the client connects with, or the saved
    // entry and the joining player would carry different names.
    net::appendQuoted(text, "Steering test");
    text += ' ';
    net::appendQuoted(text, identityToken);
    text += " 0 ";
    net::appendQuoted(text, worldText);
    text += '\n';
    return text;
}

// Projects the offset from the centre onto each box axis and compares it with half the size, so
// the axes must be perpendicular and of unit length. With size.x 2, an offset of 0.99 along x is
// inside and 1.0, on the face, is outside. A NaN coordinate also counts as outside.
bool pointInsideBox(const Vec3& point, const Vec3& centre, const std::array<Vec3, 3>& axes, const Vec3& size)
{
    const Vec3 d = point - centre;
    return std::fabs(dot(d, axes[0])) < 0.5 * size.x && std::fabs(dot(d, axes[1])) < 0.5 * size.y &&
           std::fabs(dot(d, axes[2])) < 0.5 * size.z;
}

namespace {

// A whole number that a float holds exactly, so the placed part's charge can be compared with ==.
constexpr float usedCharge = 37.0f;
constexpr int32_t leftAltKey = 342;
// With steps of 1/60 s, 48 cycles give both sides 0.8 s of network time per pump.
constexpr int32_t pumpCycles = 48;
constexpr float pumpStepSeconds = 1.0f / 60.0f;
constexpr double standBelowPart = 0.69;  // metres from a part's centre down to the feet
// Roll in radians, from upright through roughly a quarter turn on the side (1.57) to upside down
// (3.14).
constexpr std::array<float, 5> rolloverAngles{0.0f, 0.8f, 1.57f, 2.4f, 3.14f};
constexpr const char* playerName = "Steering test";

double distance(const Vec3& a, const Vec3& b)
{
    return length(a - b);
}

// Feet at feet, the view turned from the rendered eye through target; the eye it used.
Vec3 standFacing(App& app, const Vec3& feet, const Vec3& target)
{
    // The position is set first because the eye point is computed from the World's player.
    app.world.playerPosition = feet;
    const Vec3 eye = app.renderer.characterEyePoint(app.world, app.options.headBob);
    const ViewAngles view = viewAnglesToward(eye, target, false);
    app.world.playerYaw = view.yaw;
    app.world.playerPitch = view.pitch;
    return eye;
}

// One wheel notch fed as a player's input; wheel -1 moves out, +1 in.
void notch(App& app, bool altDown, float wheel)
{
    // Alt is set explicitly either way, so a state left by an earlier notch cannot leak into this
    // one.
    PlayAutomationEvent(AutomationEvent{0, altDown ? INPUT_KEY_DOWN : INPUT_KEY_UP, {leftAltKey, 0, 0, 0}});
    // The wheel value is cut to a whole number, so a fraction such as 0.5 would feed no movement
    // at all.
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_WHEEL_MOTION, {0, static_cast<int>(wheel), 0, 0}});
    // A zero time step lets the App handle the input without moving the simulation on, so a camera
    // change comes from the notch.
    app.update(0.0f, false);
    // Wheel and Alt are put back at once; otherwise the next update would read the same notch
    // again.
    PlayAutomationEvent(AutomationEvent{0, INPUT_MOUSE_WHEEL_MOTION, {0, 0, 0, 0}});
    PlayAutomationEvent(AutomationEvent{0, INPUT_KEY_UP, {leftAltKey, 0, 0, 0}});
}

// Notches in one direction; true when every one moved the view camera more than 0.3 m.
bool everyNotchMoves(App& app, int count, float wheel)
{
    bool moved = true;
    for (int i = 0; i < count; ++i) {
        const Vec3 before = app.viewCamera().position;
        notch(app, true, wheel);
        // A failed notch does not end the loop. All the notches are still fed, so an outward
        // series and an equal inward one cancel out.
        moved = distance(app.viewCamera().position, before) > 0.3 && moved;
    }
    return moved;
}

// Looks at the target and the link type but not at the source; the checks that care about the
// source use holdsRoute with the control's id.
bool linkTypeInto(const World& world, int32_t to, int32_t type)
{
    for (const MechanicalLink& link : world.mechanicalLinks) {
        if (link.toPartId == to && link.type == type) {
            return true;
        }
    }
    return false;
}

class CleanupRun {
public:
    CleanupRun(App& app, FixtureReport& report, const VehicleCleanupCheckHooks& hooks)
        : app(app), report(report), hooks(hooks)
    {
    }

    void run()
    {
        stage();
        // Needs the corner found by stage(). The returned id is the bearing that the later stages
        // route to, aim at and send to the server.
        newBearing = rebuildFrontSteering(app, report, corner);
        batteryAndRoutes();
        captureAndBlocking();
        seatedCameras();
        loopbackServer();
    }

private:
    void stage()
    {
        stageSteeringBench(app);
        World& world = app.world;
        // The bus is spawned 2 m above the terrain height at x 20, z 20.
        const Vec3 site{20.0, static_cast<double>(terrainHeight(world.seed, world.generation, 20.0, 20.0)) + 2.0, 20.0};
        busId = world.spawnCompactBus(0.4f, 100.0f, site);
        if (hooks.staged) {
            hooks.staged(app.world);
        }
        // The corner and the ids are read after the hook, so they describe the World as the hook
        // left it.
        corner = steeringCorner(app.world, busId, kindValue(PartKind::BusFrame));
        app.world.playerPosition = corner.bearingPoint - Vec3{2.0, 0.0, 0.0};
        const Part* control = firstBusPart(app.world, busId, kindValue(PartKind::SteeringAssembly));
        controlId = control != nullptr ? control->id : 0;
        const Part* seat = firstBusPart(app.world, busId, kindValue(PartKind::DriverSeat));
        seatId = seat != nullptr ? seat->id : 0;
    }

    void batteryAndRoutes()
    {
        World& world = app.world;
        ItemRecord battery;
        battery.kind = kindValue(ItemKind::Battery45Ah);
        battery.count = 1;
        battery.charge = usedCharge;
        world.hotbar[4] = battery;
        resetPlacementDrag(app);
        captureAimOn(app, corner.frame.id, world.partWorldPosition(corner.frame), Vec3{0.0, 1.0, 0.0});
        app.updateBuildPreview();
        app.confirmPlacement();
        // The newest part is taken to be the last in the list. With no parts at all, an empty Part
        // stands in and fails the check instead of reading past the list.
        const Part placed = app.world.parts.empty() ? Part{} : app.world.parts.back();
        expect(report, placed.kind == kindValue(PartKind::Battery45Ah) && placed.batteryCharge == usedCharge,
               "Normal single-player placement preserves used battery charge");

        // The bearing's links are removed first, so the route found below must come from the two
        // clicks and not from the rebuild.
        app.world.removeConnectionsOfPart(newBearing);
        routeFromControl(newBearing);
        expect(report, holdsRoute(app.world, controlId, newBearing, mechanicalSteeringLink),
               "Steering mode can recreate the bus control-to-bearing factory route");

        app.buildMode = false;
        app.thirdPersonDistance = 0.0f;
        // Without head bob and third-person distance, the view starts at the eye point that
        // standFacing aimed from, so the reticle runs through the bearing.
        app.options.headBob = 0.0f;
        const Part* bearing = app.world.findPart(newBearing);
        bearingPoint = bearing != nullptr ? app.world.partWorldPosition(*bearing) : corner.bearingPoint;
        // The offset is given along the bus frame's axes and turned into world axes, so the player
        // stands on the same side of the wheel whatever the bus's heading. It works out at about
        // 2.7 m away horizontally.
        const Vec3 aside = app.world.partVectorToWorld(corner.frame, Vec3{-2.4, 0.0, -1.2});
        wireEye = standFacing(app, Vec3{bearingPoint.x + aside.x, bearingPoint.y - standBelowPart, bearingPoint.z + aside.z},
                              bearingPoint);

        const int32_t picked = pickNode();
        // The test against 0 is needed because a failed rebuild and an empty pick would both be 0
        // and compare equal.
        expect(report, picked == newBearing && newBearing != 0,
               "Wire reticle can select the rebuilt bearing through its installed wheel");
        if (picked != 0) {
            app.world.removeConnectionsOfPart(newBearing);
            // Routes to the picked id but checks newBearing below, so the route passes only if the
            // reticle found the right part.
            routeFromControl(picked);
            const Part* routed = app.world.findPart(newBearing);
            expect(report,
                   routed != nullptr && routed->bearingMode == 1 &&
                       linkTypeInto(app.world, newBearing, mechanicalSteeringLink),
                   "Reticle-selected bearing accepts the steering-control route");
        }
    }

    void captureAndBlocking()
    {
        World& world = app.world;
        world.hotbar[1] = ItemRecord{};
        world.hotbar[1].kind = kindValue(ItemKind::AssemblyTool);
        world.hotbar[1].count = 1;
        app.selectedHotbarSlot = 1;
        app.connectionMode = true;
        app.noticeTime = 0.0f;
        AppCaptureSteps steps;
        steps.frames = 2;
        captureApp(app, report, saveRootParent(app), "steering-bearing-nodes.png", steps,
                   CaptureRule{CaptureRecording::FixedSentence, "Installed-wheel steering connection view exports"});

        AppendedPart panel;
        panel.kind = kindValue(PartKind::PlywoodPanel);
        // The panel sits halfway along the line from the eye to the bearing, so a pick that
        // ignores other builds would still return the bearing and fail.
        panel.position = (wireEye + bearingPoint) * 0.5;
        panel.size = Vec3{1.0, 1.0, static_cast<double>(0.1f)};
        appendPart(app.world, panel);
        expect(report, pickNode() != newBearing, "Another build blocks hidden bearing node selection");
        // This removes the panel because it was appended last and nothing was added since. The
        // list is edited directly, so the World has to be told about the change afterwards.
        app.world.parts.pop_back();
        notePartListChanged(app.world);

        const Part* control = app.world.findPart(controlId);
        const Vec3 controlPoint = control != nullptr ? app.world.partWorldPosition(*control) : Vec3{};
        standFacing(app, controlPoint + Vec3{0.0, -0.4, 1.0}, controlPoint);
        expect(report, controlId != 0 && pickNode() == controlId, "Wire reticle can select the factory steering control");

        const Part* opposite = firstBusPart(app.world, busId, kindValue(PartKind::Bearing));
        const int32_t oppositeId = opposite != nullptr ? opposite->id : 0;
        // Cleared first for the same reason as with the rebuilt bearing: the link must come from
        // the clicks that follow.
        app.world.removeConnectionsOfPart(oppositeId);
        routeFromControl(oppositeId);
        expect(report, oppositeId != 0 && holdsRoute(app.world, controlId, oppositeId, mechanicalSteeringLink),
               "Same steering mode reconnects the opposite front bearing");
    }

    void seatedCameras()
    {
        app.connectionMode = false;
        World& world = app.world;
        // The seat is assigned through the World's fields, without walking up to it and entering,
        // so the camera is tested on its own.
        world.inDriverSeat = true;
        world.seatAssemblyId = busId;
        world.seatPartId = seatId;
        world.playerYaw = 0.0f;
        world.playerPitch = 0.0f;
        app.seatedChaseDistance = 3.0f;
        for (const float roll : rolloverAngles) {
            if (Assembly* bus = app.world.findAssembly(busId)) {
                // The roll is written straight into the assembly and no step runs before the
                // camera is read, so each angle is tested exactly as listed.
                bus->roll = roll;
            }
            const ViewCamera camera = app.vehicleSeatCamera();
            bool inside = false;
            for (const Part& part : app.world.parts) {
                if (part.assemblyId == busId) {
                    // Each part's box is tested with its own turned axes, and one hit is enough to
                    // mark the camera as inside.
                    inside = inside || pointInsideBox(camera.position, app.world.partWorldPosition(part),
                                                      app.world.partAxes(part), partSize(part));
                }
            }
            // up.y must be exactly 1, so the horizon does not roll with the bus. The finite test
            // matters because a NaN position would count as outside every box.
            expect(report, !inside && camera.up.y == 1.0 && std::isfinite(camera.position.x),
                   "Third-person camera remains outside bus solids through rollover poses");
        }

        // The wheel tests change the seat and the bus pose, so the World is copied here and
        // restored at the end. App fields such as the chase distance are not part of the copy.
        const World kept = app.world;
        if (Assembly* bus = app.world.findAssembly(busId)) {
            bus->roll = 0.0f;
            bus->falling = false;
        }
        app.buildMode = false;
        app.connectionMode = false;
        app.seatedChaseDistance = 0.0f;
        for (const bool passenger : {false, true}) {
            app.world.inPassengerSeat = passenger;
            app.seatedChaseDistance = 0.0f;
            // For each seat there are seven notches out, this one and six more, and then seven in,
            // so the last one should land on a distance of exactly 0.
            notch(app, true, -1.0f);
            const ViewCamera out = app.viewCamera();
            expect(report, app.seatedChaseDistance > 0.0f && distance(out.position, out.target) > 2.0,
                   "Alt + wheel leaves first person in driver and passenger seats");
            expect(report, everyNotchMoves(app, 6, -1.0f),
                   "Every outward camera wheel notch moves the custom vehicle view");
            expect(report, everyNotchMoves(app, 6, 1.0f),
                   "Every inward camera wheel notch moves the custom vehicle view");
            notch(app, true, 1.0f);
            expect(report,
                   app.seatedChaseDistance == 0.0f &&
                       distance(app.viewCamera().position, app.renderer.seatedEyePoint(app.world)) <= 0.001,
                   "Alt + wheel returns exactly to the first-person seat camera");
        }
        // Starts in first person at distance 0, so a wheel that still drove the camera without Alt
        // would show up as a changed distance.
        const int32_t slotBefore = app.selectedHotbarSlot;
        notch(app, false, -1.0f);
        expect(report, app.selectedHotbarSlot != slotBefore && app.seatedChaseDistance == 0.0f,
               "Wheel without Alt still changes the hotbar rather than the seated camera");
        app.world = kept;
    }

    void loopbackServer()
    {
        World& world = app.world;
        world.clearPlayerSeat();
        resetPlacementDrag(app);
        app.cancelFuelHoseTool();
        if (Assembly* bus = world.findAssembly(busId)) {
            bus->falling = false;
        }
        // The route is removed before the World is saved, so the server starts without it and can
        // have got it only from the client.
        world.removeConnectionsOfPart(newBearing);
        world.heatSeverity = 0;
        world.hungerEnabled = false;
        world.thirstEnabled = false;
        const Part* control = world.findPart(controlId);
        if (control != nullptr) {
            // The player is placed at the control before saving, as this World text also becomes
            // the player's saved entry.
            world.playerPosition = world.partWorldPosition(*control) - Vec3{0.0, standBelowPart, 0.0};
        }

        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        net::ServerConfig config;
        config.bindAddress = hooks.bindAddress.empty() ? "127.0.0.1" : hooks.bindAddress;
        config.publicListing = false;
        // Port 0 asks the system for a free port, which is why the client is given server.port()
        // after the start.
        config.port = 0;
        config.worldDirectory =
            saveRootParent(app) /
            ("steering-loopback-" + std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::filesystem::create_directories(config.worldDirectory);

        const std::string token = net::randomHexNonce();
        std::string message;
        const std::string worldText = serializeWorld(app.world, message);
        {
            // The inner scope closes the file, so the whole checkpoint is on disk before the
            // server starts and reads it.
            std::ofstream file(config.worldDirectory / net::checkpointFileName, std::ios::binary | std::ios::trunc);
            file << steeringCheckpointText(worldText, token);
        }

        net::GameServer server = net::GameServer::create(config);
        std::string error;
        // Without a running server the client steps mean nothing, so the stage ends here with the
        // failure already recorded.
        if (!expect(report, server.start(error), "Isolated steering server starts")) {
            return;
        }
        // This covers only the start of the connection; the handshake needs both sides to run, so
        // it is checked after the pump.
        expect(report, app.client.connect("127.0.0.1", server.port(), playerName, "", token, message),
               "App steering client connects");
        pump(server);
        expect(report, app.client.isConnected(), "Steering client handshake completes");

        app.online = true;
        // The route is made while the App is online and looked for in the server's own World, so a
        // link that exists just on the client does not pass.
        routeFromControl(newBearing);
        pump(server);
        expect(report, holdsRoute(server.world(), controlId, newBearing, mechanicalSteeringLink),
               "App steering mode sends the control-to-bearing route accepted by the server");

        // The client leaves while the server is still running, and the App is back offline before
        // the server stops.
        app.client.disconnect();
        app.online = false;
        server.stop();
    }

    // The connection tool's two clicks from the steering control to part.
    void routeFromControl(int32_t part)
    {
        // Clearing the source makes the control the first click; a source left from an earlier
        // attempt would turn it into the second.
        app.linkSource = 0;
        app.linkMode = 0;
        app.connectMechanicalLink(controlId);
        app.connectMechanicalLink(part);
    }

    int32_t pickNode() { return app.aimedMechanicalPart(app.linkMode).partId; }

    void pump(net::GameServer& server)
    {
        for (int32_t cycle = 0; cycle < pumpCycles; ++cycle) {
            app.client.update(pumpStepSeconds);
            server.update(pumpStepSeconds);
            // The second client update takes in the server's replies within the same cycle and
            // passes no time, so the client's clock does not run at double speed.
            app.client.update(0.0f);
            // A short real pause gives the loopback sockets time to deliver between cycles.
            WaitTime(0.001);
        }
    }

    App& app;
    FixtureReport& report;
    const VehicleCleanupCheckHooks& hooks;
    // Found once in stage(); its frame and bearing point date from before the rebuild and serve as
    // fallback when the new bearing is missing.
    SteeringCorner corner;
    int32_t busId = 0;
    int32_t controlId = 0;
    int32_t seatId = 0;
    int32_t newBearing = 0;
    Vec3 bearingPoint;
    // Set in batteryAndRoutes() and used by captureAndBlocking() to put the panel into the line of
    // sight.
    Vec3 wireEye;
};

}  // namespace

bool runVehicleCleanupCheck(App& app, std::ostream& stream, const VehicleCleanupCheckHooks& hooks)
{
    FixtureReport report{stream};
    CleanupRun(app, report, hooks).run();
    writeSummary(report, SummaryForm::Semicolon, "Vehicle cleanup App");
    return report.failures == 0;
}

}  // namespace korvale
