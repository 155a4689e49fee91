/*
 * Takes the jeep's bodywork through four weathering stages and checks, from the renderer's
 * geometry reports, that the metal stays well formed, under a triangle ceiling and within a
 * bounded cache. runBodyworkGeometryCheck puts the showcase World into the App, reports and
 * captures the stages, shows the corroded hood mounted, placed and dropped, then sweeps 64
 * identities to test the cache, times full frames and puts the caller's World back. The hash kept
 * from stage 3 links the steps: stage 4 must differ from it, and the same finish asked for again
 * at the end must match it.
 */
#include "selftest/vehicles/bodywork_geometry_check.h"

// Geometry figures come from the renderer's report for each finish, which builds the
// weathered families as drawing would; the captures show the same finishes on the
// drawn jeep, on a free hood part and on a dropped hood. The sweep and the revisit read
// the cache's counters, so nothing between them may draw.

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <sstream>

#include "app/core/app.h"
#include "render/renderer/geometry_probes.h"
#include "save/save_text_writer.h"
#include "selftest/support/draw_timing.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/screenshot_window.h"
#include "selftest/support/visual_checkpoints.h"
#include "selftest/support/world_staging.h"
#include "sim/construction/part_kind.h"
#include "sim/vehicles/part_list_revision.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

// Index of the hood in the World's jeepComponentFinish, not a part id or an item kind.
constexpr std::size_t hoodSlot = 7;
// Inclusive. Two expectation messages also spell out 70,000, so a new figure has to be changed
// there too.
constexpr int32_t jeepTriangleCeiling = 70000;
// Bounds the limit the renderer reports, which in turn bounds its entries: the check wants models
// <= limit <= 48.
constexpr int32_t familyBound = 48;

Finish finishOf(uint32_t identity, float paintWear, float corrosion)
{
    Finish finish;
    finish.weatherSeed = identity;
    finish.wearA = paintWear;
    finish.wearB = corrosion;
    return finish;
}

// Folds the flags into one for the sweep, which keeps a single result for 128 reports. The stage
// report tests the mounts under a message of their own.
bool sound(const GeometryReport& geometry)
{
    return geometry.finite && geometry.unitNormals && geometry.mountsSurvive;
}

struct Cameras {
    WorldCamera overview, hoodClose, fenderClose, undercarriage, mid, far, freeHood, hoodUnderside, droppedHood,
        lineup;
};

// Heights are added to the ground height g, but x and z are absolute and aimed at or around the
// jeep at (8, g, -4), so moving the showcase jeep means moving these too.
Cameras fixedCameras(double g)
{
    const auto at = [g](double x, double y, double z) { return Vec3{x, g + y, z}; };
    Cameras c;
    c.overview = perspectiveCamera(at(3.2, 2.65, -9.8), at(8, 0.93, -4), 43.0f);
    c.hoodClose = perspectiveCamera(at(6.1, 2.15, -6.55), at(8, 1.04, -5.3), 41.0f);
    c.fenderClose = perspectiveCamera(at(5.15, 1.6, -6.35), at(6.96, 1.1, -5.35), 39.0f);
    c.undercarriage = perspectiveCamera(at(5.7, 0.24, -7.1), at(8, 0.98, -5.1), 48.0f);
    // The angle narrows as the camera backs off, so the jeep keeps about the same size in the
    // picture. Taken as vertical degrees, half the view height at the target is 7.7 m x tan 21.5 =
    // 3.0 m for the overview, 75 m x tan 2.25 = 3.0 m here and 166 m x tan 1 = 2.9 m for the far
    // camera.
    c.mid = perspectiveCamera(at(-37, 7, -64), at(8, 1, -4), 4.5f);
    c.far = perspectiveCamera(at(-91, 15.4, -136), at(8, 1, -4), 2.0f);
    c.freeHood = perspectiveCamera(at(4.5, 3.1, -8), at(8, 1.65, -4), 42.0f);
    c.hoodUnderside = perspectiveCamera(at(6, 0.7, -2), at(8, 1.65, -4), 42.0f);
    c.droppedHood = perspectiveCamera(at(5, 2.3, -7.4), at(8, 0.3, -4), 42.0f);
    c.lineup = perspectiveCamera(at(1.5, 5.8, -13), at(8, 0.65, -4), 48.0f);
    return c;
}

// An overload of the support folder's stageWorld, picked by its two arguments. It overwrites the
// whole World, so the caller's must be saved first.
void stageWorld(App& app, float g)
{
    app.world = jeepShowcaseWorld(g);
}

// Of the component finishes only the hood's is set; the others stay as the World has them.
void weather(World& world, const Finish& body, const Finish& hood)
{
    world.jeepBodyFinish = body;
    world.jeepComponentFinish[hoodSlot] = hood;
}

// The id is the caller's and is not drawn from the World's next part id, so the caller keeps ids
// distinct within the list.
Part hoodPart(int32_t id, const Vec3& position, const Finish& finish)
{
    Part part;
    part.id = id;
    part.kind = kindValue(PartKind::Hood);
    part.position = position;
    part.condition = 100.0f;
    part.finish = finish;
    return part;
}

}  // namespace

// The order matters: the check reads entry 0 as the preserved finish and entry 2 as the corroded
// one, and numbers the entries as stages 1 to 4. The last two share wearB 0.93 under different
// seeds, 555 and 1502, for the hash comparison at stage 4.
const std::vector<BodyworkStage>& bodyworkStages()
{
    static const std::vector<BodyworkStage> stages{
        {"preserved", finishOf(89, 0.04f, 0.02f)},
        {"sun-bleached", finishOf(89, 0.95f, 0.12f)},
        {"corroded-A", finishOf(555, 0.80f, 0.93f)},
        {"corroded-B", finishOf(1502, 0.88f, 0.93f)},
    };
    return stages;
}

// stage counts from 1. stage3Hash is read only at stage 4, so the 0 passed for the earlier stages
// is never compared.
void reportBodyworkStage(FixtureReport& report, int stage, const std::string& label, const GeometryReport& geometry,
                         uint64_t stage3Hash)
{
    expect(report, geometry.finite && geometry.unitNormals, "Finite geometry and unit normals / " + label);
    expect(report, geometry.mountsSurvive, "Hood mounting socket contacts surviving metal / " + label);
    expect(report, geometry.completeJeepTriangles <= jeepTriangleCeiling,
           "Complete weathered jeep remains within 70,000 triangles / " + label);
    // Strict on both steps: a medium or far model with as many triangles as the one before it
    // fails.
    expect(report,
           geometry.mediumTriangles < geometry.completeJeepTriangles &&
               geometry.farTriangles < geometry.mediumTriangles,
           "Shared distance models reduce geometry / " + label);
    expect(report, stage <= 2 ? geometry.hoodDamageSamples == 0 : geometry.hoodDamageSamples > 0,
           "Actual open holes only after corrosion reaches perforation stage / " + label);
    if (stage == 4) {
        expect(report, geometry.geometryHash != stage3Hash,
               "Same corrosion amount, different item identities create different missing metal");
    }
}

std::string bodyworkStageLine(const std::string& label, const GeometryReport& geometry)
{
    std::ostringstream line;
    line << label << ": near=" << geometry.completeJeepTriangles << ", medium=" << geometry.mediumTriangles
         << ", far=" << geometry.farTriangles << ", open-hood rays=" << geometry.hoodDamageSamples
         << ", hash=" << geometry.geometryHash << '\n';
    return line.str();
}

// Needs at least 58 times in ascending order: at() throws on a shorter list, and nothing here
// sorts. With 60 times, index 30 is the upper of the two middle values and index 57 the 58th
// smallest, with two slower frames above it.
std::string bodyworkTimingLine(const std::vector<double>& sorted)
{
    std::ostringstream line;
    line << "Damaged jeep 1440x900 full-frame wall: median=" << sorted.at(30) << " ms, p95=" << sorted.at(57)
         << " ms (uncapped/VSync off, includes world and driver wait)\n";
    return line.str();
}

bool runBodyworkGeometryCheck(App& app, std::ostream& stream, const BodyworkGeometryCheckHooks& hooks)
{
    FixtureReport report{stream};
    // The copy is what gets restored; the text, taken before staging, is what the restored World
    // is compared with.
    const World savedWorld = app.world;
    std::string message;
    const std::string savedText = serializeWorld(savedWorld, message);
    const ScreenshotWindow window = enterScreenshotWindow();
    const std::filesystem::path directory = captureFolder(app, "bodywork074");

    // Five frames are drawn before each picture, so the World has to be in its final state for the
    // capture before this is called.
    const auto capture = [&](const std::string& fileName, const WorldCamera& camera) {
        drawSceneFrames(app, 5, camera, sceneFrames::bodyworkGeometry);
        captureCheckpoint(report, directory, fileName, CheckpointRule{"Capture dimensions / ", false});
    };

    // The seed and the x and z are those of the showcase jeep, so the jeep, the parts and the
    // cameras all rest on the same ground height.
    const float g = terrainHeight(1977, 2, 8.0, -4.0);
    stageWorld(app, g);
    if (hooks.staged) {
        hooks.staged(app);
    }
    World& world = app.world;
    const Cameras cameras = fixedCameras(g);
    drawSceneFrames(app, 45, cameras.overview, sceneFrames::bodyworkGeometry);

    const std::vector<BodyworkStage>& stages = bodyworkStages();
    const Finish& preserved = stages[0].finish;
    const Finish& corrodedA = stages[2].finish;
    uint64_t stage3Hash = 0;
    for (int stage = 1; stage <= 4; ++stage) {
        const BodyworkStage& s = stages[static_cast<std::size_t>(stage - 1)];
        weather(world, s.finish, s.finish);
        const GeometryReport geometry = app.renderer.geometryReport(s.finish);
        reportBodyworkStage(report, stage, s.label, geometry, stage3Hash);
        // Kept after this stage's own report, for stage 4 to differ from and for the cache reuse
        // test at the end to match.
        if (stage == 3) {
            stage3Hash = geometry.geometryHash;
        }
        stream << bodyworkStageLine(s.label, geometry);
        // Stage 3 gives 03-corroded-A.png, 03-hood-close.png and 03-fender-close.png. The later
        // captures have fixed numbers from 05 on, which a fifth stage would share.
        const std::string prefix = "0" + std::to_string(stage) + "-";
        capture(prefix + s.label + ".png", cameras.overview);
        if (stage >= 3) {
            capture(prefix + "hood-close.png", cameras.hoodClose);
            capture(prefix + "fender-close.png", cameras.fenderClose);
        }
    }

    weather(world, corrodedA, preserved);
    capture("05-preserved-replacement-on-old-frame.png", cameras.overview);
    weather(world, corrodedA, corrodedA);
    capture("06-corroded-undercarriage.png", cameras.undercarriage);
    capture("07-damaged-mid-LOD.png", cameras.mid);
    capture("08-damaged-far-LOD.png", cameras.far);

    world.jeepPresent = false;
    world.parts = {hoodPart(1, Vec3{8.0, g + 1.65, -4.0}, corrodedA)};
    // Each in-place edit of the part list in this check is followed by this call before the next
    // capture or report.
    notePartListChanged(world);
    capture("09-same-hood-freely-placed.png", cameras.freeHood);
    capture("10-same-hood-underside.png", cameras.hoodUnderside);

    world.parts.clear();
    notePartListChanged(world);
    LooseItem dropped;
    dropped.id = 1;
    dropped.position = Vec3{8.0, g, -4.0};
    dropped.item.kind = kindValue(ItemKind::Hood);
    dropped.item.count = 1;
    dropped.item.condition = 100.0f;
    dropped.item.finish = corrodedA;
    world.looseItems = {dropped};
    capture("11-same-hood-dropped.png", cameras.droppedHood);

    world.looseItems.clear();
    for (int i = 0; i < 4; ++i) {
        // Centred on x = 8 with 2.6 m between hoods: i = 0 to 3 gives x = 4.1, 6.7, 9.3 and 11.9,
        // in stage order.
        world.parts.push_back(
            hoodPart(i + 1, Vec3{8.0 + (i - 1.5) * 2.6, g + 0.65, -4.0}, stages[static_cast<std::size_t>(i)].finish));
    }
    notePartListChanged(world);
    capture("12-salvaged-hood-lineup.png", cameras.lineup);
    world.parts.clear();
    notePartListChanged(world);

    bool allSound = true;
    int32_t peak = 0;
    GeometryReport last;
    // 64 identities at two corrosion levels make 128 finishes, far more than the 48 entries
    // allowed, so the bound holds only if finishes share families. last ends as the report for
    // identity 64 at 0.9 and carries the counters after the whole sweep.
    for (uint32_t identity = 1; identity <= 64; ++identity) {
        for (const float corrosion : {0.6f, 0.9f}) {
            last = app.renderer.geometryReport(finishOf(identity, 0.8f, corrosion));
            allSound = allSound && sound(last);
            peak = std::max(peak, last.completeJeepTriangles);
        }
    }
    expect(report, allSound && peak <= jeepTriangleCeiling,
           "Every cached family has finite geometry, unit normals, surviving mounts and <=70,000 complete-jeep "
           "triangles");
    expect(report, last.weatheredModels <= last.weatheredLimit && last.weatheredLimit <= familyBound,
           "All rust geometry families fit a fixed 48-entry bound");

    // Asks again for finishes the sweep has already covered, then for the stage 3 finish. An
    // unchanged build count shows that none of these 25 requests built geometry anew.
    for (uint32_t identity = 1; identity <= 24; ++identity) {
        app.renderer.geometryReport(finishOf(identity, 0.8f, 0.9f));
    }
    const GeometryReport revisit = app.renderer.geometryReport(corrodedA);
    expect(report, revisit.weatheredBuilds == last.weatheredBuilds,
           "Revisited family does not regenerate or churn cached geometry");
    const GeometryReport reused = app.renderer.geometryReport(corrodedA);
    expect(report, reused.geometryHash == stage3Hash, "Bodywork geometry remains identical after cache reuse");
    stream << "Bodywork cache: " << revisit.weatheredModels << "/" << revisit.weatheredLimit
           << " entries; builds=" << revisit.weatheredBuilds << "; peak complete-jeep triangles=" << peak
           << "; CPU vertex arrays=" << revisit.vertexBytes
           << " bytes (GPU buffers mirror these); largest creation/upload/LOD wall time=" << revisit.slowestBuildMs
           << " ms\n";

    world.jeepPresent = true;
    weather(world, corrodedA, corrodedA);
    const std::vector<double> times = timeFrames(
        30, 60, [&] { drawSceneFrame(app, cameras.overview, sceneFrames::bodyworkGeometry); },
        monotonicMilliseconds);
    stream << bodyworkTimingLine(times);

    // No branch above returns early, so a failed expectation does not skip the restore. The World
    // is serialized afresh afterwards and must give the same text as before staging.
    app.world = savedWorld;
    expect(report, serializeWorld(app.world, message) == savedText,
           "Diagnostic restores caller world exactly without writing saves");
    leaveScreenshotWindow(app, window);
    writeSummary(report, SummaryForm::SemicolonCaptures, "0.7.4 bodywork");
    return report.failures == 0;
}

}  // namespace korvale
