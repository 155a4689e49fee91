/*
 * Compares what the vehicle overview reports with figures taken from the World itself, first for a
 * damaged jeep and then for a small vehicle built part by part. Each is opened as a player would
 * open it, by standing near, aiming at the engine and interacting; the inspection rows are then
 * built, checked and drawn to a picture. The second half relies on the first: it uses the ground
 * height found while staging and needs the screen back in play. The App's World and view settings
 * are copied beforehand and put back whether the run ends normally or by an exception.
 */
#include "selftest/smoke/vehicle_overview_suite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "save/save_text_writer.h"
#include "selftest/smoke/journey_reload.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/fixture_report.h"
#include "sim/construction/part_geometry.h"
#include "sim/vehicles/drivetrain.h"
#include "sim/vehicles/jeep_physics.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/jeep_components.h"
#include "world/storage.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Slot numbers serve both as bit positions in the jeep's component mask and as indices into its
// condition array.
constexpr uint32_t hoodSlot = 7;
constexpr uint32_t engineSlot = 4;
constexpr std::size_t brokenWheelSlot = 3;
// Link kinds passed to connectMechanical: the drive link joins the engine to the axle, the
// steering link joins parts 3 and 5.
constexpr int32_t driveLink = 2;
constexpr int32_t steeringLink = 0;
constexpr int32_t customBuild = 1;
// A trailer axle's flag bits for a wheel at each end; with none it has no wheels at all.
constexpr uint32_t bothAxleWheels = 3;
// One gram. The masses are summed in different orders and partly in float, so exact equality would
// be too strict.
constexpr double massTolerance = 0.001;

// The App state the suite changes and puts back.
struct SavedOverviewState {
    // Whatever else the suite comes to change in the App has to be added here and in restore, or
    // it stays changed for the caller.
    World world;
    App::Screen screen;
    bool buildMode;
    float thirdPersonDistance;

    explicit SavedOverviewState(const App& app)
        : world(app.world), screen(app.screen), buildMode(app.buildMode),
          thirdPersonDistance(app.thirdPersonDistance)
    {
    }

    void restore(App& app) const
    {
        app.world = world;
        app.screen = screen;
        app.buildMode = buildMode;
        app.thirdPersonDistance = thirdPersonDistance;
    }
};

const InspectionRow* rowNamed(const VehicleInspection& inspection, const std::string& name)
{
    for (const InspectionRow& row : inspection.rows) {
        if (row.name == name) {
            // Points into the inspection passed in, so it is valid only while that object lives.
            // The first row of that name wins; callers must test for null before reading it.
            return &row;
        }
    }
    return nullptr;
}

std::string saveText(const World& world)
{
    std::string message;
    // The text serves as a fingerprint: two equal ones mean that nothing a save holds has changed.
    // State that is not written to a save is not covered.
    return serializeWorld(world, message);
}

// One part of the custom build, in build 1, unturned, of its kind's size.
Part buildPart(int32_t id, int32_t kind, const Vec3& position, int32_t parent)
{
    Part part;
    part.id = id;
    part.kind = kind;
    part.position = position;
    part.assemblyId = customBuild;
    part.parentPartId = parent;
    // Set last because partSize reads the part itself, so the kind must already be in place.
    part.size = partSize(part);
    return part;
}

class OverviewRun {
public:
    OverviewRun(App& app, FixtureReport& report)
        : app(app), report(report), directory(app.saveRoot.parent_path())
    {
    }

    void run()
    {
        stage();
        builtInJeep();
        customVehicle();
    }

private:
    World& world() { return app.world; }

    // Has to run before either vehicle: it empties the World of other vehicles, parts and storage,
    // and finds the ground height that both stand on.
    void stage()
    {
        app.cancelHeldAssembly();
        World staged;
        staged.campEnabled = false;
        staged.parts.clear();
        staged.storages.clear();
        staged.assemblies.clear();
        staged.mechanicalLinks.clear();
        staged.timeOfDay = 11.0f;
        notePartListChanged(staged);
        app.world = staged;
        app.buildMode = false;
        app.thirdPersonDistance = 0.0f;
        app.screen = App::Screen::Playing;

        // Read after the staged World is in place, because the height depends on its seed and
        // generation.
        h0 = terrainHeight(world().seed, world().generation, 0.0, 0.0);
        world().jeepPosition = Vec3{0.0, h0, 0.0};
        // Clears one bit: 1 << 7 is 128, so the hood is missing while the other components stay
        // mounted.
        world().jeepComponentMask = maxJeepComponentMask & ~(1u << hoodSlot);
        // The wheel is broken, not missing: its mask bit stays set, so the overview has to look at
        // the condition to leave it out.
        world().jeepComponentCondition[brokenWheelSlot] = 0.0f;
        world().jeepComponentCondition[engineSlot] = 62.0f;
    }

    // The player at feet, facing target from there, pitched from the aim camera.
    void aimFrom(const Vec3& feet, const Vec3& target)
    {
        // The position comes first because the yaw is measured from it, and the pitch last because
        // the camera follows both. From z = 3.2 toward a target at smaller z and the same x the
        // yaw is 0; from z = -2.8 toward one near -0.65 it is atan2(0, -2.15), a half turn.
        world().playerPosition = feet;
        world().playerYaw = static_cast<float>(std::atan2(feet.x - target.x, feet.z - target.z));
        pitchToward(app, target);
    }

    bool inspecting(int32_t vehicle) const
    {
        // Both are needed: the id alone could be left from an earlier inspection, and the screen
        // alone does not say which vehicle it shows. The jeep is 0.
        return app.screen == App::Screen::VehicleInspection && app.inspectedVehicleId == vehicle;
    }

    void capture(const std::string& fileName)
    {
        AppCaptureSteps steps;
        steps.frames = 1;
        captureApp(app, report, directory, fileName, steps, CaptureRule{});
    }

    void builtInJeep()
    {
        aimFrom(Vec3{0.0, h0, 3.2f}, world().jeepPointToWorld(jeepComponentOffset(engineSlot)));
        expect(report, app.vehicleInspectPrompt().find("INSPECT VEHICLE") != std::string::npos,
               "Aimed jeep engine advertises whole-vehicle inspection");

        // Taken before the interaction and compared after the capture, so opening the overview,
        // building its rows and drawing it are all covered.
        const std::string before = saveText(world());
        app.interact();
        expect(report, inspecting(0), "Jeep engine opens the vehicle overview through production E interaction");

        const VehicleInspection overview = app.buildVehicleInspectionRows();
        // The wheel at condition 0 must drop out of both the working and the driven count, leaving
        // three in each.
        expect(report, overview.workingWheels == 3 && overview.workingEngines == 1 && overview.drivenWheels == 3,
               "Overview excludes a broken wheel while retaining the working engine");
        // Rebuilt here from its three terms instead of being read from the overview, so a term the
        // overview forgets shows up as a difference.
        const double physicsMass =
            static_cast<double>(world().jeepMountedMass()) + jeepBaseMass + world().jeepCargoMass();
        expect(report, std::fabs(overview.simulatedMass - physicsMass) < massTolerance,
               "Jeep overview reports the mass used by its physics solver");
        const InspectionRow* engine = rowNamed(overview, "Engine");
        const InspectionRow* hood = rowNamed(overview, "Hood");
        // The null tests come before the reads, so a missing row fails the check. 62.0f is
        // compared exactly because it should be passed through, not computed.
        expect(report,
               !overview.rows.empty() && engine != nullptr && engine->condition == 62.0f && hood != nullptr &&
                   hood->state == "Missing",
               "Overview displays actual engine condition and missing components");
        capture("061-jeep-overview.png");
        expect(report, saveText(world()) == before, "Inspecting and drawing a vehicle does not mutate its save state");

        // The overview is closed first so that the screen cannot be the reason for the refusal.
        // The player's position and aim stay as they were when E worked, which leaves the missing
        // components as the cause.
        app.screen = App::Screen::Playing;
        world().jeepComponentMask = 0;
        expect(report, !app.inspectAimedDrivableBuild(), "Missing jeep engine cannot open an inspection target");
    }

    void customVehicle()
    {
        // The jeep stands at the same origin as the new build, so it has to go or it could catch
        // the aim.
        world().jeepPresent = false;
        Assembly build;
        build.id = customBuild;
        build.position = Vec3{0.0, h0, 0.0};
        // The E action only offers a build the vehicle physics already moves, as one that
        // has been driven is; a build fresh from its defaults would offer no target.
        build.simulated = true;
        world().assemblies.push_back(build);
        // Raised past the id used here but never lowered: a counter at 1 becomes 2, one already at
        // 5 stays. The part and storage counters below follow the same rule, which keeps
        // hand-given ids unique.
        world().nextAssemblyId = std::max(world().nextAssemblyId, customBuild + 1);

        // Part 1 is the root with parent 0, and the other four hang from it. Their positions are
        // in the build's own frame.
        world().parts.push_back(buildPart(1, 2, Vec3{0.0f, 0.7f, 0.0f}, 0));
        world().parts.push_back(buildPart(2, 13, Vec3{0.0f, 1.0f, -0.65f}, 1));
        world().parts.push_back(buildPart(3, 14, Vec3{0.0f, 1.1f, 0.5f}, 1));
        Part axle = buildPart(4, 5, Vec3{0.0f, 0.6f, 1.0f}, 1);
        axle.flags = bothAxleWheels;
        world().parts.push_back(axle);
        world().parts.push_back(buildPart(5, 20, Vec3{0.0f, 0.8f, -1.0f}, 1));
        world().nextPartId = std::max(world().nextPartId, 6);
        // Announced once the five parts are in, before the links and the drivetrain analysis work
        // from the list.
        notePartListChanged(world());

        std::string message;
        // If the drive link is refused, the steering link is not tried, and the one check fails
        // for both.
        const bool linked = world().connectMechanical(2, 4, driveLink, message) &&
                            world().connectMechanical(3, 5, steeringLink, message);
        expect(report, linked, "Inspection fixture uses actual engine and steering connections");

        Storage chest;
        chest.id = 1;
        chest.minCorner = Vec3{-0.5f, 1.3f, 0.8f};
        chest.maxCorner = Vec3{0.5f, 2.3f, 1.8f};
        chest.assemblyId = customBuild;
        // The grid is sized from the box, so both corners must be set first. This box is 1 m on
        // each side.
        chest.contents = gridShapeForCells(storageRegionCells(chest.minCorner, chest.maxCorner));
        chest.condition = 100.0f;
        ItemRecord stone;
        stone.kind = kindValue(ItemKind::Stone);
        stone.count = 3;
        stone.condition = 100.0f;
        // Filled before it is pushed, because the World's list receives a copy; stock added to
        // this local afterwards would not reach it.
        expect(report, chest.contents.addItems(stone), "Inspection cargo fixture contains real inventory stock");
        world().storages.push_back(chest);
        world().nextStorageId = std::max(world().nextStorageId, chest.id + 1);

        // Index 1 holds the part with id 2. The reference is safe to use because no part is added
        // after this point.
        const Part& engine = world().parts[1];
        aimFrom(Vec3{0.0, h0, -2.8f}, world().partWorldPosition(engine));
        app.interact();
        expect(report, inspecting(customBuild),
               "Aimed custom engine opens its own complete assembly overview through E");

        const VehicleInspection overview = app.buildVehicleInspectionRows();
        const DrivetrainSummary drivetrain = world().analyzeDrivetrain(customBuild);
        // The single axle carries both wheels and is the one linked to the engine, hence two
        // working and two driven. The mass is compared with the drivetrain analysis, a second
        // route to the same figure.
        expect(report,
               overview.workingWheels == 2 && overview.drivenWheels == 2 && overview.steeringLinked &&
                   overview.steeringLinks == 1 &&
                   std::fabs(overview.simulatedMass - drivetrain.mass) < massTolerance,
               "Custom overview uses actual wheel topology, control links and simulated mass");
        // The weight comes from the item table, so rebalancing stone does not break the check. The
        // three stones went in as one record and count as one occupied stack.
        const double cargo = 3.0 * itemKindInfo(kindValue(ItemKind::Stone)).weightKg;
        expect(report,
               overview.containers == 1 && overview.occupiedStacks == 1 &&
                   std::fabs(overview.cargoMass - cargo) < massTolerance,
               "Overview cargo is calculated from the attached chest contents");
        capture("061-custom-vehicle-overview.png");

        // The flag is set directly, without taking a seat. The player still stands in front of the
        // engine with the aim unchanged, so a refusal here must come from driving.
        world().inDriverSeat = true;
        app.screen = App::Screen::Playing;
        expect(report, !app.inspectAimedDrivableBuild(), "Driving does not accidentally open an engine inspection");
    }

    App& app;
    FixtureReport& report;
    std::filesystem::path directory;
    double h0 = 0.0;  // ground height at the origin, metres
};

}  // namespace

int runVehicleOverviewSuite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    // Must stay ahead of the run, since staging replaces the World at once.
    const SavedOverviewState saved(app);
    try {
        OverviewRun(app, report).run();
    } catch (...) {
        // Nothing here is meant to throw; should the App, the World still goes back.
        saved.restore(app);
        throw;
    }
    // The summary needs only the report, so the World can go back before it is written.
    saved.restore(app);
    writeSummary(report, SummaryForm::Semicolon, "0.6.1 vehicle overview");
    return report.failures;
}

}  // namespace korvale
