/*
 * Stages a jeep on a generated road at night and takes the scene through a fixed sequence of
 * camera, jeep and clock changes, capturing views along the way. The local lambdas share one
 * camera variable and the App's World, so a step assigns those and then calls settle or capture.
 * Settling lets streaming finish; where it is left out, the step is small or relies on the old
 * window still being shown. The renderer's completed-build counter shows when a new window was
 * published. The caller's World and window settings are saved first and put back last.
 */
#include "selftest/world/road_check.h"

// The run never steps the World: every move of the jeep, the player and the clock is
// written straight into the App's World, so two frames of the same camera must agree
// byte for byte around the road. Window size, vsync and the frame cap are forced for
// the run so that the settle waits measure streaming rather than frame pacing.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <numbers>
#include <ostream>
#include <string>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "save/save_text_writer.h"
#include "selftest/support/fixture_report.h"
#include "selftest/support/scene_frames.h"
#include "selftest/support/stream_settle.h"
#include "selftest/support/visual_checkpoints.h"
#include "world/ground_height.h"
#include "world/road_regions.h"
#include "world/world.h"

namespace korvale {

namespace {

constexpr uint32_t roadSeed = 26080;
constexpr int32_t roadGeneration = 3;
constexpr double originX = -3991.0;
constexpr double originZ = 17712.0;
constexpr float nightHour = 6.383333f;
constexpr int settleMinimumFrames = 42;
constexpr int settleQuietFrames = 4;
constexpr double settleMinimumSeconds = 2.0;
constexpr double settleMaximumSeconds = 45.0;
constexpr int settleMaximumFrames = 1200;

}  // namespace

RoadSettleOutcome waitForRoadSettle(const std::function<void()>& draw,
                                    const std::function<TerrainStreamStats()>& stats,
                                    const std::function<double()>& seconds)
{
    RoadSettleOutcome outcome;
    StreamStillness stillness;
    int quietRun = 0;
    while (true) {
        draw();
        ++outcome.frames;
        const TerrainStreamStats now = stats();
        const bool quietNow = streamIdle(now);
        // One busy frame restarts the count. If frame 40 is the last busy one, frames 41 to 44
        // form the quiet run and frame 44 is the earliest success, provided 2 s have passed.
        quietRun = quietNow ? quietRun + 1 : 0;
        const double elapsed = seconds();
        if (outcome.frames >= settleMinimumFrames && quietRun >= settleQuietFrames && elapsed > settleMinimumSeconds) {
            outcome.settled = true;
            return outcome;
        }
        // Tested after success, so a wait that meets its conditions on frame 1200 still succeeds.
        // The stillness tracker stands first in the condition so that it is fed on each frame that
        // has not already returned.
        if (stillness.stillFor(now, elapsed, quietNow) > settleMaximumSeconds ||
            elapsed > settleMaximumSeconds * stillWaitOverallFactor || outcome.frames >= settleMaximumFrames) {
            return outcome;
        }
    }
}

// Takes two measurements in one call: the whole frame, for the log, and the 3 x 3 blocks around
// the probes, which decide the check. Buffers of the wrong size return the default result, with
// comparable false and all counts zero.
PixelIdentity comparePixelIdentity(const std::vector<Color>& first, const std::vector<Color>& second, int width,
                                   int height, const std::vector<Vector2>& probes)
{
    PixelIdentity identity;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (width <= 0 || height <= 0 || first.size() != size || second.size() != size) {
        return identity;
    }
    identity.comparable = true;
    // Alpha counts as a difference here but not in maxRgbDelta, so a pixel changed only in alpha
    // raises wholeFrameChanged and leaves the delta alone.
    const auto differs = [](const Color& a, const Color& b) {
        return a.r != b.r || a.g != b.g || a.b != b.b || a.a != b.a;
    };
    for (std::size_t j = 0; j < size; ++j) {
        if (differs(first[j], second[j])) {
            ++identity.wholeFrameChanged;
        }
        // The channels are promoted to int before subtracting, so 10 - 250 gives -240 and a delta
        // of 240 instead of wrapping.
        identity.maxRgbDelta = std::max({identity.maxRgbDelta, std::abs(first[j].r - second[j].r),
                                         std::abs(first[j].g - second[j].g), std::abs(first[j].b - second[j].b)});
    }
    for (const Vector2& probe : probes) {
        const long px = std::lround(probe.x);
        const long py = std::lround(probe.y);
        // For a width of 100, columns 2 to 97 are accepted. This drops probes that project off the
        // screen and keeps the 3 x 3 block inside the buffer.
        if (px < 2 || px > width - 3 || py < 2 || py > height - 3) {
            continue;
        }
        for (long dy = -1; dy <= 1; ++dy) {
            for (long dx = -1; dx <= 1; ++dx) {
                // Rows are stored one after another, so the index is y * width + x. Where the
                // blocks of close probes overlap, a shared pixel is counted once for each of them.
                const std::size_t at = static_cast<std::size_t>(py + dy) * static_cast<std::size_t>(width) +
                                       static_cast<std::size_t>(px + dx);
                if (differs(first[at], second[at])) {
                    ++identity.changed;
                }
            }
        }
        identity.samples += 9;
    }
    return identity;
}

// Requiring samples keeps the check from passing when no probe was visible and nothing was
// compared.
bool pixelIdentityHolds(const PixelIdentity& identity)
{
    return identity.comparable && identity.samples > 0 && identity.changed == 0;
}

// Boundaries lie at odd multiples of 192 m, halfway between multiples of 384. For z = 17712, z /
// 384 + 0.5 is 46.625, floored to 46, and 46.5 * 384 = 17856. A z exactly on a boundary gives the
// next one up: 192 yields 576. Floor keeps the rule the same for negative z.
double roadRingBoundary(double z)
{
    return (std::floor(z / 384.0 + 0.5) + 0.5) * 384.0;
}

// Tests 231 grid points. Coordinates are rounded to float before use, so the coverage test, the
// ground height and the stored probe share the same x and z. Taking the greatest coverage over the
// segments means a point where roads overlap is added once. No segments means no probes.
std::vector<Vec3> roadProbes(const World& world, const Vec3& origin, const std::vector<RoadSegment>& segments)
{
    std::vector<Vec3> probes;
    for (int row = 0; row <= 20; ++row) {
        for (int column = 0; column <= 10; ++column) {
            const double x = static_cast<float>(origin.x - 15.0 + 3.0 * column);
            const double z = static_cast<float>(origin.z + 8.0 + 3.0 * row);
            float coverage = 0.0f;
            for (const RoadSegment& segment : segments) {
                coverage = std::max(coverage, roadCoverage(segment.points, x, z));
            }
            if (coverage > 0.4f) {
                probes.push_back(Vec3{x, world.groundHeight(x, z) + 0.03, z});
            }
        }
    }
    return probes;
}

bool runRoadCheck(App& app, std::ostream& stream)
{
    FixtureReport report{stream};
    std::string message;
    // The copy is for restoring the World at the end, the text for proving that the restore
    // worked; both must be taken before staging.
    const World savedWorld = app.world;
    const std::string savedText = serializeWorld(app.world, message);
    const int savedWidth = GetScreenWidth();
    const int savedHeight = GetScreenHeight();
    const bool savedVsync = IsWindowState(FLAG_VSYNC_HINT);
    SetWindowSize(checkpointWidth, checkpointHeight);
    ClearWindowState(FLAG_VSYNC_HINT);
    SetTargetFPS(0);
    const std::filesystem::path folder = app.saveRoot.parent_path() / "roads075";
    std::filesystem::create_directories(folder);

    World staged;
    staged.seed = roadSeed;
    staged.generation = roadGeneration;
    staged.campEnabled = false;
    staged.campPosition = Vec3{100000.0, 0.0, 100000.0};
    staged.timeOfDay = nightHour;
    staged.elapsedSeconds = 100.0f;
    // Ground height depends on the generated terrain, so seed and generation are set before it is
    // asked for.
    const double h0 = staged.groundHeight(originX, originZ);
    const Vec3 origin{originX, h0, originZ};
    staged.jeepPresent = true;
    staged.jeepComponentMask = maxJeepComponentMask;
    staged.jeepHeadlights = true;
    staged.jeepYaw = static_cast<float>(std::numbers::pi);
    staged.jeepPosition = origin;
    staged.inDriverSeat = true;
    staged.inPassengerSeat = false;
    staged.seatAssemblyId = 0;
    staged.seatPartId = 0;
    staged.playerPosition = origin;
    app.world = std::move(staged);
    // Refers to the App's own World object, so writes through it reach the renderer's next frame.
    // The staged local has been moved from and is not used again.
    World& world = app.world;

    const WorldCamera frozen =
        perspectiveCamera(Vec3{originX, h0 + 8.0, originZ - 10.0}, Vec3{originX, h0, originZ + 13.0}, 60.0f);
    WorldCamera camera = frozen;
    // Moves eye and target together, which keeps the viewing direction. Each shift starts from the
    // frozen camera, so successive shifts do not add up.
    const auto shifted = [&frozen](double dx, double dz) {
        WorldCamera moved = frozen;
        moved.position = moved.position + Vec3{dx, 0.0, dz};
        moved.target = moved.target + Vec3{dx, 0.0, dz};
        return moved;
    };

    // The farthest probe grid corner is about 70 m from the origin, well within this radius.
    const std::vector<RoadSegment> segments = world.roadSegmentsNear(160.0f, origin);
    expect(report, !segments.empty(), "Reported seed and coordinates contain road geometry");
    const std::vector<Vec3> probes = roadProbes(world, origin, segments);
    stream << "Fixture seed=" << world.seed << " generation=" << world.generation << " origin=" << origin.x << ","
           << origin.y << "," << origin.z << " roads=" << segments.size()
           << " interior road probes=" << probes.size() << '\n';
    expect(report, !probes.empty(), "World-space comparison points cover the reported road interior");

    const auto renderSceneFrame = [&] { drawSceneFrame(app, camera, sceneFrames::road); };
    // Each call starts its own clock. A wait that runs out is recorded as a failed check and the
    // run goes on.
    const auto settle = [&](const std::string& sentence) {
        const double start = GetTime();
        const RoadSettleOutcome outcome = waitForRoadSettle(
            renderSceneFrame, [&app] { return app.renderer.streamingStats(); },
            [start] { return GetTime() - start; });
        expect(report, outcome.settled, sentence);
    };
    // Carried from one analysed capture to the next, and cleared by hand where a new reference is
    // wanted: at the change to daylight and before the mask window views.
    std::vector<float> kept;
    // Draws two frames with the current camera and World before the image is taken. Only analysed
    // captures touch the kept samples; pixels are copied out only when a buffer is given.
    const auto capture = [&](const std::string& name, bool analyse, std::vector<Color>* pixels = nullptr) {
        renderSceneFrame();
        renderSceneFrame();
        captureCheckpoint(report, folder, name, CheckpointRule{}, [&](const Image& image) {
            if (analyse) {
                observeRoadSamples(image, camera, probes, kept, name, stream);
            }
            if (pixels != nullptr) {
                copyPixels(image, *pixels);
            }
        });
    };
    const auto completedBuilds = [&app] { return app.renderer.streamingStats().completedBuilds; };

    settle("Reported distant scene completes terrain/scenery streaming before capture");
    std::vector<Color> firstPixels;
    std::vector<Color> secondPixels;
    capture("01-night-fixed-a.png", true, &firstPixels);
    capture("02-night-fixed-b.png", true, &secondPixels);

    // Nothing in the World or camera changes between the two captures. The probes are projected
    // with the same frozen camera, and images of a size other than the checkpoint size fail as not
    // comparable.
    const PixelIdentity identity = comparePixelIdentity(firstPixels, secondPixels, checkpointWidth,
                                                        checkpointHeight, projectRoadSamples(frozen, probes));
    expect(report, pixelIdentityHolds(identity),
           "Frozen world and fixed camera reproduce all road-probe neighborhood pixels exactly");
    stream << "Identical-camera road samples=" << identity.samples << " changed=" << identity.changed
           << "; whole-frame changed pixels=" << identity.wholeFrameChanged
           << " max RGB delta=" << identity.maxRgbDelta << " (whole-frame telemetry only)\n";

    const double cameraShifts[] = {0.02, 0.07, 0.15, 0.4};
    for (int k = 1; k <= 4; ++k) {
        camera = shifted(cameraShifts[k - 1], 0.0);
        capture("03-night-camera-" + std::to_string(k) + ".png", true);
    }

    // Moves jeep, player and camera 4, 8 and 12 m along z. The jeep takes the ground height at its
    // new place while the camera keeps its original height.
    for (int k = 1; k <= 3; ++k) {
        const double d = 4.0 * k;
        camera = shifted(0.0, d);
        world.jeepPosition = Vec3{originX, world.groundHeight(originX, originZ + d), originZ + d};
        world.playerPosition = world.jeepPosition;
        settle("Driving sequence completes any queued terrain publication");
        capture("04-night-driving-" + std::to_string(k) + ".png", true);
    }

    world.jeepPosition = origin;
    world.playerPosition = origin;
    camera = frozen;
    world.timeOfDay = 12.0f;
    kept.clear();
    settle("Daylight scene is settled");
    capture("05-day-fixed.png", true);
    camera = shifted(0.15, 0.0);
    capture("06-day-camera-shift.png", true);

    // Looks almost along the road surface: the line of sight drops 0.6 m over about 73 m, roughly
    // half a degree.
    camera = perspectiveCamera(Vec3{originX + 11.0, h0 + 1.6, originZ - 7.0}, Vec3{originX, h0 + 1.0, originZ + 65.0},
                               60.0f);
    settle("Low road view is settled");
    capture("07-day-grazing.png", false);
    world.timeOfDay = 2.75f;
    capture("08-night-grazing.png", false);

    world.timeOfDay = 12.0f;
    world.jeepPresent = false;
    world.inDriverSeat = false;
    // With the jeep gone and the player far off, the camera alone stays at the road, so the build
    // counts below respond to camera moves.
    world.playerPosition = Vec3{100000.0, 0.0, 100000.0};
    camera = frozen;
    settle("Original daylight mask window is settled");
    kept.clear();
    capture("09-mask-window-original.png", true);

    // Read while the first window is settled; the 256 m excursion must raise this count, or the
    // overlap view would show the same window again.
    const uint32_t beforeExcursion = completedBuilds();
    camera = shifted(256.0, 0.0);
    settle("Shifted mask/scenery window is fully published");
    const uint32_t afterExcursion = completedBuilds();
    expect(report, beforeExcursion < afterExcursion, "Camera excursion really publishes a replacement scenery window");

    // There is deliberately no settle here. The capture draws only two frames, and the unchanged
    // build count shows that the picture still came from the shifted window; waiting would let the
    // return window replace it.
    camera = frozen;
    capture("10-mask-window-overlap.png", true);
    const uint32_t afterOverlap = completedBuilds();
    expect(report, afterExcursion == afterOverlap,
           "Overlap view uses the shifted published window while return preparation is pending");
    stream << "Mask overlap capture completed_builds=" << completedBuilds() << " shifted_window=" << afterExcursion
           << " (see world-point deltas above)\n";
    settle("Original road view finishes return streaming");

    const double ring = roadRingBoundary(originZ);
    uint32_t beforeRing = 0;
    // The side below the boundary must come first, because its build count is what the far side is
    // compared with. With the boundary at 17856 the camera stands at z = 17816 and then at 17896.
    for (const int s : {-1, 1}) {
        const double z = ring + 40.0 * s;
        const double g = world.groundHeight(originX, z);
        camera = perspectiveCamera(Vec3{originX, g + 7.0, z}, Vec3{originX, g + 1.0, z + 70.0}, 60.0f);
        settle("Terrain ring boundary scene is settled");
        if (s < 0) {
            capture("09-day-ring-before.png", false);
            beforeRing = completedBuilds();
        } else {
            capture("10-day-ring-after.png", false);
            expect(report, beforeRing < completedBuilds(),
                   "Crossing the hysteresis boundary publishes a replacement terrain/scenery ring");
        }
    }

    // Picks the road point nearest to a spot 800 m ahead, measured in x and z only, so the zero
    // height has no effect. Of equally near points the first one wins.
    const Vec3 distantAim{originX, 0.0, originZ + 800.0};
    bool distantFound = false;
    Vec3 distant;
    float nearest = std::numeric_limits<float>::infinity();
    for (const RoadSegment& segment : world.roadSegmentsNear(1100.0f, origin)) {
        for (const RoadPoint& point : segment.points) {
            // The subtraction is done in double and only the small difference is narrowed, which
            // keeps precision at large world coordinates.
            const float dx = static_cast<float>(point.x - distantAim.x);
            const float dz = static_cast<float>(point.z - distantAim.z);
            const float distance = std::sqrt(dx * dx + dz * dz);
            if (distance < nearest) {
                nearest = distance;
                distant = Vec3{point.x, point.y, point.z};
                distantFound = true;
            }
        }
    }
    expect(report, distantFound, "A distant road exists for the terrain LOD visual check");
    if (distantFound) {
        camera = perspectiveCamera(Vec3{originX, h0 + 42.0, originZ}, distant, 32.0f);
        settle("Distant-road view is settled");
        capture("12-road-terrain-LOD.png", false);
        // The printed distance is horizontal and measured from the fixture origin, not from the
        // aim point used in the search.
        stream << "Distant road focus=" << distant.x << "," << distant.y << "," << distant.z
               << " distance=" << std::hypot(distant.x - originX, distant.z - originZ) << " m\n";
    }

    // Searches around the world's zero point, not the fixture origin. The camera aims near the
    // middle entry of the first segment, index 2 of 5 for example; the guard avoids indexing an
    // empty point list.
    const std::vector<RoadSegment> originRoads = world.roadSegmentsNear(950.0f, Vec3{});
    expect(report, !originRoads.empty(), "Origin region also contains a road for comparison");
    if (!originRoads.empty() && !originRoads.front().points.empty()) {
        const std::vector<RoadPoint>& points = originRoads.front().points;
        const RoadPoint& m = points[points.size() / 2];
        camera = perspectiveCamera(Vec3{m.x + 15.0, m.y + 10.0, m.z - 20.0}, Vec3{m.x, m.y, m.z + 12.0}, 60.0f);
        settle("Origin road comparison scene is settled");
        capture("11-origin-road.png", false);
    }

    const TerrainStreamStats stats = app.renderer.streamingStats();
    stream << "Streaming: active_tiles=" << stats.activeTiles << " completed_builds=" << stats.completedBuilds
           << " prepare_ms=" << stats.lastPrepareMs << " peak_publication_ms=" << stats.peakPublicationMs
           << " triangles=" << app.renderer.triangleCount() << '\n';

    app.world = savedWorld;
    // Serializing again and comparing with the text taken at the start shows that the staged
    // changes are gone from the App's World.
    expect(report, serializeWorld(app.world, message) == savedText,
           "Road diagnostic restores caller world without writing player saves");

    SetWindowSize(savedWidth, savedHeight);
    // Vsync was cleared at the start, so it needs setting again only if it was on. The frame cap
    // comes from the App's options, not from a saved value.
    if (savedVsync) {
        SetWindowState(FLAG_VSYNC_HINT);
    }
    SetTargetFPS(app.options.fpsLimit);
    writeSummary(report, SummaryForm::SemicolonCaptures, "0.7.5 road");
    return report.failures == 0;
}

}  // namespace korvale
