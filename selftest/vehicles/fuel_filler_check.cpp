/*
 * Proves that a bus's remote filler, its fill hose and the underfloor tank act as one fuel path,
 * by playing the steps and measuring the volumes. fillerScenario stages or loads a World, fits the
 * filler, routes its hose again with the hose tool, then pours a litre from a held can and siphons
 * it back. Each stage builds on the state left before it: a pour reaches the tank only while the
 * hose is connected. grabAndCancel comes last and works in a World of its own, swapped in through
 * app.world. runFuelFillerCheck wraps the scenario and writes the summary.
 */
#include "selftest/vehicles/fuel_filler_check.h"

// The filler is reached only through the App's own picks and actions: the reticle pick,
// the hose tool's pick and click, the held vessel's target and its held control, and the
// grab. Checks that later steps build on are fatal; the one handler writes the stop line
// and goes on to the summary. The source save is only ever read.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/eye_placement.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/fuel_port_diagnostics.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/fluid_mixture.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/rotation.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Hotbar index of the jerry can. canVolume reads this slot directly, whichever slot is selected,
// so the can has to be put here.
constexpr int32_t canSlot = 4;
// Port kinds as typedPort packs them. A tank has two, so its part id alone does not say whether
// the engine outlet or the fill opening is meant.
constexpr int32_t tankOutletPort = 1;
constexpr int32_t tankFillPort = 2;
constexpr int32_t fillerPort = 3;
constexpr uint32_t allJeepComponents = 0x7ff;
// The step handed to useLiquidVessel. Five of them are expected to move one litre, about 0.2 litre
// a step, so a new value here shifts the volumes expected further down.
constexpr float transferStep = 0.1f;
constexpr double litreTolerance = 0.001;

// Packs the kind into the upper 32 bits and the part id into the lower 32: kind 3 with part 7
// gives 0x300000007. The id goes through uint32_t first, because a negative one would otherwise
// sign-extend and overwrite the kind.
uint64_t typedPort(int32_t kind, int32_t partId)
{
    return (static_cast<uint64_t>(kind) << 32) | static_cast<uint32_t>(partId);
}

// Binary mode keeps the bytes as they are on disk, with no newline translation, which the later
// byte-for-byte comparison of the source save depends on. An empty file counts as read and gives
// an empty text.
bool readText(const std::filesystem::path& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Callers ask for terrainHeight only after this has run: the generation set here is one of its
// inputs, and a height taken earlier could belong to different ground.
void stageBaseWorld(World& world, bool jeep)
{
    world.campEnabled = false;
    world.jeepPresent = jeep;
    world.generation = 3;
    world.contentRevision = 6;
    world.initialStockAdded = true;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    suppressSitesNearOrigin(world);
}

// Writes to the World as well as the App (seat, posture, hunger, time of day), so it must run
// after app.world has been replaced; run before, those settings would be lost with the old World.
void setPlayState(App& app)
{
    World& world = app.world;
    app.screen = App::Screen::Playing;
    app.worldOpen = true;
    app.connectionMode = false;
    app.fuelHoseTool.active = false;
    app.buildMode = false;
    app.placement = PlacementState{};
    app.hudHidden = false;
    app.thirdPersonDistance = 0.0f;
    app.seatedChaseDistance = 0.0f;
    app.options.headBob = 0.0f;
    world.clearPlayerSeat();
    world.character.posture = Posture::Standing;
    world.timeOfDay = 13.0f;
    world.verticalSpeed = 0.0f;
    world.hungerEnabled = false;
    world.thirstEnabled = false;
    world.heatSeverity = 0;
}

// Replaces the whole slot record, so any liquid the slot held before is gone. Contents for the new
// item must be filled in after this call, as the jerry can step does.
void holdOne(App& app, int32_t slot, int32_t kind)
{
    ItemRecord item;
    item.kind = kind;
    item.count = 1;
    item.condition = 100.0f;
    app.world.hotbar[static_cast<std::size_t>(slot)] = item;
    app.selectedHotbarSlot = slot;
    app.world.character.posture = Posture::Standing;
}

void hoseToolOn(App& app, bool on)
{
    app.connectionMode = on;
    app.fuelHoseTool.active = on;
    app.linkMode = on ? 2 : 0;
}

// A missing part gives -1 rather than 0, so it cannot pass for an empty tank, and nearLitres
// rejects it against the volumes expected here.
float partVolume(const World& world, int32_t partId)
{
    const Part* part = world.findPart(partId);
    return part != nullptr ? mixtureVolume(partFluidMixture(*part)) : -1.0f;
}

float canVolume(const App& app)
{
    return mixtureVolume(itemFluidMixture(app.world.hotbar[canSlot]));
}

// The tolerance absorbs the float rounding of repeated small transfers: 9.0005 passes for 9, while
// 9.002 does not. It is far below the 0.2 litre of a single step, so one unwanted step still
// shows.
bool nearLitres(double value, double expected)
{
    return std::abs(value - expected) <= litreTolerance;
}

// Eighteen or more lone, healthy benches standing free of the bus and the jeep.
int32_t freestandingBenches(const World& world, int32_t busId)
{
    int32_t count = 0;
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::BusBench) || part.onJeep || part.parentPartId != 0 ||
            part.assemblyId == busId || part.condition < 99.99f) {
            continue;
        }
        // The count includes the bench itself, so 1 means that nothing else shares its build. A
        // bench joined to even one other part gives 2 or more and is left out.
        const auto inBuild = std::count_if(world.parts.begin(), world.parts.end(), [&](const Part& other) {
            return other.assemblyId == part.assemblyId;
        });
        if (inBuild == 1) {
            ++count;
        }
    }
    return count;
}

// Knows the bay by its lighting: the first wall switch whose build holds exactly six troffers.
// Five or seven do not match, and null means that no build fits.
const Part* testBaySwitch(const World& world)
{
    for (const Part& part : world.parts) {
        if (part.kind != kindValue(PartKind::WallLightSwitch)) {
            continue;
        }
        const auto troffers = std::count_if(world.parts.begin(), world.parts.end(), [&](const Part& other) {
            return other.assemblyId == part.assemblyId && other.kind == kindValue(PartKind::FluorescentTroffer);
        });
        if (troffers == 6) {
            return &part;
        }
    }
    return nullptr;
}

// Works out the bay's origin and heading from its switch alone, so the picture is framed the same
// way wherever the bay stands and however it is turned.
void photographTestBay(App& app, FixtureReport& report, const Part& lightSwitch)
{
    const World& world = app.world;
    const Vec3 s = world.partWorldPosition(lightSwitch);
    const Vec3 f = world.partVectorToWorld(lightSwitch, Vec3{0.0, 0.0, -1.0});
    // Turns the switch's forward vector into a yaw. A switch facing (0, 0, -1) gives atan2(0, 1),
    // which is 0, so the offsets below apply unrotated in that case.
    const float yaw = static_cast<float>(std::atan2(-f.x, -f.z));
    const auto turned = [yaw](double x, double z) { return rotateYawPitchRoll(yaw, 0.0f, 0.0f, Vec3{x, 0.0, z}); };
    // The switch sits at (5, -6.575) in the bay's own frame, so subtracting that turned offset
    // gives the origin. With yaw 0 and a switch at x 25, z 3.425, the origin is x 20, z 10 and the
    // eye goes to x 10, z 3.
    const Vec3 baseOffset = turned(5.0, -6.575);
    const double baseX = s.x - baseOffset.x;
    const double baseZ = s.z - baseOffset.z;
    const Vec3 eyeOffset = turned(-10.0, -7.0);
    const Vec3 lookOffset = turned(-2.4, 2.0);
    const double eyeX = baseX + eyeOffset.x;
    const double eyeZ = baseZ + eyeOffset.z;
    // One ground height, taken under the eye, serves both the eye and the point looked at, so the
    // downward tilt stays the same on sloping land: from 3.2 above it to 1.1 above it.
    const double ground = terrainHeight(world.seed, world.generation, eyeX, eyeZ);
    const WorldCamera camera = perspectiveCamera(Vec3{eyeX, ground + 3.2, eyeZ},
                                                 Vec3{baseX + lookOffset.x, ground + 1.1, baseZ + lookOffset.z}, 48.0f);
    const TerrainWaitOutcome wait = waitForSettledTerrain(
        300, fixtureCameraSceneFrame(app, camera, SceneFrameSettings{}),
        [&app] { return app.renderer.streamingStats(); }, [](double seconds) { WaitTime(seconds); });
    expect(report, wait.ready, "Production scene waits for terrain and renderer readiness");
    captureScene(report, saveRootParent(app), "0742-bench-complement-and-bay.png", CaptureRule{});
}

void drawAppFrames(App& app)
{
    app.draw();
    app.draw();
}

void capture(App& app, FixtureReport& report, const std::string& fileName)
{
    captureScene(report, saveRootParent(app), fileName, CaptureRule{});
}

// The target is refreshed before each step, as the reticle would do from frame to frame. The
// control is still held on return, so a caller can test pourActive first and must then release it
// with a call passing false.
void holdControl(App& app, bool siphon, int steps)
{
    for (int i = 0; i < steps; ++i) {
        app.updateHeldVesselTarget();
        app.useLiquidVessel(true, siphon, transferStep);
    }
}

void grabAndCancel(App& app, FixtureReport& report)
{
    // A full copy, since the next line discards the World under test. References to app.world stay
    // valid through both assignments, but pointers to parts taken before them do not.
    const World kept = app.world;
    app.world = World{};
    World& world = app.world;
    stageBaseWorld(world, true);
    world.jeepComponentMask = allJeepComponents;
    world.jeepComponentCondition.fill(100.0f);
    world.jeepPosition = Vec3{0.0, terrainHeight(world.seed, world.generation, 0.0, 0.0), 0.0};
    Part tank;
    tank.id = world.nextPartId++;
    tank.kind = kindValue(PartKind::FuelTank);
    tank.onJeep = true;
    // Tank and filler stand at x 4 and x -4, 8 apart, so the reticle can pick one without the
    // other and the grab can take the filler alone.
    tank.position = Vec3{4.0, 1.0, 0.0};
    tank.contents.gasoline = 10.0f;
    tank.contents.stored = true;
    world.parts.push_back(tank);
    Part filler;
    filler.id = world.nextPartId++;
    filler.kind = kindValue(PartKind::RemoteFuelFiller);
    filler.onJeep = true;
    filler.position = Vec3{-4.0, 1.0, 0.0};
    world.parts.push_back(filler);
    // The parts were pushed straight into the list, so the change has to be announced by hand
    // before anything looks them up.
    notePartListChanged(world);

    std::string message;
    // Engine id 0 stands for the jeep's built-in engine, which has no part of its own. This line
    // is the control: it shares the tank with the fill hose but must outlive the filler's grab.
    const bool line = world.connectFuelLine(tank.id, 0, message, {});
    require(report, line && world.connectFillHose(filler.id, tank.id, message, {}),
            "Grab rollback fixture has separate mounted endpoints and both hose types");

    setPlayState(app);
    holdOne(app, 0, kindValue(ItemKind::AssemblyTool));
    const Vec3 p = world.partWorldPosition(*world.findPart(filler.id));
    placeEyeAt(app, p, Vec3{p.x, p.y + 0.4, p.z - 1.3}, fuelFillerEye);
    require(report, app.pickAimed(5.0f).partId == filler.id, "Normal grab reticle selects the separate mounted filler endpoint");

    // Taken after the eye is placed and directly before the grab, so that only the grab and its
    // cancel lie between the two texts being compared.
    const std::string before = serializeWorld(world, message);
    const bool grabbed = app.grabAssembly();
    require(report, grabbed && world.fillHoses.empty() && world.fuelLines.size() == 1,
            "Detaching the selected filler prunes only its fill hose");
    app.cancelHeldAssembly();
    require(report,
            app.heldAssembly == 0 && world.fillHoses.size() == 1 && world.fuelLines.size() == 1 &&
                serializeWorld(world, message) == before,
            "Cancelling the ordinary grab restores both hose vectors and exact original world state");
    app.world = kept;
}

void fillerScenario(App& app, FixtureReport& report, const std::filesystem::path& source,
                    const FuelFillerCheckHooks& hooks)
{
    std::string sourceText;
    app.cancelHeldAssembly();
    app.selectionId = -1;
    app.cancelFuelHoseTool();
    resetPlacementDrag(app);
    if (source.empty()) {
        app.world = World{};
        stageBaseWorld(app.world, false);
        app.world.spawnReferenceBus(0.0f, 100.0f,
                                    Vec3{0.0, terrainHeight(app.world.seed, app.world.generation, 0.0, 0.0), 0.0});
    } else {
        World loaded;
        std::string message;
        const bool read = readText(source, sourceText) && deserializeWorld(sourceText, loaded, message);
        // The save is read into a local World first, so a failed read leaves app.world freshly
        // reset and never half filled.
        app.world = World{};
        if (read) {
            app.world = loaded;
        }
        require(report, read, "Copied staging world loads through the production reader");
    }
    setPlayState(app);
    World& world = app.world;
    if (hooks.staged) {
        hooks.staged(world);
    }

    const auto frame = std::find_if(world.parts.begin(), world.parts.end(), [](const Part& part) {
        return part.kind == kindValue(PartKind::ReferenceBusFrame);
    });
    require(report, frame != world.parts.end(), "Reference bus remains present in the test world");
    // The build id is copied out before the filler is fitted: if parts grows during the fitting,
    // the frame iterator is no longer valid.
    const int32_t bus = frame->assemblyId;
    const int32_t filler = world.fitRemoteFuelFiller(bus);
    const int32_t tank = filler > 0 ? world.fillHoseTarget(filler) : 0;
    require(report, filler > 0 && tank > 0, "One external filler connects to the existing underfloor fuel tank");

    const VesselGeometry opening = partVesselGeometry(world, *world.findPart(filler));
    require(report,
            opening.valid && partLiquidCapacity(*world.findPart(filler)) == 0.0f &&
                mixtureVolume(partFluidMixture(*world.findPart(filler))) == 0.0f,
            "The filler provides an opening without storing duplicate liquid");

    const FluidPort fill = world.fluidPortPosition(typedPort(tankFillPort, tank));
    const FluidPort outlet = world.fluidPortPosition(typedPort(tankOutletPort, tank));
    const VesselGeometry tankOpening = partVesselGeometry(world, *world.findPart(tank));
    // The two distances together tell the ports apart: the fill port must coincide with the pour
    // opening within 0.00001, and the outlet must lie more than 0.1 away from it.
    require(report,
            fill.valid && outlet.valid && length(fill.position - tankOpening.opening) <= 1e-5 &&
                length(fill.position - outlet.position) > 0.1,
            "The tank's ordinary pour opening has its own fill port separate from its engine outlet");

    if (!source.empty()) {
        require(report, freestandingBenches(world, bus) >= 18,
                "The staged world supplies a full complement of eighteen healthy freestanding benches");
        // A save without such a switch skips the picture and does not count as a failure.
        if (const Part* lightSwitch = testBaySwitch(world)) {
            photographTestBay(app, report, *lightSwitch);
        }
    }

    holdOne(app, 0, kindValue(ItemKind::AssemblyTool));
    const Vec3 o = opening.opening;
    const Vec3 n = opening.axis;
    // Stands 1.15 out along the opening's axis and 0.48 above it, looking back at the cap. Only
    // the horizontal parts of the axis are used, so a tilted cap does not raise or lower the eye.
    const Vec3 closeEye{o.x + 1.15 * n.x, o.y + 0.48, o.z + 1.15 * n.z};
    placeEyeAt(app, o, closeEye, fuelFillerEye);
    drawAppFrames(app);
    require(report, app.pickAimed(3.5f).partId == filler,
            "Normal reticle aim selects the external filler rather than the bus skin");
    capture(app, report, "0742-external-filler-close.png");

    // The route has to be copied before the disconnect, because it goes with the hose. It is used
    // twice later: handed to the hose tool, and passed to the reconnect after the failed transfer.
    std::vector<HosePoint> keptRoute;
    for (const FillHose& hose : world.fillHoses) {
        if (hose.fillerPart == filler) {
            keptRoute = hose.supports;
        }
    }
    std::string message;
    require(report, world.disconnectFillHose(filler, true, message),
            "External fill hose disconnects without touching the engine supply hose");
    // Counted once the fill hose is off and before the tool is used, so an equal count afterwards
    // shows that the tool added no engine line and removed none.
    const std::size_t linesBefore = world.fuelLines.size();
    hoseToolOn(app, true);
    require(report, serviceAimDebug(app, report, typedPort(fillerPort, filler), fillerPort, bus),
            "The external filler hose connector is selectable from an unobstructed player service view");
    app.connectFuelHose(app.pickFuelPort());
    require(report, app.fuelHoseTool.sourcePart == filler && app.fuelHoseTool.sourceType == fillerPort,
            "The existing hose tool begins at the typed filler connector");
    // Set between the two clicks: the first click has opened the hose, and the second completes it
    // with whatever route the tool then holds.
    app.fuelHoseTool.route = keptRoute;
    require(report, serviceAimDebug(app, report, typedPort(tankFillPort, tank), tankFillPort, bus),
            "The tank's separate filling port is selectable from a legal service posture");
    drawAppFrames(app);
    capture(app, report, "0742-tank-fill-hose-port.png");
    app.connectFuelHose(app.pickFuelPort());
    require(report,
            world.fillHoseTarget(filler) == tank && app.fuelHoseTool.sourcePart < 0 &&
                world.fuelLines.size() == linesBefore,
            "Normal hose-tool completion restores the routed filler line without replacing engine plumbing");
    hoseToolOn(app, false);
    app.cancelFuelHoseTool();

    // Known starting volumes, 20 litres here and 10 in the can, make the later figures exact: 21
    // and 9 after the pour, 20 and 10 again after the siphon. Clearing the mixture first removes
    // any other fluid.
    Part* tankPart = world.findPart(tank);
    tankPart->contents = FluidMixture{};
    tankPart->contents.diesel = 20.0f;
    tankPart->contents.stored = true;
    holdOne(app, canSlot, kindValue(ItemKind::JerryCan));
    world.hotbar[canSlot].contents.diesel = 10.0f;
    world.hotbar[canSlot].contents.stored = true;
    placeEyeAt(app, o, closeEye, fuelFillerEye);
    app.updateHeldVesselTarget();
    drawAppFrames(app);
    const ItemRecord& can = world.hotbar[canSlot];
    require(report,
            app.screen == App::Screen::Playing && !app.buildMode && !app.connectionMode && app.heldAssembly == 0 &&
                !world.isPlayerSeated() && can.count > 0 && itemLiquidCapacity(can) > 0.0f &&
                app.vesselTarget.present && app.vesselTarget.key.kind == endpointRemoteFiller &&
                app.vesselTarget.key.id == filler && app.vesselTarget.key.storageId == 0 &&
                app.vesselTarget.key.worldItemId == 0,
            "A held liquid container targets the visible filler and connected tank in the world");
    app.interact();
    require(report, app.screen == App::Screen::Playing,
            "Filler interaction keeps the player in the world without opening a menu");

    const float canBefore = canVolume(app);
    const float tankBefore = partVolume(world, tank);
    holdControl(app, false, 5);
    require(report, app.pourActive && nearLitres(canVolume(app), 9.0) && nearLitres(partVolume(world, tank), 21.0),
            "Holding the normal fill control transfers one litre through the cap into the underfloor tank");
    drawAppFrames(app);
    capture(app, report, "0742-in-world-filling.png");
    app.useLiquidVessel(false, false, transferStep);
    // Read after the first release and compared after a second one. Exact equality is right here,
    // since with no transfer the stored value is not recalculated.
    const float released = partVolume(world, tank);
    app.useLiquidVessel(false, false, transferStep);
    expect(report, !app.pourActive && partVolume(world, tank) == released, "Releasing the control stops transfer immediately");

    holdControl(app, true, 5);
    require(report, app.pourActive && nearLitres(canVolume(app), 10.0) && nearLitres(partVolume(world, tank), 20.0),
            "The in-world siphon modifier returns one litre to the held container");
    drawAppFrames(app);
    capture(app, report, "0742-in-world-siphoning.png");
    app.useLiquidVessel(false, false, transferStep);
    const FluidMixture tankFluid = partFluidMixture(*world.findPart(tank));
    // Total before minus total now: 10 + 20 - 20 - 10 leaves 0. The three zero tests also catch a
    // transfer that keeps the volume but changes the fluid.
    expect(report,
           nearLitres(static_cast<double>(canBefore) + tankBefore - partVolume(world, tank) - canVolume(app), 0.0) &&
               tankFluid.water == 0.0f && tankFluid.gasoline == 0.0f && tankFluid.oil == 0.0f,
           "Fill and siphon conserve the exact pure-diesel contents");

    require(report, world.disconnectFillHose(filler, true, message), "Disconnecting the remote filler removes its fluid path");
    holdControl(app, false, 1);
    expect(report, !app.pourActive && nearLitres(partVolume(world, tank), 20.0),
           "An unconnected filler cannot silently transfer liquid");
    require(report, world.connectFillHose(filler, tank, message, keptRoute),
            "The filler can be reconnected after the failed transfer");

    // Comparing the text of the reloaded World with the first text covers whatever the save format
    // carries, without a field-by-field comparison.
    const std::string text = serializeWorld(world, message);
    World reloaded;
    const bool read = deserializeWorld(text, reloaded, message);
    require(report, read && serializeWorld(reloaded, message) == text && reloaded.fillHoseTarget(filler) == tank,
            "Filler geometry, hose and contents survive an exact save round trip");

    if (!source.empty()) {
        std::string again;
        expect(report, readText(source, again) && again == sourceText,
               "Diagnostic rendering and transfers leave the source save byte-identical");
    }

    // Kept for last because it replaces app.world for a while, which would leave part pointers
    // from the scenario dangling.
    grabAndCancel(app, report);
}

}  // namespace

bool runFuelFillerCheck(App& app, std::ostream& stream, const std::filesystem::path& source,
                        const FuelFillerCheckHooks& hooks)
{
    FixtureReport report{stream};
    runGuarded(report, stops::fuelFiller, [&] { fillerScenario(app, report, source, hooks); });
    writeSummary(report, SummaryForm::Semicolon, "Fuel Filler App");
    return report.failures == 0;
}

}  // namespace korvale
