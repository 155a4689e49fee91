/*
 * Draws scene frames from a camera it places itself and judges the renderer by its streaming
 * counters, its count of resolved surfaces and its captures. The stages share one staged World,
 * one camera and counters that keep running, so checks compare a reading with an earlier one
 * instead of expecting fixed totals. Each stage aims the camera, lets the stream settle or draws a
 * single frame, then checks or captures. The caller's World is copied before the run and put back
 * after it. The choice of road point is a free function that needs no App.
 */
#include "selftest/smoke/renderer_suite_061.h"

// Every wait for the stream is a settle of scene frames; the statistics are read after
// each frame, so the crossing and the camp flip are judged on the one frame that follows
// them. The store search only runs when no store stood near the camp, and takes a store
// only once its ring completed.

#include <algorithm>
#include <array>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core/app.h"
#include "render/renderer/renderer.h"
#include "render/renderer/renderer_reports.h"
#include "selftest/support/stream_settle.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "world/cell_content.h"
#include "world/points_of_interest.h"
#include "world/road_regions.h"
#include "world/terrain.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr float sceneFovy = 55.0f;
constexpr uint32_t ringTiles = 16;

// The times are reported for reading and not checked, so a slow machine does not fail the suite on
// them.
std::string timingLine(const TerrainStreamStats& f)
{
    std::ostringstream line;
    line << "Renderer timing: CPU prepare=" << f.lastPrepareMs << " ms; last integration=" << f.lastUpdateMs
         << " ms; peak streamed integration=" << f.peakUpdateMs << " ms; peak upload=" << f.peakUploadMs
         << " ms; peak publication=" << f.peakPublicationMs << " ms; background jobs=" << f.backgroundBuilds
         << "\n";
    return line.str();
}

class Renderer061Suite {
public:
    Renderer061Suite(App& app, FixtureReport& report) : app(app), report(report), directory(saveRootParent(app)) {}

    void run()
    {
        stage();
        streaming();
        coplanarStock();
        landmarks();
        roads();
    }

private:
    // Returns the statistics by value, so a caller can hold one reading and compare it with a
    // later one.
    TerrainStreamStats frame()
    {
        drawSceneFrame(app, camera, sceneFrames::smokeStock);
        return app.renderer.streamingStats();
    }

    // False when the stream did not settle within the given limits. Some callers ignore this and
    // let the check or capture after it decide.
    bool settle() { return settleStream(renderer061Settle, [this] { return frame(); }).settled; }

    void look(const Vec3& eye, const Vec3& target) { camera = perspectiveCamera(eye, target, sceneFovy); }

    void capture(const std::string& fileName) { captureScene(report, directory, fileName, CaptureRule{}); }

    void stage()
    {
        World fresh;
        fresh.seed = 1977;
        fresh.setUpNewWorld(true);
        fresh.timeOfDay = 10.0f;
        // Cleared after the set-up, so parts and storages it adds are gone and the boards placed
        // later are the World's only parts.
        fresh.parts.clear();
        fresh.storages.clear();
        fresh.playerPosition = Vec3{5000.0, 0.0, 5000.0};
        app.world = fresh;
        look(Vec3{12.0, 8.0, 12.0}, Vec3{0.0, 0.0, 0.0});
    }

    void streaming()
    {
        settle();
        const TerrainStreamStats s = app.renderer.streamingStats();
        expect(report, s.activeTiles == ringTiles, "Initial terrain publishes a complete 16-tile ring");

        // Eye and target move by the same 410, so the view direction stays and the change of place
        // alone drives the stream.
        look(camera.position + Vec3{410.0, 0.0, 0.0}, camera.target + Vec3{410.0, 0.0, 0.0});
        // Exactly one frame: settling here would finish the job and hide the state in which the
        // old tiles must still be standing.
        const TerrainStreamStats c = frame();
        expect(report, c.activeTiles == ringTiles,
               "Crossing retains all previous terrain tiles while CPU preparation is pending");
        expect(report, c.backgroundBuilds > s.backgroundBuilds,
               "Travel crossing schedules a genuine background mesh preparation job");

        expect(report, settle(), "Background generation and bounded uploads complete");
        const TerrainStreamStats f = app.renderer.streamingStats();
        // Compared with the reading from before the crossing, so a build counts from whichever
        // frame it finished in.
        expect(report, f.completedBuilds > s.completedBuilds && f.activeTiles == ringTiles,
               "Prepared ring atomically replaces terrain without changing active tile count");
        report.report << timingLine(f);

        app.world.campEnabled = !app.world.campEnabled;
        const TerrainStreamStats flipped = frame();
        // Exactly one more initial build is expected from the single frame after the flip; neither
        // reuse of the old terrain nor a second rebuild would pass.
        expect(report, flipped.initialBuilds == f.initialBuilds + 1,
               "Same-seed world with different camp settings invalidates cached terrain/scenery");
        // Puts the camp setting back for the later stages and settles again, since the flip
        // changes the terrain once more.
        app.world.campEnabled = !app.world.campEnabled;
        settle();
    }

    void coplanarStock()
    {
        const Vec3 camp = app.world.campPosition;
        // Taken once, at the first board, and used for both. Separate heights would follow the
        // slope and the boards would no longer be coplanar.
        const float h = terrainHeight(app.world.seed, app.world.generation, camp.x + 10.0, camp.z) + 1.0f;
        const auto board = [h](int32_t id, int32_t kind, double x, double z) {
            Part part;
            part.id = id;
            part.kind = kind;
            part.position = Vec3{x, static_cast<double>(h), z};
            part.size = Vec3{2.0, 0.125, 2.0};
            return part;
        };
        app.world.parts.push_back(board(30001, 3, camp.x + 10.0, camp.z));
        // Both boards are 2.0 wide with centres 0.6 apart, so they overlap from 9.6 to 11.0 along
        // x, a strip 1.4 wide.
        app.world.parts.push_back(board(30002, 0, camp.x + (10.0 + static_cast<double>(0.6f)), camp.z));

        look(Vec3{camp.x + 13.0, h + 3.0, camp.z + 4.0}, Vec3{camp.x + 10.0, static_cast<double>(h), camp.z});
        settle();
        expect(report, app.renderer.resolvedSurfaceCount() != 0,
               "Overlapping coplanar wooden stock receives deterministic geometry arbitration");
        capture("061-coplanar-stock.png");

        const int32_t resolved = app.renderer.resolvedSurfaceCount();
        // Reversing swaps the storage order while ids, places and sizes stay, so a count that
        // depended on the order would change.
        std::reverse(app.world.parts.begin(), app.world.parts.end());
        frame();
        expect(report, app.renderer.resolvedSurfaceCount() == resolved,
               "Coplanar winner uses stable part identity rather than iteration order");
        // Keeps the boards out of the landmark and road captures.
        app.world.parts.clear();
    }

    void landmarks()
    {
        std::array<bool, 10> seen{};
        for (const PointOfInterest& p : cellPointsOfInterestNear(app.world, 1200.0f, app.world.campPosition)) {
            // The range tests come before the lookup and guard its index, which holds as long as
            // the oasis kind stays below the array's size of 10. The last test limits each kind to
            // one view.
            if (p.kind < kindValue(SiteKind::Well) || p.kind > kindValue(SiteKind::Oasis) || seen[static_cast<std::size_t>(p.kind)]) {
                continue;
            }
            seen[static_cast<std::size_t>(p.kind)] = true;
            // The eye offset scales with this distance: 20 gives 15 across, 9 up and 20 back,
            // while 40 gives 30, 18 and 40.
            const float d = p.kind == kindValue(SiteKind::Oasis) ? 40.0f : 20.0f;
            look(Vec3{p.x + static_cast<double>(0.75f * d), p.y + static_cast<double>(0.45f * d), p.z + d},
                 Vec3{p.x, p.y + 1.5, p.z});
            settle();
            capture("061-landmark-" + std::to_string(p.kind) + ".png");
        }
        if (!seen[kindValue(SiteKind::GeneralStore)]) {
            seen[kindValue(SiteKind::GeneralStore)] = searchStore();
        }
        expect(report, seen[kindValue(SiteKind::GeneralStore)],
               "A seeded general store is rendered using the actual world placement");
        expect(report, seen[kindValue(SiteKind::Oasis)], "Experimental world exposes a visible testing oasis");
    }

    // The grid search for a store farther out; true once one was drawn with a completed ring.
    bool searchStore()
    {
        for (int z = -4; z <= 4; ++z) {
            for (int x = -4; x <= 4; ++x) {
                // Indices from -4 to 4 on both axes give 81 centres, 1800 apart and reaching 7200
                // from the origin.
                const Vec3 centre{x * 1800.0, 0.0, z * 1800.0};
                for (const PointOfInterest& p : app.world.pointsOfInterestNear(1100.0f, centre)) {
                    if (p.kind != kindValue(SiteKind::GeneralStore)) {
                        continue;
                    }
                    look(Vec3{p.x + 15.0, p.y + 9.0, p.z + 20.0}, Vec3{p.x, p.y + 1.5, p.z});
                    // Read before settling: a stream can settle without building anything, and
                    // then the ring would not be new for this store.
                    const uint32_t before = app.renderer.streamingStats().completedBuilds;
                    const bool settled = settle();
                    if (settled && app.renderer.streamingStats().completedBuilds > before) {
                        capture("061-landmark-6.png");
                        return true;
                    }
                    // One store is tried per centre; if its ring did not complete, the search
                    // moves on to the next centre.
                    break;
                }
            }
        }
        return false;
    }

    void roads()
    {
        const std::vector<RoadSegment> segments = app.world.roadSegmentsNear(1100.0f, app.world.campPosition);
        expect(report, !segments.empty(), "Seeded abandoned roads are available around the test landscape");
        // The missing roads are already counted as a failure above, so the stage just ends.
        if (segments.empty()) {
            return;
        }
        const RoadPoint* aim = roadViewPoint(segments);
        if (aim == nullptr) {
            return;
        }
        const RoadPoint& m = *aim;
        look(Vec3{m.x + 10.0, m.y + 8.0, m.z + 15.0}, Vec3{m.x, m.y + static_cast<double>(0.1f), m.z});
        // An unsettled stream may not hold the road's tiles and mask yet: the capture
        // then fails rather than pass on a frame that cannot show the road.
        if (settle()) {
            capture("061-terrain-following-road.png");
        } else {
            expect(report, false, "061-terrain-following-road.png");
        }
    }

    App& app;
    FixtureReport& report;
    std::filesystem::path directory;
    // Set by look() and used by each following frame(), so a new view must be set before settling
    // or capturing.
    WorldCamera camera;
};

}  // namespace

// Picks the middle point of the first segment whose middle is below the fade limit; with five
// points that is index 2, with four also 2. The result points into the given vector, which must
// stay alive and unchanged while it is used.
const RoadPoint* roadViewPoint(const std::vector<RoadSegment>& segments)
{
    if (segments.empty()) {
        return nullptr;
    }
    for (const RoadSegment& segment : segments) {
        if (!segment.points.empty()) {
            const RoadPoint& middle = segment.points[segment.points.size() / 2];
            if (middle.fade < roadViewFadeLimit) {
                return &middle;
            }
        }
    }
    // Reached when no middle point passed. The fallback takes the first segment's middle whatever
    // its fade, and gives nullptr if that segment has no points.
    const std::vector<RoadPoint>& first = segments.front().points;
    return first.empty() ? nullptr : &first[first.size() / 2];
}

int runRenderer061Suite(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    // A full copy, because stage() replaces the App's World outright and later stages change it
    // further.
    const World saved = app.world;
    Renderer061Suite(app, report).run();
    app.world = saved;
    writeSummary(report, SummaryForm::Semicolon, "0.6.1 renderer");
    return report.failures;
}

}  // namespace korvale
