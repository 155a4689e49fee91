/*
 * Tests the rules that tell when streamed terrain has settled, whether drawn clothing keeps to its
 * box and how a destination picture is named, then a whole garden run that stops at a failed
 * check. The settle rules build on one another: stream counters become a mark, one pass is judged
 * against that mark, and a wait joins passes over time. The wait takes its frame, counters, clock
 * and sleep as functions, so a scripted struct can drive it and the exact number of frames can be
 * foretold.
 */
#include "selftest/world/garden_destination_check.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/selftest/selftest_app.h"
#include "world/world.h"

namespace korvale {
namespace {

using selftesttest::countOf;
using selftesttest::playingApp;

// Sixteen tiles, nothing in flight, started builds counted as background builds.
TerrainStreamStats quietStats(uint32_t completed, uint32_t started)
{
    TerrainStreamStats stats;
    stats.activeTiles = 16;
    stats.completedBuilds = completed;
    stats.backgroundBuilds = started;
    return stats;
}

TEST(StreamMark, CountsInitialAndBackgroundBuildsAsBegun)
{
    // Four background builds and one initial build make five begun, equal to the five completed. A
    // mark that left out the initial build would show more builds published than begun.
    TerrainStreamStats stats = quietStats(5, 4);
    stats.initialBuilds = 1;
    const StreamMark mark = streamMark(stats);
    EXPECT_EQ(mark.completed, 5u);
    EXPECT_EQ(mark.started, 5u);
}

TEST(TerrainSettledPass, NeedsAQuietStreamSixteenTilesAndEveryBegunBuildPublished)
{
    // The largest counter value, used to test the step past it: an unsigned counter that goes up
    // by one from here reads 0.
    constexpr uint32_t most = std::numeric_limits<uint32_t>::max();
    const StreamMark mark{7, 7};
    TerrainStreamStats preparing = quietStats(8, 8);
    preparing.preparing = true;
    TerrainStreamStats uploading = quietStats(8, 8);
    uploading.pendingUploads = 1;
    // Fifteen and seventeen tiles are both refused, so the pass needs exactly sixteen and not
    // merely enough.
    TerrainStreamStats fewer = quietStats(8, 8);
    fewer.activeTiles = 15;
    TerrainStreamStats more = quietStats(8, 8);
    more.activeTiles = 17;
    struct Case {
        const char* name;
        TerrainStreamStats stats;
        StreamMark mark;
        bool expected;
    };
    // The mark {7, 7} is the state before the view changed. With 8 begun and 8 published the pass
    // holds, and with 7 and 7 nothing new was needed. With 8 begun and 7 published one build is
    // outstanding. In the wrapped case both counters went from the maximum to 0, one step each, so
    // comparing raw values for size would wrongly refuse it; in the last case only the begun
    // counter took that step.
    const Case cases[] = {
        {"the new view's build published", quietStats(8, 8), mark, true},
        {"no build needed for the new view", quietStats(7, 7), mark, true},
        {"a build begun but not published", quietStats(7, 8), mark, false},
        {"two begun, one published", quietStats(8, 9), mark, false},
        {"preparing", preparing, mark, false},
        {"an upload pending", uploading, mark, false},
        {"fifteen tiles", fewer, mark, false},
        {"seventeen tiles", more, mark, false},
        {"counters wrapping past their maximum", quietStats(0, 0), StreamMark{most, most}, true},
        {"published counter at its maximum, a build begun", quietStats(most, 0), StreamMark{most, most}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terrainSettledPass(c.stats, c.mark), c.expected);
    }
}

// The wait on a scripted stream and clock: each sleep advances the clock by step
// seconds; the scripted passes repeat from the start when they run out. An unsettled
// pass is a build being prepared, or, for a stream standing still, fifteen tiles.
struct ScriptedWait {
    // One entry per frame, true for a settled pass. It must not be empty, because its size is the
    // divisor when the script repeats.
    std::vector<bool> settled;
    double step = 0.0;
    bool standsStill = false;
    // Starts away from zero so that the limits have to be measured from the start of the wait.
    // Code that took the clock reading itself as elapsed time would be at the 100 s limit at once.
    double now = 100.0;
    int frames = 0;
    int sleeps = 0;
    bool run()
    {
        return waitForTerrainSettle(
            StreamMark{7, 7}, [this] { ++frames; },
            [this] {
                TerrainStreamStats stats = quietStats(8, 8);
                // The frame function has already raised frames when the counters are read, so
                // frame 1 uses entry 0. Reading the counters before the first frame would make the
                // index wrap round from -1.
                if (!settled[static_cast<std::size_t>(frames - 1) % settled.size()]) {
                    if (standsStill) {
                        stats.activeTiles = 15;
                    } else {
                        // Preparing counts as movement, which keeps the 10 s standstill limit from
                        // ending the wait; a constant fifteen tiles shows no movement and lets
                        // that limit run.
                        stats.preparing = true;
                    }
                }
                return stats;
            },
            [this] { return now; },
            [this](double seconds) {
                // The wait must ask for 5 ms each time, whatever step the script then adds to the
                // clock. This lets a case stand for a slow or a fast machine without real delay.
                EXPECT_EQ(seconds, 0.005);
                ++sleeps;
                now += step;
            });
    }
};

TEST(WaitForTerrainSettle, NeedsFourPassesInARowAndOneAndAHalfSeconds)
{
    struct Case {
        const char* name;
        std::vector<bool> settled;
        double step;
        bool standsStill;
        bool expected;
        int frames;
    };
    // Forty busy passes at 0.5 s make 20 s, twice the standstill limit, and four settled passes
    // follow, so the wait ends on frame 44.
    std::vector<bool> slowStream(40, false);
    slowStream.insert(slowStream.end(), 4, true);
    // Frame n is judged at (n - 1) * step seconds. With a step of 0.125, frame 13 falls exactly at
    // 1.5 s and frame 14 at 1.625 s, so the wait ends at 14. With 0.5, frame 4 is at 1.5 s and
    // frame 5 at 2 s. With 12.0 the time is long past by frame 2, yet four passes are still
    // needed. Giving up at 100 s with a step of 0.5 takes 200 frames.
    const Case cases[] = {
        // Four passes in 0.375 s are not enough: the wait goes on past 1.5 s.
        {"settled at once, fast frames", {true}, 0.125, false, true, 14},
        // The fourth pass comes exactly at 1.5 s, which is not more than 1.5 s.
        {"settled at once, slow frames", {true}, 0.5, false, true, 5},
        {"settled at once, frames slower than the limit", {true}, 12.0, false, true, 4},
        {"a busy pass starts the count again", {true, true, true, false, true, true, true, true}, 0.5, false, true,
         8},
        {"a stream standing still short of settled gives up after 10 s still", {false}, 0.5, true, false, 21},
        // A slow machine: the stream prepares for 20 s, then settles.
        {"a stream that keeps moving past 10 s settles", slowStream, 0.5, false, true, 44},
        {"a stream preparing for ever gives up at 100 s", {false}, 0.5, false, false, 200},
        {"three in a row never suffice", {true, true, true, false}, 0.5, false, false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWait wait;
        wait.settled = c.settled;
        wait.step = c.step;
        wait.standsStill = c.standsStill;
        EXPECT_EQ(wait.run(), c.expected);
        EXPECT_EQ(wait.frames, c.frames);
    }
}

TEST(ClothingDrawnInsideBox, CentreFacesAndTheUnrotatedBottom)
{
    const Vec3 centre{2.0, 3.0, 4.0};
    const Vec3 low{1.8, 2.9, 3.7};
    const Vec3 high{2.2, 3.1, 4.3};
    struct Case {
        const char* name;
        std::array<double, 6> drawn;
        bool unrotated;
        bool expected;
    };
    // The drawn array holds the low corner and then the high corner. Faces and centre may each be
    // off by about a millimetre: a low x of 1.8018 moves the centre by half of 1.8 mm, which is
    // 0.9 mm and passes, while 1.8022 moves it 1.1 mm and fails. The last three cases shrink the
    // box evenly in y, so the centre stays put and just the gap under the clothing decides, and
    // that gap matters for unrotated clothing alone.
    const Case cases[] = {
        {"the physical box itself", {1.8, 2.9, 3.7, 2.2, 3.1, 4.3}, true, true},
        {"faces out by 0.9 mm", {1.7991, 2.8991, 3.6991, 2.2009, 3.1009, 4.3009}, true, true},
        {"a face out by 1.1 mm", {1.8, 2.9, 3.7, 2.2, 3.1, 4.3011}, false, false},
        {"centre off by 1.1 mm", {1.8022, 2.9, 3.7, 2.2, 3.1, 4.3}, false, false},
        {"centre off by 0.9 mm", {1.8018, 2.9, 3.7, 2.2, 3.1, 4.3}, false, true},
        {"unrotated, bottom 40 mm up", {1.8, 2.94, 3.7, 2.2, 3.06, 4.3}, true, true},
        {"unrotated, bottom 41.5 mm up", {1.8, 2.9415, 3.7, 2.2, 3.0585, 4.3}, true, false},
        {"rotated, bottom 41.5 mm up", {1.8, 2.9415, 3.7, 2.2, 3.0585, 4.3}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(clothingDrawnInsideBox(c.drawn, low, high, centre, c.unrotated), c.expected);
    }
}

TEST(DestinationPictureName, NamesKindsElevenAndTwelveAndTheRestRoadhouses)
{
    EXPECT_EQ(destinationPictureName(11), "freight-depot-078");
    EXPECT_EQ(destinationPictureName(12), "farm-supply-078");
    for (const int32_t kind : {13, 14, 20}) {
        EXPECT_EQ(destinationPictureName(kind), "roadhouse-078");
    }
}

TEST(GardenDestinationCheck, AnUnripeFirstTomatoStopsTheRun)
{
    App& app = playingApp(320, 200);
    // A full copy taken before the run, compared at the end to show that even a run cut short puts
    // the world back.
    const World before = app.world;
    GardenDestinationCheckHooks hooks;
    // Growth 0.3 is too low to count as ripe, so the Harvest action isn't offered and the run has
    // to stop there.
    hooks.gardenStaged = [](World& world, int32_t planter) { world.gardens[planter].tomatoGrowth[0] = 0.3f; };
    // Each reading of the settle waits' clock is a twentieth of a second, so that their
    // limits count frames, not the machine's speed; the sleeps stay real, to let the
    // stream's worker run.
    double now = 0.0;
    // The lambda holds now by reference, so now must outlive the run. At 0.05 s a reading, the 1.5
    // s minimum takes about thirty readings.
    hooks.clock = WaitClock{[&now] { return now += 0.05; }, windowWaitClock().sleep};
    std::ostringstream report;
    EXPECT_FALSE(runGardenDestinationCheck(app, report, hooks));
    const std::string text = report.str();
    const std::string sentence = "A visible ripe tomato offers the individual Harvest action\n";
    EXPECT_NE(text.find("FAIL " + sentence), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL Garden UI validation stopped: " + sentence), std::string::npos) << text;
    EXPECT_EQ(countOf(text, "FAIL"), 2) << text;
    // The clothing, the first settle and the four checks of each piece of furniture.
    EXPECT_EQ(countOf(text, "PASS "), 14) << text;
    EXPECT_EQ(text.find("E picks the aimed tomato"), std::string::npos) << text;
    EXPECT_NE(text.find("Garden UI checks=15 failures=2\n"), std::string::npos) << text;
    EXPECT_TRUE(app.world == before);
    EXPECT_EQ(app.screen, App::Screen::Playing);
}

}  // namespace
}  // namespace korvale
