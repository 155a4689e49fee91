/*
 * Plays through a factory bus and then the built-in jeep, checking at each step what the aim
 * picks, what the prompt says and what using the part does. An aim sets the player's stand and yaw
 * and works out the pitch; the pick, the prompt and the use are then read from the App itself. The
 * bus scene has to come first because it measures the ground height that the jeep scene reuses.
 * Both scenes end in the same gauge test, which projects points round each gauge's rim onto the
 * window. A failed required check ends the run, while a failed expected one is counted and the run
 * goes on.
 */
#include "selftest/vehicles/vehicle_equipment_check.h"

// The bus part of the run aims the standing or crouching player at a point and picks
// exactly as the E key's handler does; the World is written directly only to stage the
// scene (spawning, the player's stand, closing the bonnet, the speed, the lamp, the
// seat). The seven pictures are fixed 18-frame views without a readiness wait. The App
// state the run changes is copied first and put back on every path.

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/aim_picking.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/world_staging.h"
#include "sim/collision/posture_tables.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/mechanics/hinge_animation.h"
#include "sim/vehicles/dashboard_gauges.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float pickReach = 4.0f;
constexpr uint32_t bonnetHeadlightBit = 1u;

// The second half is an inclusive range over kind numbers. A new kind numbered between Tachometer
// and Odometer would count as a gauge here and upset the count of two in checkGaugeVisibility.
bool isGaugeKind(int32_t kind)
{
    return kind == kindValue(PartKind::Speedometer) || kind == kindValue(PartKind::FuelGauge) ||
           (kind >= kindValue(PartKind::Tachometer) && kind <= kindValue(PartKind::Odometer));
}

// The bus and jeep scenes: seed 1977 on the first terrain generation, no camp near,
// mid-morning.
World equipmentWorld()
{
    World world;
    world.seed = 1977;
    world.campEnabled = false;
    world.generation = 1;
    world.campPosition = Vec3{10000.0, 0.0, 10000.0};
    world.timeOfDay = 10.5f;
    return world;
}

// Part ids of one bus, with 0 for a part that was not found. The bus scene requires all five to be
// non-zero before it uses them.
struct BusParts {
    int32_t engine = 0;
    int32_t driverSeat = 0;
    int32_t bonnet = 0;
    int32_t compartment = 0;
    int32_t lid = 0;
};

// The last match of each in part order; the lid is found under the chosen compartment.
BusParts findBusParts(const World& world, int32_t bus)
{
    BusParts found;
    for (const Part& part : world.parts) {
        if (part.assemblyId != bus) {
            continue;
        }
        if (part.kind == kindValue(PartKind::DieselEngine5900)) {
            found.engine = part.id;
        } else if (part.kind == kindValue(PartKind::DriverSeat)) {
            found.driverSeat = part.id;
        } else if (part.kind == kindValue(PartKind::BusBonnet)) {
            found.bonnet = part.id;
        } else if (part.kind == kindValue(PartKind::BusSkirtCompartment) && part.position.x > 0.0 &&
                   part.position.z < 0.0) {
            // The bus faces -z, so x above 0 with z below 0 is its front right quarter. The player
            // later stands at x = 3.1 to aim at this side.
            found.compartment = part.id;
        }
    }
    // A second pass is needed because a door may come before its compartment in part order. The
    // test against 0 keeps a door with parent id 0 from being taken for the lid when no
    // compartment was found.
    for (const Part& part : world.parts) {
        if (part.assemblyId == bus && part.kind == kindValue(PartKind::BusCompartmentDoor) && found.compartment != 0 &&
            part.parentPartId == found.compartment) {
            found.lid = part.id;
        }
    }
    return found;
}

// E only starts a hinged part's swing; the World's steps carry it through. The part is
// given the frames a player would wait, at most 2 s, before anything looks past it.
void finishSwing(World& world, int32_t id)
{
    for (int step = 0; step < 120; ++step) {
        const Part* part = world.findPart(id);
        // A negative openAnimation means no swing is under way. A part that has gone also ends the
        // wait, and partOpen then reports it as not open, so the caller's check fails instead of
        // reading a null pointer.
        if (part == nullptr || part->openAnimation < 0.0f) {
            return;
        }
        world.stepMovableParts({}, 1.0f / 60.0f);
    }
}

bool partOpen(const World& world, int32_t id)
{
    const Part* part = world.findPart(id);
    return part != nullptr && part->isOpen();
}

// Keeps references to the App, the report and the hooks, so all three must outlive it. It changes
// app.world in place and leaves putting it back to runVehicleEquipmentCheck.
class EquipmentRun {
public:
    EquipmentRun(App& app, FixtureReport& report, const VehicleEquipmentCheckHooks& hooks)
        : app(app), report(report), hooks(hooks), folder(captureFolder(app, "vehicles078"))
    {
    }

    void run()
    {
        busScene();
        jeepScene();
    }

private:
    App& app;
    FixtureReport& report;
    const VehicleEquipmentCheckHooks& hooks;
    std::filesystem::path folder;
    // Terrain height at the origin, set by busScene and reused by jeepScene, which has the same
    // seed and generation. aimFrom adds it to the eye height but not to the target, so callers add
    // it to the target themselves; fixedCamera adds it to both of its points.
    float ground = 0.0f;

    // The player stands with the eye near (x, eyeHeight + ground, z), looks along yaw
    // and pitches through target from the drawn eye.
    void aimFrom(double x, double eyeHeight, double z, float yaw, const Vec3& target)
    {
        World& world = app.world;
        // The player's position is at the feet, so the eye height of the current posture is taken
        // off. Set the posture before calling, or the eye ends up at the wrong height.
        const double eye = eyeHeightForPosture(static_cast<uint32_t>(world.character.posture));
        world.playerPosition = Vec3{x, (eyeHeight + ground) - eye, z};
        world.playerYaw = yaw;
        // The eye point is read from the World, so the position and yaw above must already be in
        // place. Only the pitch is worked out here; the yaw passed in has to face the target
        // already.
        const Vec3 d = target - app.renderer.characterEyePoint(world, app.options.headBob);
        const double distance = length(d);
        // The sine of the pitch is the rise over the distance. For the bonnet aim the offset is
        // about (2.2, -0.9, 0.45), 2.42 long, which gives asin(-0.372), or -0.38 rad. An eye
        // exactly on the target would divide by zero, so it looks level instead.
        world.playerPitch = distance == 0.0 ? 0.0f : static_cast<float>(std::asin(d.y / distance));
        resetPlacementDrag(app);
    }

    void capture(const std::string& fileName, const WorldCamera& camera)
    {
        vehicleGaugeCapture(app, report, folder, fileName, camera);
    }

    // Takes both points relative to the ground at the origin, where the bus stands, so the views
    // hold whatever height the terrain has there.
    WorldCamera fixedCamera(const Vec3& eye, const Vec3& target, float fovy) const
    {
        WorldCamera camera;
        camera.position = eye + Vec3{0.0, ground, 0.0};
        camera.target = target + Vec3{0.0, ground, 0.0};
        camera.fovy = fovy;
        return camera;
    }

    void busScene()
    {
        app.world = equipmentWorld();
        World& world = app.world;
        // The built-in jeep is left out so that it cannot stand in the way of the aims or the
        // pictures.
        world.jeepPresent = false;
        world.hotbar = Hotbar{};
        app.screen = App::Screen::Playing;
        app.selectedHotbarSlot = 4;
        app.buildMode = false;
        app.thirdPersonDistance = 0.0f;

        ground = terrainHeight(world.seed, world.generation, 0.0, 0.0);
        const int32_t bus = world.spawnCompactBus(0.0f, 85.0f, Vec3{0.0, ground, 0.0});
        // Sites within 700 and loose items within 350 of the origin are taken out, so that nothing
        // the terrain places there can block a pick or show up in a picture.
        for (const PointOfInterest& site : world.pointsOfInterestNear(700.0f, Vec3{})) {
            world.suppressedSites.insert(site.id);
        }
        for (const WorldItem& item : world.worldItemsNear(350.0f, Vec3{})) {
            world.markResourceRemoved(item.id);
        }

        const BusParts parts = findBusParts(world, bus);
        require(report,
                parts.engine != 0 && parts.driverSeat != 0 && parts.bonnet != 0 && parts.compartment != 0 &&
                    parts.lid != 0,
                "Vehicle equipment fixture has independently addressable new parts");

        world.character.posture = Posture::Standing;
        aimFrom(-2.5, 2.7, -4.8, -1.7725588f, Vec3{-0.3, 1.8 + ground, -4.35});
        require(report,
                app.pickAimed(pickReach).partId == parts.bonnet &&
                    app.buildingPrompt().find("OPEN BONNET") != std::string::npos,
                "Actual hood picking offers the bonnet interaction");
        // The bonnet must have finished swinging before the next aim, because the engine behind it
        // can be picked only once it is out of the way.
        const bool bonnetUsed = app.useAimedPart();
        finishSwing(world, parts.bonnet);
        require(report, bonnetUsed && partOpen(world, parts.bonnet),
                "E opens the removable hood through the production input path");

        aimFrom(-2.2, 2.6, -4.0, -1.5027199f, Vec3{0.0, 1.4 + ground, -4.15});
        // This is an expected check, not a required one: no later step uses the engine, so a miss
        // is recorded and the run carries on.
        expect(report, app.pickAimed(pickReach).partId == parts.engine,
               "Opening the hood exposes the correctly sized engine to picking");
        capture("01-open-engine-bay.png", fixedCamera(Vec3{-4.5, 3.5, -6.0}, Vec3{0.0, 1.2, -4.2}, 55.0f));

        if (Part* bonnet = world.findPart(parts.bonnet)) {
            bonnet->setOpen(false);
        }
        world.character.posture = Posture::Crouching;
        const float sideways = 1.5707964f;
        // A quarter turn of yaw looks along -x, from x = 3.1 towards the lid at x = 1.295. The
        // crouch set above goes first because aimFrom reads the posture.
        aimFrom(3.1, 1.05, -0.85, sideways, Vec3{1.295, 0.76 + ground, -0.85});
        require(report,
                app.pickAimed(pickReach).partId == parts.lid &&
                    app.buildingPrompt().find("E OPEN") != std::string::npos,
                "Removable cubby lid can be independently targeted");
        const bool lidUsed = app.useAimedPart();
        finishSwing(world, parts.lid);
        require(report, lidUsed && partOpen(world, parts.lid),
                "Cubby lid opens using the same interaction as the hood and entry door");

        // The aim point now lies about 0.5 deeper than the lid's, at x = 0.8, so the ray has to
        // pass through the opening to reach the compartment. With the lid still shut it would stop
        // there.
        aimFrom(3.1, 1.0, -0.85, sideways, Vec3{0.8, 0.7 + ground, -0.85});
        const int32_t inside = app.pickAimed(pickReach).partId;
        // Written before the required check, so a run that stops there still shows which part was
        // picked and what the prompt said.
        report.report << "Cubby pick id=" << inside << " expected=" << parts.compartment << " lid=" << parts.lid
                      << " context=" << app.buildingPrompt() << "\n";
        capture("02a-open-cubby-access.png", app.aimCamera());
        require(report,
                app.pickAimed(pickReach).partId == parts.compartment &&
                    app.buildingPrompt() == "E OPEN COMPARTMENT",
                "Aiming inside the open cubby offers its integrated storage");
        const bool compartmentUsed = app.useAimedPart();
        // Looked up by the part, so that the id of the open storage can be compared with the
        // compartment's own. The null test leads the condition below and guards the read of
        // storage->id.
        const Storage* storage = world.findStorageOfPart(parts.compartment);
        require(report,
                storage != nullptr && compartmentUsed && app.screen == App::Screen::Inventory &&
                    app.openStorageId == storage->id,
                "Cubby opens the ordinary persistent inventory through E");
        // The inventory screen is closed by hand here; the steps that follow need the game back in
        // play.
        app.screen = App::Screen::Playing;
        app.openStorageId = 0;

        capture("02-skirt-storage-and-arch.png", fixedCamera(Vec3{5.0, 1.9, 3.7}, Vec3{1.0, 0.9, 0.8}, 56.0f));
        capture("03-folded-entry.png", fixedCamera(Vec3{3.5, 2.2, -3.4}, Vec3{0.65, 1.5, -2.6}, 65.0f));

        world.character.posture = Posture::Standing;
        world.playerPosition = Vec3{-0.8, 1.1 + ground, -2.8};
        std::string message;
        require(report, world.takeSeat(bus, parts.driverSeat, message, -1),
                "Driver can enter the bus with physical dash instruments installed");

        // The speed and the velocity agree, 20 along -z, the way the bus faces. No World step runs
        // before the reading below, so 20 m/s has to come out as exactly 72 km/h (20 x 3.6).
        if (Assembly* build = world.findAssembly(bus)) {
            build->simulated = true;
            build->velocity = Vec3{0.0, 0.0, -20.0};
            build->speed = 20.0f;
        }
        world.playerYaw = 0.0f;
        world.playerPitch = 0.0f;
        app.options.dashboardHud = true;
        expect(report, world.dashboardGaugeReadings(bus).speed == 72.0f,
               "Dashboard display receives the authoritative vehicle speed");
        app.options.dashboardHud = false;

        checkGaugeVisibility("Bus");
        capture("04-bus-first-person-gauges.png", app.viewCamera());
        world.timeOfDay = 22.0f;
        if (Part* bonnet = world.findPart(parts.bonnet)) {
            bonnet->flags |= bonnetHeadlightBit;
        }
        capture("05-bus-night-instruments.png", app.viewCamera());
        world.leaveSeat(message);
    }

    void jeepScene()
    {
        app.world = equipmentWorld();
        World& world = app.world;
        world.jeepPosition = Vec3{0.0, ground, 0.0};
        // Every component but the radar screen.
        world.jeepComponentMask = 1023;
        // Must come after the jeep's position and component mask are set and before the hook,
        // which may then disturb gauges that are already fitted.
        world.fitDashboardGauges(0, 0);
        world.inDriverSeat = true;
        // Assembly 0 and part 0 stand for the built-in jeep, which has no assembly of its own,
        // unlike the bus with its spawned id.
        world.seatAssemblyId = 0;
        world.seatPartId = 0;
        world.jeepSpeed = 25.0f;
        world.playerYaw = 0.0f;
        world.playerPitch = 0.0f;
        if (hooks.jeepStaged) {
            hooks.jeepStaged(world);
        }
        checkGaugeVisibility("Jeep");
        capture("06-jeep-first-person-gauges.png", app.viewCamera());
    }

    // Counts each gauge in the World, whatever it is mounted on, so the scene must hold just the
    // vehicle under test. Each scene starts from a new World, which keeps the bus's gauges out of
    // the jeep's count.
    void checkGaugeVisibility(const std::string& vehicle)
    {
        const WorldCamera camera = app.viewCamera();
        report.report << vehicle << " eye=" << camera.position.x << "," << camera.position.y << ","
                      << camera.position.z << "\n";
        const auto toFloats = [](const Vec3& v) {
            return Vector3{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
        };
        // The camera is moved to the origin and the points are taken relative to it. The
        // subtraction is done in double before the cast to float, so no precision is lost to large
        // world coordinates.
        const Camera3D relative{Vector3{0.0f, 0.0f, 0.0f}, toFloats(camera.target - camera.position),
                                toFloats(camera.up), camera.fovy, camera.projection};
        const World& world = app.world;
        int gauges = 0;
        bool allFit = true;
        for (const Part& part : world.parts) {
            if (!isGaugeKind(part.kind)) {
                continue;
            }
            ++gauges;
            const Vec3 size = partSize(part);
            const Vec3 centre = world.partWorldPosition(part);
            for (int i = 0; i < 16; ++i) {
                // Sixteen points, 22.5 degrees apart, on the ellipse that fills the gauge's width
                // and height. Point 0 is at (size.x / 2, 0) and point 4 at (0, size.y / 2), both
                // 0.005 in front of the face.
                const double a = i * 2.0 * std::numbers::pi / 16.0;
                const Vec3 local{std::cos(a) * size.x / 2.0, std::sin(a) * size.y / 2.0, size.z / 2.0 + 0.005};
                const Vec3 point = centre + world.partVectorToWorld(part, local);
                const Vector2 screen = GetWorldToScreen(toFloats(point - camera.position), relative);
                allFit = allFit && gaugeRimPointFits(screen.x, screen.y, GetScreenWidth(), GetScreenHeight());
                if (i == 0) {
                    report.report << " gauge " << part.kind << " position=" << point.x << "," << point.y << ","
                                  << point.z << " projected=" << screen.x << "," << screen.y << "\n";
                }
            }
        }
        // The count matters as much as the fit: with no gauges at all, allFit would still be true.
        expect(report, allFit && gauges == 2,
               "Both physical gauge faces, complete scales and labels fit the normal forward first-person viewport");
    }
};

}  // namespace

// All four comparisons are strict. In a 1280 x 720 view x must lie between 20 and 1260 and y
// between 20 and 680, so a point at exactly x = 20 fails.
bool gaugeRimPointFits(float x, float y, int width, int height)
{
    return x > gaugeSideMargin && y > gaugeSideMargin && x < static_cast<float>(width) - gaugeSideMargin &&
           y < static_cast<float>(height) - gaugeBottomMargin;
}

bool runVehicleEquipmentCheck(App& app, std::ostream& stream, const VehicleEquipmentCheckHooks& hooks)
{
    FixtureReport report{stream};
    report.form = CheckForm::Older;
    // A full copy, since both scenes replace app.world outright.
    const World savedWorld = app.world;
    const App::Screen savedScreen = app.screen;
    const int32_t savedSlot = app.selectedHotbarSlot;
    const bool savedBuildMode = app.buildMode;
    const bool savedSurfaceSnap = app.surfaceSnap;
    const bool savedDashboardHud = app.options.dashboardHud;
    const float savedThirdPerson = app.thirdPersonDistance;

    runGuarded(report, stops::vehicleEquipment, [&] {
        EquipmentRun run(app, report, hooks);
        run.run();
    });

    app.world = savedWorld;
    app.screen = savedScreen;
    app.selectedHotbarSlot = savedSlot;
    app.buildMode = savedBuildMode;
    app.surfaceSnap = savedSurfaceSnap;
    app.options.dashboardHud = savedDashboardHud;
    app.thirdPersonDistance = savedThirdPerson;
    // These are cleared, not put back: a storage screen or a half-made placement from before the
    // run is not resumed.
    app.openStorageId = 0;
    app.placement = PlacementState{};
    resetPlacementDrag(app);
    writeSummary(report, SummaryForm::Blank, "Vehicle equipment App");
    return report.failures == 0;
}

}  // namespace korvale
