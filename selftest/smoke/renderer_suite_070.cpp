/*
 * Renders a fixed series of scenes from a known World and turns what the renderer produces into
 * pass or fail lines in a report. The stage step must run first, because it installs the World
 * that the later scenes search and the camera they start from. Icons are judged by counting
 * sufficiently opaque pixels, while outdoor scenes aim one shared camera, draw until terrain
 * streaming settles and save a picture. Their checks compare positions, draw counts and building
 * layouts. The entry function keeps a copy of the App's World during the run and writes it back
 * before the summary.
 */
#include "selftest/smoke/renderer_suite_070.h"

// Each scene waits for the stream with a settle before its capture; the culling check
// is judged on the single frame after the far move, so the near frames before it cannot
// stand in for it. Scenes that the world does not offer (no pickups, no shack, no road)
// leave out their own lines and fail the check that asks for them.

#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_reports.h"
#include "selftest/support/stream_settle.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "sim/creatures/wildlife.h"
#include "world/building_layout.h"
#include "world/item_kind.h"
#include "world/points_of_interest.h"
#include "world/road_regions.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float sceneFovy = 55.0f;
// About 11.5 degrees, so a slight authored lean does not count as a fallen item.
constexpr float tippedAngle = 0.2f;        // radians of pitch or roll
// A tenth of a millimetre: room for rounding, but not for a renderer that moves the item onto
// another surface.
constexpr double authoredHeightTolerance = 0.0001;  // metres

// Keeps references to the App and the report, so both must outlive it.
class Renderer070Suite {
public:
    Renderer070Suite(App& app, FixtureReport& report) : app(app), report(report), directory(saveRootParent(app)) {}

    void run()
    {
        stage();
        thumbnails();
        campSupplies();
        wildlife();
        palletShack();
        roads();
    }

private:
    // Draws the current camera's view once and returns the streaming figures read after that draw,
    // which settle polls.
    TerrainStreamStats frame()
    {
        drawSceneFrame(app, camera, sceneFrames::smokeSurvival);
        return app.renderer.streamingStats();
    }

    // Each attempt draws whatever the camera holds, so look has to come before settle for the
    // right surroundings to be streamed in.
    bool settle() { return settleStream(renderer070Settle, [this] { return frame(); }).settled; }

    void look(const Vec3& eye, const Vec3& target) { camera = perspectiveCamera(eye, target, sceneFovy); }

    void capture(const std::string& fileName) { captureScene(report, directory, fileName, CaptureRule{}); }

    void stage()
    {
        World fresh;
        fresh.seed = 1977;
        fresh.setUpNewWorld(true);
        fresh.timeOfDay = 10.0f;
        fresh.playerPosition = Vec3{5000.0, 0.0, 5000.0};
        // The scenes before wildlife are drawn without animals.
        fresh.wildlife.clear();
        app.world = fresh;
        look(Vec3{12.0, 5.0, 12.0}, Vec3{0.0, 1.0, 0.0});
    }

    // Draws the icon, reads it back from the GPU and counts its visible pixels. An image that
    // could not be read counts as 0, which iconVisible rejects. The colour array, the image and
    // the render texture are separate allocations, and each is released here.
    int32_t iconPixels(int32_t itemKind)
    {
        const RenderTexture2D icon = app.renderer.renderItemIcon(itemKind);
        Image image = LoadImageFromTexture(icon.texture);
        int32_t visible = 0;
        if (image.data != nullptr && image.width > 0 && image.height > 0) {
            Color* colours = LoadImageColors(image);
            visible = visibleIconPixels(colours, image.width * image.height);
            UnloadImageColors(colours);
        }
        UnloadImage(image);
        UnloadRenderTexture(icon);
        return visible;
    }

    void thumbnails()
    {
        for (const int32_t kind : {kindValue(ItemKind::WaterBottle), kindValue(ItemKind::CannedFood)}) {
            expect(report, iconVisible(iconPixels(kind)),
                   "New consumable has a visible world-model inventory thumbnail");
        }
    }

    // Checks each bottle and can within 30 of the camp but photographs just the first, so one
    // stream wait serves the whole scene.
    void campSupplies()
    {
        int32_t food = 0;
        int32_t water = 0;
        bool tipped = false;
        bool first = true;
        for (const WorldItem& pickup : app.world.pickupsNear(30.0f, app.world.campPosition)) {
            if (pickup.kind != kindValue(ItemKind::WaterBottle) && pickup.kind != kindValue(ItemKind::CannedFood)) {
                continue;
            }
            // Either axis is enough and the sign does not matter: pitch 0 with roll -0.3 is
            // tipped.
            const bool tippedOver = std::fabs(pickup.pitch) > tippedAngle || std::fabs(pickup.roll) > tippedAngle;
            const Vec3 p = app.renderer.worldItemRestPosition(app.world, pickup);
            // Only the height is compared; a sideways shift by the renderer would not fail this
            // check.
            expect(report, std::fabs(p.y - pickup.y) < authoredHeightTolerance,
                   "Food render position preserves its authored shelf/counter centre");
            if (first) {
                first = false;
                // The casts widen float literals, so the eye keeps the rounded float offsets (0.6f
                // is about 0.60000002) instead of the exact double ones.
                look(Vec3{p.x + 0.75, p.y + static_cast<double>(0.6f), p.z + static_cast<double>(0.8f)}, p);
                expect(report, settle(), "Supply scene finishes background preparation");
                capture("070-scattered-camp-supplies.png");
            }
            (pickup.kind == kindValue(ItemKind::CannedFood) ? food : water) += 1;
            tipped = tipped || tippedOver;
        }
        // Three cans and one bottle fail, as do two of each when all stand upright.
        expect(report, food >= 2 && water >= 2 && tipped,
               "Experimental camp has both food and water, including tipped-over supplies");
    }

    void wildlife()
    {
        const Vec3 camp = app.world.campPosition;
        // Sampled at the same x and z the animal is given below, so that it stands on the ground.
        const double g = terrainHeight(app.world.seed, app.world.generation, camp.x + 25.0, camp.z + 20.0);
        WildlifeAnimal animal;
        animal.id = 1;
        animal.kind = jackrabbitKind;
        animal.state = 3;
        animal.position = Vec3{camp.x + 25.0, g, camp.z + 20.0};
        // Home and target equal the position and speed is zero, so nothing in the record gives the
        // animal somewhere to go while the stream settles.
        animal.homeX = animal.position.x;
        animal.homeZ = animal.position.z;
        animal.targetX = animal.position.x;
        animal.targetZ = animal.position.z;
        animal.heading = 0.4f;
        animal.gaitPhase = 0.0f;
        animal.speed = 0.0f;
        animal.stateTimer = 0.0f;
        animal.randomState = 1;
        animal.health = 40.0f;
        // Replaces the whole list, which is what lets the checks below expect exactly one drawn
        // animal.
        app.world.wildlife = {animal};
        const Vec3 a = animal.position;

        const auto widened = [](float value) { return static_cast<double>(value); };
        look(Vec3{a.x + widened(1.6f), a.y + widened(1.1f), a.z - widened(1.6f)}, Vec3{a.x, a.y + widened(0.4f), a.z});
        settle();
        expect(report, app.renderer.wildlifeDrawnCount() == 1, "Nearby jackrabbit is rendered through the shared world scene");
        capture("070-jackrabbit.png");

        // Edits the same record in place, so the position saved in a still locates the animal for
        // the new camera.
        WildlifeAnimal& coyote = app.world.wildlife.front();
        coyote.kind = coyoteKind;
        coyote.state = 5;
        coyote.gaitPhase = 1.1f;
        coyote.speed = 1.3f;
        look(Vec3{a.x + widened(2.4f), a.y + widened(1.3f), a.z - widened(2.4f)}, Vec3{a.x, a.y + widened(0.65f), a.z});
        settle();
        capture("070-coyote.png");
        expect(report, app.renderer.wildlifeDrawnCount() == 1,
               "Coyote articulated pose is rendered from authoritative gait state");

        // Moves the animal 1000 along x and leaves the camera alone, so the drawn count has to
        // fall from 1 to 0.
        app.world.wildlife.front().position.x += 1000.0;
        frame();
        expect(report, app.renderer.wildlifeDrawnCount() == 0, "Distant wildlife is culled from color rendering");
        app.world.wildlife.clear();
    }

    void palletShack()
    {
        std::optional<PointOfInterest> shack;
        for (const PointOfInterest& p : app.world.pointsOfInterestNear(1200.0f, app.world.campPosition)) {
            if (p.kind == kindValue(SiteKind::PalletShack)) {
                // Copied out, so the match does not depend on the searched list after the loop.
                shack = p;
                break;
            }
        }
        if (shack) {
            const PointOfInterest& k = *shack;
            look(Vec3{k.x + 6.0, k.y + 3.5, k.z + 7.0}, Vec3{k.x, k.y + 1.0, k.z});
            expect(report, settle(), "Pallet shack scene finishes background preparation");
            capture("070-pallet-shack.png");
            expect(report, !buildingLayout(app.world, k).empty(),
                   "Pallet shack is rendered from individually salvageable authoritative pieces");
        }
        expect(report, shack.has_value(), "Seeded world contains a pallet shack for visual inspection");
    }

    void roads()
    {
        const std::vector<RoadSegment> segments = app.world.roadSegmentsNear(950.0f, app.world.campPosition);
        expect(report, !segments.empty(), "Connected road network supplies nearby render chunks");
        // The failure is already recorded above; returning here keeps front() from being called on
        // an empty list.
        if (segments.empty()) {
            return;
        }
        // Integer division picks the middle entry: index 2 for five points, and also index 2 for
        // four.
        const RoadPoint& m = segments.front().points[segments.front().points.size() / 2];
        look(Vec3{m.x + 14.0, m.y + 12.0, m.z + 22.0}, Vec3{m.x, m.y, m.z});
        settle();
        capture("070-network-road.png");
    }

    App& app;
    FixtureReport& report;
    std::filesystem::path directory;
    // Set by look and read by frame; it keeps its last view until the next look.
    WorldCamera camera;
};

}  // namespace

// The comparison is strict: alpha 100 is left out and 101 is counted. A count of 0 never touches
// pixels.
int32_t visibleIconPixels(const Color* pixels, int32_t count)
{
    int32_t visible = 0;
    for (int32_t i = 0; i < count; ++i) {
        visible += pixels[i].a > iconVisibleAlpha ? 1 : 0;
    }
    return visible;
}

// Also strict: 250 visible pixels fail and 251 pass.
bool iconVisible(int32_t visiblePixels)
{
    return visiblePixels > iconVisiblePixelFloor;
}

int runRenderer070Suite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    // A full copy taken before the suite replaces and edits the World, so none of its changes
    // remain once this is assigned back.
    const World saved = app.world;
    Renderer070Suite(app, report).run();
    app.world = saved;
    writeSummary(report, SummaryForm::Semicolon, "0.7.0 renderer");
    return report.failures;
}

}  // namespace korvale
