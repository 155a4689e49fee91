/*
 * Drives settleStream with scripted stream readings and StreamStillness with chosen clock times,
 * so no renderer or real clock is needed. In the first test a callback counts its calls and turns
 * the frame number into an idle or busy reading; the rule decides when the loop stops. In the
 * second, three readings go into one StreamStillness in time order, because each answer depends on
 * the readings before it. Both tests are tables, so a new case is one more row.
 */
#include "selftest/support/stream_settle.h"

#include <gtest/gtest.h>

#include <functional>

#include "render/renderer/renderer_reports.h"

namespace korvale {
namespace {

// An idle reading is a default-constructed one, and byUploads then has no effect. A busy one shows
// 2 pending uploads, or else 2 background builds with preparing set, so both ways of being busy
// get exercised.
TerrainStreamStats stats(bool idle, bool byUploads)
{
    TerrainStreamStats s;
    if (!idle) {
        (byUploads ? s.pendingUploads : s.backgroundBuilds) = 2;
        s.preparing = !byUploads;
    }
    return s;
}

TEST(SettleStream, StopsAtTheMinimumOnceIdleAndAtTheLimitOtherwise)
{
    struct Case {
        const char* name;
        SettleRule rule;
        std::function<bool(int frame)> idle;  // frame counted from 1
        bool byUploads;
        bool settled;
        int frames;
    };
    const auto always = [](int) { return true; };
    const auto never = [](int) { return false; };
    // Settling takes three idle readings in a row, and never ends before the rule's minimum of 57
    // or 42 frames. Idle from frame 418 gives 418, 419 and 420, which just makes the 420 limit;
    // idle from 419 gives only two. With frames 57 and 59 busy, frame 58 counts for nothing and
    // the run 60, 61, 62 ends at 62.
    const Case cases[] = {
        {"0.6.1 idle from the first frame", renderer061Settle, always, true, true, 57},
        {"0.7.0 idle from the first frame", renderer070Settle, always, true, true, 42},
        {"0.6.1 never idle, uploads pending", renderer061Settle, never, true, false, 420},
        {"0.7.0 never idle, still preparing", renderer070Settle, never, false, false, 720},
        {"0.6.1 idle run reaches 3 on the last frame", renderer061Settle, [](int f) { return f >= 418; }, true,
         true, 420},
        {"0.7.0 idle run reaches 3 on the last frame", renderer070Settle, [](int f) { return f >= 718; }, false,
         true, 720},
        {"0.6.1 idle run of 2 at the last frame", renderer061Settle, [](int f) { return f >= 419; }, true, false,
         420},
        {"a busy frame restarts the run", renderer061Settle, [](int f) { return f != 57 && f != 59; }, true, true,
         62},
        {"late start, stops 3 idle frames later", renderer070Settle, [](int f) { return f > 100; }, false, true,
         103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int frame = 0;
        const SettleOutcome outcome = settleStream(c.rule, [&] {
            ++frame;
            return stats(c.idle(frame), c.byUploads);
        });
        EXPECT_EQ(outcome.settled, c.settled);
        EXPECT_EQ(outcome.frames, c.frames);
        // The callback's own count must match the reported one, so settleStream takes exactly one
        // reading for each frame it reports.
        EXPECT_EQ(frame, c.frames);
    }
}

TEST(StreamStillness, EveryCountAPreparedBuildAndAReadyPassAreMovement)
{
    // The base counts are not zero, so the unchanged case shows that a steady count of builds is
    // still, and only a difference between readings is movement.
    TerrainStreamStats base;
    base.activeTiles = 16;
    base.completedBuilds = 4;
    base.backgroundBuilds = 4;
    struct Case {
        const char* name;
        std::function<void(TerrainStreamStats&)> change;
        bool ready;         // the second reading meets its wait's condition
        double stillAfter;  // seconds still at the second reading, at 4 s; the first was at 1 s
    };
    const Case cases[] = {
        {"nothing changes", [](TerrainStreamStats&) {}, false, 3.0},
        {"a tile more", [](TerrainStreamStats& s) { ++s.activeTiles; }, false, 0.0},
        {"an upload more", [](TerrainStreamStats& s) { s.pendingUploads = 1; }, false, 0.0},
        {"a build begun in the background", [](TerrainStreamStats& s) { ++s.backgroundBuilds; }, false, 0.0},
        {"an initial build begun", [](TerrainStreamStats& s) { ++s.initialBuilds; }, false, 0.0},
        {"a build published", [](TerrainStreamStats& s) { ++s.completedBuilds; }, false, 0.0},
        {"a build still being prepared", [](TerrainStreamStats& s) { s.preparing = true; }, false, 0.0},
        {"a pass that meets the wait's condition", [](TerrainStreamStats&) {}, true, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamStillness stillness;
        // A first frame slower than any limit: stillness starts at the first reading.
        EXPECT_DOUBLE_EQ(stillness.stillFor(base, 1.0), 0.0);
        TerrainStreamStats next = base;
        c.change(next);
        EXPECT_DOUBLE_EQ(stillness.stillFor(next, 4.0, c.ready), c.stillAfter);
        // Clearing preparing leaves the counts as they were. The row that set it must then gain 2
        // seconds, so the flag is movement while it is true, but its going false is not.
        next.preparing = false;
        // From 4 s to 6 s nothing moves, so the unchanged row reaches 3 + 2 = 5 s and a row reset
        // at 4 s reaches 2 s. The omitted ready argument shows that a ready pass resets stillness
        // only at its own reading.
        EXPECT_DOUBLE_EQ(stillness.stillFor(next, 6.0), c.stillAfter + 2.0);
    }
}

}  // namespace
}  // namespace korvale
