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
        idleRun = streamIdle(stats) ? idleRun + 1 : 0;
        if (outcome.frames >= rule.minimumFrames && idleRun >= settleIdleRun) {
            outcome.settled = true;
            break;
        }
    }
    return outcome;
}

}  // namespace korvale
