/*
 * Ends a settle by counting idle frames in a row, and times a standstill by comparing each reading
 * with the one before. settleStream keeps its run within one call, while a StreamStillness object
 * carries its counts from call to call and so serves one wait. Both know the stream only through
 * the statistics they are handed.
 */
#include "selftest/support/stream_settle.h"

#include "render/renderer/renderer_reports.h"

namespace korvale {

bool streamIdle(const TerrainStreamStats& stats)
{
    return stats.pendingUploads == 0 && !stats.preparing;
}

SettleOutcome settleStream(const SettleRule& rule, const std::function<TerrainStreamStats()>& drawAndRead)
{
    SettleOutcome outcome;
    int32_t idleRun = 0;
    while (outcome.frames < rule.frameLimit) {
        const TerrainStreamStats stats = drawAndRead();
        ++outcome.frames;
        // One busy frame discards the whole run. Idle frames before the minimum still count: with
        // a minimum of 42, idle frames 40 to 42 settle at 42.
        idleRun = streamIdle(stats) ? idleRun + 1 : 0;
        if (outcome.frames >= rule.minimumFrames && idleRun >= settleIdleRun) {
            outcome.settled = true;
            break;
        }
    }
    return outcome;
}

double StreamStillness::stillFor(const TerrainStreamStats& stats, double now, bool ready)
{
    const uint32_t begunNow = stats.initialBuilds + stats.backgroundBuilds;
    // Stillness counts from the first reading: a first frame slower than the limit says
    // nothing yet about the stream.
    const bool changed = !seen || stats.activeTiles != activeTiles || stats.pendingUploads != pendingUploads ||
                         begunNow != begun || stats.completedBuilds != completed;
    const bool moved = ready || stats.preparing || changed;
    seen = true;
    activeTiles = stats.activeTiles;
    pendingUploads = stats.pendingUploads;
    begun = begunNow;
    completed = stats.completedBuilds;
    // The first reading always lands here, so it returns 0 whatever the clock shows.
    if (moved) {
        lastMove = now;
    }
    return now - lastMove;
}

}  // namespace korvale
