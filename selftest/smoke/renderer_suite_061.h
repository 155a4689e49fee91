#pragma once

#include <iosfwd>
#include <vector>

namespace korvale {

class App;
struct RoadPoint;
struct RoadSegment;

// Where the road view aims: the middle entry of the first segment whose middle shows
// its surface (fade below roadViewFadeLimit), so the frame holds road and not the sand
// of a stretch that has faded away; the first segment's middle when no middle shows.
// Null for no segments. Points into segments.
const RoadPoint* roadViewPoint(const std::vector<RoadSegment>& segments);
constexpr float roadViewFadeLimit = 0.25f;

// The smoke run's 0.6.1 renderer suite: terrain streaming across a crossing, the cache
// flip of the camp setting, coplanar stock arbitration, landmarks and roads, drawn by the
// App's renderer on a fresh camp World of seed 1977; the timing line and the summary go
// into report. Captures go into the parent of the App's save root. The App's World is
// put back. Returns the failure count.
int runRenderer061Suite(App& app, std::ostream& report);

}  // namespace korvale
