/*
 * Stages a World around the built-in jeep, draws it from fixed cameras and exports each view as a
 * PNG, recording a pass or fail for every expectation. runJeepCheck drives one long sequence in
 * which each scene edits the same staged World, captures it, then undoes or replaces what it
 * changed, so the order of the blocks matters. The capture lambda joins drawing to export, while
 * the small camera and staging helpers only supply inputs. The caller's World is copied at the
 * start and put back at the end, and the failure count in the shared report decides the result.
 */
#include "selftest/vehicles/jeep_check.h"

// The model statistics are read before staging, from the renderer as loaded. Every
// scene after that is the staged World drawn by the production renderer alone from
// fixed cameras at the reference size; only the staging writes the World directly.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/geometry_probes.h"
#include "save/save_text_writer.h"
#include "selftest/support/draw_timing.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/screenshot_window.h"
#include "selftest/support/visual_checkpoints.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_geometry.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Inclusive upper limit for the near model's total. The sentence passed to expect spells out the
// same number, so change both together.
constexpr int32_t jeepTriangleCeiling = 65000;
// Indexed by part kind minus PartKind::Wheel, so the order here must match eight consecutive kinds
// starting at Wheel. The labels also become file names.
constexpr const char* stockLabels[8] = {"wheel",     "engine",  "driver-seat", "passenger-seat",
                                        "hood",      "rollbar", "steering",    "radar"};

struct Cameras {
    WorldCamera overview, rear, side, frontWheel, wheelArch, engine, seats, seatFronts, looseComponents, distant,
        at75, at165, at75Detail, at165Detail;
};

// Every height is an offset from g, the ground under the jeep, so the framing holds whatever the
// terrain height. The jeep stands at x 8, z -4, which is why most targets sit near that point.
Cameras fixedCameras(double g)
{
    const auto at = [g](double x, double y, double z) { return Vec3{x, g + y, z}; };
    Cameras c;
    c.overview = perspectiveCamera(at(3.2, 2.65, -9.8), at(8, 0.93, -4), 43.0f);
    c.rear = perspectiveCamera(at(12.8, 2.5, 1.8), at(8, 0.95, -3.8), 43.0f);
    c.side = perspectiveCamera(at(1, 1.85, -4), at(8, 1, -4), 40.0f);
    c.frontWheel = perspectiveCamera(at(5.65, 1.02, -6.1), at(6.96, 0.62, -5.25), 45.0f);
    c.wheelArch = perspectiveCamera(at(5.1, 1.02, -6.1), at(6.96, 0.62, -5.35), 45.0f);
    c.engine = perspectiveCamera(at(9.7, 2, -1.1), at(8, 1.05, -2.63), 43.0f);
    c.seats = perspectiveCamera(at(6.2, 2.8, -2.35), at(7.9, 1.15, -4.05), 49.0f);
    c.seatFronts = perspectiveCamera(at(6.1, 2.8, -5.55), at(8, 1.12, -3.65), 49.0f);
    c.looseComponents = perspectiveCamera(at(0, 6.7, 4), at(8, 0.65, -2.65), 48.0f);
    c.distant = perspectiveCamera(at(-57, 19, -96), at(8, 1, -4), 43.0f);
    // The offsets make exact ground distances to the jeep: 45 in x and 60 in z give 75 m here, and
    // 99 and 132 give 165 m for the next camera.
    c.at75 = perspectiveCamera(at(-37, 7, -64), at(8, 1, -4), 43.0f);
    c.at165 = perspectiveCamera(at(-91, 15.4, -136), at(8, 1, -4), 43.0f);
    // Same positions as the two cameras above but with a very narrow field of view. Going from 43
    // to 4.5 and 2 degrees enlarges the jeep roughly 10 and 23 times, so its distant shape can be
    // judged in the picture.
    c.at75Detail = perspectiveCamera(at(-37, 7, -64), at(8, 1, -4), 4.5f);
    c.at165Detail = perspectiveCamera(at(-91, 15.4, -136), at(8, 1, -4), 2.0f);
    return c;
}

void stageWorld(App& app, float g)
{
    World world = jeepShowcaseWorld(g);
    world.dayCount = 14.0f;
    app.world = std::move(world);
}

// A bare part of the given kind; the caller measures it with partSize first and sets the position
// from that size afterwards.
Part stockPart(int32_t kind)
{
    Part part;
    part.id = 1;
    part.kind = kind;
    return part;
}

}  // namespace

void stageHeadlightsNight(World& world)
{
    // The lamps light only on starter power, and the showcase jeep has no battery.
    world.ensureVehicleServiceParts(0);
    world.timeOfDay = 22.0f;
    world.jeepHeadlights = true;
}

double stockCameraScale(const Vec3& size)
{
    // The 0.45 floor keeps the camera from moving too close to a tiny part. A part of 0.2 by 0.3
    // by 0.1 gives 0.45, while one 1.2 long gives 1.2.
    return std::max({0.45, size.x, size.y, size.z});
}

WorldCamera stockSideCamera(const Vec3& p, const Vec3& size)
{
    // The camera offset grows with the part, so parts of different sizes fill a similar share of
    // the picture. At the smallest scale, 0.45, the camera stands 0.72 to the -x side, 0.36 above
    // and 0.83 along +z.
    const double s = stockCameraScale(size);
    return perspectiveCamera(Vec3{p.x - 1.6 * s, p.y + 0.8 * s, p.z + 1.85 * s}, p, 43.0f);
}

WorldCamera stockFrontCamera(const Vec3& p, const Vec3& size)
{
    const double s = stockCameraScale(size);
    return perspectiveCamera(Vec3{p.x - 1.6 * s, p.y + 0.8 * s, p.z - 1.85 * s}, p, 43.0f);
}

void reportJeepModels(FixtureReport& report, const MeshGroupStats& stats)
{
    expect(report, stats.models == 12, "Chassis and eleven separately reusable jeep component models exist");
    // The lower bound makes an empty model set fail instead of passing as zero triangles.
    expect(report, stats.triangles >= 1 && stats.triangles <= jeepTriangleCeiling,
           "Complete near jeep stays within the 65,000-triangle diagnostic ceiling");
    expect(report, stats.finite, "Jeep positions, normals and UVs are finite");
    expect(report, stats.unitNormals, "Jeep shading normals are normalized");
    report.report << "Jeep triangles=" << stats.triangles << "; models=" << stats.models
                  << "; per model (chassis, FL, FR, RL, RR, engine, driver, passenger, hood, rollbar, steering, "
                     "radar):";
    for (const int32_t triangles : stats.perModelTriangles) {
        report.report << ' ' << triangles;
    }
    report.report << '\n';
    // Without any distance variants the medium and far totals mean nothing, so the remaining
    // checks are skipped and not counted as failures.
    if (stats.modelSetsWithLod <= 0) {
        return;
    }
    expect(report, stats.modelSetsWithLod == 20, "Twenty shared jeep/stock model sets have distant variants");
    expect(report, stats.mediumTriangles > 0 && stats.mediumTriangles < stats.triangles,
           "Medium jeep LOD reduces submitted triangles");
    // Together with the check before it this demands near > medium > far > 0, so a variant that is
    // empty or no cheaper than the nearer one fails.
    expect(report, stats.farTriangles > 0 && stats.farTriangles < stats.mediumTriangles,
           "Far jeep LOD reduces triangles further");
    report.report << "Jeep LOD triangles: near=" << stats.triangles << " medium=" << stats.mediumTriangles
                  << " far=" << stats.farTriangles << "; model sets=" << stats.modelSetsWithLod << '\n';
}

bool runJeepCheck(App& app, std::ostream& stream, const JeepCheckHooks& hooks)
{
    FixtureReport report{stream};
    // A full copy plus its serialized text. The copy restores the caller's World at the end, and
    // the text is what proves the restored World equal.
    const World savedWorld = app.world;
    std::string message;
    const std::string savedText = serializeWorld(savedWorld, message);
    const std::filesystem::path directory = captureFolder(app, "jeep073");
    const ScreenshotWindow window = enterScreenshotWindow();

    // Draws four new frames before exporting, so a World change made just before a call shows in
    // its picture.
    const auto capture = [&](const std::string& fileName, const WorldCamera& camera) {
        drawSceneFrames(app, 4, camera, sceneFrames::jeep);
        captureCheckpoint(report, directory, fileName, CheckpointRule{"1440x900 capture / ", false});
    };

    reportJeepModels(report, app.renderer.meshGroupStats());

    const World defaults;
    // The height is needed before any World is staged, so it is computed from the seed and a
    // default World's generation. Stock and loose parts later use the renderer's own terrain
    // height instead.
    const float g = terrainHeight(1977, defaults.generation, 8.0, -4.0);
    stageWorld(app, g);
    if (hooks.staged) {
        hooks.staged(app);
    }
    // Refers to the App's World object itself, so it stays valid even if the staging or the hook
    // assigned a whole new World to it.
    World& world = app.world;
    const Cameras cameras = fixedCameras(g);

    drawSceneFrames(app, 45, cameras.overview, sceneFrames::jeep);
    capture("01-assembled-front.png", cameras.overview);
    capture("02-assembled-rear.png", cameras.rear);
    capture("03-assembled-side.png", cameras.side);
    capture("04-front-wheel.png", cameras.frontWheel);
    capture("04b-wheel-and-arch.png", cameras.wheelArch);
    capture("05-engine.png", cameras.engine);
    capture("06-seats-dashboard.png", cameras.seats);
    capture("06b-seat-fronts.png", cameras.seatFronts);

    world.jeepWheelSpin = 0.72f;
    world.jeepSteer = 0.4f;
    capture("07-steered-rolled-wheels.png", cameras.overview);
    // Spin and steer go back to zero so that later scenes show straight, unrolled wheels.
    world.jeepWheelSpin = 0.0f;
    world.jeepSteer = 0.0f;

    // Set before the eye point is asked for, since that point is worked out from this World. The
    // two views look ahead along -z, the first about 2 degrees down and the second about 31
    // degrees down at the controls.
    world.inDriverSeat = true;
    const Vec3 eye = app.renderer.seatedEyePoint(world);
    expect(report, std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z),
           "Seated eye anchor remains finite");
    capture("08-cockpit.png", perspectiveCamera(eye, Vec3{eye.x, eye.y - 0.12, eye.z - 3.0}, 70.0f));
    capture("08b-cockpit-controls.png", perspectiveCamera(eye, Vec3{eye.x, eye.y - 0.75, eye.z - 1.25}, 70.0f));
    world.inDriverSeat = false;

    stageHeadlightsNight(world);
    capture("09-headlights-night.png", cameras.overview);
    world.jeepHeadlights = false;
    world.timeOfDay = 10.5f;
    // Takes the built-in jeep out of the scene so each stock part can stand alone on the same
    // spot.
    world.jeepPresent = false;

    const float drawnGround = app.renderer.renderedTerrainHeight(world.seed, world.generation, 8.0, -4.0);
    for (int32_t kind = kindValue(PartKind::Wheel); kind < kindValue(PartKind::Wheel) + 8; ++kind) {
        const std::string label = stockLabels[kind - kindValue(PartKind::Wheel)];
        Part part = stockPart(kind);
        const Vec3 size = partSize(part);
        // The position is the part's centre, so half its height plus a 0.025 gap puts the
        // underside just above the drawn ground. A part 0.6 high is centred 0.325 above it.
        part.position = Vec3{8.0, drawnGround + 0.5 * size.y + 0.025, -4.0};
        // Replaces the whole list, so only one stock part exists at a time. The change must be
        // announced after each direct write to the list, as is done here and below.
        world.parts = {part};
        notePartListChanged(world);
        capture("10-stock-" + label + ".png", stockSideCamera(part.position, size));
        if (kind == kindValue(PartKind::DriverSeat) || kind == kindValue(PartKind::PassengerSeat) ||
            kind == kindValue(PartKind::Hood)) {
            capture("10-stock-" + label + "-front.png", stockFrontCamera(part.position, size));
        }
        expect(report, app.renderer.attachFacesWithinModel(kind),
               "Stock mounting metadata remains within mesh bounds / " + label);

        // Render textures are stored bottom row first, so the image is flipped before export. Both
        // the image copy and the texture belong to this loop and are released on each pass.
        const RenderTexture2D icon = app.renderer.renderItemIcon(itemKindForPart(kind));
        Image image = LoadImageFromTexture(icon.texture);
        ImageFlipVertical(&image);
        const std::filesystem::path file = directory / ("11-icon-" + label + ".png");
        expect(report, ExportImage(image, file.c_str()), "Inventory icon / " + label);
        UnloadImage(image);
        UnloadRenderTexture(icon);
    }

    world.parts.clear();
    notePartListChanged(world);
    world.looseItems.clear();
    // Lays the eight items out in two rows of four, 2.5 apart and centred on x 8. Item 5 has c =
    // 1, so it lands at x 6.75 in the second row, z -1.2. Each takes the terrain height at its own
    // point.
    for (int i = 0; i < 8; ++i) {
        const int c = i < 4 ? i : i - 4;
        const double x = 8.0 + (c - 1.5) * 2.5;
        const double z = i < 4 ? -4.0 : -1.2;
        LooseItem loose;
        loose.id = i + 1;
        loose.position = Vec3{x, app.renderer.renderedTerrainHeight(world.seed, world.generation, x, z), z};
        loose.item.kind = itemKindForPart(kindValue(PartKind::Wheel) + i);
        loose.item.count = 1;
        loose.item.condition = 100.0f;
        world.looseItems.push_back(loose);
    }
    capture("12-loose-components.png", cameras.looseComponents);

    world.looseItems.clear();
    Assembly build;
    build.id = 1;
    build.position = Vec3{8.0, g, -4.0};
    world.assemblies = {build};
    // The returned pointer leads into world.parts, so use it before the next add, which may move
    // the elements.
    const auto add = [&world](int32_t kind, const Vec3& position, const Vec3& size) {
        appendPart(world, jeepCheckPart(kind, position, size));
        return &world.parts.back();
    };
    add(kindValue(PartKind::PlywoodPanel), Vec3{0.0, 0.83, 0.0}, Vec3{1.25, 0.125, 3.0});
    for (const double z : {-1.1, 1.1}) {
        Part* axle = add(kindValue(PartKind::TrailerAxle), Vec3{0.0, 0.592, z}, Vec3{});
        axle->flags = 3;  // a wheel on either end
        axle->spinAngle = 0.38f;
    }
    add(kindValue(PartKind::DriverSeat), Vec3{0.0, 1.3, -0.25}, Vec3{});
    add(kindValue(PartKind::GasolineEngine1600), Vec3{0.0, 1.23, 1.05}, Vec3{});
    add(kindValue(PartKind::SteeringAssembly), Vec3{0.0, 1.42, -0.8}, Vec3{});
    add(kindValue(PartKind::RadarScreen), Vec3{0.45, 1.57, -0.8}, Vec3{});
    // Pitched a quarter turn, the post stands upright on its long side. Centred at 1.077 with half
    // of 0.369 below, its foot is at 0.8925, exactly the top of the panel (0.83 plus half of
    // 0.125). The second post follows the same sum: 1.127 less half of 0.469.
    add(kindValue(PartKind::WoodenMbk), Vec3{0.0, 1.077, -1.007}, Vec3{0.125, 0.125, 0.369})->pitch =
        static_cast<float>(std::numbers::pi / 2.0);
    add(kindValue(PartKind::WoodenMbk), Vec3{0.45, 1.127, -0.872}, Vec3{0.125, 0.125, 0.469})->pitch =
        static_cast<float>(std::numbers::pi / 2.0);
    notePartListChanged(world);
    RadioBeacon radio;
    radio.id = 1;
    radio.position = Vec3{23.0, g, -44.0};
    radio.channel = 1;
    radio.transmitting = true;
    radio.condition = 100.0f;
    radio.onRotatingFace = true;
    world.beacons = {radio};
    capture("13-custom-components.png", cameras.overview);
    // Clears the custom build and brings the jeep back, because the timings and distant views that
    // follow need the jeep in an otherwise empty scene.
    world.parts.clear();
    world.assemblies.clear();
    world.beacons.clear();
    notePartListChanged(world);
    world.jeepPresent = true;

    measureSceneDrawTiming(app, stream, "near_without_jeep", false, cameras.overview);
    measureSceneDrawTiming(app, stream, "near_with_jeep", true, cameras.overview);
    measureSceneDrawTiming(app, stream, "distant_without_jeep", false, cameras.distant);
    measureSceneDrawTiming(app, stream, "distant_with_jeep", true, cameras.distant);

    capture("14-distant-jeep.png", cameras.distant);
    capture("15-transition-75m.png", cameras.at75);
    capture("16-transition-165m.png", cameras.at165);
    capture("15-transition-75m-detail.png", cameras.at75Detail);
    capture("16-transition-165m-detail.png", cameras.at165Detail);

    stream << "Timings: 1440x900, quality1, shadows2, VSync off, uncapped; 24 warmup + 60 full-frame wall samples "
              "each. No hardware-independent FPS or isolated GPU claim.\n";

    // Restored before the comparison, so the last check covers the restore itself. The summary
    // comes after it and therefore counts that check too.
    app.world = savedWorld;
    expect(report, serializeWorld(app.world, message) == savedText,
           "Diagnostic restores the caller's world exactly without saving");
    leaveScreenshotWindow(app, window);
    writeSummary(report, SummaryForm::SceneCaptures, "0.7.3 jeep");
    return report.failures == 0;
}

}  // namespace korvale
