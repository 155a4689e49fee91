/*
 * Builds a seeded World, photographs its camp, then places a trike and after it a four-wheel build
 * on the same spot and photographs those. Poses are written straight into the World and no
 * simulation step runs, so each picture shows exactly the angles and seat set before it. The scene
 * work sits in an inner block whose guard object gives the App its old state back before the
 * summary is written. The capture, icon and eye comparison helpers also stand on their own for
 * other callers.
 */
#include "selftest/smoke/custom_vehicle_visuals.h"

// The suite stages a canopy-only World of its own and photographs it, then two custom
// builds on it. Nothing in it stops early: every check only counts, and the App's four
// settings come back from copies whatever happens, an escaping exception included.

#include <cmath>
#include <cstdint>
#include <ostream>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/support/app_captures.h"
#include "selftest/support/custom_builds.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/terrain.h"
#include "world/world.h"
#include "world/item_kind.h"

namespace korvale {

namespace {

constexpr uint32_t canopyOnlySeed = 77281;
// The kind number goes into each icon's file name, so the files of different kinds do not
// overwrite one another.
constexpr int mechanicalPartIconKinds[] = {kindValue(ItemKind::Bearing), kindValue(ItemKind::Handlebar),
                                         kindValue(ItemKind::DriveShaft)};

// Puts back what the suite changes when it leaves, on every path.
struct RestoredApp {
    App& app;
    // A full copy, not a reference, since the suite overwrites the App's World.
    World world;
    App::Screen screen;
    bool hudHidden;
    bool experimentalCamp;
    explicit RestoredApp(App& app)
        : app(app), world(app.world), screen(app.screen), hudHidden(app.hudHidden),
          experimentalCamp(app.newExperimentalCamp)
    {
    }
    // Not copyable: a second guard would write the saved state back once more at the end of its
    // own life, over whatever had been set since.
    RestoredApp(const RestoredApp&) = delete;
    RestoredApp& operator=(const RestoredApp&) = delete;
    ~RestoredApp()
    {
        app.world = world;
        // The old World brings its own part list, so the change is announced just as after any
        // other direct replacement.
        notePartListChanged(app.world);
        app.screen = screen;
        app.hudHidden = hudHidden;
        app.newExperimentalCamp = experimentalCamp;
    }
};

// Writes the angle directly, without steering input. An unknown id changes nothing.
void setTurnAngle(World& world, int32_t partId, float angle)
{
    if (Part* part = world.findPart(partId)) {
        part->turnAngle = angle;
    }
}

// Sets the seat state without going through the action of entering. It has to be called again
// after each new build, because the ids belong to that build.
void seatDriver(World& world, const CustomVehicle& vehicle)
{
    world.seatAssemblyId = vehicle.buildId;
    world.seatPartId = vehicle.seatPart;
    world.seatSlot = 0;
    world.inDriverSeat = true;
    world.inPassengerSeat = false;
}

}  // namespace

bool captureSmokeScene(App& app, FixtureReport& report, const Vec3& eye, const Vec3& target, float fovy,
                       const std::string& fileName)
{
    SceneCaptureView view;
    view.camera = perspectiveCamera(eye, target, fovy);
    return renderAndCaptureScene(app, report, view, saveRootParent(app), fileName, CaptureRule{});
}

// Render textures read back upside down in raylib, hence the flip before the export. The result is
// kept in a variable so that the image and the texture are released after a failed export too.
bool exportItemIcon(App& app, int itemKind, const std::filesystem::path& file)
{
    const RenderTexture2D icon = app.renderer.renderItemIcon(itemKind);
    Image image = LoadImageFromTexture(icon.texture);
    ImageFlipVertical(&image);
    const bool written = ExportImage(image, file.c_str());
    UnloadImage(image);
    UnloadRenderTexture(icon);
    return written;
}

// The distance across is taken over x and z together and height on its own. Offsets of 0.15 in
// both x and z give 0.21 and fail, although each alone would pass.
bool driverEyeAgrees(const Vec3& eye, const Vec3& anchor)
{
    return std::hypot(eye.x - anchor.x, eye.z - anchor.z) < 0.2 && std::abs(eye.y - anchor.y) < 0.2;
}

int runCustomVehicleVisualSuite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    const std::filesystem::path directory = saveRootParent(app);
    {
        // Made before anything in the App is touched, so the copies hold the caller's state.
        const RestoredApp restore(app);

        World staged;
        // The seed must be set before the new World is generated from it.
        staged.seed = canopyOnlySeed;
        staged.setUpNewWorld(false);
        staged.timeOfDay = 10.5f;
        const Vec3 s = staged.campPosition;
        // Moves the player 100 m away along both axes, out of the camp pictures.
        staged.playerPosition = Vec3{s.x + 100.0, 0.0, s.z + 100.0};
        app.world = staged;
        notePartListChanged(app.world);
        // Later edits go to the App's World through this reference; the local staged World is only
        // the template it was copied from.
        World& world = app.world;

        captureSmokeScene(app, report, Vec3{s.x + 10.0, s.y + 4.0, s.z + 11.0}, Vec3{s.x, s.y + 1.1, s.z}, 47.0f,
                          "custom-canopy-only.png");
        expect(report, !world.jeepPresent && world.parts.empty() && world.storages.empty(),
               "Canopy-only fixture has no jeep or testing supplies");

        bool jeepHit = false;
        int32_t partHit = 0;
        // The ray starts 5 m above the jeep's stored position and goes straight down for up to 10
        // m, so it passes through the place where a jeep would stand.
        app.renderer.pickAimTarget(world, true, &jeepHit, &partHit, 10.0f, world.jeepPosition + Vec3{0.0, 5.0, 0.0},
                                   Vec3{0.0, -1.0, 0.0}, -1, nullptr, nullptr);
        expect(report, !jeepHit && partHit == 0, "Absent jeep contributes no selectable surface");

        app.screen = App::Screen::NewJourney;
        app.newExperimentalCamp = false;
        app.hudHidden = false;
        app.notice.clear();
        app.noticeTime = 0.0f;
        AppCaptureSteps twoDraws;
        twoDraws.frames = 2;
        captureApp(app, report, directory, "custom-world-option.png", twoDraws,
                   CaptureRule{CaptureRecording::FixedSentence, "Canopy-only new-world option capture"});

        app.screen = App::Screen::Playing;
        // From here on the HUD and any preview are off, so the pictures hold only the scene.
        app.hudHidden = true;
        app.placement = PlacementState{};
        app.buildMode = false;

        // The builds stand 10 m from the camp along z, on the terrain height of that very spot.
        const double ground = terrainHeight(world.seed, world.generation, s.x, s.z + 10.0);
        const Vec3 spot{s.x, ground, s.z + 10.0};
        const CustomVehicle trike = spawnCustomVehicle(world, false, spot);
        seatDriver(world, trike);

        // One view serves all three vehicle pictures, so the straight and the steering shots
        // differ only in the bearing angle.
        const Vec3 vehicleEye{s.x - 5.2, ground + 3.3, s.z + 10.0 - 5.4};
        const Vec3 vehicleTarget{s.x, ground + 1.0, s.z + 10.0};
        captureSmokeScene(app, report, vehicleEye, vehicleTarget, 44.0f, "custom-trike-straight.png");
        setTurnAngle(world, trike.bearingPart, 0.45f);
        captureSmokeScene(app, report, vehicleEye, vehicleTarget, 44.0f, "custom-trike-steering.png");

        // The eye point depends on the seat state, so the driver must already be seated here. It
        // is compared with the anchor of slot 0, the slot seatDriver fills.
        const Vec3 eye = app.renderer.seatedEyePoint(world);
        const Vec3 anchor = world.seatAnchorPosition(trike.seatPart, 0);
        expect(report, driverEyeAgrees(eye, anchor), "Custom driver camera agrees with the seated character eye");

        // Looks 3 m towards -z and 0.1 m down, a tilt of about two degrees.
        drawSceneFrame(app, perspectiveCamera(eye, Vec3{eye.x, eye.y - 0.1, eye.z - 3.0}, 70.0f), SceneFrameSettings{});
        captureScene(report, directory, "custom-trike-first-person.png",
                     CaptureRule{CaptureRecording::FixedSentence, "Custom driver first-person capture"});

        // Parts, builds and links go together, since links name parts by id and would otherwise
        // point at parts that are gone. The next build can then use the same spot.
        world.parts.clear();
        world.assemblies.clear();
        world.mechanicalLinks.clear();
        notePartListChanged(world);
        const CustomVehicle fourWheel = spawnCustomVehicle(world, true, spot);
        seatDriver(world, fourWheel);
        setTurnAngle(world, fourWheel.bearingPart, -0.28f);
        captureSmokeScene(app, report, vehicleEye, vehicleTarget, 44.0f, "custom-four-wheel.png");

        for (const int kind : mechanicalPartIconKinds) {
            const std::string file = "custom-part-" + std::to_string(kind) + ".png";
            expect(report, exportItemIcon(app, kind, directory / file), "Mechanical part icon capture");
        }
    }
    // Written after the block has closed, when the App is already restored.
    writeSummary(report, SummaryForm::Semicolon, "Custom vehicle visual");
    return report.failures;
}

}  // namespace korvale
