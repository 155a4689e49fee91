/*
 * Tests the timing, sampling and geometry helpers of the visual checks without a window. Frames,
 * stream statistics, sleeps and clocks are passed in as functions, so waits and timings run on
 * scripted values and give exact results. Road samples are measured on pixel arrays filled by
 * hand, with the brightness list of one measurement serving as input to the next. The report lines
 * are compared as complete text, which pins the number format too.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "selftest/support/coyote_views.h"
#include "selftest/support/draw_timing.h"
#include "selftest/support/terrain_waits.h"
#include "selftest/support/visual_checkpoints.h"
#include "sim/collision/oriented_box.h"
#include "sim/creatures/creature_skeleton.h"

namespace korvale {
namespace {

// A scripted stream: the statistics after frame i are stats(i); frames and sleeps counted.
struct ScriptedWait {
    int frames = 0;
    std::vector<double> sleeps;
    TerrainWaitOutcome run(int limit, const std::function<TerrainStreamStats(int)>& stats)
    {
        // The statistics are asked for after a frame has been counted, so frames - 1 is the
        // zero-based index of the frame just drawn. Asking before the first frame would pass -1 to
        // the script.
        return waitForSettledTerrain(
            limit, [this] { ++frames; }, [this, &stats] { return stats(frames - 1); },
            [this](double seconds) { sleeps.push_back(seconds); });
    }
};

// Default statistics already count as settled, so the nine frames are the minimum of the wait
// itself. The ready frame ends it without a sleep, which leaves eight.
TEST(TerrainWait, SettledTerrainStillDrawsNineFrames)
{
    ScriptedWait wait;
    const TerrainWaitOutcome outcome = wait.run(240, [](int) { return TerrainStreamStats{}; });
    EXPECT_TRUE(outcome.ready);
    EXPECT_EQ(outcome.frames, 9);
    EXPECT_EQ(wait.frames, 9);
    ASSERT_EQ(wait.sleeps.size(), 8u);
    EXPECT_EQ(wait.sleeps.front(), 0.005);
}

// settledFrom is an index and the result is a count, so a stream settled from frame 20 on ends
// after 21 frames. Pending uploads and a build in progress each hold the wait on their own, and a
// stream that does not settle uses exactly its limit.
TEST(TerrainWait, WaitsForTheFirstSettledFrameFromTheNinthOn)
{
    struct Case {
        const char* name;
        int limit;
        int settledFrom;  // frame index from which the stream is settled; -1 never
        bool preparing;   // what an unsettled frame reports
        uint32_t pending;
        bool ready;
        int frames;
    };
    const Case cases[] = {
        {"pending uploads keep it waiting", 240, 20, false, 1, true, 21},
        {"a build in flight keeps it waiting", 240, 12, true, 0, true, 13},
        {"never settles, immersion limit", 240, -1, false, 1, false, 240},
        {"never settles, other limit", 300, -1, true, 0, false, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWait wait;
        const TerrainWaitOutcome outcome = wait.run(c.limit, [&c](int i) {
            TerrainStreamStats stats;
            // From settledFrom on the default statistics are returned untouched, and those count
            // as settled.
            if (c.settledFrom < 0 || i < c.settledFrom) {
                stats.preparing = c.preparing;
                stats.pendingUploads = c.pending;
            }
            return stats;
        });
        EXPECT_EQ(outcome.ready, c.ready);
        EXPECT_EQ(outcome.frames, c.frames);
        EXPECT_EQ(wait.frames, c.frames);
        // A sleep after every frame that was not ready, the last one of a time-out too.
        EXPECT_EQ(static_cast<int>(wait.sleeps.size()), c.ready ? c.frames - 1 : c.frames);
    }
}

TEST(TerrainWait, SiteFloorLine)
{
    EXPECT_EQ(siteFloorLine("0741-junkyard.png", 12.5, 12.25f), "0741-junkyard.png: siteFloor=12.5 sampledGround=12.25\n");
}

std::vector<double> ascending(int n)
{
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) {
        v.push_back(i);
    }
    return v;
}

// With the values 1..n a result shows its position directly. For 60 values the median is 31, the
// upper of the two middle ones, and p95 is 58, the value at index 0.95 * 60 = 57. For 120 values
// the same rule gives 61 and 115.
TEST(DrawTiming, StatisticsLines)
{
    EXPECT_EQ(sceneTimingLine("near_with_jeep", ascending(60)), "DRAW near_with_jeep mean_ms=30.5 median_ms=31 p95_ms=58\n");
    EXPECT_EQ(appTimingLine("512_boards_8_lamps", ascending(120), 512),
              "512_boards_8_lamps: median_ms=61 p95_ms=115 parts=512\n");
}

TEST(DrawTiming, WarmupFramesNeverEnterTheTimes)
{
    // Frame k takes k ms after a warm-up whose frames take 1000 ms each.
    for (const int warmup : {24, 20}) {
        SCOPED_TRACE(warmup);
        double clock = 0.0;
        int frame = 0;
        bool inFrame = false;
        const std::vector<double> times = timeFrames(
            warmup, 60,
            [&] {
                ++frame;
                // The first timed frame takes 60 ms and the last 1 ms. Getting 1..60 back
                // therefore shows that the times are returned sorted, and a warm-up frame among
                // them would stand out as 1000.
                clock += frame <= warmup ? 1000.0 : 61.0 - (frame - warmup);  // slowest first
            },
            [&] {
                inFrame = !inFrame;
                return clock;
            });
        EXPECT_EQ(times, ascending(60));
    }
}

// The usable range is 2 to w - 3 across and 2 to h - 3 down, here 2..37 and 2..27. Positions
// between pixels follow the same limits: 2.4 is in and 1.4 is out.
TEST(RoadSamples, SeenOnlyWithTheWholeBlockInsideThePicture)
{
    const int w = 40;
    const int h = 30;
    std::vector<Color> pixels(static_cast<std::size_t>(w) * h, Color{100, 100, 100, 255});
    const std::vector<Vector2> points = {
        {1.0f, 15.0f}, {2.0f, 15.0f}, {static_cast<float>(w - 3), 15.0f}, {static_cast<float>(w - 2), 15.0f},
        {20.0f, 1.0f}, {20.0f, 2.0f}, {20.0f, static_cast<float>(h - 3)}, {20.0f, static_cast<float>(h - 2)},
        {2.4f, 15.0f}, {1.4f, 15.0f},
    };
    const RoadSampleObservation o = measureRoadSamples(pixels.data(), w, h, points, {});
    const std::vector<bool> seen = {false, true, true, false, false, true, true, false, true, false};
    ASSERT_EQ(o.luma.size(), points.size());
    for (std::size_t j = 0; j < points.size(); ++j) {
        SCOPED_TRACE(j);
        if (seen[j]) {
            EXPECT_NEAR(o.luma[j], 100.0f, 1e-3f);
        } else {
            // -1 marks an unseen sample, because 0 is a valid brightness for black.
            EXPECT_EQ(o.luma[j], -1.0f);
        }
    }
    EXPECT_EQ(o.visible, 5);
    EXPECT_EQ(o.matched, 0);
}

TEST(RoadSamples, MatchesOnlySamplesSeenInBothPictures)
{
    const int w = 20;
    const int h = 20;
    std::vector<Color> pixels(static_cast<std::size_t>(w) * h, Color{0, 0, 0, 255});
    // A bright 3 x 3 block around (5, 5).
    for (int y = 4; y <= 6; ++y) {
        for (int x = 4; x <= 6; ++x) {
            pixels[static_cast<std::size_t>(y) * w + x] = Color{255, 255, 255, 255};
        }
    }
    // One point lies on the white block, one on black and one too close to the corner, so the
    // first measurement gives 255, 0 and -1.
    const std::vector<Vector2> points = {{5.0f, 5.0f}, {12.0f, 12.0f}, {0.0f, 0.0f}};
    const RoadSampleObservation first = measureRoadSamples(pixels.data(), w, h, points, {});
    // Feeding a measurement its own brightness list must match all visible samples with no change
    // at all.
    const RoadSampleObservation same = measureRoadSamples(pixels.data(), w, h, points, first.luma);
    EXPECT_EQ(same.visible, 2);
    EXPECT_EQ(same.matched, same.visible);
    EXPECT_EQ(same.deltaSum, 0.0);
    EXPECT_EQ(same.maxDelta, 0.0);

    // Previously outside (-1): seen now but not matched; the other sample moved by 255.
    const std::vector<float> previous = {0.0f, -1.0f, -1.0f};
    // The first sample goes from 0 to 255 and is the only match, so the mean change is 255 / 1.
    // The mean brightness still covers both visible samples: (255 + 0) / 2 = 127.5.
    const RoadSampleObservation moved = measureRoadSamples(pixels.data(), w, h, points, previous);
    EXPECT_EQ(moved.visible, 2);
    EXPECT_EQ(moved.matched, 1);
    EXPECT_NEAR(moved.maxDelta, 255.0, 1e-3);
    EXPECT_EQ(roadSampleLine("05-day-fixed.png", moved),
              "Observed road samples / 05-day-fixed.png: visible=2 mean_luma=127.5 matched=1 mean_delta=255 "
              "max_delta=255 (0..255; no pass threshold)\n");

    // A previous list of another length starts a new series.
    const RoadSampleObservation fresh = measureRoadSamples(pixels.data(), w, h, points, {255.0f});
    // One previous value cannot be paired with three points, so the list is ignored instead of
    // being compared in part.
    EXPECT_EQ(fresh.matched, 0);
}

// With no samples there is nothing to divide by, and the means must print as 0, not as the result
// of 0 / 0.
TEST(RoadSamples, AnEmptyListReportsZeros)
{
    const Color one{10, 10, 10, 255};
    const RoadSampleObservation o = measureRoadSamples(&one, 1, 1, {}, {3.0f});
    EXPECT_TRUE(o.luma.empty());
    EXPECT_EQ(roadSampleLine("07-day-grazing.png", o),
              "Observed road samples / 07-day-grazing.png: visible=0 mean_luma=0 matched=0 mean_delta=0 max_delta=0 "
              "(0..255; no pass threshold)\n");
}

TEST(HurtVolumeOverlay, TwelveEdgesBetweenCornersOneAxisApartColouredByRegion)
{
    OrientedBox box;
    box.centre = Vec3{10.0, 2.0, -4.0};
    box.halfExtents = Vec3{1.0, 0.5, 0.25};
    // The box axes are a permutation of the world axes, so mixing up the two shows at once. Half
    // extent 1.0 runs along z, 0.5 along x and 0.25 along y: corner 0 is (10 - 0.5, 2 - 0.25, -4 -
    // 1).
    box.axes = {Vec3{0.0, 0.0, 1.0}, Vec3{1.0, 0.0, 0.0}, Vec3{0.0, 1.0, 0.0}};
    const std::array<Vec3, 8> corners = boxCorners(box);
    // Corner 0 takes the minus sign along every axis, corner 7 the plus sign.
    EXPECT_TRUE(corners[0] == (Vec3{9.5, 1.75, -5.0}));
    EXPECT_TRUE(corners[1] == (Vec3{9.5, 1.75, -3.0}));
    EXPECT_TRUE(corners[7] == (Vec3{10.5, 2.25, -3.0}));

    std::set<std::pair<int, int>> seen;
    for (const std::array<int, 2>& edge : boxEdges()) {
        // Corner numbers are sign bits, one per axis, so the ends of an edge differ in exactly one
        // bit. A diagonal would differ in two or three.
        const int bit = edge[0] ^ edge[1];
        EXPECT_TRUE(bit == 1 || bit == 2 || bit == 4) << edge[0] << "-" << edge[1];
        // The lower corner comes first, so an edge cannot appear again reversed and slip into the
        // set as a new pair. Twelve distinct pairs are then all the edges of a box.
        EXPECT_EQ(edge[1], edge[0] | bit);
        seen.insert({edge[0], edge[1]});
    }
    EXPECT_EQ(seen.size(), 12u);

    struct Case { int32_t region; Color colour; };
    // Head and torso have their own colours. Regions 2 and 7 stand for the rest, which share one.
    const Case cases[] = {
        {headHurtRegion, Color{255, 203, 0, 255}},
        {torsoHurtRegion, Color{0, 228, 48, 255}},
        {2, Color{102, 191, 255, 255}},
        {7, Color{102, 191, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        const Color colour = hurtVolumeColour(c.region);
        EXPECT_EQ(colour.r, c.colour.r);
        EXPECT_EQ(colour.g, c.colour.g);
        EXPECT_EQ(colour.b, c.colour.b);
        EXPECT_EQ(colour.a, c.colour.a);
    }
}

}  // namespace
}  // namespace korvale
