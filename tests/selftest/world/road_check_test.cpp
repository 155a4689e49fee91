/*
 * Tests three helpers of the road check without a window, an App or a real clock. One compares two
 * frames around probe points and keeps whole-frame differences as information only. One draws
 * frames until the terrain stream has settled or a limit is passed, and here gets a counter in
 * place of the renderer and the clock. The last finds the border between streaming regions next to
 * a coordinate.
 */
#include "selftest/world/road_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace korvale {
namespace {

constexpr int width = 12;
constexpr int height = 10;

// Red holds the pixel's index, 0 to 119, so no two pixels are alike and a comparison of the wrong
// positions would show up.
std::vector<Color> frame()
{
    std::vector<Color> pixels(static_cast<std::size_t>(width * height));
    for (std::size_t j = 0; j < pixels.size(); ++j) {
        pixels[j] = Color{static_cast<unsigned char>(j), 40, 90, 255};
    }
    return pixels;
}

// Rows follow one another, so (6, 5) is index 5 * 12 + 6 = 66.
Color& at(std::vector<Color>& pixels, int x, int y)
{
    return pixels[static_cast<std::size_t>(y * width + x)];
}

TEST(PixelIdentity, DecidesOnProbeNeighbourhoodsAlone)
{
    const std::vector<Vector2> inside{{5.2f, 4.4f}};
    struct Case {
        const char* name;
        std::vector<Vector2> probes;
        std::function<void(std::vector<Color>&)> change;
        bool holds;
        int samples;
        int changed;
        int wholeFrame;
    };
    // A probe stands for the 3 by 3 pixels around it: (5.2, 4.4) covers x 4 to 6 and y 3 to 5,
    // nine samples. The change at (6, 5) is inside and fails; the one at (10, 8) only raises the
    // whole-frame count. Probes at x 9.6 or y 7.5 are dropped, while (9, 7) is the last one kept.
    // If no probe is left, the result is a failure and not an empty pass.
    const Case cases[] = {
        {"equal frames", inside, [](std::vector<Color>&) {}, true, 9, 0, 0},
        {"alpha differs beside a probe", inside, [](std::vector<Color>& p) { at(p, 6, 5).a = 254; }, false, 9, 1, 1},
        {"red differs on the probe", inside, [](std::vector<Color>& p) { at(p, 5, 4).r ^= 1; }, false, 9, 1, 1},
        {"difference far from every probe", inside, [](std::vector<Color>& p) { at(p, 10, 8).g = 0; }, true, 9, 0,
         1},
        {"every probe within 2 px of an edge",
         {{1.4f, 5.0f}, {9.6f, 5.0f}, {5.0f, 1.0f}, {5.0f, 7.5f}, {-3.0f, 20.0f}},
         [](std::vector<Color>&) {}, false, 0, 0, 0},
        {"probes on the last rows and columns inside the margin", {{2.0f, 2.0f}, {9.0f, 7.0f}},
         [](std::vector<Color>&) {}, true, 18, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Color> first = frame();
        std::vector<Color> second = frame();
        c.change(second);
        const PixelIdentity identity = comparePixelIdentity(first, second, width, height, c.probes);
        EXPECT_EQ(pixelIdentityHolds(identity), c.holds);
        EXPECT_EQ(identity.samples, c.samples);
        EXPECT_EQ(identity.changed, c.changed);
        EXPECT_EQ(identity.wholeFrameChanged, c.wholeFrame);
    }
}

TEST(PixelIdentity, FailsWithoutTwoWholeFrames)
{
    const std::vector<Vector2> probes{{5.0f, 5.0f}};
    const std::vector<Color> full = frame();
    EXPECT_FALSE(pixelIdentityHolds(comparePixelIdentity({}, full, width, height, probes)));
    // One pixel short of width * height. The sizes must be refused before sampling, so the sample
    // count stays 0.
    std::vector<Color> short_ = full;
    short_.pop_back();
    const PixelIdentity identity = comparePixelIdentity(full, short_, width, height, probes);
    EXPECT_FALSE(pixelIdentityHolds(identity));
    EXPECT_EQ(identity.samples, 0);
}

TEST(PixelIdentity, WholeFrameTelemetryTakesTheLargestColourStep)
{
    const std::vector<Color> first = frame();
    std::vector<Color> second = frame();
    // Blue goes from 90 to 60, a step of 30. The alpha change below counts as a changed pixel but
    // not as a colour step, or the maximum would be 255. Both lie far from the probe, so identity
    // still holds.
    at(second, 0, 0).b = 60;
    at(second, 11, 9).a = 0;
    const PixelIdentity identity = comparePixelIdentity(first, second, width, height, {{5.0f, 5.0f}});
    EXPECT_EQ(identity.wholeFrameChanged, 2);
    EXPECT_EQ(identity.maxRgbDelta, 30);
    EXPECT_TRUE(pixelIdentityHolds(identity));
}

// A fake clock advancing a fixed step per frame and a stream that is busy for the first
// frames given.
// A stream that is never quiet is preparing, or, when it stands still, holds an upload
// that never goes.
RoadSettleOutcome settleOn(double secondsPerFrame, int busyFrames, bool neverQuiet = false, bool standsStill = false)
{
    int drawn = 0;
    // The three callbacks draw a frame, report the stream and tell the time. All read the same
    // counter, so time moves only when a frame is drawn.
    return waitForRoadSettle([&drawn] { ++drawn; },
                             [&] {
                                 TerrainStreamStats stats;
                                 // Frame busyFrames is itself still busy. With 50, the first quiet
                                 // frame is 51 and the fourth is 54.
                                 const bool busy = neverQuiet || drawn <= busyFrames;
                                 stats.preparing = busy && !standsStill;
                                 stats.pendingUploads = busy && standsStill ? 1 : 0;
                                 return stats;
                             },
                             [&] { return drawn * secondsPerFrame; });
}

TEST(RoadSettleWait, NeedsFrameFortyTwoTwoSecondsAndFourQuietFrames)
{
    struct Case {
        const char* name;
        double step;
        int busy;
        bool neverQuiet;
        bool standsStill;
        bool settled;
        int frames;
    };
    // At 1/64 s, frame 128 is at exactly 2 s, and the wait must be past that, hence 129. At 0.15 s
    // two seconds are long gone by frame 42, so the frame count decides. Preparing at 0.5 s
    // reaches exactly 450 s at frame 900 and fails at 901. The steps 1/64, 0.25 and 0.5 are exact
    // in binary, so these edges do not depend on rounding.
    const Case cases[] = {
        {"idle fast frames wait past two seconds", 1.0 / 64.0, 0, false, false, true, 129},
        {"idle slow frames wait for frame 42", 0.15, 0, false, false, true, 42},
        // A loaded machine: a quiet stream waits for frame 42 however long the frames take.
        {"idle frames of two seconds wait for frame 42 past 45 s", 2.0, 0, false, false, true, 42},
        {"busy until frame 50 needs four quiet after it", 0.15, 50, false, false, true, 54},
        // A slow machine: the stream prepares for 75 s, then goes quiet.
        {"a stream that keeps moving past 45 s settles", 0.5, 150, false, false, true, 154},
        {"standing still with an upload fails after 45 s still", 0.25, 0, true, true, false, 182},
        {"preparing for ever fails past 450 s", 0.5, 0, true, false, false, 901},
        {"never quiet fast frames fail at frame 1200", 0.001, 0, true, false, false, 1200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RoadSettleOutcome outcome = settleOn(c.step, c.busy, c.neverQuiet, c.standsStill);
        EXPECT_EQ(outcome.settled, c.settled);
        EXPECT_EQ(outcome.frames, c.frames);
    }
}

TEST(RoadRingBoundary, LiesBetweenTwoStreamingRegions)
{
    // The expected borders are odd multiples of 192, which puts them 384 apart, and the one wanted
    // is the next above the input. 17712 lies between 91 * 192 = 17472 and 93 * 192 = 17856. For
    // -200 the next one up is -192, so negative input must not be rounded towards zero.
    EXPECT_DOUBLE_EQ(roadRingBoundary(17712.0), 17856.0);
    EXPECT_DOUBLE_EQ(roadRingBoundary(0.0), 192.0);
    EXPECT_DOUBLE_EQ(roadRingBoundary(-200.0), -192.0);
}

}  // namespace
}  // namespace korvale
