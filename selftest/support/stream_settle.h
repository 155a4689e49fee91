#pragma once
// Settling the terrain stream before a scene is judged or captured: frames one after
// the other until enough frames were drawn and the last few found the stream idle, or
// until the frame limit.

#include <cstdint>
#include <functional>

namespace korvale {

struct TerrainStreamStats;

struct SettleRule {
    int32_t minimumFrames = 0;  // frames drawn before settling may stop
    int32_t frameLimit = 0;     // frames drawn at most
};

constexpr int32_t settleIdleRun = 3;  // consecutive idle frames that end a settle
constexpr SettleRule renderer061Settle{57, 420};
constexpr SettleRule renderer070Settle{42, 720};
constexpr SettleRule dayNightSettle{42, 720};

struct SettleOutcome {
    bool settled = false;  // stopped because the idle run was reached, the last frame included
    int32_t frames = 0;
};

// A frame is idle when nothing waits for upload and no build is being prepared.
bool streamIdle(const TerrainStreamStats& stats);

// Calls drawAndRead (one frame, then the renderer's statistics) until, after a frame, at
// least the rule's minimum of frames was drawn and the idle run is settleIdleRun or more,
// or until the frame limit was drawn.
SettleOutcome settleStream(const SettleRule& rule, const std::function<TerrainStreamStats()>& drawAndRead);

}  // namespace korvale
