/*
 * Takes a freshly spawned reference bus through a steering rebuild, bonnet and engine checks, a
 * save round trip, walks on foot, a saved journey, pictures and a timed hill climb. The free
 * functions at the top hold the arithmetic and the report text; ReferenceBusRun does the steps and
 * carries the bus id, bonnet id and steering corner between them. Its stage() has to come first,
 * as the later steps find the bus through the id set there. Check results gather in one
 * FixtureReport, whose failure count decides the final result.
 */
#include "selftest/vehicles/reference_bus_check.h"

// Works on the App's live state and does not put it back. No check stops the run: every
// step goes on with whatever the World holds, and a capture whose terrain wait ran out
// still writes its picture. The vehicle steps and walks run on the World alone; only
// the captures draw.

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "save/save_store.h"
#include "save/save_text_reader.h"
#include "save/save_text_writer.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/steering_rebuild.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item.h"
#include "world/item_kind.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

// A comparison id of 0 or less fails, and so does an equal pair: (3, 4, 5) passes, (3, 4, 4) does
// not.
bool distinctComparisonBuilds(int32_t busId, int32_t compactBusId, int32_t trailerId)
{
    return compactBusId > 0 && trailerId > 0 && busId != compactBusId && busId != trailerId &&
           compactBusId != trailerId;
}

PlayerInput walkLegInput(double dx, double dz)
{
    // The floor of 0.12 avoids a division by zero and eases off close to the goal. An offset of
    // (3, -4) has m = 5 and gives forward 0.8, right 0.6; an offset of (0.06, 0) gives only right
    // 0.5.
    const double m = std::max(std::hypot(dx, dz), 0.12);
    PlayerInput input;
    input.forward = static_cast<float>(-dz / m);
    input.right = static_cast<float>(dx / m);
    return input;
}

bool walkLeg(const std::function<Vec3()>& position, const std::function<void(const PlayerInput&)>& step, double x,
             double z)
{
    // The position is read again before each step, so the heading corrects itself as the walker
    // slides along obstacles. A start already within walkLegArrival returns true with no step
    // taken; the spot reached by the last step is not measured. Height plays no part.
    for (int32_t i = 0; i < walkLegSteps; ++i) {
        const Vec3 at = position();
        const double dx = x - at.x;
        const double dz = z - at.z;
        if (std::hypot(dx, dz) < walkLegArrival) {
            return true;
        }
        step(walkLegInput(dx, dz));
    }
    return false;
}

std::string naturalHillLine(double forward, double rise, double speedKmh, uint32_t wheels, bool bodyContact,
                            bool engineRunning)
{
    std::ostringstream line;
    // The 16 seconds are fixed text and hold only while naturalHill() drives 1920 steps of 1/120
    // s; change both together.
    line << "NATURAL_HILL elapsed_s=16 forward_m=" << forward << " ground_rise_m=" << rise
         << " speed_kmh=" << speedKmh << " wheels=" << wheels << " body_contact=" << (bodyContact ? 1 : 0)
         << " engine_running=" << (engineRunning ? 1 : 0) << '\n';
    return line.str();
}

namespace {

constexpr float walkStep = 1.0f / 60.0f;
constexpr float driveStep = 1.0f / 120.0f;
constexpr float settleStep = 1.0f / 60.0f;
// The bus frame's entry line, z metres.
constexpr double entryZ = -2.336587301587302;
constexpr const char* readiness = "Reference bus terrain ready before capture";

struct BusView {
    const char* fileName;
    Vec3 eye;     // bus frame
    Vec3 target;  // bus frame
    float fovy;   // degrees
};

// The front of the bus is toward negative z and the rear toward positive z. These views are taken
// before the driver sits down and before captures() opens the bonnet.
const std::array<BusView, 8> outsideViews{{
    {"0742-reference-bus-exterior.png", {-8.5, 2.7, -6.5}, {0.0, 1.25, 0.6}, 45.0f},
    {"0742-reference-bus-side.png", {-11.0, 2.2, 0.6}, {0.0, 1.35, 0.6}, 45.0f},
    {"0742-wheel-arch-trim-right.png", {4.8, 1.85, 5.6}, {1.18, 1.45, 3.06}, 48.0f},
    {"0742-wheel-arch-trim-left.png", {-4.8, 1.85, 5.6}, {-1.18, 1.45, 3.06}, 48.0f},
    {"0742-reference-bus-interior.png", {0.0, 2.3, -1.95}, {0.0, 1.55, 4.9}, 55.0f},
    {"0742-reference-bus-bench-detail.png", {0.04, 2.22, 0.48}, {-0.7, 1.49, 1.42}, 51.0f},
    {"0742-reference-bus-entry.png", {2.7, 1.5, entryZ}, {0.25, 0.65, entryZ}, 55.0f},
    {"0742-reference-bus-driver-pedestal.png", {0.2, 1.65, -2.0}, {-0.64, 1.2, -2.42}, 55.0f},
}};
const BusView engineBayView{"0742-reference-bus-engine-bay.png", {-4.2, 2.5, -6.5}, {0.0, 1.1, -4.3}, 55.0f};
const BusView bareFloorView{"0742-reference-bus-bare-floor.png", {-5.5, 7.5, -5.5}, {0.0, 0.75, 0.8}, 45.0f};
const BusView wheelTubView{"0742-reference-bus-wheel-tub.png", {-3.4, 3.1, 5.0}, {-0.7, 1.0, 3.06}, 55.0f};
// Eye and target equal those of hillClimbView, so the two pictures frame the bus alike although it
// has moved between them.
const BusView hillStartView{"0742-reference-bus-hill-start.png", {-11.0, 3.5, -10.0}, {0.0, 1.1, 0.0}, 55.0f};
const BusView hillClimbView{"0742-reference-bus-hill-climb.png", {-11.0, 3.5, -10.0}, {0.0, 1.1, 0.0}, 55.0f};

// The bus parts a bare-floor view keeps: axles, wheels, bearings and the frame.
bool bareFloorKind(int32_t kind)
{
    return kind == kindValue(PartKind::TrailerAxle) || kind == kindValue(PartKind::Wheel) ||
           kind == kindValue(PartKind::Bearing) || kind == kindValue(PartKind::ReferenceBusFrame);
}

PlayerInput holdBrake()
{
    // The held jump input acts as the brake in stepBuildVehicles; it is used while builds settle
    // and around the engine start.
    PlayerInput input;
    input.jumpHeld = true;
    return input;
}

PlayerInput fullThrottle()
{
    PlayerInput input;
    input.forward = 1.0f;
    return input;
}

float groundAt(const World& world, double x, double z)
{
    return terrainHeight(world.seed, world.generation, x, z);
}

class ReferenceBusRun {
public:
    ReferenceBusRun(App& app, FixtureReport& report, const ReferenceBusCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), directory(saveRootParent(app))
    {
    }

    void run()
    {
        // The order matters: the steering rebuild needs the corner found by stage(), captures()
        // needs the bonnet id, and the journey is saved before captures() strips parts and
        // naturalHill() moves the bus.
        stage();
        rebuildFrontSteering(app, report, corner);
        bonnetEngineAndNeighbours();
        walks();
        manualJourney();
        captures();
        naturalHill();
    }

private:
    void stage()
    {
        stageSteeringBench(app);
        World& world = app.world;
        // These settings come before the spawn, so the bus is created in a world that already has
        // them.
        world.contentRevision = 6;
        world.heatSeverity = 0;
        world.hungerEnabled = false;
        world.thirstEnabled = false;
        app.connectionMode = false;
        const Vec3 site{20.0, static_cast<double>(groundAt(world, 20.0, 20.0)) + 2.0, 20.0};
        busId = world.spawnReferenceBus(0.4f, 100.0f, site);
        // The hook runs before the steering corner is measured, so a change it makes reaches the
        // corner and the checks after it.
        if (hooks.staged) {
            hooks.staged(app.world);
        }
        corner = steeringCorner(app.world, busId, kindValue(PartKind::ReferenceBusFrame));
        app.world.playerPosition = corner.bearingPoint - Vec3{2.0, 0.0, 0.0};
    }

    void bonnetEngineAndNeighbours()
    {
        World& world = app.world;
        const Part* bonnet = firstBusPart(world, busId, kindValue(PartKind::BusBonnet));
        // Only the id is kept, because a pointer into the part list may not outlive later changes
        // to that list. It is 0 when the bus has no bonnet.
        bonnetId = bonnet != nullptr ? bonnet->id : 0;
        // The two toggles are a pair: the second closes what the first opened, and captures()
        // counts on finding the bonnet closed.
        expect(report, world.toggleHingedPart(bonnetId), "Reference bonnet opens for engine/radiator service");
        expect(report, world.toggleHingedPart(bonnetId), "Reference bonnet closes without moving its mounts");

        const Part* engine = firstBusPart(world, busId, kindValue(PartKind::DieselEngine7600));
        expect(report, engine != nullptr && isValidItemRecord(itemFromPart(*engine)),
               "Reference engine has recoverable independent stock identity");

        message.clear();
        const std::string text = serializeWorld(world, message);
        // Decoding goes into a scratch World, so app.world stays as it was.
        World read;
        expect(report, deserializeWorld(text, read, message),
               "Reference App world and reassembled wiring survive save encoding");

        // The neighbours stand on the bus's z line at x = 40 and 52, 20 m and 32 m from its spawn
        // point. They stay in the World, so walks() settles them too and the saved journey
        // contains them.
        const int32_t compact = world.spawnCompactBus(
            0.4f, 100.0f, Vec3{40.0, static_cast<double>(groundAt(world, 40.0, 20.0)) + 1.0, 20.0});
        const int32_t trailer = world.spawnUtilityTrailer(
            0.4f, 100.0f, Vec3{52.0, static_cast<double>(groundAt(world, 52.0, 20.0)) + 1.0, 20.0});
        expect(report, distinctComparisonBuilds(busId, compact, trailer),
               "Compact comparison bus and trailer remain distinct assemblies");
    }

    // The player walks on foot, facing along the bus, to (x, z) of the bus frame.
    bool walkTo(double x, double z)
    {
        World& world = app.world;
        // The position is turned into the bus frame on each step, so x and z are measured from the
        // bus and not from the world origin.
        return walkLeg([&world, this] { return world.worldPointToAssembly(false, busId, world.playerPosition); },
                       [&world, this](const PlayerInput& input) {
                           // walkLegInput() gives forward and right along the bus axes, so the
                           // player must face the bus's yaw before each step; with another yaw the
                           // same input would lead off the line.
                           if (const Assembly* bus = world.findAssembly(busId)) {
                               world.playerYaw = bus->yaw;
                           }
                           world.stepPlayerSimple(input, walkStep);
                       },
                       x, z);
    }

    void walks()
    {
        World& world = app.world;
        world.hotbar[1] = heldItem(kindValue(ItemKind::AssemblyTool));
        world.hotbar[4] = heldItem(kindValue(ItemKind::PassengerSeat));
        world.hotbar[5] = heldItem(kindValue(ItemKind::DiningChair));
        world.hotbar[6] = heldItem(kindValue(ItemKind::BusBench));
        world.pack.addItems(heldItem(kindValue(ItemKind::Speedometer)));
        world.pack.addItems(heldItem(kindValue(ItemKind::FuelGauge)));
        world.clearPlayerSeat();
        world.playerPosition = Vec3{14.0, static_cast<double>(groundAt(world, 14.0, 20.0)) + 0.1, 20.0};
        world.playerYaw = -1.3f;
        world.playerPitch = 0.0f;
        // Marking each build as falling lets the spawned ones drop from their start height; 300
        // steps of 1/60 s give them 5 s to come to rest.
        for (Assembly& build : world.assemblies) {
            build.falling = true;
        }
        for (int i = 0; i < 300; ++i) {
            world.stepBuildVehicles(holdBrake(), nullptr, true, -1, settleStep);
        }

        // The door point is worked out after settling, since the bus may have shifted. Its height
        // comes from the terrain, which puts the player on the ground beside the entry and not at
        // the bus frame's own level.
        const Vec3 door = world.assemblyPointToWorld(false, busId, Vec3{2.4, 0.0, entryZ});
        world.playerPosition = Vec3{door.x, static_cast<double>(groundAt(world, door.x, door.z)), door.z};
        world.verticalSpeed = 0.0f;
        world.platformOwner = -1;

        // The legs form one path, each starting where the one before ended: in at the entry line,
        // along the aisle at x = 0, then back and out. A leg that fails leaves the player where it
        // stopped.
        expect(report, walkTo(0.0, entryZ), "Normal on-foot movement boards the revised bus without jumping");
        expect(report, walkTo(0.0, 5.8), "Normal on-foot movement reaches the rear through every furnished row");
        // The exit leg is tried only if the walk back up the aisle arrived.
        const bool back = walkTo(0.0, entryZ) && walkTo(2.4, entryZ);
        expect(report, back, "Normal on-foot movement returns through the aisle and exits by the stairs");
    }

    void manualJourney()
    {
        const SaveStore store{app.saveRoot};
        const std::string id = store.createWorld(app.world.gameVersion + " Bus Bench Test");
        app.journeyId = id;
        // An empty id skips the save and fails the check; the TEST_SLOT line is still written,
        // with nothing after its label.
        const bool saved = !id.empty() && store.save(id, app.world, false, message);
        expect(report, saved, "Separate reference-bus manual test journey saved");
        if (!message.empty()) {
            report.report << "SAVE_ERROR " << message << '\n';
        }
        report.report << "TEST_SLOT " << id << '\n';
    }

    void capture(const BusView& view)
    {
        TerrainWaitView wait;
        // The camera is handed over only here. captureAfterWait() gets none, so the wait has to
        // run first with this view.
        wait.camera = assemblyFramedCamera(app.world, busId, view.eye, view.target, view.fovy);
        wait.readinessSentence = readiness;
        waitForTerrain(app, report, wait);
        captureAfterWait(report, directory, view.fileName, "");
    }

    void captures()
    {
        app.buildMode = false;
        app.connectionMode = false;
        app.placement = PlacementState{};
        app.hudHidden = true;
        app.noticeTime = 0.0f;
        for (const BusView& view : outsideViews) {
            capture(view);
        }

        takeDriverSeat("Raised driver seat is usable through normal seat entry");
        // The HUD is shown for this one picture, and a chase distance of 0 keeps the view at the
        // seat.
        app.hudHidden = false;
        app.seatedChaseDistance = 0.0f;
        AppCaptureSteps steps;
        steps.frames = 2;
        captureApp(app, report, directory, "0742-reference-bus-driver-view.png", steps,
                   CaptureRule{CaptureRecording::FileName, ""});
        app.hudHidden = true;

        expect(report, app.world.toggleHingedPart(bonnetId), "Rebuilt bonnet opens for the engine-bay validation view");
        capture(engineBayView);
        expect(report, app.world.toggleHingedPart(bonnetId), "Bonnet closes after engine-bay capture");

        // The full list is copied first, since the bare views remove bus parts from the live
        // World. Parts of other assemblies stay.
        const std::vector<Part> parts = app.world.parts;
        std::erase_if(app.world.parts,
                      [this](const Part& part) { return part.assemblyId == busId && !bareFloorKind(part.kind); });
        // The list was edited directly, so the change has to be noted by hand, here and again
        // after the parts are put back; otherwise work that follows the part-list revision could
        // go on using the old list.
        notePartListChanged(app.world);
        capture(bareFloorView);
        capture(wheelTubView);
        app.world.parts = parts;
        notePartListChanged(app.world);
    }

    void takeDriverSeat(const char* sentence)
    {
        World& world = app.world;
        const Part* seat = firstBusPart(world, busId, kindValue(PartKind::DriverSeat));
        if (seat != nullptr) {
            // The player is moved to the seat first so that distance cannot stop the entry. With
            // no driver seat the check fails without trying.
            world.playerPosition = world.partWorldPosition(*seat);
        }
        expect(report, seat != nullptr && world.takeSeatByPart(seat->id, message, -1), sentence);
    }

    void drive(int steps, const PlayerInput& input)
    {
        for (int i = 0; i < steps; ++i) {
            app.world.stepBuildVehicles(input, nullptr, true, busId, driveStep);
        }
    }

    void naturalHill()
    {
        // The whole World is copied here and put back on the last line, which undoes the move, the
        // engine start and the brake release.
        const World kept = app.world;
        World& world = app.world;
        if (Assembly* bus = world.findAssembly(busId)) {
            // The bus drops from 2 m above ground, at rest. Half a turn of yaw points its front,
            // negative z in its own frame, toward positive world z, which is why progress is later
            // measured as end.z - start.z.
            bus->position = Vec3{0.0, static_cast<double>(groundAt(world, 0.0, 20.0)) + 2.0, 20.0};
            bus->yaw = 3.1415927f;
            bus->pitch = 0.0f;
            bus->roll = 0.0f;
            bus->velocity = Vec3{};
            bus->angularVelocity = Vec3{};
            bus->speed = 0.0f;
            bus->falling = true;
            bus->settled = false;
        }
        // The seat taken in captures() is still held, so it is given up before the bus is entered
        // again.
        world.clearPlayerSeat();

        takeDriverSeat("Normal driver entry prepares the natural-hill test");
        // At 1/120 s a step, 360 steps give 3 s to settle on the brake, and the 240 after the
        // start run the engine for 2 s before the start position is read.
        drive(360, holdBrake());
        expect(report, world.startEngine(busId, message), "Reference diesel starts normally for the natural hill");
        drive(240, holdBrake());
        const Assembly* bus = world.findAssembly(busId);
        const Vec3 start = bus != nullptr ? bus->position : Vec3{};
        capture(hillStartView);
        // This is a toggle, so it releases the brake only if it was on until now.
        expect(report, world.toggleParkingBrake(busId, message),
               "Driver explicitly releases the parking brake for the natural hill");

        drive(1920, fullThrottle());
        // The bus is looked up again after the drive in place of trusting the earlier pointer. If
        // it is gone, end equals start and the climb check fails.
        bus = world.findAssembly(busId);
        const Vec3 end = bus != nullptr ? bus->position : start;
        const double forward = end.z - start.z;
        // Rise compares the terrain under the two positions, so bounce of the body does not count.
        // Going from z = 20 to 50 over ground rising from 10 to 14 gives 30 m forward and 4 m
        // rise, enough for both limits.
        const double rise =
            static_cast<double>(groundAt(world, end.x, end.z)) - static_cast<double>(groundAt(world, start.x, start.z));
        const float speed = bus != nullptr ? bus->speed : 0.0f;
        const bool running = world.isEngineRunning(busId);
        // Written before the check, so the figures are reported on a failure too. Speed is in
        // metres per second: the 1.0 limit below equals 3.6 km/h in this line.
        report.report << naturalHillLine(forward, rise, speed * 3.6, bus != nullptr ? bus->groundedWheels : 0,
                                         bus != nullptr && bus->settled, running);
        expect(report, forward > 25.0 && rise > 3.0 && speed > 1.0f && running,
               "Stock bus climbs the nearby natural hill from rest using normal traction and diesel power");
        // The picture has to come before the World is put back, or it would show the bus in its
        // old place.
        capture(hillClimbView);
        app.world = kept;
    }

    App& app;
    FixtureReport& report;
    const ReferenceBusCheckHooks& hooks;
    std::filesystem::path directory;
    SteeringCorner corner;
    // Shared by the save, seat, engine and brake calls as the place for their text.
    std::string message;
    int32_t busId = 0;
    int32_t bonnetId = 0;
};

}  // namespace

bool runReferenceBusCheck(App& app, std::ostream& stream, const ReferenceBusCheckHooks& hooks)
{
    FixtureReport report{stream};
    // The run writes into this same report, so the summary and the result below count its
    // failures.
    ReferenceBusRun(app, report, hooks).run();
    writeSummary(report, SummaryForm::Semicolon, "Reference Bus App");
    return report.failures == 0;
}

}  // namespace korvale
