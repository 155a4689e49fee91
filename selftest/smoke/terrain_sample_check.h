#pragma once
// The smoke run's terrain sample check: a fixed world drawn from nine cameras either side
// of the terrain streaming borders, the drawn height at six fixed points compared with
// the first camera's and the aim ray dropped onto each point.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <string>

namespace korvale {

class App;

struct TerrainSamplePoint {
    double x = 0.0;  // metres, world
    double z = 0.0;
};

// Camera x positions (metres), in order; the 127.9/128.1 and 191.9/192.1 pairs straddle
// streaming borders.
std::span<const double> terrainCameraXs();
std::span<const TerrainSamplePoint> terrainSamplePoints();

// Cameras at or beyond this x compare no heights and drop rays only at x >= 0.
constexpr double farTerrainCamera = 500.0;
constexpr double terrainHeightTolerance = 0.0001;  // metres
constexpr double terrainRayTolerance = 0.003;      // metres

struct TerrainRayHit {
    bool hit = false;
    float y = 0.0f;  // metres; the hit point's height
};

// What the counting asks of the world, in this order for each camera i: draw (its frame
// and line), then for each sample j its height and, when it is tested, its ray; then
// after (its capture). The ray falls onto (x, z) from above floor.
struct TerrainSampleSteps {
    std::function<void(std::size_t i, double cameraX)> draw;
    std::function<float(std::size_t i, double x, double z)> height;
    std::function<TerrainRayHit(double x, double z, float floor)> ray;
    std::function<void(std::size_t i)> after;
};

struct TerrainTally {
    int32_t checks = 0;
    int32_t failures = 0;
};

// Counts the checks and failures over the tables; a failed height writes nothing, a
// failed ray its mismatch line. Empty steps are skipped (a missing height or ray fails).
TerrainTally countTerrainSamples(std::span<const double> cameras, std::span<const TerrainSamplePoint> samples,
                                 const TerrainSampleSteps& steps, std::ostream& report);

// "Mismatch sample=<j> camera=<C> floor=<h> hit=<1|0> y=<y>", line feed included.
std::string terrainMismatchLine(std::size_t sample, double cameraX, float floor, const TerrainRayHit& ray);
// "PASS: " or "FAIL: " and "Terrain fixed world samples and mesh support: <n> checks, <m>
// failures", line feed included.
std::string terrainSummaryLine(const TerrainTally& tally);

// Stages seed 922236 in a fresh World in the App, draws the nine views, writes the
// camera lines, any mismatch lines and the summary line, keeps "terrain-before.png" and
// "terrain-after.png" beside the save root, and cancels any held build. Returns the
// failures counted.
int runTerrainSampleCheck(App& app, std::ostream& report);

}  // namespace korvale
