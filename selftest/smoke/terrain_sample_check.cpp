/*
 * Checks that drawn terrain keeps its height as the camera moves, and that a ray cast straight
 * down meets it. countTerrainSamples() does the counting through replaceable steps, so it needs
 * neither an App nor a window; runTerrainSampleCheck() supplies steps that draw, measure and pick
 * with the real renderer. For each camera the frame is drawn first, then the points are measured,
 * then the after step runs. Heights seen from the first camera are the baseline for the later
 * ones.
 */
#include "selftest/smoke/terrain_sample_check.h"

// The heights are read as the renderer draws them (near tiles where they lie), so a
// seam between streamed tiles shows as a height that changes with the camera; the ray
// proves the pick meets the same drawn surface. The far camera no longer holds the
// samples' tiles, so there only the rays at x >= 0, still inside its view, are tested.

#include <array>
#include <cmath>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/core/app.h"
#include "gfx/gfx.h"
#include "selftest/smoke/screen_export.h"
#include "selftest/support/scene_captures.h"
#include "selftest/support/scene_frames.h"
#include "world/world.h"

namespace korvale {

namespace {

// Pairs 0.2 apart lie on either side of 128, 192 and -192, and the closing 0.0 checks that
// returning gives the first heights again. The order matters: the first entry sets the baseline,
// and the exports pick entries 3 and 4 by index.
constexpr std::array<double, 9> cameraXs{0.0, 127.9, 128.1, 191.9, 192.1, -191.9, -192.1, 576.1, 0.0};
constexpr std::array<TerrainSamplePoint, 6> samplePoints{
    {{31.0, 43.0}, {67.0, 73.0}, {110.0, 97.0}, {-63.0, 49.0}, {-101.0, -87.0}, {9.0, 105.0}}};
constexpr uint32_t fixedSeed = 922236;
constexpr int32_t terrainGeneration = 2;
// The ray starts 50 above the measured height, so a reach of 100 takes it to 50 below.
constexpr float rayReach = 100.0f;

}  // namespace

std::span<const double> terrainCameraXs()
{
    // The span points at a constant with static storage, so it stays valid after the call.
    return cameraXs;
}

std::span<const TerrainSamplePoint> terrainSamplePoints()
{
    return samplePoints;
}

// Printed for a failed ray alone; a height that moved is counted without a line of its own.
std::string terrainMismatchLine(std::size_t sample, double cameraX, float floor, const TerrainRayHit& ray)
{
    std::ostringstream line;
    line << "Mismatch sample=" << sample << " camera=" << cameraX << " floor=" << floor << " hit=" << (ray.hit ? 1 : 0)
         << " y=" << ray.y << '\n';
    return line.str();
}

std::string terrainSummaryLine(const TerrainTally& tally)
{
    std::ostringstream line;
    line << (tally.failures == 0 ? "PASS: " : "FAIL: ") << "Terrain fixed world samples and mesh support: "
         << tally.checks << " checks, " << tally.failures << " failures\n";
    return line.str();
}

// Empty steps are skipped or replaced: without a height step the height is not a number, and
// without a ray step the result is a default one. With 576.1 as the sole far camera, the real run
// makes 8 x 6 x 2 + 4 = 100 checks.
TerrainTally countTerrainSamples(std::span<const double> cameras, std::span<const TerrainSamplePoint> samples,
                                 const TerrainSampleSteps& steps, std::ostream& report)
{
    TerrainTally tally;
    std::vector<float> baseline(samples.size(), 0.0f);
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const double cameraX = cameras[i];
        // A signed comparison, so cameras at negative x count as near however far out they are.
        const bool near = cameraX < farTerrainCamera;
        if (steps.draw) {
            steps.draw(i, cameraX);
        }
        for (std::size_t j = 0; j < samples.size(); ++j) {
            const TerrainSamplePoint& point = samples[j];
            const float height = steps.height ? steps.height(i, point.x, point.z) : NAN;
            if (i == 0) {
                // The first camera is compared with its own heights, so there the check fails only
                // for a height that is not a number.
                baseline[j] = height;
            }
            if (near) {
                ++tally.checks;
                // Written as "not within" so that a height that is not a number fails.
                if (!(std::fabs(static_cast<double>(height) - baseline[j]) <= terrainHeightTolerance)) {
                    ++tally.failures;
                }
            }
            if (near || point.x >= 0.0) {
                ++tally.checks;
                // The ray is held against the height just measured, not the baseline, so a moved
                // surface does not also count as a failed pick.
                const TerrainRayHit ray = steps.ray ? steps.ray(point.x, point.z, height) : TerrainRayHit{};
                if (!ray.hit || !(std::fabs(static_cast<double>(ray.y) - height) <= terrainRayTolerance)) {
                    ++tally.failures;
                    report << terrainMismatchLine(j, cameraX, height, ray);
                }
            }
        }
        // Runs before the next camera draws, so an export still shows this camera's frame.
        if (steps.after) {
            steps.after(i);
        }
    }
    return tally;
}

int runTerrainSampleCheck(App& app, std::ostream& report)
{
    // Replaces the World in play and does not put it back; a caller that still needs the old one
    // must keep a copy.
    app.world = World{};
    app.world.seed = fixedSeed;
    app.world.timeOfDay = 11.0f;
    const std::filesystem::path directory = saveRootParent(app);

    TerrainSampleSteps steps;
    steps.draw = [&app, &report](std::size_t, double cameraX) {
        const WorldCamera camera =
            perspectiveCamera(Vec3{cameraX, 20.0, 0.0}, Vec3{cameraX, 5.0, -60.0}, 60.0f);
        // The frame time is reported for reading and is not part of the verdict.
        const double start = GetTime();
        drawSceneFrame(app, camera, SceneFrameSettings{});
        const double elapsed = GetTime() - start;
        report << "Terrain camera=" << cameraX << " frame_ms=" << elapsed * 1000.0 << '\n';
    };
    steps.height = [&app](std::size_t, double x, double z) {
        return app.renderer.renderedTerrainHeight(app.world.seed, terrainGeneration, x, z);
    };
    steps.ray = [&app](double x, double z, float floor) {
        // For a floor of 12 the ray starts at 62 and ends at -38, so a surface somewhat off the
        // measured height is still hit and its real y can be reported.
        const AimHit hit = app.renderer.pickAimTarget(app.world, false, nullptr, nullptr, rayReach,
                                                      Vec3{x, static_cast<double>(floor) + 50.0, z},
                                                      Vec3{0.0, -1.0, 0.0}, -1, nullptr, nullptr);
        return TerrainRayHit{hit.hit, static_cast<float>(hit.point.y)};
    };
    steps.after = [&directory](std::size_t i) {
        // Entries 3 and 4 are the cameras at 191.9 and 192.1, giving one picture from each side of
        // 192.
        if (i == 3) {
            exportScreen(directory / "terrain-before.png");
        } else if (i == 4) {
            exportScreen(directory / "terrain-after.png");
        }
    };
    const TerrainTally tally = countTerrainSamples(cameraXs, samplePoints, steps, report);
    report << terrainSummaryLine(tally);
    app.cancelHeldAssembly();
    return tally.failures;
}

}  // namespace korvale
