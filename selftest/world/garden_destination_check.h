#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "render/renderer/renderer_reports.h"
#include "selftest/support/hosting_wait.h"
#include "world/vec.h"

namespace korvale {

class App;
struct World;

// Build counts of the stream when a settle wait's view was taken.
struct StreamMark {
    uint32_t completed = 0;  // batches published
    uint32_t started = 0;    // initial and background builds begun
};
StreamMark streamMark(const TerrainStreamStats& stats);

// One pass of a terrain settle wait counts as settled when nothing is being prepared
// or waiting for upload, exactly 16 tiles are active and every build begun since the
// mark has been published: at least one more completed than at the mark when one was
// begun (counts compared as unsigned differences, so a counter may wrap).
bool terrainSettledPass(const TerrainStreamStats& stats, const StreamMark& mark);
constexpr int settlePassesNeeded = 4;
constexpr double settleMinimumSeconds = 1.5;
constexpr double settleLimitSeconds = 10.0;
constexpr double settleSleepSeconds = 0.005;

// The settle wait: draws a frame, reads the statistics and succeeds once
// settlePassesNeeded passes in a row were settled and more than settleMinimumSeconds
// have gone by since start; otherwise sleeps and goes on until the stream has stood
// still for settleLimitSeconds (StreamStillness), or has kept moving for
// stillWaitOverallFactor times that. clock gives seconds.
bool waitForTerrainSettle(const StreamMark& mark, const std::function<void()>& drawFrame,
                          const std::function<TerrainStreamStats()>& stats, const std::function<double()>& clock,
                          const std::function<void(double)>& sleep);

// How far a drawn clothing box may stray (metres).
constexpr double clothingCentreTolerance = 0.001;
constexpr double clothingFaceTolerance = 0.001;
// The unrotated drop's drawn bottom stays less than this far above the physical one.
constexpr double clothingFloatLimit = 0.041;
// A drawn box (min x, y, z, then max x, y, z) against the physical box of a drop
// centred on centre: the drawn centre within clothingCentreTolerance of centre, every
// drawn face inside the physical box widened by clothingFaceTolerance, and for an
// unrotated drop the drawn bottom less than clothingFloatLimit above the physical one.
bool clothingDrawnInsideBox(const std::array<double, 6>& drawn, const Vec3& physicalMin, const Vec3& physicalMax,
                            const Vec3& centre, bool unrotated);

// The picture name (without ".png") of a destination kind: 11 the freight depot, 12
// the farm supply, any other the roadhouse.
std::string destinationPictureName(int32_t kind);

// Test hook to break the run on purpose; an empty one does nothing.
struct GardenDestinationCheckHooks {
    // Changes the World once the planter's garden state is set; planterId names it.
    std::function<void(World&, int32_t planterId)> gardenStaged;
    // The clock the settle waits read; empty: the window library's. A test scripts it so
    // that a slow machine does not run the waits out of time.
    WaitClock clock;
};

// The garden and destination check: loose clothing drawn inside its physical box, a
// planter, dew collector and bedroll placed through the build preview and used with E,
// terrain settled before each picture, and three generated destination kinds
// photographed outside and inside beside the save root. The App's World and the
// settings it changes are put back. False when a check failed; a failed required check
// stops the run.
bool runGardenDestinationCheck(App& app, std::ostream& report, const GardenDestinationCheckHooks& hooks = {});

}  // namespace korvale
