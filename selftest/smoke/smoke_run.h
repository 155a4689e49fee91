#pragma once
// The scripted smoke run: a 300-frame tour of the game in the main loop with a view
// exported every twelve frames, then the render report's header and the rows of
// fixtures and suites on the same App and report, and the verdict that becomes the
// program's exit code.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/client_entry.h"
#include "app/core/main_loop.h"
#include "selftest/smoke/smoke_rows.h"

namespace korvale {

class App;

// One scene of the tour: staged before the update of stagingFrame (-1 = no staging, the
// main menu as start-up left it), exported after the draw of captureFrame.
struct TourStop {
    int32_t stagingFrame = -1;
    std::function<void(App&)> staging;
    int32_t captureFrame = 0;
    std::string file;  // written into the smoke directory
};

// The 25 scenes in order.
const std::vector<TourStop>& smokeTour();

constexpr int32_t smokeTourFrames = 300;

// The scene staged before the update of frame f (counted from 0); null for none.
const TourStop* tourStagingAt(const std::vector<TourStop>& tour, uint64_t frame);
// The scene exported once framesDrawn frames have been drawn (the frame just drawn is
// framesDrawn - 1); null for none.
const TourStop* tourCaptureAfter(const std::vector<TourStop>& tour, uint64_t framesDrawn);

// One row's outcome for the verdict.
struct SmokeRowResult {
    SmokeRule rule = SmokeRule::ReturnedTrue;
    int32_t result = 0;
    bool skipped = false;  // not part of this build: fails the run
};

// 0 when every view was captured and every row that ran passed by its rule, else 1.
int smokeVerdict(int32_t capturedViews, int32_t expectedViews, const std::vector<SmokeRowResult>& rows);

// One run's state, shared by the frame steps and the verdict.
class SmokeRun {
public:
    SmokeRun(std::filesystem::path directory, std::vector<TourStop> tour, std::vector<SmokeRow> rows);
    ~SmokeRun();
    SmokeRun(const SmokeRun&) = delete;
    SmokeRun& operator=(const SmokeRun&) = delete;

    // Stages before the update, exports after the draw, and after the last tour frame
    // writes the report, runs the rows and stops the App.
    ScriptedFrameSteps frameSteps();
    // The exit code: 1 until the report has been written and every row has run.
    int verdict() const;
    int32_t capturedViews() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace korvale
