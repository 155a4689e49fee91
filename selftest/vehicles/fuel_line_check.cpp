/*
 * Connects fuel hoses with the player's tool on three vehicles in turn: the jeep with its built-in
 * engine, a spawned compact bus, and a bare engine-and-tank build put together here. A hose takes
 * two clicks, and the tool remembers the first end in fuelHoseTool.sourcePart until the second, so
 * the order of the clicks is part of each test. clickPort picks through whatever view the last
 * port search left, so it has to follow that search directly. Existing lines are removed and the
 * tool cancelled before a vehicle's ports are clicked, which keeps one vehicle's state out of the
 * next.
 */
#include "selftest/vehicles/fuel_line_check.h"

// Every port is first searched from the ten candidate eyes until the App's own fuel-port
// picker picks it, and every click is that pick handed to the tool's connect action, so
// a line exists only when a player could have made it. A port that cannot be picked
// fails its own check and skips what depends on it; nothing stops the run.

#include <algorithm>
#include <array>
#include <ostream>
#include <sstream>
#include <string>

#include "app/core/app.h"
#include "app/screens/vehicle_inspection.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/fuel_port_diagnostics.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t allJeepComponents = 0x7ff;
constexpr int32_t fuelHoseLinkMode = 2;

void toolOn(App& app, bool on)
{
    // Off leaves the hose sub-tool chosen, as leaving the tool in play does.
    app.connectionMode = on;
    if (on) {
        app.fuelHoseTool.active = true;
        app.linkMode = fuelHoseLinkMode;
    }
}

// The held build is let go before the World is replaced, since it belongs to the old one. The
// generation is set ahead of the jeep's position because the height is computed for that same
// generation, 3.
void stageFuelLineWorld(App& app)
{
    app.cancelHeldAssembly();
    app.world = World{};
    World& world = app.world;
    world.generation = 3;
    world.campEnabled = false;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.jeepPresent = true;
    world.jeepComponentMask = allJeepComponents;
    world.jeepComponentCondition.fill(100.0f);
    world.jeepPosition = Vec3{0.0, terrainHeight(world.seed, 3, 0.0, 0.0) + 3.0, 0.0};
    world.initialStockAdded = true;
    world.timeOfDay = 10.0f;
    suppressSitesNearOrigin(world);
    world.hotbar = Hotbar{};
    world.hotbar[0].kind = kindValue(ItemKind::AssemblyTool);
    world.hotbar[0].count = 1;
    world.hotbar[0].condition = 100.0f;

    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.buildMode = false;
    app.selectedHotbarSlot = 0;
    toolOn(app, true);
    app.hudHidden = false;
    app.placement = PlacementState{};
    app.options.headBob = 0.0f;
    app.thirdPersonDistance = 0.0f;
}

// Gives 0 when the jeep has no tank, which the caller's test for an id above 0 turns into a failed
// check. With several tanks the last in the list wins.
int32_t jeepTankId(const World& world)
{
    int32_t id = 0;
    for (const Part& part : world.parts) {
        if (part.kind == kindValue(PartKind::FuelTank) && part.assemblyId == 0 && part.onJeep) {
            id = part.id;
        }
    }
    return id;
}

// The last match wins, and -1 means that the build has no such part.
int32_t lastBuildPart(const World& world, int32_t assemblyId, int32_t kind)
{
    int32_t id = -1;
    for (const Part& part : world.parts) {
        if (part.assemblyId == assemblyId && part.kind == kind) {
            id = part.id;
        }
    }
    return id;
}

// Both ends must match. Counting lines is not enough once the bus is there, because the jeep's own
// line may be in the same list.
bool hasLine(const World& world, int32_t tank, int32_t engine)
{
    return std::any_of(world.fuelLines.begin(), world.fuelLines.end(),
                       [&](const FuelLine& line) { return line.tankPart == tank && line.enginePart == engine; });
}

// The tool's left click on whatever the reticle picks.
void clickPort(App& app)
{
    app.connectFuelHose(app.pickFuelPort());
}

void capture(App& app, FixtureReport& report, const std::string& fileName)
{
    CaptureRule rule;
    rule.recording = CaptureRecording::FixedSentence;
    rule.sentence = "Fuel hose application screenshot exported";
    captureApp(app, report, saveRootParent(app), fileName, AppCaptureSteps{}, rule);
}

// Tries two possible outlet places in the jeep's frame and reports how many candidate eyes see
// each one. The count goes into the report as information and is not itself checked.
void proposedOutlets(App& app, FixtureReport& report, int32_t tankId)
{
    const std::array<Vec3, 2> outlets{
        Vec3{-0.8f, 0.88f, 1.18f},
        Vec3{-0.52f, 0.88f, 1.0f},
    };
    for (const Vec3& local : outlets) {
        const Vec3 port = app.world.jeepPointToWorld(local);
        int32_t clear = 0;
        for (std::size_t i = 0; i < portCandidateOffsets().size(); ++i) {
            // The factor passes through float on purpose of precision: it is the single-precision
            // 1.6, about 1.60000002, and not the nearest double, so eyes differ minutely from
            // those a plain 1.6 would give.
            const Vec3 eye = port + portCandidateOffsets()[i] * static_cast<double>(static_cast<float>(1.6));
            placeEyeAt(app, port, eye, fuelLineEye);
            if (portDiagnostic(app, report, tankId, true, static_cast<int32_t>(i), "proposed outlet", port)) {
                ++clear;
            }
        }
        report.report << proposedOutletLine(local, clear);
    }
}

}  // namespace

// The default stream precision of six digits hides float noise: the first outlet with 4 clear eyes
// reads "PROPOSED OUTLET local=(-0.8,0.88,1.18) clearCandidates=4".
std::string proposedOutletLine(const Vec3& local, int32_t clearCandidates)
{
    std::ostringstream line;
    line << "PROPOSED OUTLET local=(" << local.x << ',' << local.y << ',' << local.z
         << ") clearCandidates=" << clearCandidates << '\n';
    return line.str();
}

bool runFuelLineCheck(App& app, std::ostream& stream, const FuelLineCheckHooks& hooks)
{
    FixtureReport report{stream};
    stageFuelLineWorld(app);
    app.cancelFuelHoseTool();
    World& world = app.world;
    world.ensureVehicleFuelTank(0, true);
    // The starter draws on a battery, which a fresh World's jeep only gets from a
    // journey's load fix-up; fit it as that fix-up would.
    world.ensureVehicleServiceParts(0);
    // Runs after the jeep's parts are fitted and before its tank is looked up, so a hook that
    // removes or changes the tank is seen by the checks.
    if (hooks.staged) {
        hooks.staged(world);
    }
    const int32_t jeepTank = jeepTankId(world);

    proposedOutlets(app, report, jeepTank);

    expect(report, jeepTank > 0 && world.fuelLines.size() == 1, "Factory jeep starts with one explicit fuel hose");
    std::string ignored;
    // The factory hose has to go first, or the later count of one line would hold without the tool
    // having done anything.
    world.disconnectFuelLine(jeepTank, true, ignored);

    if (expect(report, portDiagnosticFor(app, report, jeepTank, true),
               "Visible jeep tank outlet selectable with reticle")) {
        clickPort(app);
        expect(report, app.fuelHoseTool.sourcePart == jeepTank, "Tank endpoint selected");
        capture(app, report, "0729-jeep-tank-port.png");
    }
    if (expect(report, portDiagnosticFor(app, report, 0, false), "Built-in jeep engine inlet selectable with reticle")) {
        clickPort(app);
        // A finished hose shows in two ways: the count goes from 0 to 1, and sourcePart falls
        // below 0 because no end is pending any more.
        expect(report, world.fuelLines.size() == 1 && app.fuelHoseTool.sourcePart < 0,
               "Tank connects to built-in engine through application path");
        capture(app, report, "0729-jeep-engine-connected.png");
        app.disconnectFuelHose(app.pickFuelPort());
        expect(report, world.fuelLines.empty(), "Aimed engine inlet disconnects its hose");
        // With the line gone and no end pending, this click starts a new hose at the engine. The
        // tank click that follows then completes it in the opposite order.
        clickPort(app);
    }
    if (portDiagnosticFor(app, report, jeepTank, true)) {
        clickPort(app);
        expect(report, world.fuelLines.size() == 1, "Engine-first endpoint selection also connects");
    }
    expect(report, world.startEngine(0, ignored), "Reconnected jeep can start");

    const int32_t bus =
        world.spawnCompactBus(0.0f, 100.0f, Vec3{12.0, terrainHeight(world.seed, world.generation, 12.0, 0.0) + 3.0, 0.0});
    const int32_t busEngine = lastBuildPart(world, bus, kindValue(PartKind::DieselEngine5900));
    const int32_t busTank = lastBuildPart(world, bus, kindValue(PartKind::FuelTank));
    // The bonnet is opened before the inlet is searched for, so that it does not stand between the
    // candidate eyes and the engine.
    for (Part& part : world.parts) {
        if (part.assemblyId == bus && part.kind == kindValue(PartKind::BusBonnet)) {
            part.setOpen(true);
        }
    }
    // Takes off the line that may have come with the bus, so that the hasLine check below can only
    // be met by the two clicks.
    world.disconnectFuelLine(busTank, true, ignored);
    app.cancelFuelHoseTool();

    if (expect(report, portDiagnosticFor(app, report, busTank, true), "Factory bus tank outlet selectable with reticle")) {
        clickPort(app);
        capture(app, report, "0729-bus-tank-port.png");
    }
    if (expect(report, portDiagnosticFor(app, report, busEngine, false), "Bus engine inlet selectable with reticle")) {
        clickPort(app);
        expect(report, hasLine(world, busTank, busEngine), "Bus fuel line connects through application path");
        capture(app, report, "0729-bus-engine-connected.png");
    }
    // The search is repeated to bring the view back to the inlet. HUD and tool are then hidden for
    // the picture alone and restored, because the next steps need them.
    if (portDiagnosticFor(app, report, busEngine, false)) {
        app.hudHidden = true;
        toolOn(app, false);
        capture(app, report, "0729-bus-engine-physical-hose.png");
        app.hudHidden = false;
        toolOn(app, true);
    }

    app.inspectedVehicleId = bus;
    const VehicleInspection inspection = app.buildVehicleInspectionRows();
    const auto connected = std::count_if(inspection.rows.begin(), inspection.rows.end(), [](const InspectionRow& row) {
        return row.state.find("hose connected") != std::string::npos;
    });
    // One row for the tank and one for the engine make 2; a count of 1 would mean that only one
    // end knows of the hose.
    expect(report, connected == 2, "Vehicle inspection identifies both connected endpoints");
    app.screen = App::Screen::VehicleInspection;
    capture(app, report, "0729-bus-fuel-overview.png");
    app.screen = App::Screen::Playing;

    app.hudHidden = true;
    toolOn(app, false);
    // The camera heights are based on the ground at the origin plus 3, the height given to the
    // jeep, although the view is aimed at the bus at x 12.
    const double jeepHeight = terrainHeight(world.seed, world.generation, 0.0, 0.0) + 3.0;
    SceneCaptureView view;
    view.frames = 3;
    view.camera = perspectiveCamera(Vec3{7.0, jeepHeight + 3.0, 7.0}, Vec3{12.0, jeepHeight + 1.0, 0.0}, 56.0f);
    CaptureRule sceneRule;
    sceneRule.recording = CaptureRecording::FixedSentence;
    sceneRule.sentence = "Physical hose scene exports with guides hidden";
    renderAndCaptureScene(app, report, view, saveRootParent(app), "0729-bus-physical-hose.png", sceneRule);

    Assembly build;
    build.id = world.nextAssemblyId++;
    build.position = Vec3{22.0, terrainHeight(world.seed, world.generation, 22.0, 0.0) + 3.0, 0.0};
    world.assemblies.push_back(build);
    AppendedPart engineRecord;
    engineRecord.kind = kindValue(PartKind::GasolineEngine1600);
    engineRecord.assemblyId = build.id;
    // The engine is appended first because the tank needs its id as parent. The build itself is
    // already in the list, so both parts refer to an existing one.
    const int32_t customEngine = appendPart(world, engineRecord);
    AppendedPart tankRecord;
    tankRecord.kind = kindValue(PartKind::FuelTank);
    tankRecord.assemblyId = build.id;
    tankRecord.position = Vec3{0.0, 0.0, 1.5};
    tankRecord.attachPoint = tankRecord.position;
    tankRecord.parentPartId = customEngine;
    const int32_t customTank = appendPart(world, tankRecord);
    // Relies on the tank being the newest part. Appending anything between the two lines would put
    // the 20 litres into the wrong one.
    world.parts.back().contents.gasoline = 20.0f;
    world.parts.back().contents.stored = true;
    app.screen = App::Screen::Playing;
    app.hudHidden = false;
    toolOn(app, true);
    app.cancelFuelHoseTool();

    if (expect(report, portDiagnosticFor(app, report, customTank, true), "Custom build fuel tank outlet selectable")) {
        clickPort(app);
    }
    if (expect(report, portDiagnosticFor(app, report, customEngine, false), "Normalized custom engine inlet selectable")) {
        clickPort(app);
        // Looks for this exact pair, since the jeep and the bus may have lines of their own by
        // now.
        expect(report, hasLine(world, customTank, customEngine),
               "Custom engine fuel line connects through application path");
        capture(app, report, "0729-custom-engine-port.png");
        app.hudHidden = true;
        toolOn(app, false);
        capture(app, report, "0729-custom-engine-physical-hose.png");
    }

    writeSummary(report, SummaryForm::CountFirst, " fuel hose application");
    return report.failures == 0;
}

}  // namespace korvale
