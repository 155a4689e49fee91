#pragma once

#include <functional>
#include <iosfwd>
#include <vector>

#include "gfx/types.h"
#include "render/renderer/renderer_reports.h"
#include "world/vec.h"

namespace korvale {

class App;
struct RoadSegment;
struct World;

// The settle wait's rule: frames counted from 1; success after frame n once n >= 42,
// the last 4 or more frames were quiet (no pending upload, no preparation) and more
// than 2 s have passed; failure once the stream has stood still for more than 45 s
// (StreamStillness), once more than ten times that have passed, or after frame 1200.
struct RoadSettleOutcome {
    bool settled = false;
    int frames = 0;
};
// draw: one scene frame; stats: read after each frame; seconds: time since the wait began.
RoadSettleOutcome waitForRoadSettle(const std::function<void()>& draw,
                                    const std::function<TerrainStreamStats()>& stats,
                                    const std::function<double()>& seconds);

// Two frames of the frozen camera compared around the road probes.
struct PixelIdentity {
    bool comparable = false;  // both buffers hold width x height pixels
    int samples = 0;          // 9 per probe inside the margin
    int changed = 0;          // probe-neighbourhood pixels differing in any byte
    int wholeFrameChanged = 0;  // telemetry only
    int maxRgbDelta = 0;        // telemetry only
};
// Probes (screen points, unrounded) count when their rounded pixel lies 2 pixels or
// more inside every edge; their 3 x 3 neighbourhoods are compared in all four bytes.
PixelIdentity comparePixelIdentity(const std::vector<Color>& first, const std::vector<Color>& second, int width,
                                   int height, const std::vector<Vector2>& probes);
// At least one sample and no change; whole-frame differences never decide it.
bool pixelIdentityHolds(const PixelIdentity& identity);

// The z of the boundary between two 384 m streaming regions nearest beyond z.
double roadRingBoundary(double z);

// The interior road probes around origin: an 11 x 21 grid (x +-15 m, z +8..+68 m, 3 m
// steps, single-precision coordinates), rows outer, kept where some segment's road
// coverage exceeds 0.4, each 0.03 m above the World's ground height.
std::vector<Vec3> roadProbes(const World& world, const Vec3& origin, const std::vector<RoadSegment>& segments);

// The road check: a generated road at a fixed seed driven onto with the jeep, its
// streaming windows settled and published, frozen frames compared pixel for pixel,
// 19 views captured into "roads075" beside the save root; the caller's World and the
// window's size, vsync and frame-rate target are put back. False when a check failed.
bool runRoadCheck(App& app, std::ostream& report);

}  // namespace korvale
