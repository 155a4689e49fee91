#pragma once
// Settling the terrain stream before a scene is judged or captured: frames one after
// the other until enough frames were drawn and the last few found the stream idle, or
// until the frame limit. Waits that run on the real clock give up on a stream that
// stood still, not on one that is merely slow (StreamStillness).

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

// A wait on the real clock counts its limit in seconds the stream stood still: on a slow
// or busy machine the streaming worker takes longer but keeps moving, and that must not
// fail the wait, while a stream that stops short of what the wait needs still fails it
// once it has stood still for the limit. The stream moves while a build is being
// prepared and whenever one of its counts changes; stillness counts from the first
// reading.
class StreamStillness {
public:
    // Notes the statistics read at now; returns the seconds since the stream last moved.
    // A pass that already meets the wait's condition (ready) counts as movement: the wait
    // is then waiting on its own minimum of frames or seconds, not on the stream.
    double stillFor(const TerrainStreamStats& stats, double now, bool ready = false);

private:
    bool seen = false;
    uint32_t activeTiles = 0;
    uint32_t pendingUploads = 0;
    uint32_t begun = 0;
    uint32_t completed = 0;
    double lastMove = 0.0;
};

// A stream that never stops moving, as one rebuilding its tiles over and over would,
// still ends the wait: after this many times the stillness limit in all.
constexpr double stillWaitOverallFactor = 10.0;

}  // namespace korvale
