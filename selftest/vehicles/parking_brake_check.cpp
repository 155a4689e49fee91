/*
 * Works the parking brakes of the jeep, two buses and a roadster from their driver seats, then
 * checks the sounds that brake changes make. The lever steps share one World, to which vehicles
 * are added as the run goes on, and call checkLevers twice on a seat so the brake is moved both
 * ways. The cue steps replace that World with a smaller one and run only if the audio device
 * starts. The App's World, options and view settings are kept at the start and put back before the
 * summary.
 */
#include "selftest/vehicles/parking_brake_check.h"

// The lever steps stage their World directly, then go through the player's own aim and
// click (checkLevers). The cue steps toggle the brakes through the World and count what
// the App's audio really played, one update per step, the listener at the origin.

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <system_error>

#include "app/core/app.h"
#include "render/models/dashboard_controls.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/parking_lever_check.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

// The name follows the brake's state, so two captures around one change of the brake land in two
// different files.
std::string referenceBusCaptureName(bool applied)
{
    return applied ? "parking-brake-applied.png" : "parking-brake-released.png";
}

namespace {

// These are positions in options.audioCategories and have to follow that array's order.
constexpr std::size_t vehicleVolume = 0;
constexpr std::size_t effectsVolume = 2;
constexpr std::size_t interfaceVolume = 3;

// The first driver seat of the build in part order; 0 when it has none.
int32_t firstDriverSeat(const World& world, int32_t build)
{
    for (const Part& part : world.parts) {
        if (part.assemblyId == build && part.kind == kindValue(PartKind::DriverSeat)) {
            return part.id;
        }
    }
    // Callers also pass seat 0 together with vehicle 0 for the jeep, so 0 is a valid argument to
    // checkLevers and not just a failure mark.
    return 0;
}

World leverWorld()
{
    World world;
    world.campEnabled = false;
    world.initialStockAdded = true;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.jeepComponentMask = maxJeepComponentMask;
    // The height is taken from this World's own seed and generation, which puts the jeep 1 above
    // the terrain at the origin.
    world.jeepPosition = Vec3{0.0, terrainHeight(world.seed, world.generation, 0.0, 0.0) + 1.0, 0.0};
    world.timeOfDay = 11.0f;
    return world;
}

// The jeep at the origin and one partless custom body beside it, both released.
World cueWorld()
{
    World world;
    world.campEnabled = false;
    world.initialStockAdded = true;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.jeepPosition = Vec3{};
    Assembly body;
    body.id = 1;
    body.position = Vec3{2.0, 0.0, 0.0};
    world.assemblies.push_back(body);
    // The body's id was set by hand, so the counter is moved past it; otherwise a later spawn
    // could be given id 1 again.
    world.nextAssemblyId = std::max(world.nextAssemblyId, 2);
    return world;
}

void capture(App& app, FixtureReport& report, const std::filesystem::path& directory, const std::string& fileName)
{
    AppCaptureSteps steps;
    steps.frames = 1;
    captureApp(app, report, directory, fileName, steps,
               CaptureRule{CaptureRecording::FixedSentence, "Parking-control visual checkpoint exports"});
}

// The played count is cumulative, so it is compared with a baseline p. Each step builds on the
// count the previous one left, so steps cannot be reordered or dropped without changing the sums.
void checkCues(App& app, FixtureReport& report)
{
    // Quiet but not zero, with the vehicle category alone turned up, so the brake cues can still
    // play and be counted.
    app.options.volume = 0.01f;
    app.options.audioCategories[vehicleVolume] = 1.0f;
    app.options.audioCategories[effectsVolume] = 0.0f;
    app.options.audioCategories[interfaceVolume] = 0.0f;
    app.world = cueWorld();

    std::string ignored;
    const auto update = [&app](bool inWorld) {
        app.audio.update(app.world, app.options, inWorld, false, 0.0f, 0.02f, Vec3{});
    };
    const auto played = [&app] { return app.audio.effectStats().effectsPlayed; };

    // The first update shows the audio the starting brakes; anything it plays then falls before
    // the baseline.
    update(true);
    const uint64_t p = played();
    app.world.toggleParkingBrake(0, ignored);
    update(true);
    expect(report, played() == p + 1, "A stopped engine emits one mechanical apply sound");
    update(true);
    expect(report, played() == p + 1, "Repeated snapshots cannot replay the brake event");
    app.world.toggleParkingBrake(0, ignored);
    update(true);
    expect(report, played() == p + 2, "Releasing the stopped vehicle emits its distinct release cue");
    app.world.toggleParkingBrake(1, ignored);
    update(true);
    expect(report, played() == p + 3, "An engineless custom body still emits its brake sound");
    // Muting comes before the toggle, so the count has to stay at p + 3 although the brake did
    // change.
    app.options.audioCategories[vehicleVolume] = 0.0f;
    app.world.toggleParkingBrake(1, ignored);
    update(true);
    expect(report, played() == p + 3, "Vehicle-volume mute suppresses mechanical brake cues");
    // The volume comes back up while out of the world, so a cue at the next update could only be
    // the muted change being replayed.
    update(false);
    app.options.audioCategories[vehicleVolume] = 1.0f;
    update(true);
    expect(report, played() == p + 3, "Joining a world does not replay saved brake events");
    app.audio.shutdown();
}

}  // namespace

bool runParkingBrakeCheck(App& app, std::ostream& stream, const std::filesystem::path& reportDirectory,
                          const ParkingBrakeCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    const World keptWorld = app.world;
    const Options keptOptions = app.options;
    const App::Screen keptScreen = app.screen;
    const bool keptOnline = app.online;
    const bool keptHudHidden = app.hudHidden;
    const float keptSeatedDistance = app.seatedChaseDistance;
    const float keptFootDistance = app.thirdPersonDistance;
    // A directory that cannot be made fails the captures, not the run.
    std::error_code ignoredError;
    std::filesystem::create_directories(reportDirectory, ignoredError);

    app.world = leverWorld();
    if (hooks.staged) {
        hooks.staged(app.world);
    }
    app.screen = App::Screen::Playing;
    app.online = false;
    app.hudHidden = false;
    // Head bob and both camera distances are cleared so the player's own settings do not shift the
    // view the levers are aimed from.
    app.options.headBob = 0.0f;
    app.seatedChaseDistance = 0.0f;
    app.thirdPersonDistance = 0.0f;
    // Refers to the App's own World, so checkCues replaces what it shows; the ids gathered below
    // mean nothing after that.
    World& world = app.world;

    checkLevers(app, report, 0, 0);
    checkLevers(app, report, 0, 0);

    const double h8 = terrainHeight(world.seed, world.generation, 8.0, 0.0);
    const double h16 = terrainHeight(world.seed, world.generation, 16.0, 0.0);
    const int32_t compactBus = world.spawnCompactBus(0.12f, 100.0f, Vec3{8.0, h8 + 1.0, 0.0});
    const int32_t referenceBus = world.spawnReferenceBus(-0.18f, 100.0f, Vec3{16.0, h16 + 1.0, 0.0});
    // Seats are kept as ids because later spawns and the added seat below can move the parts in
    // memory.
    const int32_t compactSeat = firstDriverSeat(world, compactBus);
    const int32_t referenceSeat = firstDriverSeat(world, referenceBus);
    checkLevers(app, report, compactBus, compactSeat);
    checkLevers(app, report, compactBus, compactSeat);

    checkLevers(app, report, referenceBus, referenceSeat);
    capture(app, report, reportDirectory, referenceBusCaptureName(world.isParkingBrakeSet(referenceBus)));
    checkLevers(app, report, referenceBus, referenceSeat);
    capture(app, report, reportDirectory, referenceBusCaptureName(world.isParkingBrakeSet(referenceBus)));

    int32_t secondSeat = 0;
    if (const Part* seat = world.findPart(referenceSeat)) {
        // Copied before the push_back, which may reallocate the parts and leave seat dangling. The
        // copy takes a fresh id and differs otherwise only in sitting 1.5 further along z.
        Part copy = *seat;
        copy.id = world.nextPartId++;
        copy.position.z += 1.5;
        world.parts.push_back(copy);
        notePartListChanged(world);
        secondSeat = copy.id;
    }
    // One call moves the brake once, so comparing before and after shows that the second seat
    // reaches the same brake, whichever state it was in.
    const bool b0 = world.isParkingBrakeSet(referenceBus);
    checkLevers(app, report, referenceBus, secondSeat);
    expect(report, world.isParkingBrakeSet(referenceBus) != b0,
           "A secondary driver seat operates the same vehicle brake");

    bool railHeight = false;
    // Looked up again by id after the list has grown. The added seat kept the first seat's local
    // height, so it serves as the reference for the first seat's lever, with under 0.4 allowed. No
    // matching lever leaves the result false.
    const Part* second = world.findPart(secondSeat);
    for (const ControlFrame& lever : collectSeatedParkingLevers(world)) {
        if (lever.vehicle == referenceBus && lever.seat == referenceSeat) {
            railHeight = second != nullptr && std::abs(lever.origin.y - world.partWorldPosition(*second).y) < 0.4;
            break;
        }
    }
    expect(report, railHeight, "The bus handle remains at the raised driver's seat rail height");

    const int32_t roadster = world.spawnRoadster(0.0f, 100.0f, Vec3{28.0, world.groundHeight(28.0, 0.0) + 0.1, 0.0});
    const int32_t roadsterSeat = firstDriverSeat(world, roadster);
    checkLevers(app, report, roadster, roadsterSeat);
    // These two names are fixed, so they rely on the first call leaving the roadster's brake
    // released and the second applying it.
    capture(app, report, reportDirectory, "midget-handbrake-released.png");
    checkLevers(app, report, roadster, roadsterSeat);
    capture(app, report, reportDirectory, "midget-handbrake-applied.png");

    app.audio.init(app.assetsDirectory);
    // Without a working device this counts as a failure and the cue steps are skipped.
    if (expect(report, app.audio.effectStats().ready, "Parking-brake audio device initializes")) {
        checkCues(app, report);
    }

    app.world = keptWorld;
    app.options = keptOptions;
    app.screen = keptScreen;
    app.online = keptOnline;
    app.hudHidden = keptHudHidden;
    app.seatedChaseDistance = keptSeatedDistance;
    app.thirdPersonDistance = keptFootDistance;
    writeSummary(report, SummaryForm::Blank, "Parking control");
    return report.failures == 0;
}

}  // namespace korvale
