/*
 * Tests the comparison of terrain heights and ray hits across a row of camera positions, first
 * against a fake terrain and then in the real App. The counting function gets its terrain through
 * two callbacks, one for the height and one for the ray, so a case can spoil a single camera or
 * point and predict the exact tally. Height failures are only counted, while ray failures also
 * write a line. The last test runs the whole check on a rendered world and looks at its report and
 * pictures.
 */
#include "selftest/smoke/terrain_sample_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/selftest/selftest_app.h"
#include "tests/selftest/smoke/smoke_journey.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::linesStarting;
using selftesttest::playingApp;

// A flat floor at 2.5 m whose rays land exactly on it, but for what a case changes.
struct FakeTerrain {
    std::vector<std::pair<double, double>> rays;  // (x, z) of every ray dropped
    TerrainSampleSteps steps(std::function<float(std::size_t, double, double)> height,
                             std::function<TerrainRayHit(double, double, float)> ray)
    {
        TerrainSampleSteps result;
        result.height = std::move(height);
        // The wrapper notes each ray and then passes it on. It holds a pointer to this object, so
        // the FakeTerrain must outlive the steps it returned.
        result.ray = [this, ray](double x, double z, float floor) {
            rays.emplace_back(x, z);
            return ray(x, z, floor);
        };
        return result;
    }
};

float flat(std::size_t, double, double)
{
    return 2.5f;
}

TerrainRayHit onFloor(double, double, float floor)
{
    // The hit is at the very height that was asked about, so the difference is exactly zero.
    return TerrainRayHit{true, floor};
}

TEST(TerrainSampleCounting, TablesGiveOneHundredChecksAndTheFarCameraDropsNoRayAtNegativeX)
{
    FakeTerrain terrain;
    std::ostringstream report;
    const TerrainTally tally =
        countTerrainSamples(terrainCameraXs(), terrainSamplePoints(), terrain.steps(flat, onFloor), report);
    // The 52 rays counted below leave 48 height comparisons, which is six points at eight cameras;
    // the far camera's heights are left out.
    EXPECT_EQ(tally.checks, 100);
    EXPECT_EQ(tally.failures, 0);
    EXPECT_EQ(report.str(), "");
    // Six rays from each of the seven cameras before the far one, its four at x >= 0,
    // then the last camera's six.
    ASSERT_EQ(terrain.rays.size(), 52u);
    // Seven cameras with six rays each use indexes 0 to 41, so the far camera starts at 42 and its
    // four rays end at 45.
    const std::vector<double> farXs{terrain.rays[42].first, terrain.rays[43].first, terrain.rays[44].first,
                                    terrain.rays[45].first};
    EXPECT_EQ(farXs, (std::vector<double>{31.0, 67.0, 110.0, 9.0}));
    // The last camera begins again at the first sample point, whose x is 31.
    EXPECT_EQ(terrain.rays[46].first, 31.0);
}

TEST(TerrainSampleCounting, FailuresByKind)
{
    struct Case {
        const char* name;
        std::function<float(std::size_t, double, double)> height;
        std::function<TerrainRayHit(double, double, float)> ray;
        int32_t failures;
        int mismatchLines;
    };
    // The expected numbers follow from how many cameras test a point. A height 0.0002 m off at one
    // camera fails all six points there. The far camera drops no ray at negative x, so a bad point
    // at x = -63 fails 8 times, while one at x = 110 is tested by all nine and fails 9 times.
    const Case cases[] = {
        {"heights off at camera 128.1 count without a line",
         [](std::size_t i, double, double) { return i == 2 ? 2.5002f : 2.5f; }, onFloor, 6, 0},
        {"a change within 0.0001 m passes", [](std::size_t i, double, double) { return i == 2 ? 2.50005f : 2.5f; },
         onFloor, 0, 0},
        {"a difference at the far camera is not compared",
         [](std::size_t i, double, double) { return i == 7 ? 9.0f : 2.5f; }, onFloor, 0, 0},
        {"a point whose ray always misses, tested by the near cameras only", flat,
         [](double x, double z, float floor) {
             // A default TerrainRayHit stands for a miss.
             return x == -63.0 && z == 49.0 ? TerrainRayHit{} : TerrainRayHit{true, floor};
         },
         8, 8},
        {"a ray 4 mm off the floor", flat,
         [](double x, double, float floor) { return TerrainRayHit{true, x == 110.0 ? floor + 0.004f : floor}; }, 9,
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeTerrain terrain;
        std::ostringstream report;
        const TerrainTally tally =
            countTerrainSamples(terrainCameraXs(), terrainSamplePoints(), terrain.steps(c.height, c.ray), report);
        // A failure does not end the count, so the total is the same in all cases.
        EXPECT_EQ(tally.checks, 100);
        EXPECT_EQ(tally.failures, c.failures);
        EXPECT_EQ(countOf(report.str(), "Mismatch sample="), c.mismatchLines) << report.str();
    }
}

TEST(TerrainSampleCounting, OneMissedRayWritesItsMismatchLine)
{
    FakeTerrain terrain;
    std::ostringstream report;
    int calls = 0;
    // The counter is captured by reference because std::function copies the lambda; a counter held
    // by value would count in the copy.
    const auto missOnce = [&calls](double x, double, float floor) {
        ++calls;
        // Two cameras with six rays each come before, so ray 14 is the second point of camera
        // index 2. The test on x makes the miss vanish, and the test fail, if the order of the
        // points changes.
        return calls == 14 && x == 67.0 ? TerrainRayHit{} : TerrainRayHit{true, floor};
    };
    const TerrainTally tally =
        countTerrainSamples(terrainCameraXs(), terrainSamplePoints(), terrain.steps(flat, missOnce), report);
    EXPECT_EQ(tally.failures, 1);
    // The 14th ray is camera 2 (128.1), sample 1.
    EXPECT_EQ(report.str(), "Mismatch sample=1 camera=128.1 floor=2.5 hit=0 y=0\n");
}

TEST(TerrainSampleCounting, LineForms)
{
    EXPECT_EQ(terrainMismatchLine(5, -192.1, 3.25f, TerrainRayHit{true, 3.5f}),
              "Mismatch sample=5 camera=-192.1 floor=3.25 hit=1 y=3.5\n");
    // The first word depends on the failure count alone.
    EXPECT_EQ(terrainSummaryLine(TerrainTally{100, 0}),
              "PASS: Terrain fixed world samples and mesh support: 100 checks, 0 failures\n");
    EXPECT_EQ(terrainSummaryLine(TerrainTally{100, 6}),
              "FAIL: Terrain fixed world samples and mesh support: 100 checks, 6 failures\n");
}

TEST(TerrainSampleCheck, FixedWorldMatchesFromEveryCamera)
{
    App& app = playingApp(320, 200);
    std::ostringstream report;
    EXPECT_EQ(runTerrainSampleCheck(app, report), 0);
    const std::string text = report.str();
    const std::vector<std::string> cameras = linesStarting(text, "Terrain camera=");
    // Stops the test here if lines are missing, since the indexes below would otherwise run past
    // the end.
    ASSERT_EQ(cameras.size(), 9u) << text;
    // rfind with position 0 tests for a prefix; the frame time after it differs from run to run
    // and is not compared.
    EXPECT_EQ(cameras[1].rfind("Terrain camera=127.9 frame_ms=", 0), 0u) << cameras[1];
    EXPECT_EQ(cameras[7].rfind("Terrain camera=576.1 frame_ms=", 0), 0u) << cameras[7];
    EXPECT_EQ(countOf(text, "Mismatch sample="), 0) << text;
    EXPECT_NE(text.find("PASS: Terrain fixed world samples and mesh support: 100 checks, 0 failures\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(app.world.seed, 922236u);
    for (const char* name : {"terrain-before.png", "terrain-after.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(app.saveRoot.parent_path() / name)) << name;
    }
}

}  // namespace
}  // namespace korvale
