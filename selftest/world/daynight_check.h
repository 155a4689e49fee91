#pragma once

#include <functional>
#include <iosfwd>

#include "render/renderer/renderer_reports.h"

namespace korvale {

class App;

// How a wait for a quiet terrain stream went.
struct QuietStreamOutcome {
    int frames = 0;
    bool settled = false;  // quietRun settled frames in a row, at least minimum frames drawn
};

// Draws frames until at least minimum are drawn and the last quietRun of them in a row
// left the stream with nothing to prepare or upload, or until limit frames were drawn.
QuietStreamOutcome waitForQuietStream(int minimum, int quietRun, int limit, const std::function<void()>& drawFrame,
                                      const std::function<TerrainStreamStats()>& stats);

// A private journey made with a 60-minute day and a quarter night and a hosted profile
// made with permanent night, both read back; then six views of the private world at
// chosen hours and night shares, captured beside the save root. Leaves the journey, the
// profile and the pictures. True when no check failed.
bool runDayNightCheck(App& app, std::ostream& report);

}  // namespace korvale
